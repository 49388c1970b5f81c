#pragma once
// The commands of the active datasheet window.

#include "shell/commands.h"

class CMainFrame;
class LineInterpreter;

// The active datasheet window: Undo and Redo close an open cell editor first;
// Set Column Values and Create Series fill the selected column of the data
// sheet (enabled when the selection reaches the column's last point, as a
// click on its title does).
class DataViewCommands : public CommandTarget {
public:
    DataViewCommands(CMainFrame& frame, LineInterpreter& interpreter)
        : m_frame(frame), m_interpreter(interpreter) {}
    bool handlesCommand(Cmd cmd) const override;
    CommandState commandState(Cmd cmd) override;
    void runCommand(Cmd cmd) override;

private:
    CMainFrame& m_frame;
    LineInterpreter& m_interpreter;
};

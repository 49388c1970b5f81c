#pragma once
// The commands of the routing chain below the main window: those of the
// active view (a datasheet or a graph) and those of the active document.

#include "shell/commands.h"

class CMainFrame;
class LineInterpreter;
class ShellApplication;

// The data-view refresh flag: 1 while a data view adjusts its rows after a
// document update. The graph's link formulas are not evaluated meanwhile.
bool DataViewRefreshing();
void SetDataViewRefreshing(bool refreshing);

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

// The active graph window: automatic scaling, zooming out, exporting the
// graph as a bitmap, printing it, its preview and the page setup of its
// printer.
class GraphViewCommands : public CommandTarget {
public:
    explicit GraphViewCommands(CMainFrame& frame) : m_frame(frame) {}
    bool handlesCommand(Cmd cmd) const override;
    CommandState commandState(Cmd cmd) override;
    void runCommand(Cmd cmd) override;

private:
    CMainFrame& m_frame;
};

// The active document: closing, saving, exporting and importing, undo and
// redo, its windows and its note.
class DocumentCommands : public CommandTarget {
public:
    explicit DocumentCommands(ShellApplication& app) : m_app(app) {}
    bool handlesCommand(Cmd cmd) const override;
    CommandState commandState(Cmd cmd) override;
    void runCommand(Cmd cmd) override;

private:
    ShellApplication& m_app;
};

#pragma once
// The commands of the active graph window.

#include "shell/commands.h"

class MainWindow;

// The active graph window: automatic scaling, the zoom-in and add tool modes
// (checked while on), zooming out, removing the selected annotation, exporting
// the graph (bitmap, PNG, SVG, PDF), copying it to the clipboard (image and
// SVG), printing it and its print preview (on the program's printer). The
// residual and semi-log windows take the same commands.
class GraphViewCommands : public CommandTarget {
public:
    explicit GraphViewCommands(MainWindow& frame) : m_frame(frame) {}
    bool handlesCommand(Cmd cmd) const override;
    CommandState commandState(Cmd cmd) override;
    void runCommand(Cmd cmd) override;

private:
    MainWindow& m_frame;
};

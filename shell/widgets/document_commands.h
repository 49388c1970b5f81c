#pragma once
// The commands of the routing chain below the main window that belong to the
// active document. The active view's own commands are in
// data_view_commands.h and graph_view_commands.h.

#include "shell/commands.h"

class MainWindow;
class ShellApplication;

// The data-view refresh flag: set while a data view adjusts its rows after a
// document update. The graph's link formulas are not evaluated meanwhile.
bool dataViewRefreshing();

// Holds the refresh flag while a data view refreshes: set while the scope
// lives, cleared when it ends.
class DataViewRefreshScope {
public:
    DataViewRefreshScope();
    ~DataViewRefreshScope();
    DataViewRefreshScope(const DataViewRefreshScope&) = delete;
    DataViewRefreshScope& operator=(const DataViewRefreshScope&) = delete;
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

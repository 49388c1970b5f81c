#pragma once
// The commands of the active datasheet window.

#include <QMetaObject>
#include <QPoint>
#include <memory>
#include <optional>

#include "datasheet/sheet_commands.h"
#include "shell/commands.h"

class Datasheet;
class MainWindow;
class LineInterpreter;
class QObject;

// The active datasheet window's commands, carried out by its sheet: Undo and
// Redo (an open cell editor is closed first), Copy, Cut, Paste, Insert Row,
// Delete Row, Append Rows, Mask, Unmask, Invert Mask, the two sorts,
// Statistics, Set Column Values and Create Series, Print and Print Preview.
// Each is enabled by the sheet's rules (datasheet/sheet_commands.h) while the
// document is not busy.
//
// It also answers the sheets' right clicks with their menus (the items run
// through the main window's commands) and a double click on a column title
// with Column Properties; a sheet is wired when its window is first
// activated.
class DataViewCommands : public CommandTarget {
public:
    DataViewCommands(MainWindow& frame, LineInterpreter& interpreter);
    ~DataViewCommands() override;
    DataViewCommands(const DataViewCommands&) = delete;
    DataViewCommands& operator=(const DataViewCommands&) = delete;

    bool handlesCommand(Cmd cmd) const override;
    CommandState commandState(Cmd cmd) override;
    void runCommand(Cmd cmd) override;

    // The main window's command of a sheet command (none for the cell menus'
    // own Copy and Paste and for Select All).
    static std::optional<Cmd> commandOf(SheetCommand command);
    static std::optional<SheetCommand> sheetCommandOf(Cmd cmd);

    // Connects a sheet's right clicks and title double clicks (once).
    void wireSheet(Datasheet* sheet);
    // Pops up one of the sheet's menus at a global position.
    void showSheetMenu(Datasheet* sheet, SheetMenuId menuId, const QPoint& globalPos);

private:
    MainWindow& m_frame;
    LineInterpreter& m_interpreter;
    std::unique_ptr<QObject> m_context;  // the connections live as long as this target
};

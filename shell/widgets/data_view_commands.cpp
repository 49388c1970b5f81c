/*
 * Routes the main window's commands to the datasheet of the active MDI child window and builds
 * that sheet's context menus. The constructor listens for sub-window activation and wires each
 * data view's sheet once, marking it with a dynamic property. commandOf and sheetCommandOf
 * translate between the sheet's command ids and the main window's. commandState uses them to ask
 * the sheet which commands are enabled, and menu items use them to run through the main window.
 * The column dialogs build a short-lived logic object on the stack and run their dialog modally.
 */
#include "shell/widgets/data_view_commands.h"

#include <QMdiArea>
#include <QMenu>
#include <QObject>

#include "console/column_formula.h"
#include "console/widgets/column_dialogs.h"
#include "core/document.h"
#include "datasheet/widgets/append_rows_dialog.h"
#include "datasheet/widgets/datasheet.h"
#include "datasheet/widgets/datasheet_print.h"
#include "fitting/column_statistics.h"
#include "fitting/widgets/statistics_dialog.h"
#include "platform/widgets/shared_printer.h"
#include "shell/column_properties.h"
#include "shell/widgets/column_dialog.h"
#include "shell/widgets/document_windows.h"
#include "shell/widgets/main_window.h"

namespace {

// Returns null when no child window is active or its widget is not a DataView.
DataView* activeDataView(MainWindow& frame) {
    ChildWindow* f = frame.activeFrame();
    return f ? qobject_cast<DataView*>(f->widget()) : nullptr;
}

// This dynamic property is set on a sheet once its signals are connected, so wireSheet connects
// each sheet only once.
const char* const kWiredProperty = "jmSheetWired";

}  // namespace

DataViewCommands::DataViewCommands(MainWindow& frame, LineInterpreter& interpreter)
    : m_frame(frame), m_interpreter(interpreter), m_context(std::make_unique<QObject>()) {
    // Without an MDI area, no sheet is wired on activation.
    if (QMdiArea* area = m_frame.mdiArea()) {
        QObject::connect(
            area, &QMdiArea::subWindowActivated, m_context.get(), [this](QMdiSubWindow* window) {
                auto* f = qobject_cast<ChildWindow*>(window);
                auto* view = f ? qobject_cast<DataView*>(f->widget()) : nullptr;
                // Only data views are wired; graph and other windows are skipped.
                if (view != nullptr) wireSheet(view->sheet());
            });
    }
}

// The destructor is defined here, after the full QObject definition is included, because the
// header only forward-declares QObject for the unique_ptr.
DataViewCommands::~DataViewCommands() = default;

// The switch has no default, so a compiler can warn when a SheetCommand enumerator is added
// without a case. The cell menus' Copy and Paste, Select All and separators fall through to
// nullopt.
std::optional<Cmd> DataViewCommands::commandOf(SheetCommand command) {
    switch (command) {
        case SheetCommand::Copy:
            return Cmd::EditCopy;
        case SheetCommand::Cut:
            return Cmd::EditCut;
        case SheetCommand::Paste:
            return Cmd::EditPaste;
        case SheetCommand::Undo:
            return Cmd::EditUndo;
        case SheetCommand::Redo:
            return Cmd::EditRedo;
        case SheetCommand::InsertRow:
            return Cmd::InsertRow;
        case SheetCommand::DeleteRow:
            return Cmd::DeleteRow;
        case SheetCommand::AppendRows:
            return Cmd::AppendRows;
        case SheetCommand::Mask:
            return Cmd::Mask;
        case SheetCommand::Unmask:
            return Cmd::Unmask;
        case SheetCommand::InvertMask:
            return Cmd::InvertMask;
        case SheetCommand::ImportAscii:
            return Cmd::ImportAscii;
        case SheetCommand::ImportAsciiDialog:
            return Cmd::ImportAsciiDialog;
        case SheetCommand::SetColumnValues:
            return Cmd::SetColumnValues;
        case SheetCommand::CreateSeries:
            return Cmd::CreateSeries;
        case SheetCommand::SortAscending:
            return Cmd::SortAscending;
        case SheetCommand::SortDescending:
            return Cmd::SortDescending;
        case SheetCommand::Statistics:
            return Cmd::Statistics;
        case SheetCommand::Properties:
            return Cmd::ColumnProperties;
        case SheetCommand::CellCopy:
        case SheetCommand::CellPaste:
        case SheetCommand::SelectAll:
        case SheetCommand::Separator:
            break;
    }
    return std::nullopt;
}

// Inverts commandOf by a linear search over this list. For example, Cmd::ColumnProperties matches
// SheetCommand::Properties. ImportAscii and ImportAsciiDialog are not listed, so this target does
// not claim those Cmds; DocumentCommands handles them.
std::optional<SheetCommand> DataViewCommands::sheetCommandOf(Cmd cmd) {
    for (SheetCommand s :
         {SheetCommand::Copy, SheetCommand::Cut, SheetCommand::Paste, SheetCommand::Undo,
          SheetCommand::Redo, SheetCommand::InsertRow, SheetCommand::DeleteRow,
          SheetCommand::AppendRows, SheetCommand::Mask, SheetCommand::Unmask,
          SheetCommand::InvertMask, SheetCommand::SetColumnValues, SheetCommand::CreateSeries,
          SheetCommand::SortAscending, SheetCommand::SortDescending, SheetCommand::Statistics,
          SheetCommand::Properties})
        if (commandOf(s) == cmd) return s;
    return std::nullopt;
}

bool DataViewCommands::handlesCommand(Cmd cmd) const {
    // Print and Print Preview are claimed here as well, although they have no sheet command.
    return sheetCommandOf(cmd).has_value() || cmd == Cmd::Print || cmd == Cmd::PrintPreview;
}

CommandState DataViewCommands::commandState(Cmd cmd) {
    DataView* view = activeDataView(m_frame);
    Document* doc = view ? view->document() : nullptr;
    // An empty state is returned when no data view is active or its document is busy.
    if (doc == nullptr || doc->busy) return {};
    // A nonzero printing count on the document disables both printing commands.
    if (cmd == Cmd::Print || cmd == Cmd::PrintPreview) return {doc->printing == 0, false};
    const std::optional<SheetCommand> command = sheetCommandOf(cmd);
    // The command is enabled only if it maps to a sheet command and the sheet's own rules allow
    // it.
    return {command && view->sheet()->commandEnabled(*command), false};
}

void DataViewCommands::runCommand(Cmd cmd) {
    DataView* view = activeDataView(m_frame);
    Document* doc = view ? view->document() : nullptr;
    if (doc == nullptr) return;
    Datasheet* sheet = view->sheet();
    // An open cell editor is closed first, so every command sees the committed cell text.
    sheet->endCellEdit();
    switch (cmd) {
        case Cmd::EditUndo:
            // Undo and Redo go through the document, not through the sheet.
            doc->undo();
            break;
        case Cmd::EditRedo:
            doc->redo();
            break;
        case Cmd::EditCopy:
            sheet->copySelection();
            break;
        case Cmd::EditCut:
            sheet->cutSelection();
            break;
        case Cmd::EditPaste:
            sheet->pasteSelection();
            break;
        case Cmd::InsertRow:
            sheet->insertRow();
            break;
        case Cmd::DeleteRow:
            sheet->deleteRows();
            break;
        case Cmd::AppendRows: {
            // The row count is asked for only on an editable sheet. ask returns nullopt when the
            // user cancels.
            if (!sheet->isEditable()) break;
            const std::optional<double> count = AppendRowsDialog::ask(&m_frame);
            if (count) sheet->appendRows(*count);
            break;
        }
        case Cmd::Mask:
            sheet->applyMask(MaskCommand::Mask);
            break;
        case Cmd::Unmask:
            sheet->applyMask(MaskCommand::Unmask);
            break;
        case Cmd::InvertMask:
            sheet->applyMask(MaskCommand::Invert);
            break;
        case Cmd::SortAscending:
        case Cmd::SortDescending:
            sheet->sortColumn(cmd == Cmd::SortAscending);
            break;
        case Cmd::Statistics: {
            // selectedWholeColumn may give an index outside the table's columns; the bounds check
            // below then leaves record null.
            const int column = sheet->selectedWholeColumn();
            const int table = sheet->sheetModel()->table();
            int count = 0;
            vector_t* columns = doc->getColumns(table, &count);
            // record is null when getColumns returns null or the column is out of range.
            const vector_t* record =
                columns && column >= 0 && column < count ? &columns[column] : nullptr;
            // The fit columns keep no statistics: a fresh record serves.
            stats_t fresh{};
            stats_t* stats = doc->getStats(table, column);
            ColumnStatistics statistics;
            // A null stats pointer is replaced by the local zeroed record, which is discarded
            // afterwards. If open fails, no dialog is shown.
            if (!statistics.open(doc, record, stats ? stats : &fresh)) break;
            ColumnStatisticsDialog dialog(
                statistics, [sheet](const QString& text) { sheet->setClipboardText(text); },
                &m_frame);
            dialog.exec();
            break;
        }
        // Each column dialog is one change of the document (its logic object
        // takes the undo snapshot).
        case Cmd::SetColumnValues: {
            const int column = sheet->selectedWholeColumn();
            // Both editability and the formula logic's own canOpen check must pass before the
            // dialog opens.
            if (!sheet->isEditable() || !ColumnFormula::canOpen(*doc, column)) break;
            ColumnFormula formula(*doc, column, m_interpreter);
            FormulaDialog dialog(formula, m_interpreter, &m_frame);
            dialog.exec();
            // The viewport is repainted because the dialog may have changed the column's cells.
            sheet->viewport()->update();
            m_frame.updateCommands();  // the angle unit may have changed
            break;
        }
        case Cmd::CreateSeries: {
            const int column = sheet->selectedWholeColumn();
            if (!sheet->isEditable() || !ColumnSeries::canOpen(*doc, column)) break;
            ColumnSeries series(*doc, column);
            SeriesDialog dialog(series, &m_frame);
            dialog.exec();
            // The viewport is repainted for the same reason as after Set Column Values.
            sheet->viewport()->update();
            break;
        }
        case Cmd::ColumnProperties: {
            const int column = sheet->selectedWholeColumn();
            const int table = sheet->sheetModel()->table();
            // Column Properties checks only canOpen, not isEditable.
            if (!ColumnProperties::canOpen(*doc, table, column)) break;
            ColumnProperties properties(*doc, table, column);
            ColumnDialog dialog(
                properties, [sheet](int shown) { sheet->selectColumn(shown); }, &m_frame);
            dialog.exec();
            break;
        }
        case Cmd::Print:
            // Print and Print Preview both use the printer object returned by sharedPrinter().
            printDatasheet(*sheet, sharedPrinter(), &m_frame);
            break;
        case Cmd::PrintPreview:
            printPreviewDatasheet(*sheet, sharedPrinter(), &m_frame);
            break;
        // Commands with no case here do nothing.
        default:
            break;
    }
}

void DataViewCommands::wireSheet(Datasheet* sheet) {
    // Every activation calls this again, so the property check skips a sheet that is already
    // wired.
    if (sheet == nullptr || sheet->property(kWiredProperty).toBool()) return;
    sheet->setProperty(kWiredProperty, true);
    QObject::connect(sheet, &Datasheet::contextMenuRequested, m_context.get(),
                     [this, sheet](SheetMenuId menuId, const QPoint& globalPos) {
                         showSheetMenu(sheet, menuId, globalPos);
                     });
    QObject::connect(sheet, &Datasheet::columnPropertiesRequested, m_context.get(),
                     [this](int) { m_frame.runCommand(Cmd::ColumnProperties); });
}

void DataViewCommands::showSheetMenu(Datasheet* sheet, SheetMenuId menuId,
                                     const QPoint& globalPos) {
    const SheetMenu spec = sheetContextMenu(menuId);
    if (sheet == nullptr || spec.items.empty()) return;
    // The router's states are refreshed before they are read for each item's enabled flag.
    m_frame.updateCommands();
    // The menu lives on the stack, parented to the sheet. exec blocks until the menu closes.
    QMenu menu(spec.title, sheet);
    // The object name carries the numeric menu id, for example sheetMenu2.
    menu.setObjectName(QStringLiteral("sheetMenu%1").arg(static_cast<int>(menuId)));
    for (const SheetMenuItem& item : spec.items) {
        if (item.command == SheetCommand::Separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.text);
        if (item.command == SheetCommand::CellCopy) {
            // The cell menus' Copy and Paste call the sheet directly, bypassing the router, and
            // are never disabled here.
            QObject::connect(action, &QAction::triggered, sheet,
                             [sheet] { sheet->copySelection(); });
        } else if (item.command == SheetCommand::CellPaste) {
            QObject::connect(action, &QAction::triggered, sheet,
                             [sheet] { sheet->pasteSelection(); });
        } else if (const std::optional<Cmd> cmd = commandOf(item.command)) {
            // Each mapped item is enabled from the router's current state for its Cmd.
            action->setEnabled(m_frame.router().state(*cmd).enabled);
            const Cmd c = *cmd;
            // The menu is the connection's context, so the connection ends when the menu is
            // destroyed after exec.
            QObject::connect(action, &QAction::triggered, &menu,
                             [this, c] { m_frame.runCommand(c); });
        }
    }
    menu.exec(globalPos);
}

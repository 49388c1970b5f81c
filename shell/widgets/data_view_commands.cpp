#include "shell/widgets/data_view_commands.h"

#include <QItemSelectionModel>
#include <algorithm>

#include "console/column_formula.h"
#include "console/widgets/column_dialogs.h"
#include "core/kovra_doc.h"
#include "datasheet/widgets/datasheet.h"
#include "shell/widgets/document_frames.h"
#include "shell/widgets/main_frame.h"

namespace {

CKovraViewDataBase* activeDataView(CMainFrame& frame) {
    CChildFrame* f = frame.activeFrame();
    return f ? qobject_cast<CKovraViewDataBase*>(f->widget()) : nullptr;
}

}  // namespace

namespace {

// The column of the column rule: the first selected column, when the
// selection reaches its last point; else -1.
int selectedWholeColumn(CDatasheet* sheet) {
    CKovraDoc* doc = sheet ? sheet->document() : nullptr;
    if (doc == nullptr || sheet->selectionModel() == nullptr) return -1;
    const QModelIndexList selected = sheet->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return -1;
    int column = selected.front().column();
    int lastRow = selected.front().row();
    for (const QModelIndex& i : selected) {
        column = std::min(column, i.column());
        lastRow = std::max(lastRow, i.row());
    }
    const int table = sheet->isEditable() ? 0 : 1;
    const int length = doc->GetColumnLength(table, column);
    return length > 0 && lastRow == length - 1 ? column : -1;
}

}  // namespace

bool DataViewCommands::handlesCommand(Cmd cmd) const {
    return cmd == Cmd::EditUndo || cmd == Cmd::EditRedo || cmd == Cmd::SetColumnValues ||
           cmd == Cmd::CreateSeries;
}

CommandState DataViewCommands::commandState(Cmd cmd) {
    CKovraViewDataBase* view = activeDataView(m_frame);
    CKovraDoc* doc = view ? view->document() : nullptr;
    if (doc == nullptr || doc->busy) return {};
    switch (cmd) {
        case Cmd::EditUndo:
            return {doc->IsUndoAvailable(), false};
        case Cmd::EditRedo:
            return {doc->IsRedoAvailable(), false};
        default:
            return {view->sheet()->isEditable() && selectedWholeColumn(view->sheet()) >= 0, false};
    }
}

void DataViewCommands::runCommand(Cmd cmd) {
    CKovraViewDataBase* view = activeDataView(m_frame);
    CKovraDoc* doc = view ? view->document() : nullptr;
    if (doc == nullptr) return;
    view->sheet()->endCellEdit();
    switch (cmd) {
        case Cmd::EditUndo:
            doc->Undo();
            break;
        case Cmd::EditRedo:
            doc->Redo();
            break;
        case Cmd::SetColumnValues: {
            const int column = selectedWholeColumn(view->sheet());
            if (!view->sheet()->isEditable() || !ColumnFormula::canOpen(*doc, column)) break;
            doc->SaveUndo();
            ColumnFormula formula(*doc, column, m_interpreter);
            CFormulaDlg dialog(formula, m_interpreter, &m_frame);
            dialog.exec();
            view->sheet()->viewport()->update();
            m_frame.updateCommands();  // the angle unit may have changed
            break;
        }
        case Cmd::CreateSeries: {
            const int column = selectedWholeColumn(view->sheet());
            if (!view->sheet()->isEditable() || !ColumnSeries::canOpen(*doc, column)) break;
            doc->SaveUndo();
            ColumnSeries series(*doc, column);
            CSeriesDlg dialog(series, &m_frame);
            dialog.exec();
            view->sheet()->viewport()->update();
            break;
        }
        default:
            break;
    }
}


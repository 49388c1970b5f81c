#include "shell/widgets/document_commands.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <algorithm>

#include "console/widgets/column_dialogs.h"
#include "core/ascii_commands.h"
#include "core/kovra_app.h"
#include "core/kovra_doc.h"
#include "datasheet/widgets/datasheet.h"
#include "fitting/fit_report.h"
#include "fitting/fitting_session.h"
#include "fitting/iv_calculation.h"
#include "fitting/pv_performance.h"
#include "fitting/widgets/fitting_dialogs.h"
#include "graph/widgets/graph_print.h"
#include "graph/widgets/kovra_view_plot.h"
#include "platform/widgets/shared_printer.h"
#include "shell/widgets/document_frames.h"
#include "shell/widgets/main_frame.h"
#include "shell/widgets/shell_application.h"

namespace {

int g_dataViewRefreshing = 0;

CKovraViewDataBase* activeDataView(CMainFrame& frame) {
    CChildFrame* f = frame.activeFrame();
    return f ? qobject_cast<CKovraViewDataBase*>(f->widget()) : nullptr;
}

CKovraViewPlot* activeGraphView(CMainFrame& frame) {
    CChildFrame* f = frame.activeFrame();
    return f ? qobject_cast<CKovraViewPlot*>(f->widget()) : nullptr;
}

// The fitting commands need the data curve on a shown graph and both data
// columns holding data.
bool canAnalyse(CMainFrame& frame, CKovraDoc& doc) {
    DocumentWindows* w = frame.windowsOf(&doc);
    if (w == nullptr || !w->visible(FrameKind::Graph)) return false;
    const int curves = doc.graph().image.curve_count;
    if (curves < 1 || curves > PL_MAX_CURVES) return false;
    for (int c = 0; c < 2; ++c) {
        const vector_t* v = doc.FindColumn(0, c, 0);
        if (v == nullptr || v->status != 0) return false;
    }
    return true;
}

void repaintGraph(CMainFrame& frame, CKovraDoc& doc) {
    DocumentWindows* w = frame.windowsOf(&doc);
    if (w != nullptr && w->graph) w->graph->widget()->repaint();
}

}  // namespace

bool DataViewRefreshing() {
    return g_dataViewRefreshing != 0;
}
void SetDataViewRefreshing(bool refreshing) {
    g_dataViewRefreshing = refreshing ? 1 : 0;
}

// ---- datasheet window ----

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

// ---- graph window ----

bool GraphViewCommands::handlesCommand(Cmd cmd) const {
    switch (cmd) {
        case Cmd::AutoScale:
        case Cmd::ZoomOut:
        case Cmd::ExportGraph:
        case Cmd::Print:
        case Cmd::PrintPreview:
            return true;
        default:
            return false;
    }
}

CommandState GraphViewCommands::commandState(Cmd cmd) {
    CKovraViewPlot* view = activeGraphView(m_frame);
    CKovraDoc* doc = view ? view->document() : nullptr;
    if (doc == nullptr || doc->busy) return {};
    switch (cmd) {
        case Cmd::AutoScale:
        case Cmd::ZoomOut:
            return {view->hasCurves(), false};
        default:
            return {true, false};
    }
}

void GraphViewCommands::runCommand(Cmd cmd) {
    CKovraViewPlot* view = activeGraphView(m_frame);
    if (view == nullptr) return;
    switch (cmd) {
        case Cmd::AutoScale:
            view->requestAutoScale();
            break;
        case Cmd::ZoomOut:
            view->zoomOut();
            break;
        case Cmd::ExportGraph:
            view->OnExportGraph();
            break;
        case Cmd::Print:
            PrintGraph(*view, SharedPrinter(), &m_frame);
            break;
        case Cmd::PrintPreview:
            PrintPreviewGraph(*view, SharedPrinter(), &m_frame);
            break;
        default:
            break;
    }
}

// ---- document ----

bool DocumentCommands::handlesCommand(Cmd cmd) const {
    switch (cmd) {
        case Cmd::FileClose:
        case Cmd::FileSave:
        case Cmd::FileSaveAs:
        case Cmd::ExportData:
        case Cmd::EditUndo:
        case Cmd::EditRedo:
        case Cmd::ViewDatasheet:
        case Cmd::ViewFitDatasheet:
        case Cmd::ViewGraph:
        case Cmd::ViewNote:
        case Cmd::ImportAscii:
        case Cmd::CalculateIV:
        case Cmd::FitCurve:
        case Cmd::ViewPvPerformances:
        case Cmd::ViewFitReport:
            return true;
        default:
            return false;
    }
}

CommandState DocumentCommands::commandState(Cmd cmd) {
    CMainFrame* frame = m_app.mainFrame();
    CKovraDoc* doc = frame ? frame->activeDocument() : nullptr;
    if (doc == nullptr) return {};
    // While a long operation runs (its loop dispatches window events), the
    // document's commands wait; showing its windows does not disturb it.
    if (m_app.isBusy() && cmd != Cmd::ViewDatasheet && cmd != Cmd::ViewFitDatasheet &&
        cmd != Cmd::ViewGraph && cmd != Cmd::ViewNote)
        return {};
    switch (cmd) {
        case Cmd::FileSave:
            return {doc->IsModified(), false};
        case Cmd::EditUndo:
            return {doc->IsUndoAvailable(), false};
        case Cmd::EditRedo:
            return {doc->IsRedoAvailable(), false};
        case Cmd::FitCurve:
        case Cmd::ViewPvPerformances:
            return {canAnalyse(*frame, *doc), false};
        default:
            return {true, false};
    }
}

void DocumentCommands::runCommand(Cmd cmd) {
    CMainFrame* frame = m_app.mainFrame();
    CKovraDoc* doc = frame ? frame->activeDocument() : nullptr;
    if (doc == nullptr) return;
    switch (cmd) {
        case Cmd::FileClose:
            frame->closeDocument(doc);
            break;
        case Cmd::FileSave:
            doc->OnFileSave();
            break;
        case Cmd::FileSaveAs:
            doc->OnFileSaveAs();
            break;
        case Cmd::ExportData:
            OnExportData(m_app.app(), *doc);
            break;
        case Cmd::EditUndo:
            doc->Undo();
            break;
        case Cmd::EditRedo:
            doc->Redo();
            break;
        case Cmd::ViewDatasheet:
            frame->ShowOrCreateView(FrameKind::Data, true);
            break;
        case Cmd::ViewFitDatasheet:
            if (!frame->ShowOrCreateView(FrameKind::Fit, true))
                frame->ShowOrCreateView(FrameKind::Data, false);
            break;
        case Cmd::ViewGraph:
            if (!frame->ShowOrCreateView(FrameKind::Graph, true))
                frame->ShowOrCreateView(FrameKind::Data, false);
            break;
        case Cmd::ViewNote:
            frame->showNote(doc);
            break;
        case Cmd::ImportAscii:
            OnImportAscii(m_app.app(), *doc);
            break;
        case Cmd::CalculateIV: {
            bool showGraph = false;
            RunCalculateIvCommand(*doc, [&](IvCalculation& calculation) {
                PlainCalcDialog dialog(calculation, frame);
                dialog.exec();
                showGraph = calculation.graphWindowRequested();
            });
            if (showGraph) frame->runCommand(Cmd::ViewGraph);
            break;
        }
        case Cmd::FitCurve: {
            // The session works in the graph window: it is brought forward first.
            CChildFrame* active = frame->activeFrame();
            if (active == nullptr || active->kind() != FrameKind::Graph)
                frame->ShowOrCreateView(FrameKind::Graph, true);
            FitDefaults defaults = FitDefaultsOf(m_app.app().options());
            std::unique_ptr<FittingSession> session = FittingSession::open(*doc, defaults);
            if (!session) break;
            {
                FitterSheet dialog(*session, frame);
                dialog.exec();
            }
            session->close();
            StoreFitDefaults(m_app.app().options(), defaults);
            doc->UpdateAllViews();
            break;
        }
        case Cmd::ViewPvPerformances: {
            const PvPerformance performance = RunPvPerformancesCommand(*doc);
            repaintGraph(*frame, *doc);
            if (performance.outcome == kPvSuccess) {
                PlainPvDialog dialog(performance, m_app.platform(), frame);
                dialog.exec();
            }
            break;
        }
        case Cmd::ViewFitReport: {
            QString text;
            if (OpenFitReport(*doc, &text)) {
                PlainReportDialog dialog(text, frame);
                dialog.exec();
            }
            break;
        }
        default:
            break;
    }
}

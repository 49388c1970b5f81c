/*
 * Carries out the commands that act on the main window's active document: saving and closing, undo
 * and redo, showing its windows, ASCII import and export, and the I-V calculation, curve fitting,
 * photovoltaic performance and fit report dialogs. While the application is busy, commandState
 * disables everything except showing the document's windows. It enables the analysis commands from
 * what the document's graph and columns hold. The file also keeps a process-wide flag, which
 * DataViewRefreshScope sets for as long as it lives and dataViewRefreshing reports.
 */
#include "shell/widgets/document_commands.h"

#include <QApplication>

#include "core/ascii_commands.h"
#include "core/application.h"
#include "core/document.h"
#include "datasheet/widgets/datasheet.h"
#include "fitting/fit_details.h"
#include "fitting/fit_graphs.h"
#include "fitting/fit_report.h"
#include "fitting/fitting_session.h"
#include "fitting/iv_calculation.h"
#include "fitting/pv_performance.h"
#include "fitting/widgets/fitting_dialogs.h"
#include "graph/widgets/graph_view.h"
#include "shell/widgets/document_windows.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/shell_application.h"

namespace {

// Holds 1 while a DataViewRefreshScope lives and 0 otherwise.
int g_dataViewRefreshing = 0;

// The fitting commands need the data curve on a shown graph and both data
// columns holding data.
bool canAnalyse(MainWindow& frame, Document& doc) {
    DocumentWindows* w = frame.windowsOf(&doc);
    // The document's graph window must exist and be visible.
    if (w == nullptr || !w->visible(FrameKind::Graph)) return false;
    const int curves = doc.graph().image.curve_count;
    // The graph's curve count must lie between 1 and PL_MAX_CURVES, inclusive.
    if (curves < 1 || curves > PL_MAX_CURVES) return false;
    for (int c = 0; c < 2; ++c) {
        // The columns found with indices 0 and 1 must both exist and have status 0.
        const vector_t* v = doc.findColumn(0, c, 0);
        if (v == nullptr || v->status != 0) return false;
    }
    return true;
}

void repaintGraph(MainWindow& frame, Document& doc) {
    DocumentWindows* w = frame.windowsOf(&doc);
    // repaint paints at once instead of scheduling an update, so the graph is current before any
    // dialog that follows.
    if (w != nullptr && w->graph) w->graph->widget()->repaint();
}

}  // namespace

bool dataViewRefreshing() {
    return g_dataViewRefreshing != 0;
}
DataViewRefreshScope::DataViewRefreshScope() {
    g_dataViewRefreshing = 1;
}
DataViewRefreshScope::~DataViewRefreshScope() {
    g_dataViewRefreshing = 0;
}

// ---- document ----

bool DocumentCommands::handlesCommand(Cmd cmd) const {
    // This list must match the cases that runCommand and commandState handle.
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
        case Cmd::ImportAsciiDialog:
        case Cmd::CalculateIV:
        case Cmd::FitCurve:
        case Cmd::ViewPvPerformances:
        case Cmd::ViewFitReport:
        case Cmd::ViewResiduals:
        case Cmd::ViewSemiLog:
            return true;
        default:
            return false;
    }
}

CommandState DocumentCommands::commandState(Cmd cmd) {
    MainWindow* frame = m_app.mainFrame();
    Document* doc = frame ? frame->activeDocument() : nullptr;
    if (doc == nullptr) return {};
    // While a long operation runs (its loop dispatches window events), the
    // document's commands wait; showing its windows does not disturb it.
    if (m_app.isBusy() && cmd != Cmd::ViewDatasheet && cmd != Cmd::ViewFitDatasheet &&
        cmd != Cmd::ViewGraph && cmd != Cmd::ViewNote)
        return {};
    switch (cmd) {
        case Cmd::FileSave:
            // Save is enabled only for a modified document; Save As is always enabled.
            return {doc->isModified(), false};
        case Cmd::EditUndo:
            return {doc->isUndoAvailable(), false};
        case Cmd::EditRedo:
            return {doc->isRedoAvailable(), false};
        case Cmd::FitCurve:
        case Cmd::ViewPvPerformances:
            return {canAnalyse(*frame, *doc), false};
        case Cmd::ViewResiduals:
            return {documentHasFitOfData(*doc), false};
        case Cmd::ViewSemiLog: {
            const vector_t* i = doc->findColumn(0, 1, 0);
            // The semi-log graph needs the second column to have status 0 and at least two values.
            return {i != nullptr && i->status == 0 && i->count >= 2, false};
        }
        default:
            // All other claimed commands are enabled whenever a document is active and the
            // application is not busy.
            return {true, false};
    }
}

void DocumentCommands::runCommand(Cmd cmd) {
    MainWindow* frame = m_app.mainFrame();
    Document* doc = frame ? frame->activeDocument() : nullptr;
    if (doc == nullptr) return;
    switch (cmd) {
        case Cmd::FileClose:
            // The main window decides how the document and its windows close.
            frame->closeDocument(doc);
            break;
        case Cmd::FileSave:
            doc->onFileSave();
            break;
        case Cmd::FileSaveAs:
            doc->onFileSaveAs();
            break;
        case Cmd::ExportData:
            onExportData(m_app.app(), *doc);
            break;
        case Cmd::EditUndo:
            doc->undo();
            break;
        case Cmd::EditRedo:
            doc->redo();
            break;
        case Cmd::ViewDatasheet:
            frame->showOrCreateActiveView(FrameKind::Data, true);
            break;
        case Cmd::ViewFitDatasheet:
            // If the fit datasheet cannot be shown, the data view is shown instead.
            if (!frame->showOrCreateActiveView(FrameKind::Fit, true))
                frame->showOrCreateActiveView(FrameKind::Data, false);
            break;
        case Cmd::ViewGraph:
            if (!frame->showOrCreateActiveView(FrameKind::Graph, true))
                frame->showOrCreateActiveView(FrameKind::Data, false);
            break;
        case Cmd::ViewNote:
            frame->showNote(doc);
            break;
        case Cmd::ViewResiduals:
            frame->showFitGraph(doc, FrameKind::Residuals);
            break;
        case Cmd::ViewSemiLog:
            frame->showFitGraph(doc, FrameKind::SemiLog);
            break;
        case Cmd::ImportAscii:
            onImportAscii(m_app.app(), *doc);
            break;
        case Cmd::ImportAsciiDialog:
            onImportAsciiDialog(m_app.app(), *doc);
            break;
        case Cmd::CalculateIV: {
            bool showGraph = false;
            // "&Plot Options" opens the options of the document's graph.
            std::function<void()> plotOptions;
            DocumentWindows* w = frame->windowsOf(doc);
            // plotOptions stays empty when the document has no graph view, and the dialog receives
            // that empty function.
            if (w != nullptr && w->graph)
                if (auto* view = qobject_cast<GraphView*>(w->graph->widget()))
                    plotOptions = [frame, view] { frame->openGraphOptions(view, 0, 0, 1); };
            // runCalculateIvCommand calls this lambda with its calculation. showGraph is captured
            // by reference and read after the call returns.
            runCalculateIvCommand(*doc, [&](IvCalculation& calculation) {
                PlainCalcDialog dialog(calculation, frame, plotOptions);
                dialog.exec();
                showGraph = calculation.graphWindowRequested();
            });
            // The graph is shown only after the calculation has finished, through the main
            // window's own routing.
            if (showGraph) frame->runCommand(Cmd::ViewGraph);
            break;
        }
        case Cmd::FitCurve: {
            // The session works in the graph window: it is brought forward first.
            ChildWindow* active = frame->activeFrame();
            if (active == nullptr || active->kind() != FrameKind::Graph)
                frame->showOrCreateActiveView(FrameKind::Graph, true);
            // The defaults come from the application's options. The same object is stored back
            // after the session closes.
            FitDefaults defaults = fitDefaultsOf(m_app.app().options());
            std::unique_ptr<FittingSession> session = FittingSession::open(*doc, defaults);
            // If the session cannot open, nothing is stored back and the views are not refreshed.
            if (!session) break;
            {
                FitterSheet dialog(*session, frame);
                dialog.exec();
            }
            session->close();
            storeFitDefaults(m_app.app().options(), defaults);
            // All views are refreshed, so the data, fit sheet and graph show the session's
            // results.
            doc->updateAllViews();
            break;
        }
        case Cmd::ViewPvPerformances: {
            const PvPerformance performance = runPvPerformancesCommand(*doc);
            // The graph is repainted whatever the outcome, before any dialog appears.
            repaintGraph(*frame, *doc);
            // The results dialog opens only when the calculation succeeds.
            if (performance.outcome == kPvSuccess) {
                const PvFigures figures = documentPvFigures(*doc);
                PlainPvDialog dialog(performance, m_app.platform(), frame, &figures);
                dialog.exec();
            }
            break;
        }
        case Cmd::ViewFitReport: {
            QString text;
            // openFitReport fills text, and the dialog opens only when it returns true.
            if (openFitReport(*doc, &text)) {
                PlainReportDialog dialog(text, frame, fitDetailsText(*doc));
                dialog.exec();
            }
            break;
        }
        default:
            break;
    }
}

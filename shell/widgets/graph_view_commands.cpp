/*
 * Serves the graph commands of the main window's active frame. Each call looks up that frame and
 * casts its widget to a GraphView, so a data frame or no frame at all yields no view.
 * handlesCommand lists the commands claimed. commandState enables and checks them from the view's
 * curves, mode and selection. runCommand carries them out on the view, and printing goes through
 * the shared printer with the main window as parent.
 */
#include "shell/widgets/graph_view_commands.h"

#include "core/document.h"
#include "graph/widgets/graph_print.h"
#include "graph/widgets/graph_view.h"
#include "platform/widgets/shared_printer.h"
#include "shell/widgets/document_windows.h"
#include "shell/widgets/main_window.h"

namespace {

// qobject_cast yields null when the active frame holds something other than a GraphView, such as a
// DataView, so callers only need to test for null.
GraphView* activeGraphView(MainWindow& frame) {
    ChildWindow* f = frame.activeFrame();
    return f ? qobject_cast<GraphView*>(f->widget()) : nullptr;
}

// The tool mode a command toggles.
GraphView::ToolMode modeOf(Cmd cmd) {
    // Only the five tool-mode commands are passed here; any other command maps to None.
    switch (cmd) {
        case Cmd::ZoomIn:
            return GraphView::ToolMode::ZoomIn;
        case Cmd::AddText:
            return GraphView::ToolMode::AddText;
        case Cmd::AddLine:
            return GraphView::ToolMode::AddLine;
        case Cmd::AddRectangle:
            return GraphView::ToolMode::AddRectangle;
        case Cmd::AddEllipse:
            return GraphView::ToolMode::AddEllipse;
        default:
            return GraphView::ToolMode::None;
    }
}

}  // namespace

bool GraphViewCommands::handlesCommand(Cmd cmd) const {
    switch (cmd) {
        case Cmd::AutoScale:
        case Cmd::ZoomIn:
        case Cmd::ZoomOut:
        case Cmd::AddText:
        case Cmd::AddLine:
        case Cmd::AddRectangle:
        case Cmd::AddEllipse:
        case Cmd::RemoveItem:
        case Cmd::ExportGraph:
        case Cmd::Print:
        case Cmd::PrintPreview:
        case Cmd::GraphOptions:
        case Cmd::EditCopy:
            return true;
        default:
            return false;
    }
}

CommandState GraphViewCommands::commandState(Cmd cmd) {
    GraphView* view = activeGraphView(m_frame);
    Document* doc = view ? view->document() : nullptr;
    // With no view, a view without a document, or a busy document, every command gets the default
    // CommandState.
    if (doc == nullptr || doc->busy) return {};
    switch (cmd) {
        case Cmd::AutoScale:
        case Cmd::ZoomOut:
            // The pair reads as enabled, then checked: scaling and zooming out need curves and are
            // never shown checked.
            return {view->hasCurves(), false};
        case Cmd::ZoomIn:
        case Cmd::AddText:
        case Cmd::AddLine:
        case Cmd::AddRectangle:
        case Cmd::AddEllipse:
            // A tool command is checked while the view is in its own mode; for example ZoomIn
            // shows checked while mode() is ZoomIn.
            return {view->hasCurves(), view->mode() == modeOf(cmd)};
        case Cmd::RemoveItem:
            // Removal is enabled only while the view reports a removable selection, whether or not
            // there are curves.
            return {view->canRemoveSelection(), false};
        case Cmd::EditCopy:
            return {view->hasCurves(), false};
        default:
            // Export, print, preview and options stay enabled whenever a document is present and
            // not busy.
            return {true, false};
    }
}

void GraphViewCommands::runCommand(Cmd cmd) {
    GraphView* view = activeGraphView(m_frame);
    // Without a graph view the command is dropped.
    if (view == nullptr) return;
    switch (cmd) {
        case Cmd::AutoScale:
            view->requestAutoScale();
            break;
        case Cmd::ZoomOut:
            view->zoomOut();
            break;
        case Cmd::ZoomIn:
        case Cmd::AddText:
        case Cmd::AddLine:
        case Cmd::AddRectangle:
        case Cmd::AddEllipse:
            // The same mapping as in commandState, so the command that is shown checked is the one
            // toggled.
            view->toggleMode(modeOf(cmd));
            break;
        case Cmd::RemoveItem:
            view->removeSelection();
            break;
        case Cmd::ExportGraph:
            view->onExportGraph();
            break;
        case Cmd::Print:
            printGraph(*view, sharedPrinter(), &m_frame);
            break;
        case Cmd::PrintPreview:
            printPreviewGraph(*view, sharedPrinter(), &m_frame);
            break;
        case Cmd::EditCopy:
            view->copyToClipboard();
            break;
        case Cmd::GraphOptions:
            // The Curve page with the first curve and the left axis.
            m_frame.openGraphOptions(view, 0, 0, 1);
            break;
        default:
            break;
    }
}

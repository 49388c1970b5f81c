#include "shell/widgets/graph_view_commands.h"

#include "core/kovra_doc.h"
#include "graph/widgets/graph_print.h"
#include "graph/widgets/kovra_view_plot.h"
#include "platform/widgets/shared_printer.h"
#include "shell/widgets/document_frames.h"
#include "shell/widgets/main_frame.h"

namespace {

CKovraViewPlot* activeGraphView(CMainFrame& frame) {
    CChildFrame* f = frame.activeFrame();
    return f ? qobject_cast<CKovraViewPlot*>(f->widget()) : nullptr;
}

// The tool mode a command toggles.
CKovraViewPlot::ToolMode modeOf(Cmd cmd) {
    switch (cmd) {
        case Cmd::ZoomIn:
            return CKovraViewPlot::ToolMode::ZoomIn;
        case Cmd::AddText:
            return CKovraViewPlot::ToolMode::AddText;
        case Cmd::AddLine:
            return CKovraViewPlot::ToolMode::AddLine;
        case Cmd::AddRectangle:
            return CKovraViewPlot::ToolMode::AddRectangle;
        case Cmd::AddEllipse:
            return CKovraViewPlot::ToolMode::AddEllipse;
        default:
            return CKovraViewPlot::ToolMode::None;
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
    CKovraViewPlot* view = activeGraphView(m_frame);
    CKovraDoc* doc = view ? view->document() : nullptr;
    if (doc == nullptr || doc->busy) return {};
    switch (cmd) {
        case Cmd::AutoScale:
        case Cmd::ZoomOut:
            return {view->hasCurves(), false};
        case Cmd::ZoomIn:
        case Cmd::AddText:
        case Cmd::AddLine:
        case Cmd::AddRectangle:
        case Cmd::AddEllipse:
            return {view->hasCurves(), view->mode() == modeOf(cmd)};
        case Cmd::RemoveItem:
            return {view->canRemoveSelection(), false};
        case Cmd::EditCopy:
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
        case Cmd::ZoomIn:
        case Cmd::AddText:
        case Cmd::AddLine:
        case Cmd::AddRectangle:
        case Cmd::AddEllipse:
            view->toggleMode(modeOf(cmd));
            break;
        case Cmd::RemoveItem:
            view->removeSelection();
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

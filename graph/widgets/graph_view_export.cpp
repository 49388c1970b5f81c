// The graph view: Export Graph and the clipboard image.
#include "graph/widgets/graph_view.h"

#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "core/services.h"
#include "graph/widgets/export_graph_dialog.h"
#include "libplot/pl_draw.h"
#include "platform/qt_plot_surface.h"

void GraphView::onExportGraph() {
    if (m_doc == nullptr) return;
    UiServices* ui = m_doc->host().services();
    if (ui == nullptr) return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.mustExist = false;
    request.overwritePrompt = true;
    request.filter = kExportFilter;
    request.initialName = QStringLiteral("*.bmp");
    request.defaultExtension = QStringLiteral("bmp");
    request.folder = m_doc->getFolder();
    const std::optional<QString> path = ui->chooseFile(nullptr, request);
    if (!path) return;
    // The size and resolution: the window's at first.
    ExportGraphDialog dialog(windowExportSize(), graphFileKind(*path), this);
    if (runDialog(dialog) != QDialog::Accepted) return;
    requestExport(*path, dialog.exportSize());
}

GraphExportSize GraphView::windowExportSize() const {
    return {std::max(width(), 1), std::max(height(), 1), GRAPH_EXPORT_SCREEN_DPI};
}

void GraphView::requestExport(const QString& path) {
    requestExport(path, windowExportSize());
}

void GraphView::requestExport(const QString& path, const GraphExportSize& size) {
    if (m_doc == nullptr) return;
    if (path.size() > kMaxExportPath) {
        // A shortened path would name another file: nothing is written.
        reportError(QStringLiteral("Cannot export graph: Cannot open file.\r\n"));
        return;
    }
    m_exportPath = path;
    // An automatic scaling asked for is done first, as the screen would show it.
    if (m_state.autoScaleRequest) repaint();
    // The export draws the graph itself: it overwrites the pixel boxes that
    // hit-testing uses, which the view keeps in its own copy.
    const GraphExport result = exportGraph(graph(), path, size);
    update();
    if (result.written) {
        logLine(QStringLiteral("Graph exported.\r\n"));
    } else {
        reportError(QStringLiteral("Cannot export graph: ") + result.failure +
                    QStringLiteral("\r\n"));
    }
}

GraphClipboard GraphView::clipboardGraph() {
    GraphClipboard out;
    if (m_doc == nullptr) return out;
    if (m_state.autoScaleRequest) repaint();
    const GraphExportSize size = windowExportSize();
    out.image = renderGraphImage(graph(), size, nullptr);
    out.svg = renderGraphSvg(graph(), size, nullptr);
    update();
    return out;
}

bool GraphView::copyToClipboard() {
    if (m_doc == nullptr || !m_setClipboard) return false;
    const GraphClipboard data = clipboardGraph();
    if (data.image.isNull() || data.svg.isEmpty()) return false;
    m_setClipboard(data.image, data.svg);
    return true;
}

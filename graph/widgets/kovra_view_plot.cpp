/*
 * Paints a document's graph through the plot library into an off-screen image, copies that image
 * to the window, and reports the data coordinates under the mouse through readoutChanged.
 * drawGraph points the graph's run window and surface at a QtPlotSurface only while it draws and
 * clears them afterwards; detach clears them too, so the document keeps no pointer into a closed
 * view. A bitmap export takes three steps: requestExport marks it pending and repaints, paintEvent
 * queues writePendingExport once painting is over, and the flags m_exporting and m_exportScheduled
 * stop the export's own grab from queuing another. Link formulas are evaluated for the read-out
 * only when an evaluator is installed, the document is not busy and the allowed check passes.
 */
#include "graph/widgets/kovra_view_plot.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/document_host.h"
#include "core/kovra_doc.h"
#include "core/output.h"
#include "core/services.h"
#include "libplot/pl_draw.h"
#include "platform/qt_plot_surface.h"
#include "platform/widgets/widget_bitmap.h"

namespace {

constexpr int kReadoutIntervalMs = 50;  // the read-out runs at most this often

QColor frameColor(const plot_t& plot) {
    return QColor(plot.frame_color.r, plot.frame_color.g, plot.frame_color.b);
}

}  // namespace

CKovraViewPlot::CKovraViewPlot(CKovraDoc* doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
    setObjectName(QStringLiteral("graphView"));
    setAccessibleName(tr("Graph"));
    // Every paint covers the whole widget with one image, so Qt need not clear the background
    // first; mouse tracking delivers moves with no button held, which the read-out needs.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

CKovraViewPlot::~CKovraViewPlot() {
    // Detaching here clears the graph's run window and surface, which would otherwise still point
    // at surfaces tied to this view.
    detach();
}

void CKovraViewPlot::detach() {
    if (m_doc != nullptr) {
        pl_graph& graph = m_doc->graph();
        graph.run.window = nullptr;
        graph.run.surface = nullptr;
    }
    m_doc = nullptr;
    update();
}

void CKovraViewPlot::attach() {
    if (m_doc == nullptr) return;
    pl_graph& graph = m_doc->graph();
    // The fonts are built against a surface that lives only in this call: it draws into a 1×1
    // scratch image but reports the widget's size (at least 1×1), and the window pointer is
    // cleared before that surface goes away.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    QtPlotSurface surface(painter, std::max(width(), 1), std::max(height(), 1),
                          screenPixelsPerInchY());
    graph.run.window = &surface;
    pl_build_fonts(&graph);
    graph.run.window = nullptr;
    InitReferenceRanges(graph, m_state);
}

void CKovraViewPlot::documentUpdated() {
    if (m_doc == nullptr) return;
    // A nonzero rescale request on the document is consumed here: it becomes an auto-scale on the
    // next paint and is reset to 0, so it happens once.
    if (m_doc->rescaleRequest != 0) {
        m_state.autoScaleRequest = true;
        m_doc->rescaleRequest = 0;
    }
    update();
}

bool CKovraViewPlot::hasCurves() const {
    if (m_doc == nullptr) return false;
    const int count = m_doc->graph().image.curve_count;
    // A count above PL_MAX_CURVES is treated like zero or a negative count: no curves.
    return count >= 1 && count <= PL_MAX_CURVES;
}

void CKovraViewPlot::requestAutoScale() {
    m_state.autoScaleRequest = true;
    update();
}

void CKovraViewPlot::zoomOut() {
    if (m_doc == nullptr) return;
    ZoomOutPlot(m_doc->graph(), m_state);
    update();
}

PlotPaintResult CKovraViewPlot::drawGraph(QPainter& painter, int width, int height) {
    if (m_doc == nullptr) return {};
    pl_graph& graph = m_doc->graph();
    QtPlotSurface surface(painter, width, height, screenPixelsPerInchY());
    // The record's pixel size becomes the target size, so drawing on another device changes
    // width_px and height_px until the next screen paint sets them again.
    graph.image.width_px = width;
    graph.image.height_px = height;
    graph.run.window = &surface;
    graph.run.surface = &surface;
    pl_build_fonts(&graph);
    const PlotPaintResult result = PaintPlot(graph, &surface, &surface, m_state, &pl_draw);
    // The surface is flushed while the graph still points at it; both pointers are cleared before
    // the surface is destroyed on return.
    surface.flush();
    graph.run.window = nullptr;
    graph.run.surface = nullptr;
    return result;
}

void CKovraViewPlot::paintEvent(QPaintEvent*) {
    // Both sizes are at least 1, so the image is never empty even for a collapsed widget.
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels: a 300×200 widget at ratio 1.5 gets a 450×300 image,
    // which setDevicePixelRatio lets the window draw at its logical size.
    QImage image(QSize(qRound(w * ratio), qRound(h * ratio)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(m_doc ? frameColor(m_doc->graph().image) : palette().color(QPalette::Window));
    if (m_doc != nullptr) {
        QPainter painter(&image);
        m_lastPaint = drawGraph(painter, w, h);
        ++m_paints;
    }
    {
        QPainter window(this);
        window.drawImage(QPoint(0, 0), image);
    }
    // The export grabs the window, which paints it again: it runs once this
    // paint is over (at once when the export's own repaint is what painted).
    if (m_exportPending && !m_exporting && !m_exportScheduled) {
        // The flag is set before queuing, so further paints before the queued call do not queue
        // again; the lambda checks it once more because requestExport may already have written the
        // export and cleared it.
        m_exportScheduled = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_exportScheduled) writePendingExport();
            },
            Qt::QueuedConnection);
    }
}

void CKovraViewPlot::OnExportGraph() {
    if (m_doc == nullptr) return;
    UiServices* ui = m_doc->host().services();
    if (ui == nullptr) return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.mustExist = false;
    request.overwritePrompt = true;
    request.filter = QStringLiteral("Bitmap (*.bmp)|*.bmp|All Files (*.*)|*.*||");
    request.initialName = QStringLiteral("*.bmp");
    request.defaultExtension = QStringLiteral("bmp");
    const std::optional<QString> path = ui->chooseFile(request);
    if (!path) return;
    requestExport(*path);
}

void CKovraViewPlot::requestExport(const QString& path) {
    if (path.size() > kMaxExportPath) {
        // A shortened path would name another file: nothing is written.
        Output(QStringLiteral("Cannot export graph: Cannot open file.\r\n"), 1, 1, 2, -1);
        return;
    }
    m_exportPath = path;
    m_exportPending = true;
    bringWindowToFront();
    // repaint paints at once; when that paint scheduled the export, it is written here, and the
    // queued call later finds m_exportScheduled false and does nothing.
    repaint();
    if (m_exportScheduled) writePendingExport();
}

void CKovraViewPlot::writePendingExport() {
    // The grab paints the window once more; that paint must not export again.
    m_exportScheduled = false;
    if (!m_exportPending) return;
    if (m_doc == nullptr) {  // the document closed meanwhile
        m_exportPending = false;
        return;
    }
    // While fl_export_bitmap runs, m_exporting is true, so the paint its grab causes does not
    // schedule another export.
    m_exporting = true;
    ml_status& status = m_doc->host().status();
    // The status code is reset before the export, so the outcome logged below reflects only this
    // export.
    status.code = 0;
    fl_export_bitmap(this, m_exportPath, status);
    m_exporting = false;
    m_exportPending = false;
    if (status.code == 0) {
        Output(QStringLiteral("Graph exported.\r\n"), 1, 0, 1, -1);
    } else {
        const QString message = QString::fromStdU16String(ml_status_message(status));
        Output(QStringLiteral("Cannot export graph: ") + message + QStringLiteral("\r\n"), 1, 1, 2,
               -1);
    }
}

void CKovraViewPlot::bringWindowToFront() {
    // Inside an MDI area the nearest enclosing subwindow is made active and raised; without one,
    // the top-level window is raised and activated when it is visible and not already active.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
            sub->raise();
            return;
        }
    }
    if (QWidget* top = window(); top != nullptr && top->isVisible() && !top->isActiveWindow()) {
        top->raise();
        top->activateWindow();
    }
}

std::pair<QString, QString> CKovraViewPlot::readoutAt(const QPoint& position) {
    if (m_doc == nullptr) return {};
    const plot_t& plot = m_doc->graph().image;
    // A point with no data value, outside the plot area, gives two empty texts.
    const std::optional<QPointF> value = PlotPixelToData(plot, position.x(), position.y());
    if (!value) return {};
    std::optional<QString> xLink;
    std::optional<QString> yLink;
    // The document's busy flag is set to 1 while both formulas run and reset to 0 after, and a
    // busy document skips evaluation, so the texts then carry no link results.
    const bool mayEvaluate = m_evaluator && m_doc->busy == 0 && (!m_allowed || m_allowed());
    if (mayEvaluate) {
        m_doc->busy = 1;
        xLink =
            LinkFormulaResult(QString::fromStdU16String(pl_field_text(plot.link[0], PL_LINK_LEN)),
                              u'x', value->x(), m_evaluator);
        yLink =
            LinkFormulaResult(QString::fromStdU16String(pl_field_text(plot.link[1], PL_LINK_LEN)),
                              u'y', value->y(), m_evaluator);
        m_doc->busy = 0;
    }
    return {ReadoutPaneText(u'x', value->x(), xLink), ReadoutPaneText(u'y', value->y(), yLink)};
}

void CKovraViewPlot::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    // Read-outs are throttled: a move within kReadoutIntervalMs of the last processed one is
    // ignored, and the timer restarts only when a read-out is taken.
    if (m_lastReadout.isValid() && m_lastReadout.elapsed() < kReadoutIntervalMs) return;
    m_lastReadout.start();
    const auto [x, y] = readoutAt(event->position().toPoint());
    emit readoutChanged(x, y);
}

void CKovraViewPlot::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Leaving the widget empties both status-bar panes.
    emit readoutChanged(QString(), QString());
}

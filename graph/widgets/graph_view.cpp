/*
 * Builds and paints the graph view. The constructor sets the widget's traits, and attach and
 * detach bind and unbind the plot record. paintEvent draws through drawGraph onto a cached
 * off-screen image. graph() picks the view's own record over the document's, so every method works
 * on the same record. The record's run.window and run.surface point at a stack surface only while
 * a call runs, and are reset to null before it returns. A paint during a drag or rubber band
 * reuses the cached image and redraws only the feedback; a full paint also refreshes the hit boxes
 * that the input handlers use.
 */
#include "graph/widgets/graph_view.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "core/services.h"
#include "graph/widgets/export_graph_dialog.h"
#include "libplot/pl_draw.h"
#include "platform/qt_plot_surface.h"

namespace {

// The fill colour of the off-screen image, so pixels the plot library leaves untouched show the
// plot's frame colour.
QColor frameColor(const plot_t& plot) {
    return QColor(plot.frame_color.r, plot.frame_color.g, plot.frame_color.b);
}

}  // namespace

GraphView::GraphView(Document* doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
    setObjectName(QStringLiteral("graphView"));
    setAccessibleName(tr("Graph"));
    // paintEvent covers the whole widget with the image, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking delivers moves with no button pressed, which the read-out and the hover cursor
    // need.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

GraphView::~GraphView() {
    detach();
}

void GraphView::detach() {
    if (m_doc != nullptr) {
        // graph() may only be called while m_doc is set, so the pointers are cleared before m_doc
        // is dropped.
        pl_graph& g = graph();
        g.run.window = nullptr;
        g.run.surface = nullptr;
    }
    m_doc = nullptr;
    m_own.reset();
    update();
}

pl_graph& GraphView::graph() const {
    // The own graph wins; with neither, m_doc is dereferenced, which is why callers check m_doc
    // first.
    return m_own ? *m_own : m_doc->graph();
}

void GraphView::setOwnGraph(std::shared_ptr<pl_graph> graph) {
    m_own = std::move(graph);
    // The selection, hit boxes and view state describe the previous record and would index into
    // the wrong one.
    m_selection = {};
    m_haveBoxes = false;
    m_state = {};
    if (m_doc != nullptr) attach();
    update();
}

void GraphView::attach() {
    if (m_doc == nullptr) return;
    pl_graph& g = graph();
    // Fonts only need a surface with the widget's size and resolution, not visible pixels. The
    // clamp to 1 keeps a zero-sized, hidden widget valid.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    QtPlotSurface surface(painter, std::max(width(), 1), std::max(height(), 1),
                          screenPixelsPerInchY());
    g.run.window = &surface;
    pl_build_fonts(&g);
    // The surface is a local, so the record's pointer is cleared before it goes out of scope.
    g.run.window = nullptr;
    initReferenceRanges(g, m_state);
}

void GraphView::documentUpdated() {
    if (m_doc == nullptr) return;
    // Only a view of the document's own graph takes the request. Setting it to 0 consumes it, so
    // one request gives one auto scale.
    if (!m_own && m_doc->rescaleRequest != 0) {
        m_state.autoScaleRequest = true;
        m_doc->rescaleRequest = 0;
    }
    update();
}

bool GraphView::hasCurves() const {
    if (m_doc == nullptr) return false;
    const int count = graph().image.curve_count;
    // A count outside 1..PL_MAX_CURVES counts as no curves, which disables the curve commands.
    return count >= 1 && count <= PL_MAX_CURVES;
}

void GraphView::requestAutoScale() {
    m_state.autoScaleRequest = true;
    update();
}

void GraphView::zoomOut() {
    if (m_doc == nullptr || m_band) return;
    zoomOutPlot(graph(), m_state);
    update();
}

PlotPaintResult GraphView::drawGraph(QPainter& painter, int width, int height) {
    if (m_doc == nullptr) return {};
    pl_graph& g = graph();
    QtPlotSurface surface(painter, width, height, screenPixelsPerInchY());
    // The record takes the painted size so the library lays out for it, whether the painter is the
    // screen image or another device.
    g.image.width_px = width;
    g.image.height_px = height;
    g.run.window = &surface;
    g.run.surface = &surface;
    pl_build_fonts(&g);
    const PlotPaintResult result = paintPlot(g, &surface, &surface, m_state, &pl_draw);
    // Pending drawing is flushed while the record still points at the surface.
    surface.flush();
    g.run.window = nullptr;
    g.run.surface = nullptr;
    return result;
}

void GraphView::paintEvent(QPaintEvent*) {
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels, while drawing uses logical pixels. For example, 600×420
    // at a ratio of 1.5 gives a 900×630 image, and setDevicePixelRatio maps one onto the other.
    const QSize size(qRound(w * ratio), qRound(h * ratio));
    // While a drag or a rectangle follows the mouse the graph does not
    // change: only the feedback is drawn again over the last image.
    const bool reuse =
        m_overlayOnly && (m_band || m_dragStarted) && m_image.size() == size && m_doc != nullptr;
    // Cleared on every paint, so only the paint a mouse move asked for reuses the image; any other
    // update redraws in full.
    m_overlayOnly = false;
    if (!reuse) {
        m_image = QImage(size, QImage::Format_RGB32);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(m_doc ? frameColor(graph().image) : palette().color(QPalette::Window));
        if (m_doc != nullptr) {
            QPainter painter(&m_image);
            m_lastPaint = drawGraph(painter, w, h);
            ++m_paints;
            // An invalid record keeps the previous boxes and m_haveBoxes.
            if (m_lastPaint.valid) {
                m_boxes = GraphHitBoxes::fromPlot(graph().image);
                m_haveBoxes = true;
            }
        }
    }
    {
        QPainter window(this);
        window.drawImage(QPoint(0, 0), m_image);
        if (m_doc != nullptr && m_lastPaint.valid) {
            if (m_dragStarted || m_band) {
                drawDragFeedback(window);
            } else {
                drawSelectionMarks(window);
            }
        }
    }
}

std::pair<QString, QString> GraphView::readoutAt(const QPoint& position) {
    if (m_doc == nullptr) return {};
    const plot_t& plot = graph().image;
    // Outside the plot area there is no value, and both texts stay empty.
    const std::optional<QPointF> value = plotPixelToData(plot, position.x(), position.y());
    if (!value) return {};
    std::optional<QString> xLink;
    std::optional<QString> yLink;
    // Link formulas run only with an evaluator, while the document is not busy, and when the
    // allowed check passes or none is set.
    const bool mayEvaluate = m_evaluator && m_doc->busy == 0 && (!m_allowed || m_allowed());
    if (mayEvaluate) {
        // Keeps the document marked busy while the formulas run, so a read-out started meanwhile
        // skips evaluation.
        Document::BusyScope busy(*m_doc);
        // link[0] and link[1] hold the x and y formulas as fixed fields of PL_LINK_LEN characters.
        xLink =
            linkFormulaResult(QString::fromStdU16String(pl_field_text(plot.link[0], PL_LINK_LEN)),
                              u'x', value->x(), m_evaluator);
        yLink =
            linkFormulaResult(QString::fromStdU16String(pl_field_text(plot.link[1], PL_LINK_LEN)),
                              u'y', value->y(), m_evaluator);
    }
    return {readoutPaneText(u'x', value->x(), xLink), readoutPaneText(u'y', value->y(), yLink)};
}

#include "graph/widgets/kovra_view_plot.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "core/kovra_doc.h"
#include "libplot/pl_draw.h"
#include "platform/qt_plot_surface.h"

namespace {

constexpr int kReadoutIntervalMs = 50;  // the read-out runs at most this often

QColor frameColor(const plot_t& plot) {
    return QColor(plot.frame_color.r, plot.frame_color.g, plot.frame_color.b);
}

}  // namespace

CKovraViewPlot::CKovraViewPlot(CKovraDoc* doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
    setObjectName(QStringLiteral("graphView"));
    setAccessibleName(tr("Graph"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

CKovraViewPlot::~CKovraViewPlot() {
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
    if (m_doc->rescaleRequest != 0) {
        m_state.autoScaleRequest = true;
        m_doc->rescaleRequest = 0;
    }
    update();
}

bool CKovraViewPlot::hasCurves() const {
    if (m_doc == nullptr) return false;
    const int count = m_doc->graph().image.curve_count;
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

void CKovraViewPlot::paintEvent(QPaintEvent*) {
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    const qreal ratio = devicePixelRatioF();
    QImage image(QSize(qRound(w * ratio), qRound(h * ratio)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(m_doc ? frameColor(m_doc->graph().image) : palette().color(QPalette::Window));
    if (m_doc != nullptr) {
        QPainter painter(&image);
        pl_graph& graph = m_doc->graph();
        QtPlotSurface surface(painter, w, h, screenPixelsPerInchY());
        graph.image.width_px = w;
        graph.image.height_px = h;
        graph.run.window = &surface;
        graph.run.surface = &surface;
        pl_build_fonts(&graph);
        m_lastPaint = PaintPlot(graph, &surface, &surface, m_state, &pl_draw);
        surface.flush();
        graph.run.window = nullptr;
        graph.run.surface = nullptr;
        ++m_paints;
    }
    QPainter window(this);
    window.drawImage(QPoint(0, 0), image);
}

std::pair<QString, QString> CKovraViewPlot::readoutAt(const QPoint& position) {
    if (m_doc == nullptr) return {};
    const plot_t& plot = m_doc->graph().image;
    const std::optional<QPointF> value = PlotPixelToData(plot, position.x(), position.y());
    if (!value) return {};
    std::optional<QString> xLink;
    std::optional<QString> yLink;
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
    if (m_lastReadout.isValid() && m_lastReadout.elapsed() < kReadoutIntervalMs) return;
    m_lastReadout.start();
    const auto [x, y] = readoutAt(event->position().toPoint());
    emit readoutChanged(x, y);
}

void CKovraViewPlot::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit readoutChanged(QString(), QString());
}

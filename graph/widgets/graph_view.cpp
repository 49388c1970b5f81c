#include "graph/widgets/graph_view.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cstdlib>

#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "core/services.h"
#include "graph/widgets/export_graph_dialog.h"
#include "libplot/pl_draw.h"
#include "platform/qt_plot_surface.h"

namespace {

constexpr int kReadoutIntervalMs = 50;  // the read-out runs at most this often
constexpr int kDragThreshold = 3;       // a drag starts once the mouse moved further
constexpr int kNudgeStep = 1;           // pixels an arrow key moves the selection
constexpr int kNudgeStepLarge = 10;     // with Shift
constexpr int kMarkHalf = 4;            // the selection squares are 8 x 8

// The shape a tool mode draws.
GraphItem modeItem(GraphView::ToolMode mode) {
    switch (mode) {
        case GraphView::ToolMode::AddLine:
            return GraphItem::Line;
        case GraphView::ToolMode::AddRectangle:
            return GraphItem::Rectangle;
        case GraphView::ToolMode::AddEllipse:
            return GraphItem::Ellipse;
        default:
            return GraphItem::None;
    }
}

QString removeCaption(GraphItem item) {
    switch (item) {
        case GraphItem::Text:
            return QStringLiteral("&Remove text");
        case GraphItem::Line:
            return QStringLiteral("&Remove line");
        case GraphItem::Rectangle:
            return QStringLiteral("&Remove rectangle");
        case GraphItem::Ellipse:
            return QStringLiteral("&Remove ellipse");
        default:
            return QStringLiteral("&Remove");
    }
}

QColor frameColor(const plot_t& plot) {
    return QColor(plot.frame_color.r, plot.frame_color.g, plot.frame_color.b);
}

}  // namespace

GraphView::GraphView(Document* doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
    setObjectName(QStringLiteral("graphView"));
    setAccessibleName(tr("Graph"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

GraphView::~GraphView() {
    detach();
}

void GraphView::detach() {
    if (m_doc != nullptr) {
        pl_graph& g = graph();
        g.run.window = nullptr;
        g.run.surface = nullptr;
    }
    m_doc = nullptr;
    m_own.reset();
    update();
}

pl_graph& GraphView::graph() const {
    return m_own ? *m_own : m_doc->graph();
}

void GraphView::setOwnGraph(std::shared_ptr<pl_graph> graph) {
    m_own = std::move(graph);
    m_selection = {};
    m_haveBoxes = false;
    m_state = {};
    if (m_doc != nullptr) attach();
    update();
}

void GraphView::attach() {
    if (m_doc == nullptr) return;
    pl_graph& g = graph();
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    QtPlotSurface surface(painter, std::max(width(), 1), std::max(height(), 1),
                          screenPixelsPerInchY());
    g.run.window = &surface;
    pl_build_fonts(&g);
    g.run.window = nullptr;
    initReferenceRanges(g, m_state);
}

void GraphView::documentUpdated() {
    if (m_doc == nullptr) return;
    if (!m_own && m_doc->rescaleRequest != 0) {
        m_state.autoScaleRequest = true;
        m_doc->rescaleRequest = 0;
    }
    update();
}

bool GraphView::hasCurves() const {
    if (m_doc == nullptr) return false;
    const int count = graph().image.curve_count;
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
    g.image.width_px = width;
    g.image.height_px = height;
    g.run.window = &surface;
    g.run.surface = &surface;
    pl_build_fonts(&g);
    const PlotPaintResult result = paintPlot(g, &surface, &surface, m_state, &pl_draw);
    surface.flush();
    g.run.window = nullptr;
    g.run.surface = nullptr;
    return result;
}

void GraphView::paintEvent(QPaintEvent*) {
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    const qreal ratio = devicePixelRatioF();
    const QSize size(qRound(w * ratio), qRound(h * ratio));
    // While a drag or a rectangle follows the mouse the graph does not
    // change: only the feedback is drawn again over the last image.
    const bool reuse =
        m_overlayOnly && (m_band || m_dragStarted) && m_image.size() == size && m_doc != nullptr;
    m_overlayOnly = false;
    if (!reuse) {
        m_image = QImage(size, QImage::Format_RGB32);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(m_doc ? frameColor(graph().image) : palette().color(QPalette::Window));
        if (m_doc != nullptr) {
            QPainter painter(&m_image);
            m_lastPaint = drawGraph(painter, w, h);
            ++m_paints;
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
    const std::optional<QString> path = ui->chooseFile(request);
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
        Output(QStringLiteral("Cannot export graph: Cannot open file.\r\n"), 1, 1, 2, -1);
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
        Output(QStringLiteral("Graph exported.\r\n"), 1, 0, 1, -1);
    } else {
        Output(QStringLiteral("Cannot export graph: ") + result.failure + QStringLiteral("\r\n"),
               1, 1, 2, -1);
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

std::pair<QString, QString> GraphView::readoutAt(const QPoint& position) {
    if (m_doc == nullptr) return {};
    const plot_t& plot = graph().image;
    const std::optional<QPointF> value = plotPixelToData(plot, position.x(), position.y());
    if (!value) return {};
    std::optional<QString> xLink;
    std::optional<QString> yLink;
    const bool mayEvaluate = m_evaluator && m_doc->busy == 0 && (!m_allowed || m_allowed());
    if (mayEvaluate) {
        m_doc->busy = 1;
        xLink =
            linkFormulaResult(QString::fromStdU16String(pl_field_text(plot.link[0], PL_LINK_LEN)),
                              u'x', value->x(), m_evaluator);
        yLink =
            linkFormulaResult(QString::fromStdU16String(pl_field_text(plot.link[1], PL_LINK_LEN)),
                              u'y', value->y(), m_evaluator);
        m_doc->busy = 0;
    }
    return {readoutPaneText(u'x', value->x(), xLink), readoutPaneText(u'y', value->y(), yLink)};
}

void GraphView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    const QPoint position = event->position().toPoint();
    if (m_panning && m_doc != nullptr) {
        // The pan's ranges are measured from the press, against the plot area
        // of the last paint before it.
        if (panRanges(graph().image, m_boxes.area, m_panStart, position - m_panPress)) {
            m_panMoved = true;
            update();
        }
    } else if (m_band || m_dragging) {
        m_last = position;
        const QPoint moved = m_last - m_press;
        if (m_dragging && !m_dragStarted &&
            (std::abs(moved.x()) > kDragThreshold || std::abs(moved.y()) > kDragThreshold)) {
            m_dragStarted = true;
            setCursor(Qt::SizeAllCursor);
        }
        if (m_band || m_dragStarted) {
            m_overlayOnly = true;
            update();
        }
    } else {
        updateHoverCursor(position);
    }
    if (m_lastReadout.isValid() && m_lastReadout.elapsed() < kReadoutIntervalMs) return;
    m_lastReadout.start();
    const auto [x, y] = readoutAt(position);
    emit readoutChanged(x, y);
}

void GraphView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit readoutChanged(QString(), QString());
}

// ---------------------------------------------------------------------------
// Tool modes, selection and commands

void GraphView::toggleMode(ToolMode mode) {
    if (m_band) return;
    m_mode = (m_mode == mode) ? ToolMode::None : mode;
    m_selection = {};
    unsetCursor();
    update();
    emit interactionChanged();
}

void GraphView::setSelection(const GraphSelection& selection) {
    m_selection = selection;
    update();
    emit interactionChanged();
}

bool GraphView::canRemoveSelection() const {
    return m_doc != nullptr && m_selection.isAnnotation() &&
           selectionValid(graph().image, m_selection);
}

bool GraphView::removeSelection() {
    if (!canRemoveSelection()) return false;
    const bool removed =
        removeAnnotation(graph(), m_doc->host().defaultGraph(), m_selection);
    m_selection = {};
    if (removed) graphChanged();
    emit interactionChanged();
    return removed;
}

void GraphView::setActiveCurve(int curve) {
    if (m_doc == nullptr) return;
    plot_t& plot = graph().image;
    if (curve < 0 || curve >= std::min<int32_t>(plot.curve_count, PL_MAX_CURVES)) return;
    if (plot.active_curve == curve) return;
    plot.active_curve = curve;
    graphChanged();
}

void GraphView::graphChanged() {
    if (m_doc == nullptr) return;
    // A graph of the view's own is not saved with the document.
    if (!m_own) m_doc->setModifiedFlag(true);
    update();
}

AnnotationDialogContext GraphView::dialogContext(QPoint at) {
    AnnotationDialogContext c;
    c.graph = &graph();
    c.doc = m_doc;
    c.viewRect = QRect(mapToGlobal(QPoint(0, 0)), size());
    c.click = at;
    c.pixelsPerInch = screenPixelsPerInchY();
    c.repaint = [this] { update(); };
    c.chooseFont = m_chooseFont;
    c.chooseColor = m_chooseColor;
    return c;
}

int GraphView::runDialog(QDialog& dialog) {
    return m_runDialog ? m_runDialog(dialog) : dialog.exec();
}

QAction* GraphView::runMenu(QMenu& menu, const QPoint& globalPosition) {
    return m_runMenu ? m_runMenu(menu, globalPosition) : menu.exec(globalPosition);
}

int GraphView::openAnnotationDialog(const GraphSelection& selection, QPoint at) {
    if (m_doc == nullptr) return -1;
    const AnnotationDialogContext context = dialogContext(at);
    int result = -1;
    switch (selection.item) {
        case GraphItem::Text: {
            TextAnnotationDialog dialog(context, selection.index, this);
            if (dialog.usable()) result = runDialog(dialog);
            break;
        }
        case GraphItem::Line: {
            LineGeometryDialog dialog(context, selection.index, this);
            if (dialog.usable()) result = runDialog(dialog);
            break;
        }
        case GraphItem::Rectangle:
        case GraphItem::Ellipse: {
            RectGeometryDialog dialog(context, selection.index, selection.item == GraphItem::Ellipse,
                                     this);
            if (dialog.usable()) result = runDialog(dialog);
            break;
        }
        default:
            break;
    }
    update();
    emit interactionChanged();
    return result;
}

// ---------------------------------------------------------------------------
// Painting the selection and the drag

void GraphView::drawSelectionMarks(QPainter& painter) const {
    if (m_doc == nullptr || !m_haveBoxes || m_selection.isNone()) return;
    if (!selectionValid(graph().image, m_selection)) return;
    auto square = [&painter](QPoint c) {
        painter.fillRect(QRect(c.x() - kMarkHalf, c.y() - kMarkHalf, 2 * kMarkHalf, 2 * kMarkHalf),
                         QColor(0, 0, 0));
    };
    auto focusRect = [&painter](const QRect& r) {
        painter.setPen(QPen(QColor(0, 0, 0), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(-1, -1, 0, 0));
    };
    const int i = std::clamp(m_selection.index, 0, PL_MAX_ITEMS - 1);
    switch (m_selection.item) {
        case GraphItem::Line:
            square(m_boxes.lineStart[i]);
            square(m_boxes.lineEnd[i]);
            break;
        case GraphItem::Rectangle:
        case GraphItem::Ellipse: {
            const pl_rect& r =
                m_selection.item == GraphItem::Ellipse ? m_boxes.ellipses[i] : m_boxes.rects[i];
            square(QPoint(r.left, r.top));
            square(QPoint(r.right, r.bottom));
            break;
        }
        case GraphItem::PlotArea:
        case GraphItem::AreaHandle:
            painter.setPen(QPen(QColor(0, 128, 128), 1));
            painter.setBrush(Qt::NoBrush);
            for (int h = 0; h < kAreaHandleCount; ++h) {
                painter.drawRect(areaHandleBox(m_boxes.area, h).adjusted(0, 0, -1, -1));
            }
            break;
        default:
            focusRect(selectionOutline(m_boxes, m_selection));
            break;
    }
}

void GraphView::drawDragFeedback(QPainter& painter) const {
    painter.setPen(QPen(QColor(0, 0, 0), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(QColor(255, 255, 255), 1, Qt::DashLine));
    if (m_band) {
        const QRect band = QRect(m_press, m_last).normalized();
        switch (modeItem(m_mode)) {
            case GraphItem::Line:
                painter.drawLine(m_press, m_last);
                break;
            case GraphItem::Ellipse:
                painter.drawEllipse(band);
                break;
            default:
                painter.drawRect(band);
                break;
        }
        return;
    }
    const QPoint d = m_last - m_press;
    const int i = std::clamp(m_selection.index, 0, PL_MAX_ITEMS - 1);
    auto moved = [&](QPoint first, QPoint second) {
        if (m_selection.grab != GraphGrab::Second) first += d;
        if (m_selection.grab != GraphGrab::First) second += d;
        return std::pair{first, second};
    };
    switch (m_selection.item) {
        case GraphItem::Line: {
            const auto [a, b] = moved(m_boxes.lineStart[i], m_boxes.lineEnd[i]);
            painter.drawLine(a, b);
            break;
        }
        case GraphItem::Rectangle:
        case GraphItem::Ellipse: {
            const pl_rect& r =
                m_selection.item == GraphItem::Ellipse ? m_boxes.ellipses[i] : m_boxes.rects[i];
            const auto [a, b] = moved(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
            if (m_selection.item == GraphItem::Ellipse) {
                painter.drawEllipse(QRect(a, b).normalized());
            } else {
                painter.drawRect(QRect(a, b).normalized());
            }
            break;
        }
        case GraphItem::AreaHandle:
            painter.drawRect(
                toQRect(plotAreaDragged(m_boxes.area, m_boxes.frame, m_selection.index, d)));
            break;
        default:
            painter.drawRect(selectionOutline(m_boxes, m_selection).translated(d));
            break;
    }
}

void GraphView::updateHoverCursor(QPoint position) {
    if (!m_haveBoxes || m_doc == nullptr || !hasCurves()) {
        unsetCursor();
        return;
    }
    for (int h = 0; h < kAreaHandleCount; ++h) {
        if (!areaHandleBox(m_boxes.area, h).contains(position)) continue;
        switch (h) {
            case kHandleBottom:
            case kHandleTop:
                setCursor(Qt::SizeVerCursor);
                return;
            case kHandleLeft:
            case kHandleRight:
                setCursor(Qt::SizeHorCursor);
                return;
            default:
                setCursor(Qt::SizeAllCursor);
                return;
        }
    }
    unsetCursor();
}

// ---------------------------------------------------------------------------
// Mouse

void GraphView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        const QPoint position = event->position().toPoint();
        if (m_doc != nullptr && hasCurves() && recordValid() && m_haveBoxes && !m_band &&
            !m_dragging && rectContains(m_boxes.area, position)) {
            m_panning = true;
            m_panMoved = false;
            m_panPress = position;
            m_panStart = PanStart::of(graph().image);
            setCursor(Qt::ClosedHandCursor);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (m_doc == nullptr || !hasCurves()) return;
    const QPoint position = event->position().toPoint();
    m_press = position;
    m_last = position;
    m_selection = {};
    m_dragging = false;
    m_dragStarted = false;
    switch (m_mode) {
        case ToolMode::ZoomIn:
            if (recordValid() && m_haveBoxes && rectContains(m_boxes.area, position)) {
                m_band = true;
                setCursor(Qt::CrossCursor);
            }
            break;
        case ToolMode::AddLine:
        case ToolMode::AddRectangle:
        case ToolMode::AddEllipse:
            if (recordValid() && m_haveBoxes) {
                m_band = true;
                setCursor(Qt::CrossCursor);
            }
            break;
        case ToolMode::AddText:
            break;  // the release opens the Text dialog
        case ToolMode::None:
            if (m_haveBoxes) {
                m_selection = hitTestGraph(graph().image, m_boxes, position);
                m_dragging = m_selection.isMovable();
            }
            break;
    }
    update();
    emit interactionChanged();
}

void GraphView::finishBand(QPoint release) {
    m_band = false;
    unsetCursor();
    plot_t& plot = graph().image;
    if (m_mode == ToolMode::ZoomIn) {
        if (zoomToBand(plot, m_boxes.area, QRect(m_press, release))) graphChanged();
        update();
        return;
    }
    const GraphItem kind = modeItem(m_mode);
    const int added = addAnnotation(plot, m_boxes.frame, kind, m_press, release);
    if (added >= 0) {
        m_mode = ToolMode::None;
        m_selection = {kind, added};
        graphChanged();
    }
    update();
}

void GraphView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        if (m_panning) {
            m_panning = false;
            unsetCursor();
            if (m_panMoved && m_doc != nullptr) graphChanged();
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_doc == nullptr) return;
    const QPoint position = event->position().toPoint();
    if (m_band) {
        finishBand(position);
    } else if (m_mode == ToolMode::AddText && hasCurves()) {
        m_mode = ToolMode::None;
        if (graph().image.text_count < PL_MAX_ITEMS) {
            openAnnotationDialog({GraphItem::Text, -1}, m_press);
        }
    } else if (m_dragging) {
        const bool started = m_dragStarted;
        m_dragging = false;
        m_dragStarted = false;
        unsetCursor();
        if (started && commitDrag(graph().image, m_boxes, m_selection, m_press, position)) {
            graphChanged();
        }
        update();
    }
    emit interactionChanged();
}

void GraphView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_doc == nullptr || !hasCurves() || !m_haveBoxes ||
        m_mode != ToolMode::None) {
        return;
    }
    const QPoint position = event->position().toPoint();
    m_dragging = false;
    m_dragStarted = false;
    const plot_t& plot = graph().image;
    const GraphSelection annotation = hitTestAnnotation(plot, m_boxes, position);
    if (annotation.isAnnotation()) {
        m_selection = annotation;
        openAnnotationDialog(annotation, position);
        return;
    }
    const int entry = legendEntryAt(plot, m_boxes, position);
    if (entry >= 0) {
        setActiveCurve(entry);
        return;
    }
    if (plot.axes[PL_AXIS_BOTTOM].show_title && rectContains(m_boxes.axisTitles[0], position)) {
        emit graphOptionsRequested(1, std::max(plot.active_curve, 0), PL_AXIS_BOTTOM);
        return;
    }
    if ((plot.axes[PL_AXIS_LEFT].show_title && rectContains(m_boxes.axisTitles[1], position)) ||
        rectContains(m_boxes.tickLabels[1], position)) {
        emit graphOptionsRequested(1, std::max(plot.active_curve, 0), PL_AXIS_LEFT);
    }
}

void GraphView::contextMenuEvent(QContextMenuEvent* event) {
    if (m_doc == nullptr) return;
    cancelDrag();
    QPoint position = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QRect outline = selectionOutline(m_boxes, m_selection);
        position = outline.isEmpty() ? rect().center() : outline.center();
    }
    const QPoint global = mapToGlobal(position);
    const plot_t& plot = graph().image;
    GraphSelection annotation;
    if (m_haveBoxes) {
        annotation = event->reason() == QContextMenuEvent::Keyboard && m_selection.isAnnotation()
                         ? m_selection
                         : hitTestAnnotation(plot, m_boxes, position);
    }
    if (annotation.isAnnotation()) {
        setSelection(annotation);
        QMenu menu(this);
        menu.setTitle(QStringLiteral("Item"));
        QAction* remove = menu.addAction(removeCaption(annotation.item));
        if (runMenu(menu, global) == remove) removeSelection();
        return;
    }
    if (m_haveBoxes && rectContains(m_boxes.legend, position)) {
        const int entry = legendEntryAt(plot, m_boxes, position);
        if (entry < 0) return;
        QMenu menu(this);
        menu.setTitle(QStringLiteral("Curve"));
        QAction* active = menu.addAction(QStringLiteral("&Set Active"));
        QAction* properties = menu.addAction(QStringLiteral("&Properties"));
        QAction* chosen = runMenu(menu, global);
        if (chosen == active) setActiveCurve(entry);
        if (chosen == properties) emit graphOptionsRequested(0, entry, PL_AXIS_LEFT);
        return;
    }
    showGraphMenu(global);
}

void GraphView::showGraphMenu(const QPoint& globalPosition) {
    QMenu menu(this);
    menu.setTitle(QStringLiteral("Graph"));
    const bool curves = hasCurves();
    auto modeAction = [&](const QString& text, ToolMode mode) {
        QAction* a = menu.addAction(text, this, [this, mode] { toggleMode(mode); });
        a->setCheckable(true);
        a->setChecked(m_mode == mode);
        a->setEnabled(curves);
        return a;
    };
    modeAction(QStringLiteral("&Zoom In"), ToolMode::ZoomIn);
    menu.addAction(QStringLiteral("Zoom Out"), this, [this] { zoomOut(); })->setEnabled(curves);
    menu.addSeparator();
    modeAction(QStringLiteral("Add &Text"), ToolMode::AddText);
    modeAction(QStringLiteral("Add &Line"), ToolMode::AddLine);
    modeAction(QStringLiteral("Add &Rectangle"), ToolMode::AddRectangle);
    modeAction(QStringLiteral("Add &Ellipse"), ToolMode::AddEllipse);
    menu.addSeparator();
    menu.addAction(QStringLiteral("A&uto Scale"), this, [this] { requestAutoScale(); })
        ->setEnabled(curves);
    menu.addAction(QStringLiteral("Graph &Options..."), this, [this] {
        const int curve = m_doc ? std::max(graph().image.active_curve, 0) : 0;
        emit graphOptionsRequested(0, curve, PL_AXIS_LEFT);
    });
    menu.addAction(QStringLiteral("&Export Graph..."), this, [this] { onExportGraph(); });
    menu.addSeparator();
    int columns = 0;
    const bool haveData =
        m_doc != nullptr && m_doc->getColumns(0, &columns) != nullptr && columns > 0;
    menu.addAction(QStringLiteral("View &Data"), this, [this] { emit viewDataRequested(); })
        ->setEnabled(haveData);
    if (QAction* chosen = runMenu(menu, globalPosition)) {
        // A runner that only picks an entry leaves the triggering to us.
        if (!m_runMenu) return;
        chosen->trigger();
    }
}

void GraphView::wheelEvent(QWheelEvent* event) {
    const QPoint position = event->position().toPoint();
    if (m_doc == nullptr || !hasCurves() || !recordValid() || !m_haveBoxes || m_band ||
        m_dragging || m_panning || !rectContains(m_boxes.area, position)) {
        event->ignore();
        return;
    }
    event->accept();
    // 120 eighths of a degree make a notch; finer wheels add up to one.
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    if (notches == 0) return;
    initReferenceRanges(graph(), m_state);
    const Qt::KeyboardModifiers mods = event->modifiers();
    WheelAxes axes = WheelAxes::Both;
    if (mods & Qt::ControlModifier) {
        axes = (mods & Qt::ShiftModifier) ? WheelAxes::Left : WheelAxes::Bottom;
    }
    if (zoomAboutPoint(graph().image, m_boxes.area, position, notches, axes,
                       m_state.bottomReference, m_state.leftReference)) {
        graphChanged();
    }
}

// ---------------------------------------------------------------------------
// Keyboard

void GraphView::cancelDrag() {
    const bool active = m_band || m_dragging;
    m_band = false;
    m_dragging = false;
    m_dragStarted = false;
    if (active) {
        unsetCursor();
        update();
    }
}

void GraphView::addInTheMiddle() {
    if (m_doc == nullptr || !m_haveBoxes || !hasCurves() || !recordValid()) return;
    const QRect area = toQRect(m_boxes.area);
    const QPoint c = area.center();
    const QPoint quarter(area.width() / 4, area.height() / 4);
    switch (m_mode) {
        case ToolMode::ZoomIn:
            m_press = c - quarter;
            finishBand(c + quarter);
            break;
        case ToolMode::AddLine:
        case ToolMode::AddRectangle:
        case ToolMode::AddEllipse: {
            const QPoint eighth(area.width() / 8, area.height() / 8);
            m_press = QPoint(c.x() - eighth.x(),
                             c.y() + eighth.y() * (m_mode == ToolMode::AddLine ? 1 : -1));
            finishBand(QPoint(c.x() + eighth.x(),
                              c.y() - eighth.y() * (m_mode == ToolMode::AddLine ? 1 : -1)));
            break;
        }
        case ToolMode::AddText:
            m_mode = ToolMode::None;
            if (graph().image.text_count < PL_MAX_ITEMS) {
                openAnnotationDialog({GraphItem::Text, -1}, c);
            }
            break;
        case ToolMode::None:
            break;
    }
    emit interactionChanged();
}

void GraphView::keyPressEvent(QKeyEvent* event) {
    if (m_doc == nullptr) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
        case Qt::Key_Escape:
            if (m_band || m_dragging) {
                cancelDrag();
            } else if (m_mode != ToolMode::None) {
                toggleMode(m_mode);
            } else if (!m_selection.isNone()) {
                setSelection({});
            } else {
                event->ignore();
            }
            return;
        case Qt::Key_Delete:
            if (!removeSelection()) event->ignore();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_mode != ToolMode::None) {
                addInTheMiddle();
            } else if (m_selection.isAnnotation() && m_haveBoxes) {
                const QRect outline = selectionOutline(m_boxes, m_selection);
                openAnnotationDialog(m_selection, outline.topLeft());
            } else {
                event->ignore();
            }
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            if (m_band || m_dragging || m_selection.isNone() || !m_haveBoxes) {
                event->ignore();
                return;
            }
            const int step = shift ? kNudgeStepLarge : kNudgeStep;
            const int dx = event->key() == Qt::Key_Left    ? -step
                           : event->key() == Qt::Key_Right ? step
                                                           : 0;
            const int dy = event->key() == Qt::Key_Up     ? -step
                           : event->key() == Qt::Key_Down ? step
                                                          : 0;
            if (nudgeSelection(graph().image, m_boxes, m_selection, dx, dy)) {
                graphChanged();
            }
            return;
        }
        default:
            QWidget::keyPressEvent(event);
            return;
    }
}

bool GraphView::focusNextPrevChild(bool next) {
    if (m_doc == nullptr || m_band || m_dragging) return QWidget::focusNextPrevChild(next);
    const GraphSelection s = nextAnnotation(graph().image, m_selection, next);
    if (s.isNone()) return QWidget::focusNextPrevChild(next);
    setSelection(s);
    return true;
}

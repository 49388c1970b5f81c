// The graph view: mouse and keyboard.
#include "graph/widgets/graph_view.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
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

// Limits readoutAt, which may evaluate link formulas, to one run per 50 ms of mouse movement.
constexpr int kReadoutIntervalMs = 50;  // the read-out runs at most this often
// The test is strictly greater on either axis, so a plain click only selects.
constexpr int kDragThreshold = 3;       // a drag starts once the mouse moved further
constexpr int kNudgeStep = 1;           // pixels an arrow key moves the selection
constexpr int kNudgeStepLarge = 10;     // with Shift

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

}  // namespace

void GraphView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    const QPoint position = event->position().toPoint();
    if (m_panning && m_doc != nullptr) {
        // The pan's ranges are measured from the press, against the plot area
        // of the last paint before it.
        if (panRanges(graph().image, m_boxes.area, m_panStart, position - m_panPress)) {
            // Lets the release mark the document modified only after a pan that actually changed
            // the ranges.
            m_panMoved = true;
            update();
        }
    } else if (m_band || m_dragging) {
        m_last = position;
        const QPoint moved = m_last - m_press;
        // For a press at (100,100), a move to (103,100) is still a click and (104,100) starts the
        // drag.
        if (m_dragging && !m_dragStarted &&
            (std::abs(moved.x()) > kDragThreshold || std::abs(moved.y()) > kDragThreshold)) {
            m_dragStarted = true;
            setCursor(Qt::SizeAllCursor);
        }
        if (m_band || m_dragStarted) {
            // paintEvent then reuses m_image and redraws only the band or drag feedback.
            m_overlayOnly = true;
            update();
        }
    } else {
        // With no button action under way, the cursor shows what lies under the mouse.
        updateHoverCursor(position);
    }
    // The timer is invalid before the first move, so the first read-out always runs; later ones
    // are skipped within the interval, during pans and drags too.
    if (m_lastReadout.isValid() && m_lastReadout.elapsed() < kReadoutIntervalMs) return;
    m_lastReadout.start();
    const auto [x, y] = readoutAt(position);
    emit readoutChanged(x, y);
}

void GraphView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Both panes are emptied once the mouse has left the view.
    emit readoutChanged(QString(), QString());
}

// ---------------------------------------------------------------------------
// Mouse

void GraphView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        const QPoint position = event->position().toPoint();
        // panRanges measures against m_boxes.area, so a pan needs a valid last paint and its
        // boxes. It cannot start during a band or an item drag, or outside the plot area.
        if (m_doc != nullptr && hasCurves() && recordValid() && m_haveBoxes && !m_band &&
            !m_dragging && rectContains(m_boxes.area, position)) {
            m_panning = true;
            m_panMoved = false;
            m_panPress = position;
            // The press-time ranges are kept so each move applies its total offset from the press
            // instead of adding up steps.
            m_panStart = PanStart::of(graph().image);
            setCursor(Qt::ClosedHandCursor);
        }
        // Middle presses never reach QWidget, whether or not a pan started.
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Focus goes to the view so the keyboard commands act on the new selection.
    setFocus(Qt::MouseFocusReason);
    if (m_doc == nullptr || !hasCurves()) return;
    const QPoint position = event->position().toPoint();
    m_press = position;
    m_last = position;
    // Every left press clears the selection first, so a press on empty space deselects.
    m_selection = {};
    m_dragging = false;
    m_dragStarted = false;
    switch (m_mode) {
        case ToolMode::ZoomIn:
            // A zoom band must start inside the plot area, while the add modes may start anywhere;
            // finishBand places shapes against m_boxes.frame.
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
                // Only a movable item arms a drag; any other item is just selected.
                m_dragging = m_selection.isMovable();
            }
            break;
    }
    update();
    emit interactionChanged();
}

void GraphView::finishBand(QPoint release) {
    // The band ends before the change, so the next paint is a full one.
    m_band = false;
    unsetCursor();
    plot_t& plot = graph().image;
    if (m_mode == ToolMode::ZoomIn) {
        // graphChanged runs only when zoomToBand reports a change, so the document stays
        // unmodified otherwise.
        if (zoomToBand(plot, m_boxes.area, QRect(m_press, release))) graphChanged();
        update();
        return;
    }
    const GraphItem kind = modeItem(m_mode);
    // addAnnotation returns the new item's index, or a negative value when nothing was added. On
    // success the mode ends and the new item is selected; otherwise the mode stays on for another
    // try.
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
            // A middle click without movement leaves the document unmodified.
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
        // The flag is read before the reset. A release without a started drag is a click and
        // commits nothing.
        const bool started = m_dragStarted;
        m_dragging = false;
        m_dragStarted = false;
        unsetCursor();
        if (started && commitDrag(graph().image, m_boxes, m_selection, m_press, position)) {
            graphChanged();
        }
        update();
    }
    // Sent on every left release with a document, since the mode or selection may have changed.
    emit interactionChanged();
}

void GraphView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Double clicks act only outside the tool modes, on a graph with curves and boxes.
    if (event->button() != Qt::LeftButton || m_doc == nullptr || !hasCurves() || !m_haveBoxes ||
        m_mode != ToolMode::None) {
        return;
    }
    const QPoint position = event->position().toPoint();
    // The preceding press may have armed a drag; clearing it keeps the following release from
    // committing one.
    m_dragging = false;
    m_dragStarted = false;
    const plot_t& plot = graph().image;
    // The order of the tests sets the priority: annotations, then legend entries, then the bottom
    // axis title, then the left title or tick labels.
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
        // Page 1 is Axes. A negative active curve is sent as 0.
        emit graphOptionsRequested(1, std::max(plot.active_curve, 0), PL_AXIS_BOTTOM);
        return;
    }
    // The left tick labels count even when the left title is hidden; the bottom tick labels do not
    // open the options.
    if ((plot.axes[PL_AXIS_LEFT].show_title && rectContains(m_boxes.axisTitles[1], position)) ||
        rectContains(m_boxes.tickLabels[1], position)) {
        emit graphOptionsRequested(1, std::max(plot.active_curve, 0), PL_AXIS_LEFT);
    }
}

void GraphView::contextMenuEvent(QContextMenuEvent* event) {
    if (m_doc == nullptr) return;
    // Any band or drag is abandoned before a menu takes the mouse.
    cancelDrag();
    QPoint position = event->pos();
    // A keyboard request has no mouse point, so the menu opens at the centre of the selection's
    // outline, or of the widget when nothing is outlined.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QRect outline = selectionOutline(m_boxes, m_selection);
        position = outline.isEmpty() ? rect().center() : outline.center();
    }
    const QPoint global = mapToGlobal(position);
    const plot_t& plot = graph().image;
    GraphSelection annotation;
    if (m_haveBoxes) {
        // From the keyboard, a selected annotation is used as it is; a mouse request hit-tests the
        // point.
        annotation = event->reason() == QContextMenuEvent::Keyboard && m_selection.isAnnotation()
                         ? m_selection
                         : hitTestAnnotation(plot, m_boxes, position);
    }
    if (annotation.isAnnotation()) {
        setSelection(annotation);
        QMenu menu(this);
        menu.setTitle(QStringLiteral("Item"));
        QAction* remove = menu.addAction(removeCaption(annotation.item));
        // A dismissed menu returns no action, which matches neither entry.
        if (runMenu(menu, global) == remove) removeSelection();
        return;
    }
    if (m_haveBoxes && rectContains(m_boxes.legend, position)) {
        const int entry = legendEntryAt(plot, m_boxes, position);
        // Inside the legend but off every entry, no menu opens, not even the graph menu.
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
        // Each mode entry toggles its mode, is checked for the current mode, and is disabled
        // without curves.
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
    // Graph Options stays enabled without curves; without a document it asks for curve 0.
    menu.addAction(QStringLiteral("Graph &Options..."), this, [this] {
        const int curve = m_doc ? std::max(graph().image.active_curve, 0) : 0;
        emit graphOptionsRequested(0, curve, PL_AXIS_LEFT);
    });
    menu.addAction(QStringLiteral("&Export Graph..."), this, [this] { onExportGraph(); });
    menu.addSeparator();
    int columns = 0;
    // View Data is enabled only when getColumns(0, …) returns non-null with a positive column
    // count.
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
    // An ignored wheel event propagates to the parent widget. Zooming needs a valid painted plot
    // area under the cursor and no band, drag or pan under way.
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
    // The zoom limits come from m_state's bottom and left reference ranges, so they are set up
    // before zooming.
    initReferenceRanges(graph(), m_state);
    const Qt::KeyboardModifiers mods = event->modifiers();
    WheelAxes axes = WheelAxes::Both;
    if (mods & Qt::ControlModifier) {
        // Shift without Ctrl still zooms both axes.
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
    // The cursor is reset and the view repainted only when something was active, so a key with
    // nothing pending causes no paint.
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
    // Zoom takes the middle half. For a 400×200 area centred at (300,200), the band runs from
    // (200,150) to (400,250).
    const QPoint quarter(area.width() / 4, area.height() / 4);
    switch (m_mode) {
        case ToolMode::ZoomIn:
            m_press = c - quarter;
            finishBand(c + quarter);
            break;
        case ToolMode::AddLine:
        case ToolMode::AddRectangle:
        case ToolMode::AddEllipse: {
            // Shapes span a quarter of the area around the centre. A line runs from lower left to
            // upper right (y grows downward); a rectangle or ellipse runs from upper left to lower
            // right.
            const QPoint eighth(area.width() / 8, area.height() / 8);
            m_press = QPoint(c.x() - eighth.x(),
                             c.y() + eighth.y() * (m_mode == ToolMode::AddLine ? 1 : -1));
            finishBand(QPoint(c.x() + eighth.x(),
                              c.y() - eighth.y() * (m_mode == ToolMode::AddLine ? 1 : -1)));
            break;
        }
        case ToolMode::AddText:
            // As with the mouse, the mode ends even when no dialog can open.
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
                // Ignored with nothing to cancel, so the key goes on to the parent.
                event->ignore();
            }
            return;
        case Qt::Key_Delete:
            // Delete with nothing removed is passed on to the parent.
            if (!removeSelection()) event->ignore();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_mode != ToolMode::None) {
                addInTheMiddle();
            } else if (m_selection.isAnnotation() && m_haveBoxes) {
                const QRect outline = selectionOutline(m_boxes, m_selection);
                // The dialog opens at the top-left corner of the selection's outline.
                openAnnotationDialog(m_selection, outline.topLeft());
            } else {
                event->ignore();
            }
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            // Arrow keys are passed on during a band or drag, without a selection, or before any
            // boxes exist.
            if (m_band || m_dragging || m_selection.isNone() || !m_haveBoxes) {
                event->ignore();
                return;
            }
            const int step = shift ? kNudgeStepLarge : kNudgeStep;
            // Each key moves along one axis only; Shift+Up, for example, gives (0,-10).
            const int dx = event->key() == Qt::Key_Left    ? -step
                           : event->key() == Qt::Key_Right ? step
                                                           : 0;
            const int dy = event->key() == Qt::Key_Up     ? -step
                           : event->key() == Qt::Key_Down ? step
                                                          : 0;
            // The document is marked modified only when nudgeSelection reports a move.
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
    // Tab moves focus as usual during a band or drag, or when nextAnnotation finds nothing.
    // Otherwise it cycles the annotations and returning true keeps the focus here.
    if (m_doc == nullptr || m_band || m_dragging) return QWidget::focusNextPrevChild(next);
    const GraphSelection s = nextAnnotation(graph().image, m_selection, next);
    if (s.isNone()) return QWidget::focusNextPrevChild(next);
    setSelection(s);
    return true;
}

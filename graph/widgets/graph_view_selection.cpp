// The graph view: tool modes, the selection and how it is drawn.
#include "graph/widgets/graph_view.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "core/services.h"
#include "graph/widgets/export_graph_dialog.h"
#include "libplot/pl_draw.h"
#include "platform/qt_plot_surface.h"

namespace {

// Half the side of a selection square: a mark centred on (10,10) fills the 8×8 rectangle starting
// at (6,6).
constexpr int kMarkHalf = 4;  // the selection squares are 8 x 8

}  // namespace

// Maps an add-tool mode to the item kind its rubber band draws; a mode that adds nothing gives
// GraphItem::None, which drawDragFeedback draws as a rectangle.
GraphItem GraphView::modeItem(ToolMode mode) {
    switch (mode) {
        case ToolMode::AddLine:
            return GraphItem::Line;
        case ToolMode::AddRectangle:
            return GraphItem::Rectangle;
        case ToolMode::AddEllipse:
            return GraphItem::Ellipse;
        default:
            return GraphItem::None;
    }
}

// ---------------------------------------------------------------------------
// Tool modes, selection and commands

void GraphView::toggleMode(ToolMode mode) {
    // While a rubber band is being dragged the mode cannot change, so the band keeps the item kind
    // it started with.
    if (m_band) return;
    // Choosing the active mode again switches it off; choosing another replaces it, and the
    // selection is cleared either way.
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
    // Only annotations can be removed, and only while the selection still names a valid item of
    // the current image.
    return m_doc != nullptr && m_selection.isAnnotation() &&
           selectionValid(graph().image, m_selection);
}

bool GraphView::removeSelection() {
    if (!canRemoveSelection()) return false;
    const bool removed =
        removeAnnotation(graph(), m_doc->host().defaultGraph(), m_selection);
    // The selection is cleared whether or not the removal succeeded, but the graph counts as
    // changed only when something was removed.
    m_selection = {};
    if (removed) graphChanged();
    emit interactionChanged();
    return removed;
}

void GraphView::setActiveCurve(int curve) {
    if (m_doc == nullptr) return;
    plot_t& plot = graph().image;
    // Indices outside the stored curves are ignored: with curve_count 12 and PL_MAX_CURVES 10,
    // only 0..9 are accepted.
    if (curve < 0 || curve >= std::min<int32_t>(plot.curve_count, PL_MAX_CURVES)) return;
    // Choosing the active curve again neither marks the document modified nor repaints.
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
    // Collects what the annotation dialogs need: the graph, the document, the view's rectangle in
    // global coordinates, the click point, vertical pixels per inch and a callback that repaints
    // this view.
    AnnotationDialogContext c;
    c.graph = &graph();
    c.doc = m_doc;
    c.viewRect = QRect(mapToGlobal(QPoint(0, 0)), size());
    c.click = at;
    c.pixelsPerInch = screenPixelsPerInchY();
    c.repaint = [this] { update(); };
    return c;
}

int GraphView::runDialog(QDialog& dialog) {
    // An installed m_runDialog replaces the modal exec, as m_runMenu does for menus below; without
    // one the dialog runs modally.
    return m_runDialog ? m_runDialog(dialog) : dialog.exec();
}

QAction* GraphView::runMenu(QMenu& menu, const QPoint& globalPosition) {
    return m_runMenu ? m_runMenu(menu, globalPosition) : menu.exec(globalPosition);
}

// Returns -1 with no document, for a kind with no dialog, or when the dialog reports itself
// unusable; otherwise the dialog's result.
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
            // Rectangles and ellipses share one dialog; the boolean tells it which kind it edits.
            RectGeometryDialog dialog(context, selection.index, selection.item == GraphItem::Ellipse,
                                     this);
            if (dialog.usable()) result = runDialog(dialog);
            break;
        }
        default:
            break;
    }
    // The view repaints and signals whatever the outcome, since the dialog may have changed the
    // graph.
    update();
    emit interactionChanged();
    return result;
}

// ---------------------------------------------------------------------------
// Painting the selection and the drag

void GraphView::drawSelectionMarks(QPainter& painter) const {
    // Marks need the cached item boxes and a selection still valid for the image; otherwise
    // nothing is drawn.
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
    // The index is clamped to 0..PL_MAX_ITEMS-1 so the box arrays are never read out of range.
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
            // The plot area and its handles show all handle boxes outlined in teal, each shrunk by
            // one pixel so the outline stays inside it.
            painter.setPen(QPen(QColor(0, 128, 128), 1));
            painter.setBrush(Qt::NoBrush);
            for (int h = 0; h < kAreaHandleCount; ++h) {
                painter.drawRect(areaHandleBox(m_boxes.area, h).adjusted(0, 0, -1, -1));
            }
            break;
        default:
            // Any other item gets a dotted outline with its left and top edges moved out by one
            // pixel.
            focusRect(selectionOutline(m_boxes, m_selection));
            break;
    }
}

void GraphView::drawDragFeedback(QPainter& painter) const {
    painter.setPen(QPen(QColor(0, 0, 0), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    // In XOR mode a white dashed pen inverts the pixels it crosses, so drawing the same shape
    // again restores them; the black pen set above is replaced at once.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(QColor(255, 255, 255), 1, Qt::DashLine));
    if (m_band) {
        // During a rubber band the new item spans the press point and the last mouse point;
        // normalized keeps the rectangle positive when dragged up or left.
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
    // Otherwise the selected item is being dragged by d, the mouse's offset since the press.
    const QPoint d = m_last - m_press;
    const int i = std::clamp(m_selection.index, 0, PL_MAX_ITEMS - 1);
    // A First grab moves only the first point, a Second grab only the second, and any other grab
    // both: dragging by (5,0) with grab Second shifts only the line's end.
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
            // A handle drag redraws the plot area as plotAreaDragged computes it from the handle
            // index and the offset.
            painter.drawRect(
                toQRect(plotAreaDragged(m_boxes.area, m_boxes.frame, m_selection.index, d)));
            break;
        default:
            painter.drawRect(selectionOutline(m_boxes, m_selection).translated(d));
            break;
    }
}

void GraphView::updateHoverCursor(QPoint position) {
    // Resize cursors appear only when boxes are cached, a document is attached and the graph has
    // curves.
    if (!m_haveBoxes || m_doc == nullptr || !hasCurves()) {
        unsetCursor();
        return;
    }
    for (int h = 0; h < kAreaHandleCount; ++h) {
        if (!areaHandleBox(m_boxes.area, h).contains(position)) continue;
        // Top and bottom handles resize vertically, left and right horizontally; any other handle
        // gets the move-all cursor.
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

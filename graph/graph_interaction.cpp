/*
 * Hit-tests, selects and edits the parts of a drawn graph. GraphHitBoxes copies the pixel boxes of
 * the last drawing, and the hit-test functions choose an item from those boxes. The change
 * functions (drags, nudges, zooms, pans, and adding or removing annotations) then write their
 * result into the plot record, either as fractions of the frame or of the plot size, or as axis
 * ranges. Hit boxes therefore describe only the drawing they were taken from, while the changes
 * act on the record that the next drawing uses.
 */
#include "graph/graph_interaction.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "libmath/ml_number.h"
#include "libplot/pl_axis.h"

namespace {

constexpr int kGrabHalf = 4;          // the squares around ends and corners are 8 x 8
constexpr int kReleaseMargin = 10;    // a release this close to the frame's edge changes nothing
constexpr int kMinAreaPixels = 120;   // the plot area keeps at least this width and height
constexpr double kAreaMargin = 0.04;  // and stays this fraction of the frame away from its edges
constexpr int kMinZoomBand = 10;      // a zoom rectangle must be wider and higher than this

// Counts read from a record can be negative or larger than the arrays, so every loop over items
// goes through this clamp: -3 gives 0.
int bounded(int32_t count) {
    return std::clamp<int32_t>(count, 0, PL_MAX_ITEMS);
}

int frameWidth(const pl_rect& f) {
    return f.right - f.left;
}
int frameHeight(const pl_rect& f) {
    return f.bottom - f.top;
}

// Empty or inverted boxes fail this test. This includes the zeroed pixel box that a removed item
// leaves behind.
bool hasArea(const pl_rect& r) {
    return r.right > r.left && r.bottom > r.top;
}

// grabSquare is 8 pixels wide, so a centre of (100, 100) covers x and y from 96 to 103 inclusive.
bool squareContains(QPoint centre, QPoint p) {
    return grabSquare(centre).contains(p);
}

QPoint topLeft(const pl_rect& r) {
    return {r.left, r.top};
}
QPoint bottomRight(const pl_rect& r) {
    return {r.right, r.bottom};
}

// Moves the range lo..hi into 0..1 keeping its length (a range longer than 1
// starts at 0).
void keepInside(double& lo, double& hi) {
    // For example, lo -0.1 and hi 0.3 become 0 and 0.4, while lo 0.8 and hi 1.2 become 0.6 and 1.
    if (lo < 0) {
        hi -= lo;
        lo = 0;
    }
    if (hi > 1) {
        lo -= hi - 1;
        hi = 1;
        // A range longer than 1 also ends at 1 here, so it becomes exactly 0..1.
        if (lo < 0) lo = 0;
    }
}

// The bounds 0 and 1 are both accepted.
bool insideUnit(const pl_box& b) {
    auto in = [](double v) { return v >= 0 && v <= 1; };
    return in(b.x0) && in(b.y0) && in(b.x1) && in(b.y1);
}

// First moves only the x0,y0 corner, Second only the x1,y1 corner, and Whole moves both. Dragging
// one end of a line therefore moves just that end.
void shift(pl_box& b, double fx, double fy, GraphGrab grab) {
    if (grab != GraphGrab::Second) {
        b.x0 += fx;
        b.y0 += fy;
    }
    if (grab != GraphGrab::First) {
        b.x1 += fx;
        b.y1 += fy;
    }
}

bool visibleText(const plot_t& p, int i) {
    return i >= 0 && i < bounded(p.text_count) && !pl_is_hidden(p.texts[i].flags);
}
bool visibleLine(const plot_t& p, int i) {
    return i >= 0 && i < bounded(p.line_count) && !pl_is_hidden(p.lines[i].flags);
}
bool visibleShape(const plot_t& p, bool ellipse, int i) {
    const int count = bounded(ellipse ? p.ellipse_count : p.rect_count);
    const pl_shape* items = ellipse ? p.ellipses : p.rects;
    return i >= 0 && i < count && !pl_is_hidden(items[i].flags);
}

// The boxes that a move of `selection` changes; false for none.
bool moveItem(plot_t& p, const GraphSelection& s, double fx, double fy, bool mustStayInside) {
    // Pointers are collected first so that the stay-inside check can test every box before any of
    // them changes. A legend contributes one box per curve, and they all move together.
    std::vector<pl_box*> boxes;
    GraphGrab grab = GraphGrab::Whole;
    switch (s.item) {
        case GraphItem::Text:
            if (!visibleText(p, s.index)) return false;
            boxes.push_back(&p.texts[s.index].box);
            break;
        case GraphItem::Line:
            if (!visibleLine(p, s.index)) return false;
            boxes.push_back(&p.lines[s.index].ends);
            // Texts, the legend and the axis titles always move whole; only lines and shapes
            // follow the grab.
            grab = s.grab;
            break;
        case GraphItem::Rectangle:
        case GraphItem::Ellipse: {
            const bool ellipse = s.item == GraphItem::Ellipse;
            if (!visibleShape(p, ellipse, s.index)) return false;
            boxes.push_back(ellipse ? &p.ellipses[s.index].box : &p.rects[s.index].box);
            grab = s.grab;
            break;
        }
        case GraphItem::Legend: {
            const int count = std::clamp<int32_t>(p.curve_count, 0, PL_MAX_CURVES);
            for (int i = 0; i < count; ++i) boxes.push_back(&p.curves[i].legend_box);
            break;
        }
        case GraphItem::BottomTitle:
            boxes.push_back(&p.axes[PL_AXIS_BOTTOM].title_box);
            break;
        case GraphItem::LeftTitle:
            boxes.push_back(&p.axes[PL_AXIS_LEFT].title_box);
            break;
        default:
            return false;
    }
    // A legend with no curves leaves the list empty, so nothing moves.
    if (boxes.empty()) return false;
    // With the check on, a move that would take any box outside 0..1 changes none of them. Without
    // it, boxes may leave the frame.
    if (mustStayInside) {
        for (const pl_box* b : boxes) {
            pl_box moved = *b;
            shift(moved, fx, fy, grab);
            if (!insideUnit(moved)) return false;
        }
    }
    for (pl_box* b : boxes) shift(*b, fx, fy, grab);
    return true;
}

// Stores a plot area pixel box; only the edges that moved change, so that
// the others do not drift by the pixel rounding.
bool storeArea(plot_t& p, const pl_rect& before, const pl_rect& after, const pl_rect& frame) {
    // Edges are stored as fractions of the frame: an area left edge of 150 in a frame from 50 to
    // 850 gives (150 - 50) / 800 = 0.125.
    const double fw = frameWidth(frame);
    const double fh = frameHeight(frame);
    // An unchanged box returns false without touching the record.
    if (fw <= 0 || fh <= 0 || after == before) return false;
    if (after.left != before.left) p.area.x0 = (after.left - frame.left) / fw;
    if (after.right != before.right) p.area.x1 = (after.right - frame.left) / fw;
    if (after.top != before.top) p.area.y0 = (after.top - frame.top) / fh;
    if (after.bottom != before.bottom) p.area.y1 = (after.bottom - frame.top) / fh;
    return true;
}

// Moves the whole plot area by `delta` pixels (within its limits), the four
// axis title boxes with it.
bool moveWholeArea(plot_t& p, const pl_rect& area, const pl_rect& frame, QPoint delta) {
    // The fraction is taken from how far the area really moved after clamping, not from the
    // requested delta, so the titles move exactly as far as the area.
    const pl_rect moved = plotAreaDragged(area, frame, kHandleCentre, delta);
    if (!storeArea(p, area, moved, frame)) return false;
    const double fx = static_cast<double>(moved.left - area.left) / frameWidth(frame);
    const double fy = static_cast<double>(moved.top - area.top) / frameHeight(frame);
    // Each title box is pulled back into 0..1 on its own, so a title near the frame's edge can
    // stop short of the area's move.
    for (pl_axis& axis : p.axes) {
        pl_box& b = axis.title_box;
        b.x0 += fx;
        b.x1 += fx;
        b.y0 += fy;
        b.y1 += fy;
        keepInside(b.x0, b.x1);
        keepInside(b.y0, b.y1);
    }
    return true;
}

// One axis zoomed to the part from `low` to `high` pixels from its low end,
// out of `extent` pixels. False when the axis's span is too small.
bool zoomAxis(pl_axis& a, double low, double high, double extent) {
    // A logarithmic axis is zoomed in whole decade exponents and needs at least one decade. A
    // linear axis needs a span of at least 1e-31.
    const bool log = a.scale == PL_SCALE_LOG;
    double lo = a.min;
    double hi = a.max;
    if (log) {
        const pl_decades d = pl_log_decades(a.min, a.max);
        if (d.high - d.low < 1) return false;
        lo = d.low;
        hi = d.high;
    } else if (!(hi - lo >= 1e-31)) {
        return false;
    }
    const double span = hi - lo;
    // For example, on a range of 0..10 over 200 pixels, a band from 50 to 150 gives newLo = 0 +
    // 50/200 * 10 = 2.5.
    double newLo = lo + low / extent * span;
    // The high end is measured back from the top of the range: newHi = 10 - (200 - 150)/200 * 10 =
    // 7.5.
    double newHi = hi - (extent - high) / extent * span;
    if (log) {
        newLo = std::pow(10.0, newLo);
        newHi = std::pow(10.0, newHi);
    }
    // The ends go through the rounding helpers and pl_symmetric_range; the min and max taken below
    // then order them, whatever order those helpers leave.
    ml_round_down(newLo);
    ml_round_up(newHi);
    pl_symmetric_range(newLo, newHi);
    const double mn = std::min(newLo, newHi);
    const double mx = std::max(newLo, newHi);
    // Rounding can close a very narrow range; such a range cannot be drawn.
    if (!(mn < mx) || !std::isfinite(mn) || !std::isfinite(mx)) return false;
    a.min = mn;
    a.max = mx;
    return true;
}

struct AnnotationRef {
    GraphItem item;
    int index;
};

// The order is texts, lines, rectangles, then ellipses, each by index. nextAnnotation cycles
// through items in this order.
std::vector<AnnotationRef> visibleAnnotations(const plot_t& p) {
    std::vector<AnnotationRef> all;
    for (int i = 0; i < PL_MAX_ITEMS; ++i)
        if (visibleText(p, i)) all.push_back({GraphItem::Text, i});
    for (int i = 0; i < PL_MAX_ITEMS; ++i)
        if (visibleLine(p, i)) all.push_back({GraphItem::Line, i});
    for (int i = 0; i < PL_MAX_ITEMS; ++i)
        if (visibleShape(p, false, i)) all.push_back({GraphItem::Rectangle, i});
    for (int i = 0; i < PL_MAX_ITEMS; ++i)
        if (visibleShape(p, true, i)) all.push_back({GraphItem::Ellipse, i});
    return all;
}

// Moves the slots after `index` down one place; returns the freed last slot.
template <typename T>
int closeGap(T* items, pl_rect* boxes, int count, int index) {
    // Items and their pixel boxes shift together so their indexes stay matched. With a count of 4
    // and index 1, slots 2 and 3 move to 1 and 2, and 3 is returned.
    for (int i = index; i + 1 < count; ++i) {
        items[i] = items[i + 1];
        boxes[i] = boxes[i + 1];
    }
    return count - 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Hit boxes

GraphHitBoxes GraphHitBoxes::fromPlot(const plot_t& plot) {
    // The rectangles come as computed pixel boxes. The line ends, however, are rebuilt from their
    // fractions times the plot's pixel size, so the grab squares sit on the stored end points.
    GraphHitBoxes b;
    b.frame = plot.frame_px;
    b.area = plot.area_px;
    b.legend = plot.legend_px;
    std::copy(std::begin(plot.legend_entry_px), std::end(plot.legend_entry_px), b.legendEntries);
    for (int a = 0; a < 2; ++a) {
        b.axisTitles[a] = plot.axis_title_px[a];
        b.tickLabels[a] = plot.tick_label_px[a];
    }
    std::copy(std::begin(plot.text_px), std::end(plot.text_px), b.texts);
    std::copy(std::begin(plot.line_px), std::end(plot.line_px), b.lines);
    std::copy(std::begin(plot.rect_px), std::end(plot.rect_px), b.rects);
    std::copy(std::begin(plot.ellipse_px), std::end(plot.ellipse_px), b.ellipses);
    const double w = plot.width_px;
    const double h = plot.height_px;
    // A non-finite value gives 0. Any other value is rounded up and limited to ±1e7 before the int
    // cast, so the cast cannot overflow: 12.2 gives 13.
    auto px = [](double v) {
        return std::isfinite(v) ? static_cast<int>(std::clamp(std::ceil(v), -1e7, 1e7)) : 0;
    };
    // Every slot is filled, used or not; the hit tests check visibility and counts before they
    // look at a slot.
    for (int i = 0; i < PL_MAX_ITEMS; ++i) {
        const pl_box& e = plot.lines[i].ends;
        b.lineStart[i] = QPoint(px(e.x0 * w), px(e.y0 * h));
        b.lineEnd[i] = QPoint(px(e.x1 * w), px(e.y1 * h));
    }
    return b;
}

// The box is half-open: its right and bottom edges are not inside. toQRect matches this by
// subtracting 1, because a QRect's right() and bottom() are inclusive.
bool rectContains(const pl_rect& box, QPoint p) {
    return p.x() >= box.left && p.x() < box.right && p.y() >= box.top && p.y() < box.bottom;
}

QRect toQRect(const pl_rect& box) {
    return QRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1));
}

// An even 8-pixel width cannot centre on a pixel, so the square covers 4 pixels before the centre
// and 3 after it.
QRect grabSquare(QPoint centre) {
    return QRect(centre.x() - kGrabHalf, centre.y() - kGrabHalf, 2 * kGrabHalf, 2 * kGrabHalf);
}

// Nearly vertical or nearly horizontal lines (under 4 pixels across) get a band 4 pixels either
// side of their box's left or top edge. Any other line is tested against ten slanted cells that
// follow its diagonal.
bool lineAnnotationHit(const pl_rect& box, bool upward, QPoint p) {
    const int x = p.x();
    const int y = p.y();
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    if (width < 4) {
        return x >= box.left - 4 && x <= box.left + 4 && y >= box.top && y <= box.bottom;
    }
    if (height < 4) {
        return y >= box.top - 4 && y <= box.top + 4 && x >= box.left && x <= box.right;
    }
    if (x < box.left || x > box.right || y < box.top || y > box.bottom) return false;
    const double slope = static_cast<double>(height) / width;
    // For example, a box 90 wide and 45 high has slope 0.5 and seg 10. At i = 3 (l = 30) a
    // downward line accepts x 20..40 with y 10..20, so the point (30, 15) hits.
    const double seg = width / 9.0;
    for (int i = 0; i <= 9; ++i) {
        const double l = box.left + i * seg;
        double y1;
        double y2;
        // An upward line runs from the bottom-left corner to the top-right one, so its y is
        // measured up from the box's bottom.
        if (!upward) {
            y1 = box.top + (l - seg - box.left) * slope;
            y2 = box.top + (l + seg - box.left) * slope;
        } else {
            y1 = box.bottom - (l + seg - box.left) * slope;
            y2 = box.bottom - (l - seg - box.left) * slope;
        }
        if (x >= l - seg && x <= l + seg && y >= y1 && y <= y2) return true;
    }
    return false;
}

int areaHandleHalfSize(const pl_rect& area) {
    // The half size is 0.7% of the mean of width and height, held to 4..8. A 600 x 400 area gives
    // 3.5, which rounds to 4; a 1200 x 1000 area gives 7.7, which rounds to 8.
    const double k = 0.007 * ((area.right - area.left) + (area.bottom - area.top)) / 2.0;
    return std::clamp(static_cast<int>(std::lround(k)), 4, 8);
}

QRect areaHandleBox(const pl_rect& area, int handle) {
    const int k = areaHandleHalfSize(area);
    const int cx = (area.left + area.right) / 2;
    const int cy = (area.top + area.bottom) / 2;
    QPoint c;
    switch (handle) {
        case kHandleBottom:
            c = {cx, area.bottom};
            break;
        case kHandleLeft:
            c = {area.left, cy};
            break;
        case kHandleTop:
            c = {cx, area.top};
            break;
        case kHandleRight:
            c = {area.right, cy};
            break;
        default:
            c = {cx, cy};
            break;
    }
    // The square is 2k + 1 pixels wide, so it is centred exactly on the handle's point.
    return QRect(c.x() - k, c.y() - k, 2 * k + 1, 2 * k + 1);
}

// This checks the same items in the same order as hitTestGraph, but returns no grab and ignores
// the legend, the titles and the plot area. The first match wins.
GraphSelection hitTestAnnotation(const plot_t& plot, const GraphHitBoxes& boxes, QPoint p) {
    for (int i = 0; i < bounded(plot.text_count); ++i) {
        if (visibleText(plot, i) && hasArea(boxes.texts[i]) && rectContains(boxes.texts[i], p)) {
            return {GraphItem::Text, i};
        }
    }
    for (int i = 0; i < bounded(plot.line_count); ++i) {
        if (!visibleLine(plot, i)) continue;
        if (squareContains(boxes.lineStart[i], p) || squareContains(boxes.lineEnd[i], p) ||
            lineAnnotationHit(boxes.lines[i], plot.lines[i].direction == 1, p)) {
            return {GraphItem::Line, i};
        }
    }
    for (const bool ellipse : {false, true}) {
        const pl_rect* r = ellipse ? boxes.ellipses : boxes.rects;
        const GraphItem kind = ellipse ? GraphItem::Ellipse : GraphItem::Rectangle;
        for (int i = 0; i < PL_MAX_ITEMS; ++i) {
            if (!visibleShape(plot, ellipse, i) || !hasArea(r[i])) continue;
            if (squareContains(topLeft(r[i]), p) || squareContains(bottomRight(r[i]), p) ||
                rectContains(r[i], p)) {
                return {kind, i};
            }
        }
    }
    return {};
}

// Priority runs from texts to lines, rectangles, ellipses, the legend, the titles, the area
// handles and finally the area itself. End squares are tried before a body, so a click near an end
// grabs that end.
GraphSelection hitTestGraph(const plot_t& plot, const GraphHitBoxes& boxes, QPoint p) {
    for (int i = 0; i < bounded(plot.text_count); ++i) {
        if (visibleText(plot, i) && hasArea(boxes.texts[i]) && rectContains(boxes.texts[i], p)) {
            return {GraphItem::Text, i};
        }
    }
    for (int i = 0; i < bounded(plot.line_count); ++i) {
        if (!visibleLine(plot, i)) continue;
        if (squareContains(boxes.lineStart[i], p)) return {GraphItem::Line, i, GraphGrab::First};
        if (squareContains(boxes.lineEnd[i], p)) return {GraphItem::Line, i, GraphGrab::Second};
        if (lineAnnotationHit(boxes.lines[i], plot.lines[i].direction == 1, p)) {
            return {GraphItem::Line, i, GraphGrab::Whole};
        }
    }
    for (const bool ellipse : {false, true}) {
        const pl_rect* r = ellipse ? boxes.ellipses : boxes.rects;
        const GraphItem kind = ellipse ? GraphItem::Ellipse : GraphItem::Rectangle;
        for (int i = 0; i < PL_MAX_ITEMS; ++i) {
            if (!visibleShape(plot, ellipse, i) || !hasArea(r[i])) continue;
            if (squareContains(topLeft(r[i]), p)) return {kind, i, GraphGrab::First};
            if (squareContains(bottomRight(r[i]), p)) return {kind, i, GraphGrab::Second};
            if (rectContains(r[i], p)) return {kind, i, GraphGrab::Whole};
        }
    }
    // The legend is hit as a whole; legendEntryAt finds the curve under the point.
    if (plot.curve_count > 0 && hasArea(boxes.legend) && rectContains(boxes.legend, p)) {
        return {GraphItem::Legend, 0};
    }
    if (plot.axes[PL_AXIS_BOTTOM].show_title && hasArea(boxes.axisTitles[0]) &&
        rectContains(boxes.axisTitles[0], p)) {
        return {GraphItem::BottomTitle, 0};
    }
    if (plot.axes[PL_AXIS_LEFT].show_title && hasArea(boxes.axisTitles[1]) &&
        rectContains(boxes.axisTitles[1], p)) {
        return {GraphItem::LeftTitle, 1};
    }
    // Handles are tried before the area, so the centre handle, which lies inside the area, wins
    // over a plain area hit.
    if (hasArea(boxes.area)) {
        for (int h = 0; h < kAreaHandleCount; ++h) {
            if (areaHandleBox(boxes.area, h).contains(p)) return {GraphItem::AreaHandle, h};
        }
        if (rectContains(boxes.area, p)) return {GraphItem::PlotArea, 0};
    }
    return {};
}

// Hidden curves and curves without a legend entry are skipped. The result is a curve index, or -1
// outside the legend.
int legendEntryAt(const plot_t& plot, const GraphHitBoxes& boxes, QPoint p) {
    if (!rectContains(boxes.legend, p)) return -1;
    const int count = std::clamp<int32_t>(plot.curve_count, 0, PL_MAX_CURVES);
    for (int i = 0; i < count; ++i) {
        if (pl_is_hidden(plot.curves[i].flags) || !plot.curves[i].show_legend) continue;
        if (rectContains(boxes.legendEntries[i], p)) return i;
    }
    return -1;
}

// Titles, the plot area and the handles are always valid. The legend is valid only while there are
// curves.
bool selectionValid(const plot_t& plot, const GraphSelection& s) {
    switch (s.item) {
        case GraphItem::None:
            return false;
        case GraphItem::Text:
            return visibleText(plot, s.index);
        case GraphItem::Line:
            return visibleLine(plot, s.index);
        case GraphItem::Rectangle:
            return visibleShape(plot, false, s.index);
        case GraphItem::Ellipse:
            return visibleShape(plot, true, s.index);
        case GraphItem::Legend:
            return plot.curve_count > 0;
        default:
            return true;
    }
}

QRect selectionOutline(const GraphHitBoxes& boxes, const GraphSelection& s) {
    // The clamp keeps every array lookup in range, including for AreaHandle selections, whose
    // index is a handle number.
    const int i = std::clamp(s.index, 0, PL_MAX_ITEMS - 1);
    switch (s.item) {
        case GraphItem::Text:
            return toQRect(boxes.texts[i]);
        case GraphItem::Line:
            // The rectangle is normalized because a line's start can lie right of or below its
            // end.
            return QRect(boxes.lineStart[i], boxes.lineEnd[i]).normalized();
        case GraphItem::Rectangle:
            return toQRect(boxes.rects[i]);
        case GraphItem::Ellipse:
            return toQRect(boxes.ellipses[i]);
        case GraphItem::Legend:
            return toQRect(boxes.legend);
        case GraphItem::BottomTitle:
            return toQRect(boxes.axisTitles[0]);
        case GraphItem::LeftTitle:
            return toQRect(boxes.axisTitles[1]);
        case GraphItem::PlotArea:
            return toQRect(boxes.area);
        case GraphItem::AreaHandle:
            return areaHandleBox(boxes.area, s.index);
        case GraphItem::None:
            break;
    }
    return {};
}

// ---------------------------------------------------------------------------
// Changes

pl_rect plotAreaDragged(const pl_rect& area, const pl_rect& frame, int handle, QPoint delta) {
    // For example, a frame from 0 to 800 gives marginX = ceil(32) = 32, so the area may run from
    // 32 to 768.
    const int marginX = static_cast<int>(std::ceil(kAreaMargin * frameWidth(frame)));
    const int marginY = static_cast<int>(std::ceil(kAreaMargin * frameHeight(frame)));
    const int minLeft = frame.left + marginX;
    const int maxRight = frame.right - marginX;
    const int minTop = frame.top + marginY;
    const int maxBottom = frame.bottom - marginY;
    pl_rect r = area;
    switch (handle) {
        case kHandleLeft:
            // The left edge stays at least 120 pixels left of the right edge and no closer to the
            // frame than the margin; when these conflict, the margin wins. With left 100, right
            // 500 and dx -100, min(0, 380) = 0 is raised to 32.
            r.left =
                std::max(minLeft, std::min(area.left + delta.x(), area.right - kMinAreaPixels));
            break;
        case kHandleRight:
            r.right =
                std::min(maxRight, std::max(area.right + delta.x(), area.left + kMinAreaPixels));
            break;
        case kHandleTop:
            r.top = std::max(minTop, std::min(area.top + delta.y(), area.bottom - kMinAreaPixels));
            break;
        case kHandleBottom:
            r.bottom =
                std::min(maxBottom, std::max(area.bottom + delta.y(), area.top + kMinAreaPixels));
            break;
        default: {
            int dx = delta.x();
            int dy = delta.y();
            // Each side limits dx in turn. For an area wider than the allowed span, the right-side
            // limit, applied last, decides.
            if (area.left + dx < minLeft) dx = minLeft - area.left;
            if (area.right + dx > maxRight) dx = maxRight - area.right;
            if (area.top + dy < minTop) dy = minTop - area.top;
            if (area.bottom + dy > maxBottom) dy = maxBottom - area.bottom;
            // An area already beyond a margin does not move further out.
            if ((area.left < minLeft && dx < 0) || (area.right > maxRight && dx > 0)) dx = 0;
            if ((area.top < minTop && dy < 0) || (area.bottom > maxBottom && dy > 0)) dy = 0;
            r = {area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
            break;
        }
    }
    return r;
}

bool commitDrag(plot_t& plot, const GraphHitBoxes& boxes, const GraphSelection& s, QPoint press,
                QPoint release) {
    const QPoint delta = release - press;
    // A click without movement changes nothing.
    if (delta.isNull()) return false;
    const pl_rect& f = boxes.frame;
    if (frameWidth(f) <= 0 || frameHeight(f) <= 0) return false;
    // Area drags skip the release-point check; plotAreaDragged limits them instead.
    if (s.item == GraphItem::AreaHandle) {
        if (s.index == kHandleCentre) return moveWholeArea(plot, boxes.area, f, delta);
        return storeArea(plot, boxes.area, plotAreaDragged(boxes.area, f, s.index, delta), f);
    }
    // Only item moves check where the button was released. The move becomes a fraction of the
    // frame: 40 pixels in an 800-pixel frame is 0.05.
    const bool inside =
        release.x() > f.left + kReleaseMargin && release.x() < f.right - kReleaseMargin &&
        release.y() > f.top + kReleaseMargin && release.y() < f.bottom - kReleaseMargin;
    if (!inside) return false;
    // The stay-inside check is off here, so a drag may leave part of an item outside the frame.
    return moveItem(plot, s, static_cast<double>(delta.x()) / frameWidth(f),
                    static_cast<double>(delta.y()) / frameHeight(f), false);
}

bool nudgeSelection(plot_t& plot, const GraphHitBoxes& boxes, const GraphSelection& s, int dx,
                    int dy) {
    const pl_rect& f = boxes.frame;
    // A keyboard nudge never resizes the area: both the area and any of its handles move the whole
    // area. Items must stay inside the frame.
    if (frameWidth(f) <= 0 || frameHeight(f) <= 0 || (dx == 0 && dy == 0)) return false;
    if (s.item == GraphItem::PlotArea || s.item == GraphItem::AreaHandle) {
        return moveWholeArea(plot, boxes.area, f, QPoint(dx, dy));
    }
    return moveItem(plot, s, static_cast<double>(dx) / frameWidth(f),
                    static_cast<double>(dy) / frameHeight(f), true);
}

bool zoomToBand(plot_t& plot, const pl_rect& area, QRect band) {
    // Normalizing allows a band dragged up or to the left. The band is then clipped to the plot
    // area.
    band = band.normalized();
    const int left = std::max(band.left(), area.left);
    const int right = std::min(band.right(), area.right);
    const int top = std::max(band.top(), area.top);
    const int bottom = std::min(band.bottom(), area.bottom);
    // After clipping, the band must be more than 10 pixels in each direction.
    if (right - left <= kMinZoomBand || bottom - top <= kMinZoomBand) return false;
    const double width = area.right - area.left;
    const double height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return false;
    // If the bottom axis cannot zoom, neither axis changes. The left axis's result is ignored, so
    // true comes back even when only the bottom axis zoomed.
    if (!zoomAxis(plot.axes[PL_AXIS_BOTTOM], left - area.left, right - area.left, width)) {
        return false;
    }
    // Pixels on the left axis are counted up from the area's bottom: a band from 50 to 150 in an
    // area from 0 to 200 gives 50 and 150.
    zoomAxis(plot.axes[PL_AXIS_LEFT], area.bottom - bottom, area.bottom - top, height);
    return true;
}

namespace {

// One axis of a wheel zoom: `fraction` is where the point lies along the
// axis (0 at its low end, 1 at its high end).
bool wheelAxis(pl_axis& a, double fraction, int notches, const pl_range& reference) {
    if (notches == 0) return false;
    const bool log = a.scale == PL_SCALE_LOG;
    const bool zoomIn = notches > 0;
    if (!zoomIn) {
        // Zooming out stops once the span exceeds 10 times the reference span on a linear axis, or
        // 1000 times on a logarithmic one (compared in values, not decades).
        const double limit = log ? 1000.0 : 10.0;
        const double refSpan = reference.max - reference.min;
        if (a.max - a.min > limit * refSpan) return false;
    }
    if (log) {
        const pl_decades d = pl_log_decades(a.min, a.max);
        double low = d.low;
        double high = d.high;
        // Each notch moves one decade at the end away from the point. On a range of 1..10000
        // (decades 0..4), a point at fraction 0.2 zoomed in by 2 notches gives decades 0..2, which
        // is 1..100. Zooming in stops at one decade.
        const int steps = std::abs(notches);
        for (int k = 0; k < steps; ++k) {
            const bool nearLow = fraction < 0.5;
            if (zoomIn) {
                if (high - low <= 1) break;
                nearLow ? --high : ++low;
            } else {
                nearLow ? ++high : --low;
            }
        }
        if (low == d.low && high == d.high) return false;
        const double mn = std::pow(10.0, low);
        const double mx = std::pow(10.0, high);
        if (!(mn > 0) || !std::isfinite(mx) || !(mn < mx)) return false;
        a.min = mn;
        a.max = mx;
        return true;
    }
    const double span = a.max - a.min;
    if (!(span > 0) || !std::isfinite(span)) return false;
    // The range scales about the point, so the point keeps its fraction. With f at 0.5, the range
    // 0..10 and the point at 5 give 2.5..7.5.
    const double f = std::pow(kWheelZoomFactor, notches);
    const double at = a.min + fraction * span;
    const double mn = at - (at - a.min) * f;
    const double mx = at + (a.max - at) * f;
    // Only zooming in is stopped at a span below 1e-31; zooming out has its limit above.
    if (zoomIn && !(mx - mn >= 1e-31)) return false;
    if (!(mn < mx) || !std::isfinite(mn) || !std::isfinite(mx)) return false;
    a.min = mn;
    a.max = mx;
    return true;
}

// One axis of a pan: the range `start` moved by `shift` of its extent.
bool panAxis(pl_axis& a, const pl_range& start, double shift) {
    const double oldMin = a.min;
    const double oldMax = a.max;
    if (a.scale == PL_SCALE_LOG) {
        const pl_decades d = pl_log_decades(start.min, start.max);
        // A logarithmic pan moves whole decades: a shift of 0.3 over 3 decades rounds 0.9 to 1,
        // which multiplies both ends by 10.
        const double decades = std::round(shift * (d.high - d.low));
        const double factor = std::pow(10.0, decades);
        const double mn = start.min * factor;
        const double mx = start.max * factor;
        if (!(mn > 0) || !std::isfinite(mx)) return false;
        a.min = mn;
        a.max = mx;
    } else {
        const double move = shift * (start.max - start.min);
        const double mn = start.min + move;
        const double mx = start.max + move;
        if (!(mn < mx) || !std::isfinite(mn) || !std::isfinite(mx)) return false;
        a.min = mn;
        a.max = mx;
    }
    // True only when the range really differs. A logarithmic shift that rounds to 0 decades
    // returns false.
    return a.min != oldMin || a.max != oldMax;
}

}  // namespace

bool zoomAboutPoint(plot_t& plot, const pl_rect& area, QPoint at, int notches, WheelAxes axes,
                    const pl_range& bottomReference, const pl_range& leftReference) {
    const double width = area.right - area.left;
    const double height = area.bottom - area.top;
    if (width <= 0 || height <= 0 || !rectContains(area, at)) return false;
    bool changed = false;
    // WheelAxes::Left zooms only the left axis and WheelAxes::Bottom only the bottom one; any
    // other value zooms both.
    if (axes != WheelAxes::Left) {
        changed |= wheelAxis(plot.axes[PL_AXIS_BOTTOM], (at.x() - area.left) / width, notches,
                             bottomReference);
    }
    if (axes != WheelAxes::Bottom) {
        // The y fraction counts up from the area's bottom, to match the axis's direction.
        changed |= wheelAxis(plot.axes[PL_AXIS_LEFT], (area.bottom - at.y()) / height, notches,
                             leftReference);
    }
    return changed;
}

// Taken at the press, these ranges let panRanges recompute from one fixed start on every move.
PanStart PanStart::of(const plot_t& plot) {
    const pl_axis& b = plot.axes[PL_AXIS_BOTTOM];
    const pl_axis& l = plot.axes[PL_AXIS_LEFT];
    return {{b.min, b.max}, {l.min, l.max}};
}

bool panRanges(plot_t& plot, const pl_rect& area, const PanStart& start, QPoint delta) {
    const double width = area.right - area.left;
    const double height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return false;
    // Dragging right shows what lies to the left: the range moves down.
    bool changed = panAxis(plot.axes[PL_AXIS_BOTTOM], start.bottom, -delta.x() / width);
    // Dragging down gives a positive shift, so the left axis's range moves up and shows the higher
    // values.
    changed |= panAxis(plot.axes[PL_AXIS_LEFT], start.left, delta.y() / height);
    return changed;
}

// The points are swapped only by x, so a line keeps its slant and its box's y0 may exceed y1. The
// result is the new slot's index, or -1 when nothing is added.
int addAnnotation(plot_t& plot, const pl_rect& frame, GraphItem kind, QPoint a, QPoint b) {
    const double fw = frameWidth(frame);
    const double fh = frameHeight(frame);
    if (fw <= 0 || fh <= 0) return -1;
    if (b.x() < a.x()) std::swap(a, b);
    const pl_box box{(a.x() - frame.left) / fw, (a.y() - frame.top) / fh, (b.x() - frame.left) / fw,
                     (b.y() - frame.top) / fh};
    if (kind == GraphItem::Line) {
        // A line needs two different points and a free slot.
        if (a == b || plot.line_count < 0 || plot.line_count >= PL_MAX_ITEMS) return -1;
        const int i = plot.line_count;
        pl_line& line = plot.lines[i];
        line.ends = box;
        line.flags = 0;
        line.arrows = 0;
        line.width = 1;
        ++plot.line_count;
        return i;
    }
    if (kind != GraphItem::Rectangle && kind != GraphItem::Ellipse) return -1;
    // A rectangle or ellipse needs a nonzero width and height.
    if (a.x() == b.x() || a.y() == b.y()) return -1;
    int32_t& count = kind == GraphItem::Ellipse ? plot.ellipse_count : plot.rect_count;
    if (count < 0 || count >= PL_MAX_ITEMS) return -1;
    const int i = count;
    pl_shape& shape = kind == GraphItem::Ellipse ? plot.ellipses[i] : plot.rects[i];
    shape.box = box;
    shape.flags = 0;
    shape.width = 1;
    ++count;
    return i;
}

void setAnnotationText(pl_text& item, const std::u16string& text) {
    // The text is cut to PL_TEXT_LEN - 1 characters and the rest is zero-filled, so a terminating
    // zero always remains.
    const size_t n = std::min<size_t>(text.size(), PL_TEXT_LEN - 1);
    std::fill(std::begin(item.text), std::end(item.text), u'\0');
    std::copy_n(text.begin(), n, item.text);
}

int addTextAnnotation(plot_t& plot, const std::u16string& text, QPoint at, QSize extent) {
    if (plot.text_count < 0 || plot.text_count >= PL_MAX_ITEMS) return -1;
    if (text.empty() || text.size() > 254) return -1;
    const double w = plot.width_px;
    const double h = plot.height_px;
    // Unlike addAnnotation, the box is taken as a fraction of the plot's pixel size rather than of
    // the frame, and the plot must be at least 100 pixels each way.
    if (!(w >= 100) || !(h >= 100)) return -1;
    const int i = plot.text_count;
    pl_text& item = plot.texts[i];
    setAnnotationText(item, text);
    item.box = {at.x() / w, at.y() / h, (at.x() + extent.width()) / w,
                (at.y() + extent.height()) / h};
    // Only the hidden flag is cleared; any other flags stay as the slot had them.
    item.flags = static_cast<uint8_t>(item.flags & ~PL_HIDDEN);
    item.owner = 0;
    ++plot.text_count;
    return i;
}

bool removeAnnotation(pl_graph& graph, const plot_t& defaults, const GraphSelection& s) {
    plot_t& p = graph.image;
    if (!selectionValid(p, s)) return false;
    switch (s.item) {
        case GraphItem::Text: {
            const int last = closeGap(p.texts, p.text_px, bounded(p.text_count), s.index);
            for (int i = s.index; i < last; ++i)
                graph.run.text_font[i] = graph.run.text_font[i + 1];
            p.texts[last] = defaults.texts[last];
            p.text_px[last] = {};
            graph.run.text_font[last].reset();
            p.text_count = last;
            return true;
        }
        case GraphItem::Line: {
            const int last = closeGap(p.lines, p.line_px, bounded(p.line_count), s.index);
            p.lines[last] = defaults.lines[last];
            p.line_px[last] = {};
            p.line_count = last;
            return true;
        }
        case GraphItem::Rectangle:
        case GraphItem::Ellipse: {
            const bool ellipse = s.item == GraphItem::Ellipse;
            pl_shape* items = ellipse ? p.ellipses : p.rects;
            pl_rect* boxes = ellipse ? p.ellipse_px : p.rect_px;
            int32_t& count = ellipse ? p.ellipse_count : p.rect_count;
            const int last = closeGap(items, boxes, bounded(count), s.index);
            items[last] = (ellipse ? defaults.ellipses : defaults.rects)[last];
            boxes[last] = {};
            count = last;
            return true;
        }
        default:
            return false;
    }
}

// Unlike removeAnnotation, this skips the visibility check, so hidden texts can be removed too.
// The freed slot is cleared rather than reset to defaults.
bool removeTextAnnotation(pl_graph& graph, int index) {
    plot_t& p = graph.image;
    if (index < 0 || index >= bounded(p.text_count)) return false;
    const int last = closeGap(p.texts, p.text_px, bounded(p.text_count), index);
    for (int i = index; i < last; ++i) graph.run.text_font[i] = graph.run.text_font[i + 1];
    std::fill(std::begin(p.texts[last].text), std::end(p.texts[last].text), u'\0');
    p.texts[last].box = {};
    p.text_px[last] = {};
    graph.run.text_font[last].reset();
    p.text_count = last;
    return true;
}

GraphSelection nextAnnotation(const plot_t& plot, const GraphSelection& current, bool forward) {
    const std::vector<AnnotationRef> all = visibleAnnotations(plot);
    if (all.empty()) return {};
    int at = -1;
    for (size_t k = 0; k < all.size(); ++k) {
        if (all[k].item == current.item && all[k].index == current.index) at = static_cast<int>(k);
    }
    const int n = static_cast<int>(all.size());
    int next;
    if (at < 0) {
        next = forward ? 0 : n - 1;
    } else {
        // Stepping backward adds n - 1 so that the modulo stays non-negative: with n = 4 and at =
        // 0, (0 + 3) % 4 = 3.
        next = (at + (forward ? 1 : n - 1)) % n;
    }
    return {all[static_cast<size_t>(next)].item, all[static_cast<size_t>(next)].index};
}

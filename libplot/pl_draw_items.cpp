// Drawing the items around the curves: reference lines, the title, and the
// rectangle, ellipse, line and text annotations.

#include <algorithm>
#include <cmath>
#include <utility>

#include "libplot/pl_draw_internal.h"
#include "libplot/pl_internal.h"

namespace pl_draw_detail {
namespace {

using pl_detail::bounded;

// Ends of a reference line in pixels along the other axis: between the ends
// when both lie within the axis's range (and can be shown), else over the
// whole plot area. `lo` is the pixel of the first end.
void span_px(const pl_axis& ax, const axis_scale& sc, double e0, double e1, int start, int extent,
             int direction, int& lo, int& hi) {
    // The line keeps its own ends only when both lie within the raw axis range and, on a
    // logarithmic axis, are positive; one end outside makes the line span the whole plot area.
    double v0 = 0, v1 = 0;
    const bool inside = e0 >= ax.min && e0 <= ax.max && e1 >= ax.min && e1 <= ax.max &&
                        axis_value(sc, e0, v0) && axis_value(sc, e1, v1);
    if (inside) {
        // The direction is -1 for vertical lines because screen y grows downwards from the bottom
        // of the area; with start 400 and an offset of 50 the end lands at 350.
        lo = clamp_px(start + static_cast<long long>(direction) * axis_offset(sc, v0));
        hi = clamp_px(start + static_cast<long long>(direction) * axis_offset(sc, v1));
    } else {
        // The fallback runs from the area's start across its full extent, in the same direction.
        lo = start;
        hi = clamp_px(start + static_cast<long long>(direction) * extent);
    }
}

// One family of reference lines: vertical lines stand on the X axis, horizontal
// lines on the Y axis. False when a pen cannot be selected.
bool draw_refline_family(pl_surface& s, plot_t& p, const area_px& a, bool vertical, int x_axis,
                         int y_axis) {
    pl_refline* lines = vertical ? p.vlines : p.hlines;
    const int count = bounded(vertical ? p.vline_count : p.hline_count, PL_MAX_ITEMS);
    const pl_axis& along = p.axes[vertical ? x_axis : y_axis];   // the line's position
    const pl_axis& across = p.axes[vertical ? y_axis : x_axis];  // its ends
    // The line's position scales along the area width for vertical lines and the height for
    // horizontal ones; its ends scale along the other dimension.
    const axis_scale sa = scale_of(along, vertical ? a.width : a.height);
    const axis_scale sc = scale_of(across, vertical ? a.height : a.width);
    for (int i = 0; i < count; ++i) {
        pl_refline& r = lines[i];
        if (pl_is_hidden(r.flags)) continue;
        // A failed pen selection stops the whole family, so any later lines of it are not drawn.
        if (!s.select_pen(make_pen(r.style, r.width, r.color))) return false;
        // Ends in order; equal ends span the whole range of the other axis.
        double& e0 = vertical ? r.ends.y0 : r.ends.x0;
        double& e1 = vertical ? r.ends.y1 : r.ends.x1;
        if (e0 > e1) std::swap(e0, e1);
        // With a Y axis of 0..10, a vertical line stored with y0 = y1 = 5 becomes 0..10 in the
        // record and then spans the whole area height.
        if (e0 == e1) {
            e0 = across.min;
            e1 = across.max;
        }
        const double at = vertical ? r.ends.x0 : r.ends.y0;
        double v = 0;
        // Written as a negated range test so that a NaN position also fails and the line is
        // skipped.
        if (!(at >= along.min && at <= along.max) || !axis_value(sa, at, v)) continue;

        if (vertical) {
            // Pixels are held one inside the area's edges; draw_reflines requires a width and
            // height of at least 2, so the clamp bounds stay in order.
            const int x = std::clamp(a.left + axis_offset(sa, v), a.left + 1, a.right() - 1);
            int y0, y1;
            // Y values grow upwards, so the ends are measured from the bottom of the area with
            // direction -1.
            span_px(across, sc, e0, e1, a.bottom(), a.height, -1, y0, y1);
            y0 = std::clamp(y0, a.top + 1, a.bottom() - 1);
            y1 = std::clamp(y1, a.top + 1, a.bottom() - 1);
            s.move_to(x, y0);
            s.line_to(x, y1);
        } else {
            const int y = std::clamp(a.bottom() - axis_offset(sa, v), a.top + 1, a.bottom() - 1);
            int x0, x1;
            span_px(across, sc, e0, e1, a.left, a.width, 1, x0, x1);
            x0 = std::clamp(x0, a.left + 1, a.right() - 1);
            x1 = std::clamp(x1, a.left + 1, a.right() - 1);
            s.move_to(x0, y);
            s.line_to(x1, y);
        }
    }
    return true;
}

// A box that may be drawn: a nonzero width or height, at most 1 in each
// direction (NaN and infinite coordinates fail).
bool drawable_extent(const pl_box& b) {
    // NaN or infinite coordinates make w or h NaN or infinite, and fabs of either fails the <= 1
    // test; a box with one zero side, such as a width of 0 and a height of 0.4, still passes.
    const double w = b.x1 - b.x0;
    const double h = b.y1 - b.y0;
    return (w != 0 || h != 0) && std::fabs(w) <= 1 && std::fabs(h) <= 1;
}

// Moves lo..hi (lo <= hi) inside 0..1 keeping its size.
void shift_inside(double& lo, double& hi) {
    // The caller's size is at most 1, so moving one end inside cannot push the other out; lo -0.2,
    // hi 0.3 becomes 0, 0.5, and lo 0.8, hi 1.1 becomes 0.7, 1.
    if (lo < 0) {
        hi -= lo;
        lo = 0;
    } else if (hi > 1) {
        lo -= hi - 1;
        hi = 1;
    }
}

}  // namespace

void draw_reflines(pl_graph& g, const int counts[4]) {
    plot_t& p = g.image;
    pl_surface* s = surface_of(g.run);
    if (s == nullptr || surface_width(p) == 0 || surface_height(p) == 0) return;
    const area_px a = plot_area(p);
    // The refline clamps need at least two pixels each way to keep their bounds ordered.
    if (a.width < 2 || a.height < 2) return;
    // Reference lines stand on the bottom axis when any curve uses it, otherwise on the top; Y
    // uses left, else right.
    const int x_axis = counts[PL_AXIS_BOTTOM] > 0 ? PL_AXIS_BOTTOM : PL_AXIS_TOP;
    const int y_axis = counts[PL_AXIS_LEFT] > 0 ? PL_AXIS_LEFT : PL_AXIS_RIGHT;
    // Horizontal lines are skipped when a pen for the vertical family could not be selected.
    if (!draw_refline_family(*s, p, a, true, x_axis, y_axis)) return;
    draw_refline_family(*s, p, a, false, x_axis, y_axis);
}

void draw_title(pl_graph& g) {
    plot_t& p = g.image;
    pl_surface* s = surface_of(g.run);
    const double w = surface_width(p);
    const double h = surface_height(p);
    // Nothing is drawn, and title_px keeps its old value, without a surface, a usable size, a
    // shown title or a built title font.
    if (s == nullptr || w == 0 || h == 0 || !p.show_title || !g.run.title_font) return;
    if (!s->select_font(*g.run.title_font)) return;
    s->set_text_color(color(p.title.font.color));

    const pl_rect f = box_px(p.frame, w, h);
    // The fallback box spans the frame's width and 5% of the surface height below its top, 30
    // pixels when the height is 600.
    pl_rect box{f.left, f.top, f.right,
                clamp_px(f.top + static_cast<long long>(ceil_px(0.05 * h)))};
    const std::u16string_view text = field_view(p.title.text, PL_TEXT_LEN);
    const pl_extent e = s->text_extent(text);
    const pl_extent em = s->text_extent(u"W");
    // When both texts measure, the box is the text width plus one "W" width on each side, centred
    // on the frame; frame 0..800, text 200 and "W" 12 give 288..512, one "W" high.
    if (e.cx > 0 && em.cx > 0) {
        const long long middle = (static_cast<long long>(f.left) + f.right) / 2;
        const long long half = e.cx / 2 + em.cx;
        box = {clamp_px(middle - half), f.top, clamp_px(middle - half + e.cx + 2LL * em.cx),
               clamp_px(static_cast<long long>(f.top) + em.cy)};
    }
    s->draw_text_in_box(text, box.left, box.top, box.right, box.bottom,
                        PL_ALIGN_CENTER | PL_ALIGN_TOP);
    // The stored box is whichever box the text was drawn in.
    p.title_px = box;
}

void draw_shapes(pl_graph& g, bool ellipses) {
    plot_t& p = g.image;
    pl_surface* s = surface_of(g.run);
    const double w = surface_width(p);
    const double h = surface_height(p);
    if (s == nullptr || w == 0 || h == 0) return;
    pl_shape* items = ellipses ? p.ellipses : p.rects;
    pl_rect* boxes = ellipses ? p.ellipse_px : p.rect_px;
    const int count = bounded(ellipses ? p.ellipse_count : p.rect_count, PL_MAX_ITEMS);
    for (int i = 0; i < count; ++i) {
        pl_shape& item = items[i];
        // Skipped items keep their previous pixel box.
        if (pl_is_hidden(item.flags) || !drawable_extent(item.box)) continue;
        pl_box& b = item.box;
        // Ordering and shifting write back into the record, so the stored box is always ordered
        // and within 0..1 after it is drawn.
        if (b.x0 > b.x1) std::swap(b.x0, b.x1);
        if (b.y0 > b.y1) std::swap(b.y0, b.y1);
        shift_inside(b.x0, b.x1);
        shift_inside(b.y0, b.y1);

        // Failing to select a pen or brush ends this family only; draw_annotations still goes on
        // to the next.
        if (!s->select_pen(make_pen(item.style, item.width, item.line_color))) return;
        // Style bit 0x01 picks a brush of the fill colour; the dash comes from the upper four
        // bits, so the two do not interfere.
        const pl_brush brush =
            (item.style & 0x01) ? pl_brush{false, color(item.fill_color)} : pl_brush{true, {}};
        if (!s->select_brush(brush)) return;
        const pl_rect r = box_px(b, w, h);
        if (ellipses) {
            s->ellipse(r.left, r.top, r.right, r.bottom);
        } else {
            // The rectangle is passed right and bottom one pixel beyond the stored box; the
            // ellipse gets the box as stored.
            s->rectangle(r.left, r.top, r.right + 1, r.bottom + 1);
        }
        boxes[i] = r;
    }
}

void draw_lines(pl_graph& g) {
    plot_t& p = g.image;
    pl_surface* s = surface_of(g.run);
    const double w = surface_width(p);
    const double h = surface_height(p);
    if (s == nullptr || w == 0 || h == 0) return;
    const int count = bounded(p.line_count, PL_MAX_ITEMS);
    for (int i = 0; i < count; ++i) {
        pl_line& item = p.lines[i];
        if (pl_is_hidden(item.flags) || !drawable_extent(item.ends)) continue;
        pl_box& e = item.ends;
        // Only right-to-left lines are turned; a vertical line keeps its stored order.
        if (e.x1 < e.x0) {
            // Run left to right; the arrow heads go with their ends.
            std::swap(e.x0, e.x1);
            std::swap(e.y0, e.y1);
            // Bit 0x10 marks the head at the first end and 0x20 at the second, so turning the line
            // exchanges them; arrows 0x12 become 0x22.
            const uint8_t ends = item.arrows & 0x30;
            const uint8_t swapped =
                static_cast<uint8_t>(((ends & 0x10) << 1) | ((ends & 0x20) >> 1));
            item.arrows = static_cast<uint8_t>((item.arrows & ~0x30) | swapped);
        }
        shift_inside(e.x0, e.x1);
        // The Y ends are shifted together by the amount their lower value moves, keeping their
        // order and slope; y0 0.9 and y1 1.2 become 0.7 and 1.0.
        double lo = std::min(e.y0, e.y1);
        double hi = std::max(e.y0, e.y1);
        const double before = lo;
        shift_inside(lo, hi);
        e.y0 += lo - before;
        e.y1 += lo - before;

        const pl_pen pen = make_pen(item.style, item.width, item.color);
        if (!s->select_pen(pen)) return;
        const pl_ipoint start{ceil_px(e.x0 * w), ceil_px(e.y0 * h)};
        const pl_ipoint end{ceil_px(e.x1 * w), ceil_px(e.y1 * h)};
        s->move_to(start.x, start.y);
        s->line_to(end.x, end.y);
        // The pixel box is the ordered bounding box of the two drawn ends.
        p.line_px[i] = {std::min(start.x, end.x), std::min(start.y, end.y),
                        std::max(start.x, end.x), std::max(start.y, end.y)};
        // The mark is 1 when the line rises on screen, that is, when its right end is higher,
        // since screen y grows downwards.
        item.direction = end.y < start.y ? 1 : 0;

        // The low four bits choose the head form: 1 a filled triangle in the pen colour, 2 an open
        // head of two strokes; other values draw no heads.
        const int kind = item.arrows & 0x0F;
        if (kind != 1 && kind != 2) continue;
        if (kind == 1 && !s->select_brush({false, pen.color})) return;
        // Each entry pairs a bit with the point the head points away from and its tip: bit 0x10
        // tips at the start, 0x20 at the end.
        const std::pair<uint8_t, std::pair<pl_ipoint, pl_ipoint>> heads[2] = {{0x10, {end, start}},
                                                                              {0x20, {start, end}}};
        for (const auto& [bit, ends] : heads) {
            pl_ipoint head[3];
            // pl_arrow_head fails when both ends fall on the same pixel, and that head is skipped.
            if (!(item.arrows & bit) || !pl_arrow_head(ends.first, ends.second, pen.width, head)) {
                continue;
            }
            if (kind == 1) {
                s->polygon(head, 3);
            } else {
                // The open head is drawn as one stroke from one barb through the tip to the other
                // barb.
                s->move_to(head[1].x, head[1].y);
                s->line_to(head[0].x, head[0].y);
                s->line_to(head[2].x, head[2].y);
            }
        }
    }
}

void draw_texts(pl_graph& g) {
    plot_t& p = g.image;
    pl_surface* s = surface_of(g.run);
    const double w = surface_width(p);
    const double h = surface_height(p);
    if (s == nullptr || w == 0 || h == 0) return;
    // The screen resolution sets the superscript font's height in make_text_fonts.
    const int ppi = s->screen_pixels_per_inch_y();
    const int count = bounded(p.text_count, PL_MAX_ITEMS);
    for (int i = 0; i < count; ++i) {
        pl_text& item = p.texts[i];
        const pl_font_ref& font = g.run.text_font[i];
        const pl_box& b = item.box;
        if (pl_is_hidden(item.flags) || !font) continue;
        // Unlike shapes, a text box is not reordered or moved: it must already be ordered and
        // within 0..1, and NaN fails each test.
        if (!(b.x0 >= 0 && b.x0 < b.x1 && b.x1 <= 1 && b.y0 >= 0 && b.y0 < b.y1 && b.y1 <= 1)) {
            continue;
        }
        const std::u16string_view text = field_view(item.text, PL_TEXT_LEN);
        if (text.empty()) continue;

        const int escapement = pl_escapement(item.font.orientation);
        text_fonts fonts;
        text_layout layout;
        // A font or layout failure stops the remaining texts as well, not only this one.
        if (!make_text_fonts(*s, font, item.font, escapement, ppi, fonts) ||
            !layout_text(*s, text, fonts, layout)) {
            return;
        }
        const int left = ceil_px(b.x0 * w);
        const int top = ceil_px(b.y0 * h);
        if (!draw_layout(*s, layout, fonts, left, top)) return;
        // For turned text the extent's width and height are exchanged, so it matches what is on
        // screen.
        const pl_extent e = layout_extent(layout, escapement);

        // The frame marks are drawn only for horizontal text.
        if (item.report_frame != 0 && escapement == 0) {
            // Corner marks: top-left 4 pixels left of the text, bottom-right 4
            // pixels right of its widest line.
            if (!s->select_pen({pl_dash::solid, 1, {120, 140, 180}})) return;
            // With left 100 and an extent 200 wide, l is 96 and r is 304; each mark has two arms
            // 14 pixels long.
            const int l = left - 4;
            const int r = clamp_px(static_cast<long long>(left) + e.cx + 4);
            const int bottom = clamp_px(static_cast<long long>(top) + e.cy);
            s->move_to(l + 14, top);
            s->line_to(l, top);
            s->line_to(l, top + 14);
            s->move_to(r - 14, bottom);
            s->line_to(r, bottom);
            s->line_to(r, bottom - 14);
        }

        // The box's far corner becomes the drawn extent in frame units: with a width of 800 and an
        // extent 200 wide, x1 becomes x0 + 0.25.
        item.box.x1 = b.x0 + e.cx / w;
        item.box.y1 = b.y0 + e.cy / h;
        p.text_px[i] = {left, top, clamp_px(static_cast<long long>(left) + e.cx),
                        clamp_px(static_cast<long long>(top) + e.cy)};
        // The length counts UTF-16 units of the text as cut at its capacity.
        item.length = static_cast<int32_t>(text.size());
    }
}

// Later families are drawn over earlier ones.
void draw_annotations(pl_graph& g) {
    draw_shapes(g, false);
    draw_shapes(g, true);
    draw_lines(g);
    draw_texts(g);
}

}  // namespace pl_draw_detail

bool pl_arrow_head(pl_ipoint from, pl_ipoint tip, int width, pl_ipoint head[3]) {
    const double dx = static_cast<double>(from.x) - tip.x;
    const double dy = static_cast<double>(from.y) - tip.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 0)) return false;
    // The head is 6 pixels long per pen pixel, capped at 24: width 1 gives 6 and widths of 4 or
    // more give 24.
    const double u = std::min(6.0 * std::clamp(width, 1, pl_draw_detail::kMaxPenWidth), 24.0);
    // Unit vector from the tip back along the line, and across it.
    const double ux = dx / length;
    const double uy = dy / length;
    // The base point lies u pixels back from the tip; the two barbs sit u/2 on each side of it,
    // perpendicular to the line.
    const double bx = tip.x + u * ux;
    const double by = tip.y + u * uy;
    head[0] = tip;
    // From (0,0) to a tip at (10,0) with width 1: ux -1, uy 0, u 6, base (4,0), barbs (4,-3) and
    // (4,3).
    head[1] = {pl_draw_detail::clamp_px(std::lround(bx - uy * u / 2)),
               pl_draw_detail::clamp_px(std::lround(by + ux * u / 2))};
    head[2] = {pl_draw_detail::clamp_px(std::lround(bx + uy * u / 2)),
               pl_draw_detail::clamp_px(std::lround(by - ux * u / 2))};
    return true;
}

// Drawing the axes: backgrounds, grid lines and ticks, axis lines, tick
// labels and axis titles.

#include <algorithm>
#include <cmath>

#include "libplot/pl_axis.h"
#include "libplot/pl_draw_internal.h"
#include "libplot/pl_internal.h"

namespace pl_draw_detail {
namespace {

// The bottom and top axes are the X axes, so positions along them run in x and their grid lines
// are vertical.
bool is_horizontal(int axis) {
    return axis == PL_AXIS_BOTTOM || axis == PL_AXIS_TOP;
}

// Where an axis's own edge of the plot area lies, and which way "into the
// plot area" points from it (+1 or −1 along the other coordinate).
struct edge {
    int at;
    int inward;
};
// The default case covers the right axis and any other index. The inward sign is −1 on the bottom
// and right edges and +1 on the top and left edges, because pixel y grows downwards.
edge own_edge(const area_px& a, int axis) {
    switch (axis) {
        case PL_AXIS_BOTTOM:
            return {a.bottom(), -1};
        case PL_AXIS_TOP:
            return {a.top, 1};
        case PL_AXIS_LEFT:
            return {a.left, 1};
        default:
            return {a.right(), -1};
    }
}

// The pixel of a position along an axis, given as a fraction 0..1 of the
// plot area from the axis's minimum (left for X axes, bottom for Y axes).
int position(const area_px& a, int axis, double fraction) {
    // Measured from the left edge. For example, left 100, width 400 and fraction 0.25 give pixel
    // 200. For a Y axis, bottom 500, height 300 and fraction 0.5 give 350, counting upwards.
    // clamp_px keeps the result within ±PL_PIXEL_LIMIT.
    if (is_horizontal(axis)) return clamp_px(a.left + std::lround(fraction * a.width));
    return clamp_px(a.bottom() - std::lround(fraction * a.height));
}

// A line across the plot area at an axis position.
void grid_line(pl_surface& s, const area_px& a, int axis, int pos) {
    if (is_horizontal(axis)) {
        s.move_to(pos, a.top);
        s.line_to(pos, a.bottom());
    } else {
        s.move_to(a.left, pos);
        s.line_to(a.right(), pos);
    }
}

// A tick of `length` at an axis position, starting on `e` and pointing into
// the plot area when `into` is set, away from it otherwise.
void tick(pl_surface& s, int axis, int pos, edge e, bool into, int length) {
    // A tick drawn outwards takes the opposite sign to the inward direction.
    const int d = into ? e.inward : -e.inward;
    // The sum is formed in long long before clamping, so a large stored length cannot overflow
    // int. For example, a left edge at 100 with an outward tick of 8 ends at 92.
    const int end = clamp_px(static_cast<long long>(e.at) + static_cast<long long>(d) * length);
    if (is_horizontal(axis)) {
        s.move_to(pos, e.at);
        s.line_to(pos, end);
    } else {
        s.move_to(e.at, pos);
        s.line_to(end, pos);
    }
}

// Fractions of the interior major positions and of the minor positions
// between them (log10 2 ... log10 9 of each decade on a logarithmic axis).
struct positions {
    std::vector<double> major;
    std::vector<double> minor;
};
// Returns empty lists when there are no divisions. Major positions are the interior ones, k =
// 1..n−1: n = 4 gives 0.25, 0.5 and 0.75, or only 0.5 when every_other is set, which keeps even k.
// A minor_divisions value of 0 or 1 yields no linear minor positions.
positions axis_positions(const pl_axis& ax, bool every_other) {
    positions p;
    const int n = ax.major_divisions;
    if (n < 1) return p;
    const bool log = ax.scale == PL_SCALE_LOG;
    const int m = std::max<int>(ax.minor_divisions, 1);
    for (int k = 1; k < n; ++k) {
        if (!every_other || k % 2 == 0) p.major.push_back(static_cast<double>(k) / n);
    }
    for (int k = 0; k < n; ++k) {
        if (every_other && k % 2 != 0) continue;
        // On a logarithmic axis each division gets eight minor positions, at k + log10 2 through k
        // + log10 9. On a linear axis it gets m − 1 of them: n = 2 and m = 4 give 0.125, 0.25,
        // 0.375, 0.625, 0.75 and 0.875.
        for (int j = 1; j < (log ? 9 : m); ++j) {
            const double within = log ? std::log10(j + 1.0) : static_cast<double>(j) / m;
            p.minor.push_back((k + within) / n);
        }
    }
    return p;
}

bool more_than_20_decades(const pl_axis& ax) {
    return ax.scale == PL_SCALE_LOG && pl_log_decades(ax.min, ax.max).count > 20;
}

// Grid lines and ticks of one axis. False when a pen cannot be selected.
bool draw_grid(pl_surface& s, pl_axis& ax, int axis, const area_px& a) {
    // Beyond 20 decades, the minor grid and minor ticks are switched off in the record itself, not
    // only for this drawing, and only every other decade keeps its positions.
    const bool every_other = more_than_20_decades(ax);
    if (every_other) {
        ax.minor_grid = 0;
        ax.minor_ticks = 0;
    }
    const positions pos = axis_positions(ax, every_other);
    const pl_pen major_grid{pl_dash::solid, pen_width(ax.major_grid_width),
                            color(ax.major_grid_color)};
    const pl_pen minor_grid{pl_dash::solid, pen_width(ax.minor_grid_width),
                            color(ax.minor_grid_color)};
    const pl_pen major_tick{pl_dash::solid, pen_width(ax.major_tick_width),
                            color(ax.major_tick_color)};
    const pl_pen minor_tick{pl_dash::solid, pen_width(ax.minor_tick_width),
                            color(ax.minor_tick_color)};
    const int major_len = ax.major_tick_length;
    // Minor ticks are half the major length, rounded down, so 7 gives 3.
    const int minor_len = ax.major_tick_length / 2;
    const edge own = own_edge(a, axis);
    // A minor_tick_side value of 1 points ticks into the plot area, and any other value points
    // them outwards. The first and last branches use it for major ticks as well.
    const bool side_other = ax.minor_tick_side == 1;

    // Minor lines and ticks are drawn first so that the major ones lie on top of them. With the
    // minor grid on, the major grid lines are drawn whatever major_grid holds.
    if (ax.minor_grid) {
        // A pen failure returns false at once, and the caller stops drawing grids for the
        // remaining axes.
        if (!s.select_pen(minor_grid)) return false;
        for (double f : pos.minor) grid_line(s, a, axis, position(a, axis, f));
        if (ax.minor_ticks) {
            if (!s.select_pen(minor_tick)) return false;
            for (double f : pos.minor)
                tick(s, axis, position(a, axis, f), own, side_other, minor_len);
        }
        if (!s.select_pen(major_grid)) return false;
        for (double f : pos.major) grid_line(s, a, axis, position(a, axis, f));
        if (ax.major_ticks) {
            if (!s.select_pen(major_tick)) return false;
            for (double f : pos.major)
                tick(s, axis, position(a, axis, f), own, side_other, major_len);
        }
    } else if (ax.major_grid) {
        if (!s.select_pen(major_grid)) return false;
        for (double f : pos.major) grid_line(s, a, axis, position(a, axis, f));
        if (ax.major_ticks) {
            // At the grid lines' ends on the bottom edge (X axes) or the left
            // edge (Y axes).
            if (!s.select_pen(major_tick)) return false;
            // The ticks are placed on the bottom or left edge even for the top or right axis, and
            // they follow major_tick_side.
            const edge at =
                is_horizontal(axis) ? own_edge(a, PL_AXIS_BOTTOM) : own_edge(a, PL_AXIS_LEFT);
            for (double f : pos.major)
                tick(s, axis, position(a, axis, f), at, ax.major_tick_side == 1, major_len);
        }
    } else if (ax.major_ticks) {
        // Ticks without any grid start on the axis's own edge.
        if (!s.select_pen(major_tick)) return false;
        for (double f : pos.major) tick(s, axis, position(a, axis, f), own, side_other, major_len);
    }
    return true;
}

// The axis line along the plot-area edge; thick lines get square corners.
bool draw_axis_line(pl_surface& s, const pl_axis& ax, int axis, const area_px& a) {
    // pen_width turns the stored width into the pixel width used for the line and the corner
    // squares.
    const int t = pen_width(ax.line_width);
    if (!s.select_pen({pl_dash::solid, t, color(ax.line_color)})) return false;
    pl_ipoint from, to;
    switch (axis) {
        case PL_AXIS_BOTTOM:
            from = {a.left, a.bottom()};
            to = {a.right(), a.bottom()};
            break;
        case PL_AXIS_TOP:
            from = {a.left, a.top};
            to = {a.right(), a.top};
            break;
        case PL_AXIS_LEFT:
            from = {a.left, a.top};
            to = {a.left, a.bottom()};
            break;
        default:
            from = {a.right(), a.top};
            to = {a.right(), a.bottom()};
            break;
    }
    s.move_to(from.x, from.y);
    s.line_to(to.x, to.y);
    // Each end is covered by a t × t square centred on it. For example, t = 4 at (100, 500) fills
    // 98..102 by 498..502, so the thick lines meet without notches.
    if (t > 1) {
        for (const pl_ipoint& c : {from, to}) {
            const int l = c.x - t / 2;
            const int top = c.y - t / 2;
            s.fill_rect(l, top, l + t, top + t, color(ax.line_color));
        }
    }
    return true;
}

pl_rect unite(const pl_rect& r, const pl_rect& add, bool first) {
    // On the first call the zero placeholder is dropped, so it never widens the union.
    if (first) return add;
    return {std::min(r.left, add.left), std::min(r.top, add.top), std::max(r.right, add.right),
            std::max(r.bottom, add.bottom)};
}

// The tick labels of one axis; their row's extent is stored.
bool draw_labels(pl_graph& g, int axis, const area_px& a, double w, double h) {
    // The caller skips axes with fewer than one major division, which keeps the division by n
    // below meaningful.
    plot_t& p = g.image;
    const pl_axis& ax = p.axes[axis];
    pl_surface& s = *surface_of(g.run);
    const pl_font_ref& font = g.run.tick_label_font[axis];
    if (!s.select_font(*font)) return false;
    s.set_text_color(color(ax.label_font.color));

    const int n = ax.major_divisions;
    // The gap between the plot area and the labels is half the height of "D", held to 2..20
    // pixels.
    const int gap = std::clamp(s.text_extent(u"D").cy / 2, 2, 20);
    const bool horizontal = is_horizontal(axis);
    const double step = static_cast<double>(horizontal ? a.width : a.height) / n;
    // Each label box spans one division centred on its tick, with half a division on either side.
    const int half = static_cast<int>(step / 2);
    // X-axis label rows are 5% of the surface height deep, and Y-axis label columns are 10% of its
    // width. For example, h = 600 gives 30 and w = 800 gives 80.
    const int rows = ceil_px(0.05 * h);
    const int columns = ceil_px(0.1 * w);
    const pl_rect& frame = p.frame_px;

    pl_rect extent{0, 0, 0, 0};
    bool first = true;
    for (const pl_tick_label& label : pl_axis_tick_labels(ax)) {
        const int at = position(a, axis, static_cast<double>(label.index) / n);
        const pl_extent e = s.text_extent(label.text);
        pl_rect box;
        pl_rect text;
        unsigned align;
        switch (axis) {
            case PL_AXIS_BOTTOM:
            case PL_AXIS_TOP: {
                // X-axis label boxes are clipped to the frame's left and right edges. Y-axis boxes
                // are not clipped.
                box.left = std::max(at - half, frame.left);
                box.right = std::min(at + half, frame.right);
                if (axis == PL_AXIS_BOTTOM) {
                    box.top = a.bottom() + gap;
                    box.bottom = a.bottom() + rows;
                    align = PL_ALIGN_CENTER | PL_ALIGN_TOP;
                    text.top = box.top;
                } else {
                    box.top = a.top - rows;
                    box.bottom = a.top - gap;
                    align = PL_ALIGN_CENTER | PL_ALIGN_BOTTOM;
                    // The top axis aligns its labels to the box bottom, so the recorded text
                    // starts one text height above it.
                    text.top = box.bottom - e.cy;
                }
                // Centred horizontally: a box of 180..220 with text 30 wide gives a text left of
                // 185.
                text.left = (box.left + box.right - e.cx) / 2;
                break;
            }
            case PL_AXIS_LEFT:
            default: {
                box.top = at - half;
                box.bottom = at + half;
                if (axis == PL_AXIS_LEFT) {
                    box.left = a.left - columns;
                    box.right = a.left - gap;
                    align = PL_ALIGN_RIGHT | PL_ALIGN_VCENTER;
                    // Right-aligned against the gap, to match PL_ALIGN_RIGHT.
                    text.left = box.right - e.cx;
                } else {
                    box.left = a.right() + gap;
                    box.right = a.right() + columns;
                    align = PL_ALIGN_LEFT | PL_ALIGN_VCENTER;
                    text.left = box.left;
                }
                // Vertically centred, to match PL_ALIGN_VCENTER.
                text.top = (box.top + box.bottom - e.cy) / 2;
                break;
            }
        }
        // The stored extent is the text's own rectangle as laid out here, not the drawing box.
        text.right = text.left + e.cx;
        text.bottom = text.top + e.cy;
        s.draw_text_in_box(label.text, box.left, box.top, box.right, box.bottom, align);
        extent = unite(extent, text, first);
        first = false;
    }
    // When no labels are produced, the stored extent is {0, 0, 0, 0}.
    p.tick_label_px[axis] = extent;
    return true;
}

// The axis title centred in its box (left and right axes: reading upwards);
// its box in pixels, widened by one "W" on each side, is stored.
bool draw_axis_title(pl_graph& g, int axis, double w, double h) {
    plot_t& p = g.image;
    pl_axis& ax = p.axes[axis];
    pl_surface& s = *surface_of(g.run);
    // A value of 900 is passed for the left and right axes. The layout extent and the stored box
    // below are swapped to match.
    const int escapement = is_horizontal(axis) ? 0 : 900;
    text_fonts fonts;
    // The title fonts are made at the screen's vertical pixels per inch, and a failure ends the
    // titles.
    if (!make_text_fonts(s, g.run.axis_title_font[axis], ax.title.font, escapement,
                         s.screen_pixels_per_inch_y(), fonts)) {
        return false;
    }
    text_layout layout;
    if (!layout_text(s, field_view(ax.title.text, PL_TEXT_LEN), fonts, layout)) return false;
    if (!s.select_font(*fonts.normal)) return false;
    // The width of "W" in the normal font is the margin added to the stored box.
    const int em = s.text_extent(u"W").cx;

    const pl_rect box = box_px(ax.title_box, w, h);
    const pl_extent e = layout_extent(layout, escapement);
    // The box edges are summed in long long so that stored boxes near the limits cannot overflow
    // before clamping.
    const int left = clamp_px((static_cast<long long>(box.left) + box.right - e.cx) / 2);
    const int top = clamp_px((static_cast<long long>(box.top) + box.bottom - e.cy) / 2);
    if (!draw_layout(s, layout, fonts, left, top)) return false;

    if (escapement == 0) {
        // A horizontal title is widened along x: left 200, width 120 and em 10 store 190..330. A
        // vertical title is widened along y instead.
        p.axis_title_px[axis] = {left - em, top, left + e.cx + em, top + e.cy};
    } else {
        p.axis_title_px[axis] = {left, top - em, left + e.cx, top + e.cy + em};
    }
    return true;
}

}  // namespace

bool draw_axes(pl_graph& g, const int counts[4]) {
    plot_t& p = g.image;
    // Without a surface, or with a zero width or height, it returns true and neither draws nor
    // stores any pixel box.
    pl_surface* sp = surface_of(g.run);
    const double w = surface_width(p);
    const double h = surface_height(p);
    if (sp == nullptr || w == 0 || h == 0) return true;
    pl_surface& s = *sp;
    const area_px a = plot_area(p);
    // The frame and plot-area boxes are stored first, and draw_labels later reads frame_px for
    // clipping.
    p.frame_px = box_px(p.frame, w, h);
    p.area_px = box_px(p.area, w, h);

    // Backgrounds: the four bands of the frame around the plot area, then the
    // plot area itself.
    const pl_rect& f = p.frame_px;
    const pl_color frame_color = color(p.frame_color);
    // Empty or inverted bands, such as a plot area touching the frame, are skipped.
    auto fill = [&s](int l, int t, int r, int b, pl_color c) {
        if (r > l && b > t) s.fill_rect(l, t, r, b, c);
    };
    // The top and bottom bands span the full frame width, and the side bands fill only between
    // them, so no pixel is painted twice.
    fill(f.left, f.top, f.right, a.top, frame_color);
    fill(f.left, a.bottom(), f.right, f.bottom, frame_color);
    fill(f.left, a.top, a.left, a.bottom(), frame_color);
    fill(a.right(), a.top, f.right, a.bottom(), frame_color);
    fill(a.left, a.top, a.right(), a.bottom(), color(p.area_color));

    // The top and right axes carry grid lines only when every curve is
    // drawn against them.
    const int x_curves = counts[PL_AXIS_BOTTOM] + counts[PL_AXIS_TOP];
    const int y_curves = counts[PL_AXIS_LEFT] + counts[PL_AXIS_RIGHT];
    // The top axis keeps its grids only when it carries all the X curves. For example, bottom 0
    // and top 2 keep them, while bottom 1 and top 2 clear them in the record.
    if (x_curves == 0 || counts[PL_AXIS_BOTTOM] > 0 || counts[PL_AXIS_TOP] == 0) {
        p.axes[PL_AXIS_TOP].major_grid = 0;
        p.axes[PL_AXIS_TOP].minor_grid = 0;
    }
    if (y_curves == 0 || counts[PL_AXIS_LEFT] > 0 || counts[PL_AXIS_RIGHT] == 0) {
        p.axes[PL_AXIS_RIGHT].major_grid = 0;
        p.axes[PL_AXIS_RIGHT].minor_grid = 0;
    }

    for (int axis = 0; axis < 4; ++axis) {
        pl_axis& ax = p.axes[axis];
        // Axes without curves, hidden axes, and axes with neither a major grid nor major ticks
        // draw nothing here.
        if (counts[axis] < 1 || pl_is_hidden(ax.flags) || !(ax.major_grid || ax.major_ticks)) {
            continue;
        }
        // The size check runs only when an axis is about to draw grids or ticks. If it fails, the
        // function returns false before any axis line, label or title is drawn.
        if (a.width < PL_MIN_AREA_WIDTH || a.height < PL_MIN_AREA_HEIGHT) {
            pl_set_message(p, PL_MSG_INVALID_FRAME);
            return false;
        }
        // A pen failure ends the grids for the remaining axes, but the axis lines are still drawn.
        if (!draw_grid(s, ax, axis, a)) break;
    }

    // Each axis line that is not hidden is drawn, even one with no curves. Lines later in this
    // order are drawn over the corners of earlier ones.
    static constexpr int kLineOrder[4] = {PL_AXIS_BOTTOM, PL_AXIS_TOP, PL_AXIS_LEFT, PL_AXIS_RIGHT};
    for (int axis : kLineOrder) {
        if (pl_is_hidden(p.axes[axis].flags)) continue;
        if (!draw_axis_line(s, p.axes[axis], axis, a)) break;
    }

    for (int axis = 0; axis < 4; ++axis) {
        const pl_axis& ax = p.axes[axis];
        // Labels need curves on the axis, a visible axis, labels switched on, at least one
        // division and a tick-label font.
        if (counts[axis] < 1 || pl_is_hidden(ax.flags) || !ax.show_labels ||
            ax.major_divisions < 1 || !g.run.tick_label_font[axis]) {
            continue;
        }
        if (!draw_labels(g, axis, a, w, h)) break;
    }
    for (int axis = 0; axis < 4; ++axis) {
        // Titles depend only on show_title and a title font, not on curves or the hidden flag.
        if (!p.axes[axis].show_title || !g.run.axis_title_font[axis]) continue;
        if (!draw_axis_title(g, axis, w, h)) break;
    }
    // It reports true even when a family stopped early; only the size check returns false.
    return true;
}

}  // namespace pl_draw_detail

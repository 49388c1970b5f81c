// Drawing a whole graph: the curves with their lines, symbols and drop lines,
// the legend with its axis marks, and the drawing order around them.

#include "libplot/pl_draw.h"

#include <algorithm>
#include <cmath>

#include "libmath/ml_mask.h"
#include "libplot/pl_draw_internal.h"
#include "libplot/pl_internal.h"

using namespace pl_draw_detail;

namespace {

// A column counts only with both arrays present and at least one entry.
bool has_values(const vector_t* column) {
    return column != nullptr && column->values != nullptr && column->masks != nullptr &&
           column->count > 0;
}

// The upper four bits of line hold the dash style; PL_STYLE_NONE there means no connecting line.
bool has_line(const pl_curve& c) {
    return (c.line & 0xF0) != PL_STYLE_NONE;
}

// A curve that the curve drawer draws: columns with values, points, visible,
// with a line or a symbol, and axes it can be drawn against.
bool drawable(const pl_curve& c, const pl_curve_refs& r) {
    // An axes byte that picks no X axis or no Y axis makes the axis lookup negative, which
    // excludes the curve.
    return has_values(r.x) && has_values(r.y) && c.count > 0 && !pl_is_hidden(c.flags) &&
           (has_line(c) || c.symbol != 0) && x_axis_of(c.axes) >= 0 && y_axis_of(c.axes) >= 0;
}

// Points of a curve that may be read: the count, limited by both columns.
int readable_points(const pl_curve& c, const pl_curve_refs& r) {
    // Example: a count of 500 with columns of 480 and 500 entries reads only 480 points.
    return std::min({c.count, r.x->count, r.y->count, ML_VECTOR_MAX});
}

// A symbol of size s (half-width in pixels) at (x, y), in the selected pen
// and brush.
void draw_symbol(pl_surface& s, uint8_t symbol, int x, int y, int size) {
    auto stroke = [&s](int x0, int y0, int x1, int y1) {
        s.move_to(x0, y0);
        s.line_to(x1, y1);
    };
    // Bit 0 is masked off because tools_of reads it as the fill flag. What remains selects one of
    // these shapes; other values go on to the polygon shapes.
    const int k = size;
    switch (symbol & 0xFE) {
        case 0x02:  // dot
            s.ellipse(x - 1, y - 1, x + 1, y + 1);
            return;
        case 0x04:  // plus
            stroke(x - k, y, x + k + 1, y);
            stroke(x, y - k, x, y + k + 1);
            return;
        case 0x06:  // minus
            stroke(x - k, y, x + k, y);
            return;
        case 0x08:  // bar
            stroke(x, y - k, x, y + k);
            return;
        case 0x10:  // circle
            s.ellipse(x - k, y - k, x + k, y + k);
            return;
        case 0x20:  // square
            s.rectangle(x - k, y - k, x + k + 1, y + k + 1);
            return;
        default:
            break;
    }
    // Only the upper four bits choose a polygon shape, and a symbol that matches neither switch
    // draws nothing.
    pl_ipoint p[4];
    int n = 3;
    switch (symbol & 0xF0) {
        case 0x30:  // diamond
            p[0] = {x - k, y};
            p[1] = {x, y + k};
            p[2] = {x + k, y};
            p[3] = {x, y - k};
            n = 4;
            break;
        case 0x40:  // triangle up
            p[0] = {x - k, y + k};
            p[1] = {x + k, y + k};
            p[2] = {x, y - k};
            break;
        case 0x50:  // triangle down
            p[0] = {x - k, y - k};
            p[1] = {x + k, y - k};
            p[2] = {x, y + k};
            break;
        case 0x60:  // triangle left
            p[0] = {x - k, y};
            p[1] = {x + k, y + k};
            p[2] = {x + k, y - k};
            break;
        case 0x70:  // triangle right
            p[0] = {x - k, y - k};
            p[1] = {x - k, y + k};
            p[2] = {x + k, y};
            break;
        default:
            return;
    }
    s.polygon(p, n);
}

// The pens and brush of one curve.
struct curve_tools {
    pl_pen line;
    pl_pen symbol;
    pl_brush symbol_brush;
    pl_pen x_drop, y_drop;  // to the X axis (vertical), to the Y axis (horizontal)
};

curve_tools tools_of(const pl_curve& c, pl_rgb area_color) {
    curve_tools t;
    t.line = make_pen(c.line, c.line_width, c.line_color);
    // The symbol outline is half the symbol size wide, at least 1: size 3 gives 1, size 8 gives 4.
    t.symbol = {pl_dash::solid, std::max(c.symbol_size / 2, 1), color(c.symbol_color)};
    // With bit 0 of symbol set, the symbol is filled in its own colour; otherwise it is filled in
    // the area colour and looks hollow.
    t.symbol_brush = {false, color((c.symbol & 0x01) ? c.symbol_color : area_color)};
    t.x_drop = make_pen(c.x_drop_style, c.x_drop_width, c.x_drop_color);
    t.y_drop = make_pen(c.y_drop_style, c.y_drop_width, c.y_drop_color);
    return t;
}

// What the legend drawing carries from entry to entry.
struct legend_state {
    bool any = false;           // an entry was drawn
    double x0 = 0;              // the first entry's x0
    double next_y0 = 0;         // where the next entry starts
    pl_rect whole{0, 0, 0, 0};  // union of the entries (widened)
};

// The first entry replaces r outright, so the initial zero rectangle never enters the union.
void unite(pl_rect& r, const pl_rect& add, bool first) {
    if (first) {
        r = add;
        return;
    }
    r = {std::min(r.left, add.left), std::min(r.top, add.top), std::max(r.right, add.right),
         std::max(r.bottom, add.bottom)};
}

// The legend entry of curve i. False when its font cannot be selected.
bool draw_legend_entry(pl_graph& g, int i, const curve_tools& tools, legend_state& st, double w,
                       double h) {
    plot_t& p = g.image;
    pl_curve& c = p.curves[i];
    pl_surface& s = *surface_of(g.run);
    const pl_font_ref& font = g.run.curves[i].legend_font;
    if (!font || !s.select_font(*font)) return false;
    s.set_text_color(color(c.legend.font.color));

    pl_box& b = c.legend_box;
    if (!st.any) {
        st.x0 = b.x0;
    } else {
        b.y0 = st.next_y0;
    }
    b.x0 = st.x0;
    const std::u16string_view text = field_view(c.legend.text, PL_TEXT_LEN);
    const pl_extent e = s.text_extent(text);
    b.x1 = b.x0 + e.cx / w + 16 / w;
    b.y1 = b.y0 + e.cy / h;
    st.next_y0 = b.y1;

    const int left = ceil_px(b.x0 * w);
    const int right = ceil_px(b.x1 * w);
    // Top and bottom are shifted down 2 px from the box. middle is their rounded-up average, where
    // the line sample and symbol are centred.
    const int top = clamp_px(static_cast<long long>(ceil_px(b.y0 * h)) + 2);
    const int bottom = clamp_px(static_cast<long long>(ceil_px(b.y1 * h)) + 2);
    const int middle = static_cast<int>(std::ceil((static_cast<double>(top) + bottom) / 2));

    // The line sample occupies the first 16 px, the symbol sits at 8 px, and the text starts at 20
    // px.
    if (has_line(c)) {
        if (!s.select_pen(tools.line)) return false;
        s.move_to(left, middle);
        s.line_to(clamp_px(left + 16LL), middle);
    }
    if (c.symbol != 0) {
        if (!s.select_pen(tools.symbol) || !s.select_brush(tools.symbol_brush)) return false;
        draw_symbol(s, c.symbol, clamp_px(left + 8LL), middle, std::min<int>(c.symbol_size, 6));
    }
    const int text_left = clamp_px(left + 20LL);
    s.draw_text_in_box(text, text_left, top, std::max(right, text_left), bottom,
                       PL_ALIGN_LEFT | PL_ALIGN_VCENTER);

    // The pixel rectangle is kept in legend_entry_px, which draw_legend_marks reads to place each
    // curve's axis marks.
    const pl_rect entry{clamp_px(text_left - 17LL), top,
                        clamp_px(static_cast<long long>(text_left) + e.cx + 1), bottom};
    p.legend_entry_px[i] = entry;
    pl_rect widened = entry;
    widened.right = clamp_px(widened.right + 7LL);
    // The active curve gets a marker whose size is a quarter of the entry height, at least 1 px.
    // The widened rectangle grows by 2q + 2 to cover it.
    if (i == p.active_curve) {
        // A hollow triangle pointing left, just right of the entry.
        const int q = std::max((bottom - top) / 4, 1);
        const int tip = clamp_px(entry.right + 2LL);
        const pl_ipoint tri[3] = {
            {tip, middle}, {tip + 2 * q, middle - q}, {tip + 2 * q, middle + q}};
        if (!s.select_pen({pl_dash::solid, 1, color(c.legend.font.color)}) ||
            !s.select_brush({true, {}})) {
            return false;
        }
        s.polygon(tri, 3);
        widened.right = clamp_px(widened.right + 2LL * q + 2);
    }
    unite(st.whole, widened, !st.any);
    st.any = true;
    // legend_px is updated after every entry, so it holds the union so far even when a later entry
    // fails.
    p.legend_px = st.whole;
    return true;
}

// Draws one curve: decimation, clipping, gaps, connections, symbols, drop
// lines, hit points. False when a pen or brush cannot be selected.
bool draw_curve(pl_graph& g, int i, const curve_tools& t, const area_px& a) {
    plot_t& p = g.image;
    pl_curve& c = p.curves[i];
    pl_curve_refs& r = g.run.curves[i];
    pl_surface& s = *surface_of(g.run);
    const int xa = x_axis_of(c.axes);
    const int ya = y_axis_of(c.axes);
    const pl_axis& xaxis = p.axes[xa];
    const pl_axis& yaxis = p.axes[ya];
    const axis_scale xs = scale_of(xaxis, a.width);
    const axis_scale ys = scale_of(yaxis, a.height);
    const int n = readable_points(c, r);
    const double* xv = r.x->values;
    const double* yv = r.y->values;

    // The step is estimated from the spacing of the first two X values, so it needs at least two
    // points.
    const int step =
        n >= 2 ? pl_decimation_step(n, p.max_points, xv[0], xv[1], xs.max - xs.min, xs.log) : 1;
    // Points up to 2 % of the span outside the axis range are still drawn, clamped onto the area's
    // edge.
    const double xpad = 0.02 * (xs.max - xs.min);
    const double ypad = 0.02 * (ys.max - ys.min);
    const bool line = has_line(c);
    const bool symbol = c.symbol != 0;
    const bool x_drop = symbol && c.x_drop_style != 0;
    const bool y_drop = symbol && c.y_drop_style != 0;
    const int drop_x_edge = ya == PL_AXIS_RIGHT ? a.right() : a.left;
    const int drop_y_edge = xa == PL_AXIS_TOP ? a.top : a.bottom();
    const int connection = c.line & 0x0F;
    const bool hits = r.hit_upper != nullptr && r.hit_lower != nullptr;

    bool gap = false;
    bool have_previous = false;
    pl_ipoint prev;
    int drawn = 0;
    enum class Tool { none, line, symbol, x_drop, y_drop } current = Tool::none;
    // Pens are selected only when the tool changes. Example: line, symbol, line, symbol at each
    // point reselects every time, while a symbol-only curve selects once.
    auto use = [&](Tool tool) {
        if (current == tool) return true;
        current = tool;
        switch (tool) {
            case Tool::line:
                return s.select_pen(t.line);
            case Tool::symbol:
                return s.select_pen(t.symbol) && s.select_brush(t.symbol_brush);
            case Tool::x_drop:
                return s.select_pen(t.x_drop);
            case Tool::y_drop:
                return s.select_pen(t.y_drop);
            default:
                return true;
        }
    };

    // k is long long so that k += step cannot overflow near the int limit.
    for (long long k = 0; k < n; k += step) {
        // A masked point marks a gap, so the next drawn point is not joined to the previous one.
        if (ml_mask_is_skipped(r.x->masks[k]) || ml_mask_is_skipped(r.y->masks[k])) {
            gap = true;
            continue;
        }
        double x, y;
        // A value with no position on its axis is skipped without opening a gap.
        if (!axis_value(xs, xv[k], x)) continue;
        const double raw_y = yaxis.absolute ? std::fabs(yv[k]) : yv[k];
        if (!axis_value(ys, raw_y, y)) continue;
        // A point beyond the padded range is skipped but does not break the line.
        if (!(x >= xs.min - xpad && x <= xs.max + xpad && y >= ys.min - ypad &&
              y <= ys.max + ypad)) {
            continue;
        }
        const int px = a.left + std::clamp(axis_offset(xs, x), 0, a.width);
        // Pixel rows grow downwards, so the Y offset is taken from the area's bottom.
        const int py = a.top + a.height - std::clamp(axis_offset(ys, y), 0, a.height);
        // Hit points lie 4 px above and below each drawn point and are stored only up to
        // hit_capacity. drawn still counts every point.
        if (hits && drawn < r.hit_capacity) {
            r.hit_upper[drawn] = {px, py - 4};
            r.hit_lower[drawn] = {px, py + 4};
        }
        ++drawn;

        if (line && have_previous && !gap) {
            if (!use(Tool::line)) return false;
            const int xm = (prev.x + px) / 2;
            const int ym = (prev.y + py) / 2;
            s.move_to(prev.x, prev.y);
            // Kind 2 goes across then up, 3 goes up then across, and 4 steps at the mid X. Kind 5
            // steps at the mid Y. Any other kind draws a straight segment.
            switch (connection) {
                case 2:
                    s.line_to(px, prev.y);
                    s.line_to(px, py);
                    break;
                case 3:
                    s.line_to(prev.x, py);
                    s.line_to(px + 1, py);
                    break;
                case 4:
                    s.line_to(xm, prev.y);
                    s.line_to(xm, py);
                    s.line_to(px + 1, py);
                    break;
                case 5:
                    s.line_to(prev.x, ym + 1);
                    s.line_to(px, ym + 1);
                    s.line_to(px, py - 1);
                    break;
                default:
                    s.line_to(px, py);
                    break;
            }
        }
        prev = {px, py};
        have_previous = true;

        if (symbol) {
            if (!use(Tool::symbol)) return false;
            draw_symbol(s, c.symbol, px, py, c.symbol_size);
        }
        if (y_drop) {
            if (!use(Tool::y_drop)) return false;
            s.move_to(px, py);
            s.line_to(drop_x_edge, py);
        }
        if (x_drop) {
            if (!use(Tool::x_drop)) return false;
            s.move_to(px, py);
            s.line_to(px, drop_y_edge);
        }
        // A point in the padding band outside the Y range opens a gap, so the next segment is not
        // drawn from it.
        gap = !(y >= ys.min && y <= ys.max);
    }
    return true;
}

// Marks right of the legend that show each curve's axes: a horizontal stroke
// in its X axis's pen along the bottom (bottom axis) or top (top axis) of a
// square as high as its entry, a vertical one in its Y axis's pen along the
// left (left axis) or right (right axis) side.
void draw_legend_marks(pl_graph& g, const pl_rect& legend) {
    // Each mark square is as high as its entry and sits 2 px right of the whole legend, 2 px below
    // the entry's top.
    plot_t& p = g.image;
    pl_surface& s = *surface_of(g.run);
    const int count = pl_detail::bounded(p.curve_count, PL_MAX_CURVES);
    for (int i = 0; i < count; ++i) {
        const pl_curve& c = p.curves[i];
        if (c.show_legend != 1 || !drawable(c, g.run.curves[i])) continue;
        const pl_rect& e = p.legend_entry_px[i];
        const int size = std::max(e.bottom - e.top, 1);
        const int left = clamp_px(legend.right + 2LL);
        const int right = clamp_px(static_cast<long long>(left) + size);
        const int top = clamp_px(e.top + 2LL);
        const int bottom = clamp_px(static_cast<long long>(top) + size);
        const pl_axis& xa = p.axes[x_axis_of(c.axes)];
        const pl_axis& ya = p.axes[y_axis_of(c.axes)];
        const int y = x_axis_of(c.axes) == PL_AXIS_TOP ? top : bottom;
        const int x = y_axis_of(c.axes) == PL_AXIS_RIGHT ? right : left;
        if (!s.select_pen({pl_dash::solid, pen_width(xa.line_width), color(xa.line_color)})) return;
        s.move_to(left, y);
        s.line_to(right, y);
        if (!s.select_pen({pl_dash::solid, pen_width(ya.line_width), color(ya.line_color)})) return;
        s.move_to(x, top);
        s.line_to(x, bottom);
    }
}

// Step 5 and 6 of the drawing: curves, legend entries, legend axis marks.
void draw_curves(pl_graph& g) {
    plot_t& p = g.image;
    const double w = surface_width(p);
    const double h = surface_height(p);
    // Nothing is drawn without a surface or with a zero surface size.
    if (surface_of(g.run) == nullptr || w == 0 || h == 0) return;
    const area_px a = plot_area(p);
    const int count = pl_detail::bounded(p.curve_count, PL_MAX_CURVES);

    legend_state legend;
    bool curves_ok = true;
    bool legend_ok = true;
    bool mixed_axes = false;
    for (int i = 0; i < count; ++i) {
        pl_curve& c = p.curves[i];
        const pl_curve_refs& r = g.run.curves[i];
        if (!drawable(c, r)) continue;
        if (has_line(c)) {
            // The legend text colour follows the line colour, or else the symbol colour, and is
            // written into the record.
            c.legend.font.color = c.line_color;
        } else if (c.symbol != 0) {
            c.legend.font.color = c.symbol_color;
        }
        // Axes are compared with curve 0's even when curve 0 is not drawable. The marks are drawn
        // only when some drawable curve differs from it.
        if (c.axes != p.curves[0].axes) mixed_axes = true;
        const curve_tools tools = tools_of(c, p.area_color);
        // After a curve fails, later curves are no longer drawn, but their legend entries still
        // are; the same holds the other way round.
        if (curves_ok) curves_ok = draw_curve(g, i, tools, a);
        if (legend_ok && c.show_legend == 1)
            legend_ok = draw_legend_entry(g, i, tools, legend, w, h);
    }
    if (legend.any && mixed_axes) draw_legend_marks(g, legend.whole);
}

// Counts only curves with values in both columns, at least two points and not hidden. No line or
// symbol is required.
int axis_counts(pl_graph& g, int counts[4]) {
    plot_t& p = g.image;
    for (int k = 0; k < 4; ++k) counts[k] = 0;
    const int n = pl_detail::bounded(p.curve_count, PL_MAX_CURVES);
    int total = 0;
    for (int i = 0; i < n; ++i) {
        const pl_curve& c = p.curves[i];
        const pl_curve_refs& r = g.run.curves[i];
        if (!has_values(r.x) || !has_values(r.y) || c.count < 2 || pl_is_hidden(c.flags)) continue;
        const int xa = x_axis_of(c.axes);
        const int ya = y_axis_of(c.axes);
        if (xa >= 0) ++counts[xa];
        if (ya >= 0) ++counts[ya];
        ++total;
    }
    for (int k = 0; k < 4; ++k) {
        uint8_t& flags = p.axes[k].flags;
        // Keeps the axis flags' lower four bits and marks an axis with no counted curve as
        // PL_AXIS_UNUSED.
        flags = static_cast<uint8_t>((flags & 0x0F) | (counts[k] > 0 ? 0x00 : PL_AXIS_UNUSED));
    }
    return total;
}

}  // namespace

// Estimates the visible points j as span ÷ the first X interval (in decades on a log axis). The
// step is j ÷ max_points, capped at 256, with its parity made equal to n's. Example: n = 10000,
// max 1000, interval 1, span 5000 gives q = 5, raised to 6. With q = 1 and an odd n, the result is
// 1.
int pl_decimation_step(int n, int max_points, double x0, double x1, double span, bool log) {
    if (max_points < 1 || n <= max_points) return 1;
    double j = n;
    if (x1 > x0) {
        const double interval = log ? ((x0 > 0) ? std::log10(x1 / x0) : 0) : x1 - x0;
        if (interval > 0) j = std::floor(span / interval);
    }
    if (!(j > max_points)) return 1;  // also a NaN count
    const double q = std::floor(j / max_points);
    if (q > 256) return 256;
    int step = static_cast<int>(q);
    if (step % 2 != n % 2) ++step;
    if (step < 2) return 1;
    return std::min(step, 256);
}

void pl_draw(pl_graph* plot) {
    if (plot == nullptr) return;
    plot_t& p = plot->image;
    // A drawing that failed leaves invalid set, and every later call returns here.
    if (p.invalid != 0) return;
    // A call made while a drawing runs only marks the record invalid.
    if (p.drawing_guard != 0) {
        p.invalid = 1;
        return;
    }
    p.drawing_guard = 1;
    // invalid stays 1 unless the axes draw. Only then do reference lines, title, curves and
    // annotations follow in this order, and invalid is cleared.
    p.invalid = 1;
    const bounded_drawing bounded(*plot);
    int counts[4];
    axis_counts(*plot, counts);
    if (draw_axes(*plot, counts)) {
        draw_reflines(*plot, counts);
        draw_title(*plot);
        draw_curves(*plot);
        draw_annotations(*plot);
        p.invalid = 0;
    }
    p.drawing_guard = 0;
}

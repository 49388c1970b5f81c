// Drawing helpers: pixel arithmetic, pens, axis scales, and the text renderer
// (superscripts, line feeds, rotated text) shared by axis titles and text
// annotations.

#include <algorithm>
#include <cmath>

#include "libmath/ml_number.h"
#include "libplot/pl_axis.h"
#include "libplot/pl_draw_internal.h"

namespace pl_draw_detail {

// 12.2 gives 13 and -3.7 gives -3; infinities are held at the limits like any other large value.
int ceil_px(double v) {
    if (std::isnan(v)) return 0;
    const double c = std::ceil(v);
    if (c > PL_PIXEL_LIMIT) return PL_PIXEL_LIMIT;
    if (c < -PL_PIXEL_LIMIT) return -PL_PIXEL_LIMIT;
    return static_cast<int>(c);
}

int clamp_px(long long v) {
    return static_cast<int>(std::clamp<long long>(v, -PL_PIXEL_LIMIT, PL_PIXEL_LIMIT));
}

pl_dash dash_of(uint8_t style) {
    // Only the upper four bits count; the lower bits, such as the fill bit of shapes, are ignored.
    switch (style & 0xF0) {
        case PL_STYLE_DASH:
            return pl_dash::dash;
        case PL_STYLE_DOT:
            return pl_dash::dot;
        case PL_STYLE_DASH_DOT:
            return pl_dash::dash_dot;
        case PL_STYLE_DASH_DOT_DOT:
            return pl_dash::dash_dot_dot;
        default:
            return pl_dash::solid;
    }
}

// A width of 0 gives 1 and 300 gives 255.
int pen_width(long long width) {
    return static_cast<int>(std::clamp<long long>(width, 1, kMaxPenWidth));
}

// While a bounded_drawing is alive, run.surface holds the bounded surface, so every drawer here
// draws through it.
pl_surface* surface_of(const pl_runtime& run) {
    return run.surface != nullptr ? run.surface : run.window;
}

pl_font_ref bounded_surface::create_font(const pl_font_request& request) {
    return m_target.create_font(request);
}

bool bounded_surface::select_pen(const pl_pen& pen) {
    pl_pen p = pen;
    // Widths are held here as well, since a pen may reach the surface without going through
    // make_pen.
    p.width = pen_width(pen.width);
    return m_target.select_pen(p);
}

void bounded_surface::move_to(int x, int y) {
    m_target.move_to(clamp_px(x), clamp_px(y));
}

void bounded_surface::line_to(int x, int y) {
    m_target.line_to(clamp_px(x), clamp_px(y));
}

void bounded_surface::polygon(const pl_ipoint* points, int count) {
    // At most eight points are passed on; any beyond the eighth are dropped.
    if (points == nullptr || count < 1) return;
    pl_ipoint p[8];
    const int n = std::min(count, 8);
    for (int i = 0; i < n; ++i) p[i] = {clamp_px(points[i].x), clamp_px(points[i].y)};
    m_target.polygon(p, n);
}

void bounded_surface::rectangle(int left, int top, int right, int bottom) {
    m_target.rectangle(clamp_px(left), clamp_px(top), clamp_px(right), clamp_px(bottom));
}

void bounded_surface::ellipse(int left, int top, int right, int bottom) {
    m_target.ellipse(clamp_px(left), clamp_px(top), clamp_px(right), clamp_px(bottom));
}

void bounded_surface::fill_rect(int left, int top, int right, int bottom, pl_color color) {
    m_target.fill_rect(clamp_px(left), clamp_px(top), clamp_px(right), clamp_px(bottom), color);
}

void bounded_surface::draw_text_in_box(std::u16string_view text, int left, int top, int right,
                                       int bottom, unsigned align) {
    m_target.draw_text_in_box(text, clamp_px(left), clamp_px(top), clamp_px(right),
                              clamp_px(bottom), align);
}

void bounded_surface::draw_text_at(int x, int y, std::u16string_view text) {
    m_target.draw_text_at(clamp_px(x), clamp_px(y), text);
}

pl_extent bounded_surface::text_extent(std::u16string_view text) {
    const pl_extent e = m_target.text_extent(text);
    // Negative extents from the target become 0.
    return {std::clamp(e.cx, 0, kMaxExtent), std::clamp(e.cy, 0, kMaxExtent)};
}

pl_char_width bounded_surface::char_width(std::u16string_view character) {
    const pl_char_width w = m_target.char_width(character);
    return {std::clamp(w.advance, 0, kMaxExtent), std::clamp(w.overhang, 0, kMaxExtent)};
}

bounded_drawing::bounded_drawing(pl_graph& g)
    : m_graph(g), m_surface(g.run.surface), m_window(g.run.window) {
    // With neither a surface nor a window nothing is installed, and the drawers return early
    // because surface_of gives null.
    if (pl_surface* target = surface_of(g.run)) {
        m_bounded = std::make_unique<bounded_surface>(*target);
        g.run.surface = m_bounded.get();
    }
}

bounded_drawing::~bounded_drawing() {
    // Both pointers are put back when the object goes out of scope, including the early return in
    // pl_draw_frame.
    m_graph.run.surface = m_surface;
    m_graph.run.window = m_window;
}

namespace {
double usable_size(double v) {
    // A NaN size fails the comparison and gives 0, which every drawer treats as nothing to draw.
    return (v > 0 && v <= PL_PIXEL_LIMIT) ? v : 0;
}
}  // namespace

double surface_width(const plot_t& p) {
    return usable_size(p.width_px);
}
double surface_height(const plot_t& p) {
    return usable_size(p.height_px);
}

pl_rect box_px(const pl_box& b, double w, double h) {
    return {ceil_px(b.x0 * w), ceil_px(b.y0 * h), ceil_px(b.x1 * w), ceil_px(b.y1 * h)};
}

area_px plot_area(const plot_t& p) {
    const double w = surface_width(p);
    const double h = surface_height(p);
    area_px a;
    a.left = ceil_px(p.area.x0 * w);
    a.top = ceil_px(p.area.y0 * h);
    // The width is the ceiling of the difference, not right minus left; area 0.1..0.9 on 1000
    // pixels gives left 100 and width 800.
    a.width = ceil_px((p.area.x1 - p.area.x0) * w);
    a.height = ceil_px((p.area.y1 - p.area.y0) * h);
    return a;
}

axis_scale scale_of(const pl_axis& a, int extent) {
    axis_scale s;
    const pl_range r = pl_axis_effective_range(a);
    s.min = r.min;
    s.max = r.max;
    s.log = a.scale == PL_SCALE_LOG;
    const double span = s.max - s.min;
    // An empty, reversed or infinite span gives factor 0, so every offset becomes 0; a range of
    // 0..10 over 500 pixels gives 50.
    s.factor = (span > 0 && std::isfinite(span)) ? extent / span : 0;
    return s;
}

bool axis_value(const axis_scale& s, double v, double& out) {
    if (!std::isfinite(v)) return false;
    if (s.log) {
        if (!(v > 0)) return false;
        // On a logarithmic axis 1000 gives 3, matching the decade exponents of the range.
        out = std::log10(v);
        return true;
    }
    out = v;
    return true;
}

int axis_offset(const axis_scale& s, double v) {
    // With min 0 and factor 50, a value of 2.01 gives ceil(100.5) = 101.
    return ceil_px((v - s.min) * s.factor);
}

int x_axis_of(uint8_t axes) {
    // Axes byte 0x11 gives the top axis here and the right axis in y_axis_of.
    switch (axes >> 4) {
        case 0:
            return PL_AXIS_BOTTOM;
        case 1:
            return PL_AXIS_TOP;
        default:
            return -1;
    }
}

int y_axis_of(uint8_t axes) {
    switch (axes & 0x0F) {
        case 0:
            return PL_AXIS_LEFT;
        case 1:
            return PL_AXIS_RIGHT;
        default:
            return -1;
    }
}

std::u16string_view field_view(const char16_t* field, int capacity) {
    return {field, static_cast<size_t>(ml_u16_len(field, capacity))};
}

// ---------------------------------------------------------------------------
// Text

bool make_text_fonts(pl_surface& s, const pl_font_ref& base, const pl_font& fields, int escapement,
                     int screen_ppi, text_fonts& out) {
    if (!base) return false;
    out = text_fonts{};
    out.escapement = escapement;
    out.color = color(fields.color);
    pl_font_request normal = base->request();
    normal.escapement = 0;
    out.italic = normal.italic;
    // The base font is reused when it is already unrotated; otherwise a new one is built from its
    // request with escapement 0.
    out.normal = base->request().escapement == 0 ? base : s.create_font(normal);

    pl_font_request small = normal;
    // The superscript font is sized from the field's stored size, not from the base font's height.
    small.height = pl_font_height(pl_superscript_size(fields.size), screen_ppi);
    out.small = s.create_font(small);
    if (!out.normal || !out.small) return false;

    if (escapement == 0) {
        out.normal_turned = out.normal;
        out.small_turned = out.small;
        return true;
    }
    // The turned fonts come from the same requests as the unrotated ones, differing only in
    // escapement.
    normal.escapement = escapement;
    small.escapement = escapement;
    out.normal_turned = s.create_font(normal);
    out.small_turned = s.create_font(small);
    return out.normal_turned && out.small_turned;
}

bool layout_text(pl_surface& s, std::u16string_view text, const text_fonts& f, text_layout& out) {
    out = text_layout{};
    const std::vector<pl_text_char> chars = pl_split_text(text);
    out.chars.reserve(chars.size());

    // Measure the normal characters, then the superscripts, each with its font.
    for (int pass = 0; pass < 2; ++pass) {
        const bool super = pass == 1;
        if (!s.select_font(super ? *f.small : *f.normal)) return false;
        // Line heights are taken from the height of "W" in each font.
        const int h = s.text_extent(u"W").cy;
        if (super) {
            out.small_height = h;
        } else {
            out.line_height = h;
        }
        if (pass == 0) {
            // The entries are created once, in the first pass; the second pass only measures
            // superscripts.
            for (const pl_text_char& c : chars) out.chars.push_back({c.ch, c.super, 0, 0, 0});
        }
        for (laid_char& c : out.chars) {
            // Line feeds keep width 0 and never take up room on a line.
            if (c.super != super || c.ch == u"\n") continue;
            const pl_char_width w = s.char_width(c.ch);
            // Each width is held to 0..PL_PIXEL_LIMIT/1024, and italic fonts add their overhang so
            // slanted glyphs are not cut off.
            c.width = std::clamp(w.advance + (f.italic ? std::max(w.overhang, 0) : 0), 0,
                                 PL_PIXEL_LIMIT / 1024);
        }
    }

    int line = 0;
    long long u = 0;
    long long widest = 0;
    for (laid_char& c : out.chars) {
        if (c.ch == u"\n") {
            ++line;
            u = 0;
            continue;
        }
        c.u = static_cast<int>(u);
        c.line = line;
        u += c.width;
        widest = std::max(widest, u);
    }
    // Widest is the longest line; "ab\nc" has two lines, as wide as "ab".
    out.width = clamp_px(widest);
    out.lines = line + 1;
    return true;
}

pl_extent layout_extent(const text_layout& l, int escapement) {
    const int h = clamp_px(static_cast<long long>(l.lines) * l.line_height);
    // Two lines of 20 pixels, 90 wide, give 90×40 horizontally and 40×90 turned.
    return escapement == 0 ? pl_extent{l.width, h} : pl_extent{h, l.width};
}

bool draw_layout(pl_surface& s, const text_layout& l, const text_fonts& f, int left, int top) {
    s.set_text_color(f.color);
    const int h = l.line_height;
    const long long total_u = l.width;
    const long long total_v = static_cast<long long>(l.lines) * h;
    // The font is selected only when a character switches between normal and superscript.
    int selected = -1;  // 0 normal, 1 superscript
    for (const laid_char& c : l.chars) {
        if (c.ch == u"\n") continue;
        const int want = c.super ? 1 : 0;
        if (want != selected) {
            const pl_font_ref& font = c.super ? f.small_turned : f.normal_turned;
            if (!s.select_font(*font)) return false;
            selected = want;
        }
        const long long v = static_cast<long long>(c.line) * h;
        if (f.escapement == 0) {
            // A cell as wide as the character, its bottom on the line's bottom
            // (half a line higher for a superscript).
            const long long bottom = top + v + h - (c.super ? h / 2 : 0);
            const long long cell_top = bottom - (c.super ? l.small_height : h);
            s.draw_text_in_box(c.ch, clamp_px(left + c.u), clamp_px(cell_top),
                               clamp_px(left + c.u + c.width), clamp_px(bottom),
                               PL_ALIGN_CENTER | PL_ALIGN_BOTTOM);
        } else {
            // Along the turned baseline; a superscript moves a quarter line
            // towards the text's top.
            const long long cv = v - (c.super ? h / 4 : 0);
            long long x, y;
            if (f.escapement == 900) {
                x = left + cv;
                y = top + total_u - c.u;
            } else {
                x = left + total_v - cv;
                y = top + c.u;
            }
            s.draw_text_at(clamp_px(x), clamp_px(y), c.ch);
        }
    }
    return true;
}

}  // namespace pl_draw_detail

// ---------------------------------------------------------------------------
// Public rules

int pl_superscript_size(int size) {
    // Sizes come from files: the smallest (INT_MIN) must not step below it.
    if (size <= 2) return 1;
    int smaller;
    // Larger sizes shrink by larger steps: 10 gives 8, 24 gives 19 and 3 gives 2.
    if (size <= 8) {
        smaller = size - 1;
    } else if (size <= 11) {
        smaller = size - 2;
    } else if (size <= 15) {
        smaller = size - 3;
    } else if (size <= 19) {
        smaller = size - 4;
    } else if (size <= 31) {
        smaller = size - 5;
    } else {
        smaller = size - 6;
    }
    return std::max(smaller, 1);
}

std::vector<pl_text_char> pl_split_text(std::u16string_view text) {
    std::vector<pl_text_char> out;
    out.reserve(text.size());
    bool super = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r') continue;
        // The caret itself is dropped; it raises the characters that follow.
        if (c == u'^') {
            super = true;
            continue;
        }
        const bool keeps = (c >= u'0' && c <= u'9') || c == u'-' || c == u'+';
        // A superscript runs over digits, '-' and '+' and ends at the first other character, which
        // is normal: "x^-12y" raises only "-12".
        if (super && !keeps) super = false;
        size_t n = 1;
        // A surrogate pair stays one character; a lone high surrogate is kept as a single unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            n = 2;
        }
        // Line feeds are never raised, and any running superscript ends at them.
        out.push_back({text.substr(i, n), c == u'\n' ? false : super});
        i += n - 1;
    }
    return out;
}

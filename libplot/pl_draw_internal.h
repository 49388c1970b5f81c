#pragma once
// Helpers shared by the drawing sources. Not part of the library's interface.

#include <memory>
#include <string_view>
#include <vector>

#include "libplot/pl_draw.h"
#include "libplot/pl_plot.h"

namespace pl_draw_detail {

// Widest pen drawn, in pixels (a stored width may hold any value).
inline constexpr int kMaxPenWidth = 255;

inline pl_color color(pl_rgb c) {
    return {c.r, c.g, c.b};
}

// ⌈v⌉ as a pixel coordinate within ±PL_PIXEL_LIMIT (NaN gives 0).
int ceil_px(double v);
// A whole number of pixels within ±PL_PIXEL_LIMIT.
int clamp_px(long long v);

// The dash of a style byte's upper four bits: 0x20 dash, 0x30 dot, 0x40
// dash-dot, 0x50 dash-dot-dot; anything else solid.
pl_dash dash_of(uint8_t style);
// A pen width from a stored width: 1..kMaxPenWidth (0 and below give 1).
int pen_width(long long width);
inline pl_pen make_pen(uint8_t style, long long width, pl_rgb c) {
    return {dash_of(style), pen_width(width), color(c)};
}

// The surface a graph is drawn on: the drawing surface, else the window.
pl_surface* surface_of(const pl_runtime& run);

// Largest text extent or character width taken from a surface, in pixels.
inline constexpr int kMaxExtent = 1 << 18;

// A surface that passes every call on to another, holding coordinates within
// ±PL_PIXEL_LIMIT, point counts to what was given and extents within
// 0..kMaxExtent, whatever the record or the surface supply.
class bounded_surface : public pl_surface {
public:
    explicit bounded_surface(pl_surface& target) : m_target(target) {}
    int device_width() const override { return m_target.device_width(); }
    int device_height() const override { return m_target.device_height(); }
    int pixels_per_inch_x() const override { return m_target.pixels_per_inch_x(); }
    int pixels_per_inch_y() const override { return m_target.pixels_per_inch_y(); }
    int screen_pixels_per_inch_y() const override { return m_target.screen_pixels_per_inch_y(); }
    pl_font_ref create_font(const pl_font_request& request) override;
    bool select_pen(const pl_pen& pen) override;
    bool select_brush(const pl_brush& brush) override { return m_target.select_brush(brush); }
    bool select_font(const pl_font_object& font) override { return m_target.select_font(font); }
    void set_text_color(pl_color color) override { m_target.set_text_color(color); }
    void move_to(int x, int y) override;
    void line_to(int x, int y) override;
    void polygon(const pl_ipoint* points, int count) override;
    void rectangle(int left, int top, int right, int bottom) override;
    void ellipse(int left, int top, int right, int bottom) override;
    void fill_rect(int left, int top, int right, int bottom, pl_color color) override;
    void draw_text_in_box(std::u16string_view text, int left, int top, int right, int bottom,
                          unsigned align) override;
    void draw_text_at(int x, int y, std::u16string_view text) override;
    pl_extent text_extent(std::u16string_view text) override;
    pl_char_width char_width(std::u16string_view character) override;

private:
    pl_surface& m_target;
};

// Draws through a bounded_surface for the lifetime of the object: the graph's
// drawing surface (else its window) is replaced by the bounded one and put
// back afterwards.
class bounded_drawing {
public:
    explicit bounded_drawing(pl_graph& g);
    ~bounded_drawing();
    bounded_drawing(const bounded_drawing&) = delete;
    bounded_drawing& operator=(const bounded_drawing&) = delete;

private:
    pl_graph& m_graph;
    pl_surface* m_surface;
    pl_surface* m_window;
    std::unique_ptr<bounded_surface> m_bounded;
};

// The drawing-surface width and height in pixels from the record: finite,
// positive and within PL_PIXEL_LIMIT, else 0.
double surface_width(const plot_t& p);
double surface_height(const plot_t& p);

// A box in frame units as pixels: ⌈x0·W⌉, ⌈y0·H⌉, ⌈x1·W⌉, ⌈y1·H⌉.
pl_rect box_px(const pl_box& b, double w, double h);

// The plot area in pixels: left = ⌈x0·W⌉, top = ⌈y0·H⌉, width = ⌈(x1 − x0)·W⌉,
// height = ⌈(y1 − y0)·H⌉.
struct area_px {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
};
area_px plot_area(const plot_t& p);

// One axis as the drawing uses it: the effective range (decade exponents on a
// logarithmic axis) and the scale to pixels along `extent` pixels.
struct axis_scale {
    double min = 0, max = 1;
    bool log = false;
    double factor = 0;  // pixels per unit
};
axis_scale scale_of(const pl_axis& a, int extent);
// A data value in axis units (log10 on a logarithmic axis); false when the
// value cannot be shown (not positive on a logarithmic axis, not finite).
bool axis_value(const axis_scale& s, double v, double& out);
// Pixel offset ⌈(v − min)·factor⌉ from the range's start, within ±PL_PIXEL_LIMIT.
int axis_offset(const axis_scale& s, double v);

// The X and Y axis of a curve's axes byte (upper bits 0 bottom, 1 top; lower
// bits 0 left, 1 right); -1 for any other value.
int x_axis_of(uint8_t axes);
int y_axis_of(uint8_t axes);

// The text of a field, cut at its capacity when unterminated.
std::u16string_view field_view(const char16_t* field, int capacity);

// ---- text ----

// One laid-out character.
struct laid_char {
    std::u16string_view ch;
    bool super = false;
    int u = 0;     // offset along the line from its start
    int line = 0;  // line index
    int width = 0;
};

// A text laid out in its own direction: u along the lines, lines downwards.
struct text_layout {
    std::vector<laid_char> chars;
    int width = 0;        // longest line
    int lines = 1;        // number of lines
    int line_height = 0;  // of the normal font
    int small_height = 0;
    int height() const { return lines * line_height; }
};

// The fonts of one text: the normal font and the superscript font, each
// unrotated (for measuring and horizontal text) and in the text's direction.
struct text_fonts {
    pl_font_ref normal, small;                // escapement 0
    pl_font_ref normal_turned, small_turned;  // escapement of the text (the same when 0)
    int escapement = 0;
    bool italic = false;
    pl_color color;
};

// Builds the fonts of a text drawn with `base` (the object built from
// `fields`) at `escapement`: the superscript font has the face and style of
// `base` at pl_superscript_size of the stored size. False when the surface
// cannot build one.
bool make_text_fonts(pl_surface& s, const pl_font_ref& base, const pl_font& fields, int escapement,
                     int screen_ppi, text_fonts& out);

// Lays out `text` (superscripts, line feeds; carriage returns dropped):
// horizontal cells as wide as the character's advance, plus its overhang
// for italic fonts. False when a font cannot be selected.
bool layout_text(pl_surface& s, std::u16string_view text, const text_fonts& f, text_layout& out);

// Draws a laid-out text whose extent has its top-left corner at (left, top) on
// screen: the extent is layout width × height for horizontal text, height ×
// width for turned text. Horizontal characters are centred and bottom-aligned
// in their cells, superscripts raised by half a line; turned characters are
// drawn at points along the turned baseline, superscripts shifted by a
// quarter of a line. False when a font cannot be selected.
bool draw_layout(pl_surface& s, const text_layout& l, const text_fonts& f, int left, int top);

// Screen size of a laid-out text (turned texts exchange width and height).
pl_extent layout_extent(const text_layout& l, int escapement);

// ---- drawers without the invalid-mark convention (the caller holds it) ----
// Hidden items and items beyond their count are skipped; `counts` holds the
// number of curves on each axis, by axis index (bottom, left, top, right).

// The frame and plot-area backgrounds, then the grid lines and ticks of each
// used, shown axis, the four axis lines, the tick labels and the axis titles.
// Switches off (in the record) the grids of the top axis unless every curve
// uses it, and of the right axis likewise; on a logarithmic axis of more than
// 20 decades the minor grid and minor ticks. Stores the frame, plot area,
// tick-label rows and axis titles in pixels. Returns false when the drawing
// must stop: a plot area below 128 × 96 pixels (on an axis with grid or ticks
// to draw) sets "Invalid plot frame.".
bool draw_axes(pl_graph& g, const int counts[4]);
// The visible reference lines, against the bottom (else top) and left (else
// right) axis: a line whose two ends are equal gets the other axis's range as
// its ends, in the record; lines outside the axis range are not drawn.
void draw_reflines(pl_graph& g, const int counts[4]);
// The plot title when shown, one centred line near the top of the frame; its
// box in pixels is stored.
void draw_title(pl_graph& g);
// Rectangle (`ellipses` false) or ellipse annotations. Boxes are put in order
// and moved inside 0..1 in the record; their pixel boxes are stored.
void draw_shapes(pl_graph& g, bool ellipses);
// Line annotations with their arrow heads. Lines are turned to run left to
// right (arrow bits exchanged with the ends) and moved inside 0..1 in the
// record; their pixel boxes and direction marks are stored.
void draw_lines(pl_graph& g);
// Text annotations, one character at a time with superscripts ("^"), line
// feeds, rotation and the report frame. Each item's drawn extent becomes its
// box; its pixel box and text length are stored.
void draw_texts(pl_graph& g);
// The annotation families in drawing order: rectangles, ellipses, lines, texts.
void draw_annotations(pl_graph& g);

}  // namespace pl_draw_detail

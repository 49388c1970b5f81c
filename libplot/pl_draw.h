#pragma once
// Drawing a graph on its drawing surface.
//
// The renderer draws a validated record on the surface held in the graph's
// run-time part (the drawing surface, else the window), at the width and
// height in pixels stored in the record (offsets 32960, 32968). It writes
// back into the record what the graph view needs for hit-testing: the pixel
// boxes of the frame, plot area, title, axis titles, tick-label rows, legend
// and its entries and every annotation, the drawn extents of texts and legend
// entries, the legend colours, ordered reference-line ends and clamped
// annotation positions; it also stores the hit points of drawn curve points
// into the caller's arrays (pl_curve_refs::hit_upper / hit_lower).
//
// Every routine takes a record from any file: counts, boxes, sizes, widths and
// texts are clamped or skipped so that nothing is read outside the record or
// the columns, pixel coordinates stay within ±PL_PIXEL_LIMIT, and nothing is
// allocated in proportion to a stored size.
//
// The invalid mark (offset 35088): every routine returns at once when it is
// set and holds it while it runs. A plot area smaller than 128 × 96 pixels
// stops the drawing with the message "Invalid plot frame." and leaves the
// mark set, so that nothing else is drawn.
//
// A failure of the surface to make or select a pen, brush or font ends the
// family of items being drawn (the curves, the reference lines, ...); the
// next family is still drawn.

#include <string>
#include <string_view>
#include <vector>

#include "libplot/pl_plot.h"

// Pixel coordinates handed to a surface lie within ±PL_PIXEL_LIMIT.
inline constexpr int PL_PIXEL_LIMIT = 1 << 22;

// Smallest plot area that is drawn, in pixels.
inline constexpr int PL_MIN_AREA_WIDTH = 128;
inline constexpr int PL_MIN_AREA_HEIGHT = 96;

// Draws a record that pl_validate (PL_VALIDATE_DRAW) has just accepted:
//   1. counts the curves per axis (columns with values, at least 2 points, not
//      hidden) and marks each axis used or unused in its flags (upper four
//      bits 0xF = no curve);
//   2. the axes;
//   3. the reference lines;  4. the title;
//   5. the curves in slot order, each followed by its legend entry;
//   6. the legend axis marks, when the curves do not all use the same axes;
//   7. rectangles, ellipses, line annotations, text annotations.
// Returns at once when the invalid mark is set. When the drawing guard
// (offset 32888) is already set it sets the invalid mark and returns;
// otherwise it holds the guard while it draws.
void pl_draw(pl_graph* plot);

// Draws everything but the curves and the legend: the axes (with the number
// of curves on each axis, by axis index), the reference lines, the title, the
// rectangles, the ellipses, the line annotations and the text annotations.
// Returns at once when the invalid mark is set; sets it while it runs.
// pl_validate calls it, with the mark cleared, after a failure that still
// allows the frame to be drawn.
void pl_draw_frame(pl_graph* plot, const int curves_per_axis[4]);

// ---- rules used by the drawers, for the tests ----

// The decimation step of a curve of `n` points with at most `max_points`
// drawn: when n > max_points, J = ⌊span ÷ (x1 − x0)⌋ intervals of the first
// two X values fit into the X axis span (⌊span ÷ log10(x1 ÷ x0)⌋ on a
// logarithmic axis, span in decades), or J = n when x1 ≤ x0; when J >
// max_points the step is ⌊J ÷ max_points⌋, raised by one when its parity
// differs from n's, limited to 1..256 (below 2 gives 1). Otherwise 1.
int pl_decimation_step(int n, int max_points, double x0, double x1, double span, bool log);

// The point size of the superscript font for a font of `size` points: one
// less up to 8, two less for 9 to 11, three for 12 to 15, four for 16 to 19,
// five for 20 to 31, six from 32; at least 1.
int pl_superscript_size(int size);

// An arrow head with its tip at `tip` on a line coming from `from`: u = 6 ×
// width (at most 24) pixels long and u wide. Returns false (no head) when the
// two points coincide; else the tip and the two base corners.
bool pl_arrow_head(pl_ipoint from, pl_ipoint tip, int width, pl_ipoint head[3]);

// One character of a text as the text renderer splits it: a UTF-16 unit or a
// surrogate pair, flagged when it is drawn as a superscript. "^" switches to
// superscripts (and is not drawn); the first following character that is not
// a digit, "-" or "+" switches back. Carriage returns are dropped; a line feed
// is kept as its own item.
struct pl_text_char {
    std::u16string_view ch;
    bool super;
};
std::vector<pl_text_char> pl_split_text(std::u16string_view text);

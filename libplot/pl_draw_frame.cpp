// The frame drawing that validation falls back on. The item drawers (axes,
// reference lines, title, annotations) come with the renderer; until then the
// frame drawing keeps the record's drawing convention and draws nothing.

#include "libplot/pl_draw.h"

void pl_draw_frame(pl_graph* plot, const int curves_per_axis[4]) {
    (void)curves_per_axis;
    if (plot == nullptr || plot->image.invalid != 0) return;
    plot->image.invalid = 1;
    // Renderer seam: axes (pl_draw_axes with curves_per_axis), reference lines,
    // title, rectangles, ellipses, line annotations, text annotations.
    plot->image.invalid = 0;
}

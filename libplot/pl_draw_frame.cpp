// The frame drawing that validation falls back on when the curves cannot be
// drawn: everything but the curves and the legend.

#include "libplot/pl_draw.h"
#include "libplot/pl_draw_internal.h"

void pl_draw_frame(pl_graph* plot, const int curves_per_axis[4]) {
    if (plot == nullptr || plot->image.invalid != 0) return;
    static constexpr int kNone[4] = {0, 0, 0, 0};
    const int* counts = curves_per_axis != nullptr ? curves_per_axis : kNone;
    plot->image.invalid = 1;
    const pl_draw_detail::bounded_drawing bounded(*plot);
    if (!pl_draw_detail::draw_axes(*plot, counts)) return;  // the mark stays set
    pl_draw_detail::draw_reflines(*plot, counts);
    pl_draw_detail::draw_title(*plot);
    pl_draw_detail::draw_annotations(*plot);
    plot->image.invalid = 0;
}

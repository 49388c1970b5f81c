#pragma once
// Drawing a validated graph on its drawing surface.
//
// The renderer fills this file in; what exists now is the entry that
// validation uses to draw the frame of a graph whose curves cannot be drawn.

#include "libplot/pl_plot.h"

// Draws everything but the curves and the legend: the axes (with the number
// of curves on each axis, by axis index), the reference lines, the title, the
// rectangles, the ellipses, the line annotations and the text annotations.
// Returns at once when the invalid mark is set; sets it while it runs.
// pl_validate calls it, with the mark cleared, after a failure that still
// allows the frame to be drawn.
void pl_draw_frame(pl_graph* plot, const int curves_per_axis[4]);

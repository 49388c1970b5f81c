#pragma once
// Helpers shared by the libplot sources. Not part of the library's interface.

#include "libplot/pl_plot.h"

namespace pl_detail {

// Routine entry for a routine that reads the record: a null graph fails the
// status with "Invalid plot."; otherwise the status message is cleared.
// Returns false when the routine must return.
bool check(const pl_graph* plot, ml_status* status);

// Routine entry for a routine that changes the record: check(), then the
// invalid-mark test; sets the mark. Returns false when the routine must return
// (nothing changed). The routine clears the mark with leave() on its way out.
bool enter(pl_graph* plot, ml_status* status);
inline void leave(pl_graph* plot) {
    plot->image.invalid = 0;
}

// A count of slots read from the record, limited to 0..limit for loops.
inline int bounded(int32_t count, int limit) {
    return count < 0 ? 0 : (count > limit ? limit : count);
}

// The surface that builds font objects: the drawing surface, else the window.
pl_surface* font_source(const pl_runtime& run);
// A font object built from fields (empty without a source or on failure).
pl_font_ref build_font(const pl_runtime& run, const pl_font& font);

// Sets a font's fields: face "Tahoma", colour, size, horizontal, plain.
void set_font(pl_font& font, int32_t size, pl_rgb color);
// Copies the font fields (face, colour, size, orientation, style), not the slot.
void copy_font_fields(pl_font& to, const pl_font& from);

// pl_curve_reset and pl_curve_move without the routine convention (the caller
// holds the mark). `slot`, `a` and `b` must be 0..15.
void reset_curve(pl_graph* plot, int slot, bool defaults);
void move_curve(pl_graph* plot, int a, int b);
// pl_axis_set_defaults without the routine convention; axis 0..3.
void axis_defaults(pl_graph* plot, int axis);

}  // namespace pl_detail

// Curve slots of the plot record: reset, add, remove, move.

#include "libmath/ml_number.h"
#include "libplot/pl_internal.h"
#include "libplot/pl_plot.h"

using namespace pl_detail;

namespace pl_detail {

// Clears a slot's data identity (flags, point count, column slots and ids, axes byte, legend font
// object slot, hit-point slots) and all its runtime references. With `defaults` it also writes the
// default appearance and a legend box. The slot is not range-checked here, so callers keep it
// within 0..PL_MAX_CURVES−1.
void reset_curve(pl_graph* plot, int slot, bool defaults) {
    plot_t& p = plot->image;
    pl_curve& c = p.curves[slot];
    c.flags = 0;
    c.count = 0;
    c.x_slot = c.y_slot = c.x_errors_slot = c.y_errors_slot = 0;
    c.x_id = 0;
    c.y_id = 0;
    c.axes = 0;
    c.legend.font.object_slot = 0;
    p.hit_upper_slot[slot] = 0;
    p.hit_lower_slot[slot] = 0;
    // Assigning a fresh record drops the column pointers, hit buffers and built legend font of the
    // slot in one step.
    plot->run.curves[slot] = pl_curve_refs{};
    if (!defaults) return;

    static constexpr pl_rgb kBlack{0, 0, 0};
    // The low four bits are the connection kind that draw_curve reads from `line & 0x0F`. 0x01
    // falls to its default case, a straight segment between points.
    c.line = PL_STYLE_SOLID | 0x01;
    c.line_width = 1;
    c.line_color = kBlack;
    c.x_error_style = 0;
    c.x_error_width = 1;
    c.x_error_color = kBlack;
    c.y_error_style = 0;
    c.y_error_width = 1;
    c.y_error_color = kBlack;
    c.symbol = 0;
    c.symbol_size = 3;
    c.symbol_color = kBlack;
    c.y_drop_style = 0;
    c.y_drop_width = 1;
    c.y_drop_color = kBlack;
    c.x_drop_style = 0;
    c.x_drop_width = 1;
    c.x_drop_color = kBlack;
    c.show_legend = 1;
    set_font(c.legend.font, 8, kBlack);

    // Legend boxes stack downwards from the plot area's top-left corner, each
    // as high as the plot area shared among the curves (1/16 of it when the
    // record holds none).
    const pl_box& area = p.area;
    const double height = area.y1 - area.y0;
    // Example: an area 0.8 high holding 4 curves gives steps of 0.2; a curve count of 0, or any
    // count outside 1..PL_MAX_CURVES, gives 0.8 × 0.0625 = 0.05.
    const double step = (p.curve_count >= 1 && p.curve_count <= PL_MAX_CURVES)
                            ? height / p.curve_count
                            : height * 0.0625;
    pl_box& box = c.legend_box;
    box.x0 = area.x0 + 0.02;
    box.x1 = area.x0 + 0.12;
    // Each box starts at the previous slot's current box bottom, so the stack is contiguous only
    // when the earlier slots were laid out first.
    box.y0 = slot == 0 ? area.y0 : p.curves[slot - 1].legend_box.y1;
    box.y1 = box.y0 + step;
}

// Copies slot b's appearance, data identity and legend box onto slot a, then its column and
// hit-point references. The legend font object of a is then rebuilt from the copied font fields.
void move_curve(pl_graph* plot, int a, int b) {
    plot_t& p = plot->image;
    pl_curve& to = p.curves[a];
    const pl_curve& from = p.curves[b];
    to.flags = from.flags;
    to.count = from.count;
    to.x_id = from.x_id;
    to.y_id = from.y_id;
    to.axes = from.axes;
    to.line = from.line;
    to.line_width = from.line_width;
    to.line_color = from.line_color;
    to.x_error_style = from.x_error_style;
    to.x_error_width = from.x_error_width;
    to.x_error_color = from.x_error_color;
    to.y_error_style = from.y_error_style;
    to.y_error_width = from.y_error_width;
    to.y_error_color = from.y_error_color;
    to.symbol = from.symbol;
    to.symbol_size = from.symbol_size;
    to.symbol_color = from.symbol_color;
    to.y_drop_style = from.y_drop_style;
    to.y_drop_width = from.y_drop_width;
    to.y_drop_color = from.y_drop_color;
    to.x_drop_style = from.x_drop_style;
    to.x_drop_width = from.x_drop_width;
    to.x_drop_color = from.x_drop_color;
    to.show_legend = from.show_legend;
    copy_font_fields(to.legend.font, from.legend.font);
    to.legend_box = from.legend_box;

    pl_curve_refs& rto = plot->run.curves[a];
    const pl_curve_refs& rfrom = plot->run.curves[b];
    rto.x = rfrom.x;
    rto.y = rfrom.y;
    rto.x_errors = rfrom.x_errors;
    rto.y_errors = rfrom.y_errors;
    rto.hit_upper = rfrom.hit_upper;
    rto.hit_lower = rfrom.hit_lower;
    rto.hit_capacity = rfrom.hit_capacity;
    // The old font of a is released first, and a new one is built from a's own fields, so a and b
    // never share one font object.
    rto.legend_font.reset();
    rto.legend_font = build_font(plot->run, to.legend.font);
}

}  // namespace pl_detail

// A slot outside 0..PL_MAX_CURVES−1 is ignored, but the record is still entered and left. Slots at
// or beyond curve_count may be reset.
void pl_curve_reset(pl_graph* plot, int slot, bool defaults, ml_status* status) {
    if (!enter(plot, status)) return;
    if (slot >= 0 && slot < PL_MAX_CURVES) reset_curve(plot, slot, defaults);
    leave(plot);
}

// Returns the slot of a new or existing curve. It returns −1 when the record cannot be entered,
// the stored count is out of range, the columns are unusable or all slots are taken.
int pl_curve_add(pl_graph* plot, vector_t* x, vector_t* y, ml_status* status) {
    if (!enter(plot, status)) return -1;
    plot_t& p = plot->image;
    // A count that is not a count leaves the record locked.
    if (p.curve_count < 0 || p.curve_count > PL_MAX_CURVES) return -1;

    // Both columns need value and mask arrays and X and Y roles in their upper four bits. Their
    // counts must be equal and within 1..ML_VECTOR_MAX.
    const bool usable = x != nullptr && y != nullptr && x->values != nullptr &&
                        x->masks != nullptr && y->values != nullptr && y->masks != nullptr &&
                        (x->role & 0xF0) == ML_ROLE_X && (y->role & 0xF0) == ML_ROLE_Y &&
                        x->count == y->count && x->count >= 1 && x->count <= ML_VECTOR_MAX;
    if (!usable) {
        leave(plot);
        return -1;
    }

    // A Y column is never plotted twice. Its existing curve is made visible again and that slot is
    // returned, whatever X column was passed.
    for (int i = 0; i < p.curve_count; ++i) {
        if (p.curves[i].y_id == y->id) {
            p.curves[i].flags &= static_cast<uint8_t>(~PL_HIDDEN);
            leave(plot);
            return i;
        }
    }

    if (p.curve_count == PL_MAX_CURVES) {
        pl_set_message(p, PL_MSG_MAX_CURVES);
        return -1;
    }

    const int slot = p.curve_count;
    // Links the Y column to the X column it is now plotted against and clears its status before
    // the slot takes references to both.
    y->x_id = x->id;
    y->status = 0;
    // Without defaults, the slot keeps whatever appearance it held before; only its data identity
    // and references are cleared.
    reset_curve(plot, slot, false);
    pl_curve& c = p.curves[slot];
    pl_curve_refs& r = plot->run.curves[slot];
    r.legend_font = build_font(plot->run, c.legend.font);
    r.x = x;
    r.y = y;
    r.x_errors = nullptr;
    r.y_errors = nullptr;
    c.count = x->count;
    c.x_id = x->id;
    c.y_id = y->id;
    c.axes = 0;
    c.flags = 0;
    // The new slot is always the old count, so curves stay packed in 0..curve_count−1.
    ++p.curve_count;
    leave(plot);
    return slot;
}

// Shifts every later curve down one slot, then clears the last. Example: with 4 curves, removing
// index 1 moves 2→1 and 3→2, resets slot 3 and leaves a count of 3. A stored count outside
// 0..PL_MAX_CURVES changes nothing.
void pl_curve_remove(pl_graph* plot, int index, ml_status* status) {
    if (!enter(plot, status)) return;
    plot_t& p = plot->image;
    const int count = bounded(p.curve_count, PL_MAX_CURVES);
    if (index >= 0 && index < count && count == p.curve_count) {
        for (int i = index; i + 1 < count; ++i) move_curve(plot, i, i + 1);
        reset_curve(plot, count - 1, false);
        --p.curve_count;
    }
    leave(plot);
}

// Checks the plot without entering it, since pl_curve_remove does its own entering. Only the first
// curve with this Y id is removed.
void pl_curve_remove_column(pl_graph* plot, int32_t y_id, ml_status* status) {
    if (!check(plot, status)) return;
    const int count = bounded(plot->image.curve_count, PL_MAX_CURVES);
    for (int i = 0; i < count; ++i) {
        if (plot->image.curves[i].y_id == y_id) {
            pl_curve_remove(plot, i, status);
            return;
        }
    }
}

// Copies b onto a and leaves b as it is, so both slots then show the same curve. Indices outside
// the stored count do nothing.
void pl_curve_move(pl_graph* plot, int a, int b, ml_status* status) {
    if (!enter(plot, status)) return;
    const int count = bounded(plot->image.curve_count, PL_MAX_CURVES);
    if (a >= 0 && a < count && b >= 0 && b < count) move_curve(plot, a, b);
    leave(plot);
}

// Validation of the plot record before drawing, and after reading or copying.

#include <cmath>
#include <limits>

#include "libmath/ml_number.h"
#include "libplot/pl_axis.h"
#include "libplot/pl_draw.h"
#include "libplot/pl_internal.h"
#include "libplot/pl_plot.h"

using namespace pl_detail;

namespace {

// A count of reference lines or annotations that is not a count becomes 0.
void repair_count(int32_t& count) {
    if (count < 0 || count > PL_MAX_ITEMS) count = 0;
}

// A text field that has no terminator within its capacity is cut there.
void terminate(char16_t* field, int capacity) {
    if (ml_u16_len(field, capacity) == capacity) field[capacity - 1] = u'\0';
}

void terminate_text(pl_text& t) {
    terminate(t.text, PL_TEXT_LEN);
    terminate(t.font.face, PL_FACE_LEN);
}

void terminate_texts(plot_t& p) {
    terminate_text(p.title);
    for (pl_axis& a : p.axes) {
        terminate_text(a.title);
        terminate(a.format, PL_FORMAT_LEN);
        terminate(a.label_font.face, PL_FACE_LEN);
    }
    for (auto& link : p.link) terminate(link, PL_LINK_LEN);
    for (pl_curve& c : p.curves) terminate_text(c.legend);
    for (pl_text& t : p.texts) terminate_text(t);
    terminate(p.message, PL_MESSAGE_LEN);
}

bool has_values(const vector_t* column) {
    return column != nullptr && column->values != nullptr && column->masks != nullptr;
}

// The legend text of a curve: the Y column's label (its name when the column
// shows its name) followed by one blank.
std::u16string legend_text(const vector_t& y) {
    std::u16string text = (y.heading_mode & 0xF0) == ML_HEADING_NAME
                              ? ml_u16_field(y.name, ML_VECTOR_NAME_LEN)
                              : ml_u16_field(y.label, ML_VECTOR_LABEL_LEN);
    text.push_back(u' ');
    return text;
}

// A pixel count held as a double, as an int32 (saturated; NaN gives 0).
int32_t to_pixels(double v) {
    if (!(v > 0)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(v);
}

bool check_axes(plot_t& p) {
    bool ok = true;
    for (int axis = 0; axis < 4; ++axis) {
        if (pl_axis_check(p, axis) != 0) ok = false;
    }
    return ok;
}

// Tick steps in frame units: the plot area's extent along the axis divided by
// the major divisions, then by the minor divisions.
void compute_tick_steps(plot_t& p) {
    for (int axis = 0; axis < 4; ++axis) {
        const pl_axis& a = p.axes[axis];
        const bool horizontal = axis == PL_AXIS_BOTTOM || axis == PL_AXIS_TOP;
        const double extent = horizontal ? p.area.x1 - p.area.x0 : p.area.y1 - p.area.y0;
        const double major = a.major_divisions > 0 ? extent / a.major_divisions : 0;
        const double minor = a.minor_divisions > 0 ? major / a.minor_divisions : 0;
        const int k = pl_tick_step_index(axis);
        p.tick_steps[k] = major;
        p.tick_steps[k + 1] = minor;
    }
}

// The failure path that still draws: the frame without curves, then the
// record stays marked invalid with its message.
int draw_frame_and_fail(pl_graph* plot) {
    plot->image.invalid = 0;
    pl_draw_frame(plot, plot->run.axis_curves);
    plot->image.invalid = 1;
    return plot->image.invalid;
}

int fail(plot_t& p, std::u16string_view message) {
    pl_set_message(p, message);
    return p.invalid;
}

}  // namespace

int pl_validate(pl_graph* plot, int mode, ml_status* status) {
    if (!check(plot, status)) return 1;
    plot_t& p = plot->image;
    if (p.invalid != 0) return p.invalid;
    p.invalid = 1;

    if (p.max_points == 0) {
        p.max_points = PL_DEFAULT_MAX_POINTS;
    } else if (p.max_points < PL_MIN_MAX_POINTS) {
        p.max_points = PL_MIN_MAX_POINTS;
    } else if (p.max_points > PL_MAX_MAX_POINTS) {
        p.max_points = PL_MAX_MAX_POINTS;
    }
    repair_count(p.vline_count);
    repair_count(p.hline_count);
    repair_count(p.text_count);
    repair_count(p.line_count);
    repair_count(p.rect_count);
    repair_count(p.ellipse_count);

    pl_runtime& run = plot->run;
    for (int& n : run.axis_curves) n = 0;

    if (mode == PL_VALIDATE_RESET) {
        // A record just read or copied: nothing of the run-time part is valid.
        pl_clear_runtime(plot);
        p.curve_count = 0;
        p.active_curve = 0;
        for (pl_curve& c : p.curves) {
            c.count = 0;
            c.x_id = 0;
            c.y_id = 0;
        }
        terminate_texts(p);
        if (!check_axes(p)) return fail(p, PL_MSG_INVALID_AXIS);
        p.invalid = 0;
        return 0;
    }

    if (run.surface == nullptr && run.window == nullptr) return fail(p, PL_MSG_INVALID_FRAME);
    if (run.window != nullptr) {
        p.width_px = run.window->device_width();
        p.height_px = run.window->device_height();
    }
    if (!run.title_font) return fail(p, PL_MSG_INVALID_FONT);

    if (p.curve_count < 1 || p.curve_count > PL_MAX_CURVES) {
        pl_set_message(p, PL_MSG_INVALID_CURVE_COUNT);
        return draw_frame_and_fail(plot);
    }
    if (p.vline_count < 1) {
        p.vline_count = 0;
        for (pl_refline& r : p.vlines) r.flags |= PL_HIDDEN;
    }
    if (p.hline_count < 1) {
        p.hline_count = 0;
        for (pl_refline& r : p.hlines) r.flags |= PL_HIDDEN;
    }

    // Curves: point counts from the columns, legend texts, curves per axis.
    const int count = p.curve_count;
    bool error = false;
    int drawable = 0;
    for (int i = 0; i < count; ++i) {
        pl_curve& c = p.curves[i];
        if (pl_is_hidden(c.flags)) continue;
        const pl_curve_refs& r = run.curves[i];
        if (!has_values(r.x) || !has_values(r.y)) {
            c.count = 0;
            pl_set_message(p, PL_MSG_INVALID_CURVE_DATA);
            error = true;
        }
        if (!error) {
            c.count = r.y->count;
            ml_u16_copy(c.legend.text, PL_TEXT_LEN, legend_text(*r.y));
            if (c.count < 1 || c.count > ML_VECTOR_MAX || r.x->count != c.count) {
                pl_set_message(p, PL_MSG_INVALID_CURVE_DATA);
                error = true;
            }
        }
        const int x_axis = c.axes >> 4;
        const int y_axis = c.axes & 0x0F;
        if (x_axis == 0) ++run.axis_curves[PL_AXIS_BOTTOM];
        if (x_axis == 1) ++run.axis_curves[PL_AXIS_TOP];
        if (y_axis == 0) ++run.axis_curves[PL_AXIS_LEFT];
        if (y_axis == 1) ++run.axis_curves[PL_AXIS_RIGHT];
        ++drawable;
    }

    if (!check_axes(p)) return fail(p, PL_MSG_INVALID_AXIS);

    const double width = p.width_px;
    const double height = p.height_px;
    if (!(width > 0) || !(height > 0)) return draw_frame_and_fail(plot);

    p.frame_px = {0, 0, to_pixels(width), to_pixels(height)};
    pl_normalize_box(p.frame);
    pl_normalize_box(p.area);
    pl_normalize_box(p.spare);
    for (int i = 0; i < p.text_count; ++i) pl_normalize_box(p.texts[i].box);
    for (int i = 0; i < p.line_count; ++i) pl_normalize_box(p.lines[i].ends);
    for (int i = 0; i < p.rect_count; ++i) pl_normalize_box(p.rects[i].box);
    for (int i = 0; i < p.ellipse_count; ++i) pl_normalize_box(p.ellipses[i].box);
    pl_normalize_box(p.curves[0].legend_box);
    for (int i = 0; i < count; ++i) {
        pl_curve& c = p.curves[i];
        if (i > 0) {
            // Every legend entry stands at slot 0's horizontal position.
            c.legend_box.x0 = p.curves[0].legend_box.x0;
            c.legend_box.x1 = p.curves[0].legend_box.x1;
        }
        pl_curve_refs& r = run.curves[i];
        if (!r.legend_font) {
            copy_font_fields(c.legend.font, p.title.font);
            r.legend_font = run.title_font;
        }
        if (c.symbol == 0) {
            c.y_drop_style = 0;
            c.x_drop_style = 0;
        }
    }
    compute_tick_steps(p);

    if (drawable == 0) {
        pl_set_message(p, PL_MSG_NOTHING_TO_PLOT);
        return draw_frame_and_fail(plot);
    }
    p.invalid = error ? 1 : 0;
    if (p.invalid == 0) return 0;
    return draw_frame_and_fail(plot);
}

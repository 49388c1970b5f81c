// The plot record: defaults, copies, run-time references, fonts, boxes and
// the record's message.

#include "libplot/pl_plot.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "libmath/ml_number.h"
#include "libplot/pl_internal.h"

// The record is copied and stored byte for byte; its run-time objects live
// outside it (in pl_graph) and are never copied with it.
static_assert(std::is_standard_layout_v<plot_t>);
// The record is moved with memcpy, memset and raw byte reads, so it must stay standard-layout and
// trivially copyable; any member with a constructor or virtual function breaks these asserts.
static_assert(std::is_trivially_copyable_v<plot_t>);
// Run-time references must never travel with a copy of the record; deleting the copy operations of
// pl_runtime makes pl_graph uncopyable as well, which the next assert checks.
static_assert(!std::is_copy_constructible_v<pl_runtime>);
static_assert(!std::is_copy_assignable_v<pl_graph>);

namespace pl_detail {

// Fails only on a null graph. On success the status code is left as it was; only the message is
// cleared.
bool check(const pl_graph* plot, ml_status* status) {
    if (plot == nullptr) {
        if (status != nullptr) {
            status->code = 1;
            ml_status_set_message(*status, PL_MSG_INVALID_PLOT);
        }
        return false;
    }
    if (status != nullptr) ml_status_set_message(*status, u"");
    return true;
}

// When the mark is already set the routine returns false with no failure code, and the status
// message has already been cleared by check().
bool enter(pl_graph* plot, ml_status* status) {
    if (!check(plot, status)) return false;
    if (plot->image.invalid != 0) return false;
    plot->image.invalid = 1;
    return true;
}

// The drawing surface wins when both are attached; the window is the fallback.
pl_surface* font_source(const pl_runtime& run) {
    return run.surface != nullptr ? run.surface : run.window;
}

// Returns an empty reference when neither a surface nor a window is attached. The font height is
// derived from the source's vertical screen resolution.
pl_font_ref build_font(const pl_runtime& run, const pl_font& font) {
    pl_surface* source = font_source(run);
    if (source == nullptr) return {};
    return source->create_font(pl_font_request_from(font, source->screen_pixels_per_inch_y()));
}

void set_font(pl_font& font, int32_t size, pl_rgb color) {
    ml_u16_copy(font.face, PL_FACE_LEN, u"Tahoma");
    font.color = color;
    font.size = size;
    font.orientation = 0;
    font.style = 0;
}

// Copies the whole face array, including units after the terminator, so the destination's face is
// byte-identical. object_slot is left alone so the run-time slot keeps its 0.
void copy_font_fields(pl_font& to, const pl_font& from) {
    std::memmove(to.face, from.face, sizeof to.face);
    to.color = from.color;
    to.size = from.size;
    to.orientation = from.orientation;
    to.style = from.style;
}

// The caller must pass axis 0..3; kTitleBox and the axes array are indexed without a check.
void axis_defaults(pl_graph* plot, int axis) {
    static constexpr pl_rgb kBlack{0, 0, 0};
    static constexpr pl_rgb kBlue{80, 140, 200};
    static constexpr pl_rgb kGrid{203, 203, 190};
    static constexpr pl_rgb kTick{203, 203, 203};
    static constexpr pl_box kTitleBox[4] = {
        {0.49, 0.94, 0.51, 0.98},  // bottom
        {0.01, 0.49, 0.05, 0.51},  // left
        {0.49, 0.02, 0.51, 0.06},  // top
        {0.95, 0.49, 0.99, 0.51},  // right
    };
    // Bottom and left are black, top and right blue; the colour is used for both the title and the
    // tick-label font.
    const pl_rgb color = (axis == PL_AXIS_BOTTOM || axis == PL_AXIS_LEFT) ? kBlack : kBlue;

    pl_axis& a = plot->image.axes[axis];
    // Zeroes every field first, so flags (visible, used), absolute, title text, major_step and
    // every reserved byte start at 0 before the explicit values below.
    std::memset(&a, 0, sizeof a);
    a.min = 0;
    a.max = 1;
    set_font(a.title.font, 10, color);
    ml_u16_copy(a.format, PL_FORMAT_LEN, ML_DEFAULT_FORMAT);
    a.scale = PL_SCALE_LINEAR;
    a.line_width = 1;
    a.line_color = kGrid;
    a.major_step = 0;
    a.major_divisions = 5;
    a.major_grid_color = kGrid;
    a.major_grid_width = 1;
    a.minor_divisions = 5;
    a.minor_grid_color = kGrid;
    a.minor_grid_width = 1;
    a.major_tick_side = 1;
    a.major_tick_width = 1;
    a.major_tick_length = 8;
    a.major_tick_color = kTick;
    a.minor_tick_side = 1;
    a.minor_tick_width = 1;
    a.minor_tick_length = 4;
    a.minor_tick_color = kTick;
    set_font(a.label_font, 8, color);
    a.title_box = kTitleBox[axis];
    a.major_grid = 1;
    a.minor_grid = 0;
    a.major_ticks = 1;
    a.minor_ticks = 0;
    a.show_title = 1;
    a.show_labels = 1;

    // Replaces the axis's previous font objects; both stay empty when the graph has no surface or
    // window.
    plot->run.axis_title_font[axis] = build_font(plot->run, a.title.font);
    plot->run.tick_label_font[axis] = build_font(plot->run, a.label_font);
}

}  // namespace pl_detail

using namespace pl_detail;

namespace {

constexpr pl_rgb kBlack{0, 0, 0};
constexpr pl_rgb kWhite{255, 255, 255};

// Window and surface are not owned, so they are only nulled; font references are reset, and every
// curve's column and hit references go back to their empty defaults.
void dropRuntime(pl_runtime& run) {
    run.window = nullptr;
    run.surface = nullptr;
    run.title_font.reset();
    for (int i = 0; i < 4; ++i) {
        run.axis_title_font[i].reset();
        run.tick_label_font[i].reset();
        run.axis_curves[i] = 0;
    }
    for (pl_curve_refs& c : run.curves) c = pl_curve_refs{};
    for (pl_font_ref& f : run.text_font) f.reset();
}

// Keeps the invariant that every *_slot field of the image is 0, so the stored bytes never carry
// run-time values.
void zeroRuntimeSlots(plot_t& p) {
    p.window_slot = 0;
    p.surface_slot = 0;
    p.title.font.object_slot = 0;
    for (pl_axis& a : p.axes) {
        a.title.font.object_slot = 0;
        a.label_font.object_slot = 0;
    }
    for (pl_curve& c : p.curves) {
        c.x_slot = c.y_slot = c.x_errors_slot = c.y_errors_slot = 0;
        c.legend.font.object_slot = 0;
    }
    for (pl_text& t : p.texts) t.font.object_slot = 0;
    for (int i = 0; i < PL_MAX_CURVES; ++i) p.hit_upper_slot[i] = p.hit_lower_slot[i] = 0;
}

void refline_defaults(pl_refline& r) {
    r.color = {0, 64, 64};
    r.style = 0x02;
    r.width = 1;
}

void shape_defaults(pl_shape& s) {
    s.line_color = kBlack;
    s.fill_color = kWhite;
    s.style = 0;
    s.width = 1;
}

// The legend colour that follows a curve: its line colour when it has a line,
// else its symbol colour when it has a symbol; else the font's own colour.
pl_rgb legend_color(const pl_curve& c) {
    if ((c.line & 0xF0) != PL_STYLE_NONE) return c.line_color;
    if (c.symbol != 0) return c.symbol_color;
    return c.legend.font.color;
}

}  // namespace

void pl_set_defaults(pl_graph* plot, ml_status* status) {
    if (!enter(plot, status)) return;
    dropRuntime(plot->run);
    plot_t& p = plot->image;
    std::memset(&p, 0, sizeof p);
    p.invalid = 1;
    p.drawing_guard = 1;

    p.format_mark = PL_FORMAT_MARK;
    p.max_points = PL_DEFAULT_MAX_POINTS;
    for (int i = 0; i < PL_MAX_ITEMS; ++i) {
        set_font(p.texts[i].font, 10, kBlack);
        p.lines[i].color = kBlack;
        p.lines[i].width = 1;
        shape_defaults(p.rects[i]);
        shape_defaults(p.ellipses[i]);
        refline_defaults(p.vlines[i]);
        refline_defaults(p.hlines[i]);
    }
    set_font(p.title.font, 8, kBlack);
    // dropRuntime has just nulled the window and surface, so the axis font objects built here are
    // empty.
    for (int axis = 0; axis < 4; ++axis) axis_defaults(plot, axis);
    p.frame_color = kWhite;
    p.area_color = kWhite;
    p.frame = {0, 0, 1, 1};
    p.area = {0.14, 0.14, 0.86, 0.86};
    p.spare = {0.14, 0.01, 0.86, 0.04};
    for (int slot = 0; slot < PL_MAX_CURVES; ++slot) reset_curve(plot, slot, true);
    p.active_curve = 0;

    // The guard is cleared before leave(), and the record is left with no curves and no run-time
    // references.
    p.drawing_guard = 0;
    leave(plot);
}

void pl_axis_set_defaults(pl_graph* plot, int axis, ml_status* status) {
    if (!enter(plot, status)) return;
    // An axis outside 0..3 still passes through enter and leave but changes nothing and reports
    // nothing.
    if (axis >= 0 && axis < 4) axis_defaults(plot, axis);
    leave(plot);
}

void pl_copy(pl_graph* destination, const pl_graph* source, ml_status* status) {
    // A null source fails through check() so the status gets the usual code and message; the
    // destination is not touched.
    if (source == nullptr) {
        check(nullptr, status);
        return;
    }
    if (!enter(destination, status)) return;
    plot_t& p = destination->image;
    // memcpy must not be given overlapping ranges, so a copy onto itself skips the byte copy and
    // only runs the clearing steps below.
    if (destination != source) {
        std::memset(&p, 0, sizeof p);
        // This also copies the source's invalid mark and message; leave() below clears the mark in
        // every case.
        std::memcpy(&p, &source->image, sizeof p);
    }
    // Drops the destination's own run-time references and zeroes the image's slots before the
    // curve counts are cleared; column ids remain in the slots.
    pl_clear_runtime(destination);
    p.curve_count = 0;
    p.active_curve = 0;
    for (pl_curve& c : p.curves) c.count = 0;
    leave(destination);
}

void pl_copy_format(pl_graph* destination, const pl_graph* source, ml_status* status) {
    if (source == nullptr) {
        check(nullptr, status);
        return;
    }
    if (!enter(destination, status)) return;
    plot_t& d = destination->image;
    const plot_t& s = source->image;

    d.frame_color = s.frame_color;
    d.area_color = s.area_color;
    copy_font_fields(d.title.font, s.title.font);
    d.show_title = s.show_title;
    d.round_limits = s.round_limits;

    for (int i = 0; i < 4; ++i) {
        pl_axis& a = d.axes[i];
        const pl_axis& b = s.axes[i];
        // The whole flags byte is copied, so the hidden bits and the unused bits both follow the
        // source.
        a.flags = b.flags;
        a.scale = b.scale;
        copy_font_fields(a.title.font, b.title.font);
        copy_font_fields(a.label_font, b.label_font);
        std::memmove(a.format, b.format, sizeof a.format);
        a.line_width = b.line_width;
        a.line_color = b.line_color;
        a.major_divisions = b.major_divisions;
        a.major_grid_color = b.major_grid_color;
        a.major_grid_width = b.major_grid_width;
        a.minor_divisions = b.minor_divisions;
        a.minor_grid_color = b.minor_grid_color;
        a.minor_grid_width = b.minor_grid_width;
        a.major_tick_side = b.major_tick_side;
        a.major_tick_width = b.major_tick_width;
        a.major_tick_length = b.major_tick_length;
        a.major_tick_color = b.major_tick_color;
        a.minor_tick_side = b.minor_tick_side;
        a.minor_tick_width = b.minor_tick_width;
        a.minor_tick_length = b.minor_tick_length;
        a.minor_tick_color = b.minor_tick_color;
        a.major_grid = b.major_grid;
        a.minor_grid = b.minor_grid;
        a.major_ticks = b.major_ticks;
        a.minor_ticks = b.minor_ticks;
        a.show_title = b.show_title;
        a.show_labels = b.show_labels;
    }

    for (int i = 0; i < PL_MAX_CURVES; ++i) {
        pl_curve& c = d.curves[i];
        const pl_curve& e = s.curves[i];
        c.axes = e.axes;
        c.line = e.line;
        c.line_width = e.line_width;
        c.line_color = e.line_color;
        c.x_error_style = e.x_error_style;
        c.x_error_width = e.x_error_width;
        c.x_error_color = e.x_error_color;
        c.y_error_style = e.y_error_style;
        c.y_error_width = e.y_error_width;
        c.y_error_color = e.y_error_color;
        c.symbol = e.symbol;
        c.symbol_size = e.symbol_size;
        c.symbol_color = e.symbol_color;
        c.y_drop_style = e.y_drop_style;
        c.y_drop_width = e.y_drop_width;
        c.y_drop_color = e.y_drop_color;
        c.x_drop_style = e.x_drop_style;
        c.x_drop_width = e.x_drop_width;
        c.x_drop_color = e.x_drop_color;
        c.show_legend = e.show_legend;
        copy_font_fields(c.legend.font, e.legend.font);
        // Recomputed after the style bytes are copied, so the copied legend font colour is kept
        // only when the curve has neither line nor symbol.
        c.legend.font.color = legend_color(c);
    }

    for (int i = 0; i < PL_MAX_ITEMS; ++i) {
        copy_font_fields(d.texts[i].font, s.texts[i].font);
        d.texts[i].report_mark = s.texts[i].report_mark;

        d.lines[i].color = s.lines[i].color;
        d.lines[i].style = s.lines[i].style;
        d.lines[i].width = s.lines[i].width;
        d.lines[i].arrows = s.lines[i].arrows;

        pl_shape* shapes[2] = {&d.rects[i], &d.ellipses[i]};
        const pl_shape* from[2] = {&s.rects[i], &s.ellipses[i]};
        for (int k = 0; k < 2; ++k) {
            shapes[k]->line_color = from[k]->line_color;
            shapes[k]->fill_color = from[k]->fill_color;
            shapes[k]->style = from[k]->style;
            shapes[k]->width = from[k]->width;
        }

        pl_refline* lines[2] = {&d.vlines[i], &d.hlines[i]};
        const pl_refline* lfrom[2] = {&s.vlines[i], &s.hlines[i]};
        for (int k = 0; k < 2; ++k) {
            lines[k]->color = lfrom[k]->color;
            lines[k]->style = lfrom[k]->style;
            lines[k]->width = lfrom[k]->width;
        }
    }

    d.frame = s.frame;
    d.area = s.area;
    d.spare = s.spare;

    // The copied font fields need new objects; pl_build_fonts uses the destination's own curve and
    // text counts to decide which slots are built.
    pl_build_fonts(destination);
    leave(destination);
}

void pl_clear_runtime(pl_graph* plot) {
    // A null graph is ignored silently; this routine takes no status and does not consult the
    // invalid mark.
    if (plot == nullptr) return;
    dropRuntime(plot->run);
    zeroRuntimeSlots(plot->image);
}

pl_font_request pl_font_request_from(const pl_font& font, int32_t pixels_per_inch) {
    pl_font_request r;
    r.face = ml_u16_field(font.face, PL_FACE_LEN);
    r.height = pl_font_height(font.size, pixels_per_inch);
    // Bold only when the upper four bits are exactly 0x10; for example style 0x11 gives weight 700
    // and italic, while style 0x20 gives weight 400.
    r.weight = (font.style & 0xF0) == 0x10 ? 700 : 400;
    r.italic = (font.style & 0x01) != 0;
    r.underline = (font.style & 0x02) != 0;
    r.escapement = 0;
    return r;
}

pl_font* pl_font_fields(plot_t& plot, pl_font_kind kind, int index) {
    switch (kind) {
        case pl_font_kind::title:
            return &plot.title.font;
        case pl_font_kind::axis_title:
            // Both lookup functions use the same ranges, so for any kind and index they are either
            // both null or both valid.
            return (index >= 0 && index < 4) ? &plot.axes[index].title.font : nullptr;
        case pl_font_kind::tick_label:
            return (index >= 0 && index < 4) ? &plot.axes[index].label_font : nullptr;
        case pl_font_kind::legend:
            return (index >= 0 && index < PL_MAX_CURVES) ? &plot.curves[index].legend.font
                                                         : nullptr;
        case pl_font_kind::text:
            return (index >= 0 && index < PL_MAX_ITEMS) ? &plot.texts[index].font : nullptr;
    }
    // Reached only for a kind value outside the enumerators, for example one produced by a cast.
    return nullptr;
}

pl_font_ref* pl_font_object_ref(pl_runtime& run, pl_font_kind kind, int index) {
    switch (kind) {
        case pl_font_kind::title:
            return &run.title_font;
        case pl_font_kind::axis_title:
            return (index >= 0 && index < 4) ? &run.axis_title_font[index] : nullptr;
        case pl_font_kind::tick_label:
            return (index >= 0 && index < 4) ? &run.tick_label_font[index] : nullptr;
        case pl_font_kind::legend:
            return (index >= 0 && index < PL_MAX_CURVES) ? &run.curves[index].legend_font : nullptr;
        case pl_font_kind::text:
            return (index >= 0 && index < PL_MAX_ITEMS) ? &run.text_font[index] : nullptr;
    }
    return nullptr;
}

void pl_font_rebuild(pl_graph* plot, pl_font_kind kind, int index) {
    if (plot == nullptr) return;
    pl_font* fields = pl_font_fields(plot->image, kind, index);
    pl_font_ref* ref = pl_font_object_ref(plot->run, kind, index);
    // An index out of range leaves the existing font object untouched.
    if (fields == nullptr || ref == nullptr) return;
    ref->reset();
    *ref = build_font(plot->run, *fields);
}

void pl_build_fonts(pl_graph* plot) {
    if (plot == nullptr) return;
    plot_t& p = plot->image;
    pl_font_rebuild(plot, pl_font_kind::title, 0);
    for (int i = 0; i < 4; ++i) {
        pl_font_rebuild(plot, pl_font_kind::axis_title, i);
        pl_font_rebuild(plot, pl_font_kind::tick_label, i);
    }
    // Stored counts may hold any value; for example 20 becomes 16 and -3 becomes 0, so the loops
    // below never leave the arrays.
    const int curves = bounded(p.curve_count, PL_MAX_CURVES);
    for (int i = 0; i < PL_MAX_CURVES; ++i) {
        if (i < curves) {
            pl_font_rebuild(plot, pl_font_kind::legend, i);
        } else {
            // Slots at or above the count lose their objects, so only used slots hold fonts.
            plot->run.curves[i].legend_font.reset();
        }
    }
    const int texts = bounded(p.text_count, PL_MAX_ITEMS);
    for (int i = 0; i < PL_MAX_ITEMS; ++i) {
        if (i < texts) {
            pl_font_rebuild(plot, pl_font_kind::text, i);
        } else {
            plot->run.text_font[i].reset();
        }
    }
}

namespace {

// One direction of the box normalisation; `size` is the width or height
// already replaced by 0.05 when out of range. Written so that a NaN end
// counts as lying outside.
void normalize_span(double& lo, double& hi, double size) {
    // Comparisons with NaN are false, so NaN is tested explicitly. For example, lo -0.2 with size
    // 0.3 gives lo 0 and hi 0.3.
    if (lo < 0 || std::isnan(lo)) {
        lo = 0;
        hi = size;
    } else if (lo > 1) {
        hi = 1;
        lo = 1 - size;
    }
    // Runs after the lo branch, so a NaN or negative hi is caught even when lo was in range.
    if (hi < 0 || std::isnan(hi)) {
        lo = 0;
        hi = size;
    }
    // For example lo 0.97, hi 1.07 and size 0.1 give hi 1 and lo 0.9.
    if (hi > 1) {
        hi = 1;
        lo = 1 - size;
    }
}

}  // namespace

void pl_normalize_box(pl_box& box) {
    // The range is open at both ends: a NaN difference, a width of 0.0005 or a width of exactly 1
    // all become 0.05. The full frame 0,0,1,1 is still left unchanged, because its ends lie inside
    // 0..1.
    auto size = [](double d) { return (d > 0.001 && d < 1) ? d : 0.05; };
    // Both sizes are taken before either direction is moved, so each span keeps its original
    // extent.
    const double w = size(box.x1 - box.x0);
    const double h = size(box.y1 - box.y0);
    normalize_span(box.x0, box.x1, w);
    normalize_span(box.y0, box.y1, h);
}

std::u16string pl_message(const plot_t& plot) {
    // The capacity bounds the read, so an unterminated message stops at PL_MESSAGE_LEN units.
    return ml_u16_field(plot.message, PL_MESSAGE_LEN);
}

void pl_set_message(plot_t& plot, std::u16string_view text) {
    // Writes into the record's fixed message field with PL_MESSAGE_LEN as the capacity.
    ml_u16_copy(plot.message, PL_MESSAGE_LEN, text);
}

std::u16string pl_field_text(const char16_t* field, int capacity) {
    // `capacity` must not exceed the field's real length, since it is the only bound on the read.
    return ml_u16_field(field, capacity);
}

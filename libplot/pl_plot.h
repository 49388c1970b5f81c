#pragma once
// The plot record: one fixed block of 35616 bytes that describes a whole graph
// (frame, plot area, title, four axes, 16 curve slots, reference lines and
// annotations), stored byte for byte in document files and in the default
// graph file.
//
// Two parts:
//   plot_t      the stored image itself, exactly PL_PLOT_SIZE bytes, fill bytes
//               included. Its bytes are the file's bytes: write
//               pl_image_bytes(graph.image) with PL_PLOT_SIZE. Every 4-byte
//               handle, font-object, column-reference and hit-array field of the
//               image (the *_slot fields) stays where it is and is always 0.
//   pl_runtime  the run-time references of one graph: window and drawing
//               surface, font objects, column references, hit-point arrays.
//               Never stored, never copied (it cannot be copied).
// pl_graph holds both; it is what a document or the application owns and what
// the pl_ routines take.
//
// Reading a stored record (a document's graph, "plotdef.par"):
//   std::memcpy(pl_image_bytes(graph.image), bytes, PL_PLOT_SIZE);
//   pl_clear_runtime(&graph);           // drops every run-time reference
//   pl_validate(&graph, PL_VALIDATE_RESET);
// Writing: pl_copy into a fresh pl_graph, pl_validate(&copy, PL_VALIDATE_RESET),
// then write pl_image_bytes(copy.image).
//
// Routine convention (every routine that takes a pl_graph*):
//   - A null graph fails the status given (code 1, message "Invalid plot.")
//     and the routine returns; otherwise the status message, when a status is
//     given, is cleared first.
//   - A routine that changes the record returns at once when the record's
//     invalid mark is set; otherwise it sets the mark while it runs and clears
//     it before returning (stated exceptions: pl_curve_add, pl_validate).
//     Callers that want to run a routine after a failure clear the mark first.
//   - Every count, index and text of the image may hold any bytes (a record
//     read from a file): the routines never read or write outside the record.
//     A text field without a terminator is read up to its capacity.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "libmath/ml_status.h"
#include "libmath/ml_vector.h"
#include "libplot/pl_surface.h"

inline constexpr int PL_PLOT_SIZE = 35616;     //!< bytes of the stored image
inline constexpr int PL_MAX_CURVES = 16;       //!< curve slots
inline constexpr int PL_MAX_ITEMS = 16;        //!< slots of each reference line and annotation kind
inline constexpr int PL_TEXT_LEN = 256;        //!< units of a text field (255 characters)
inline constexpr int PL_FACE_LEN = 32;         //!< units of a face name
inline constexpr int PL_FORMAT_LEN = 32;       //!< units of a tick-label format
inline constexpr int PL_LINK_LEN = 256;        //!< units of a link formula
inline constexpr int PL_MESSAGE_LEN = 256;     //!< units of the record's message
inline constexpr uint8_t PL_FORMAT_MARK = 16;  //!< format mark written at offset 0
inline constexpr int32_t PL_DEFAULT_MAX_POINTS = 128;  //!< points drawn per curve by default
inline constexpr int32_t PL_MIN_MAX_POINTS = 32;
inline constexpr int32_t PL_MAX_MAX_POINTS = 1024;

// Axis indices (the order of plot_t::axes).
inline constexpr int PL_AXIS_BOTTOM = 0;
inline constexpr int PL_AXIS_LEFT = 1;
inline constexpr int PL_AXIS_TOP = 2;
inline constexpr int PL_AXIS_RIGHT = 3;

// Lower four bits of a flags byte: the item is hidden (deleted) but keeps its settings.
inline constexpr uint8_t PL_HIDDEN = 0x0F;
// Upper four bits of an axis's flags: no curve uses the axis (set by the curve drawer).
inline constexpr uint8_t PL_AXIS_UNUSED = 0xF0;

// Line styles (upper four bits of a style byte).
inline constexpr uint8_t PL_STYLE_NONE = 0x00;
inline constexpr uint8_t PL_STYLE_SOLID = 0x10;
inline constexpr uint8_t PL_STYLE_DASH = 0x20;
inline constexpr uint8_t PL_STYLE_DOT = 0x30;
inline constexpr uint8_t PL_STYLE_DASH_DOT = 0x40;
inline constexpr uint8_t PL_STYLE_DASH_DOT_DOT = 0x50;

// Axis scales (pl_axis::scale).
inline constexpr uint8_t PL_SCALE_LINEAR = 0;
inline constexpr uint8_t PL_SCALE_LOG = 1;

// pl_validate modes.
inline constexpr int PL_VALIDATE_DRAW = 0;   //!< check before drawing; draw the frame on failure
inline constexpr int PL_VALIDATE_RESET = 1;  //!< prepare a record just read from a file or copied

// The record's messages.
inline constexpr char16_t PL_MSG_INVALID_PLOT[] = u"Invalid plot.";
inline constexpr char16_t PL_MSG_INVALID_FRAME[] = u"Invalid plot frame.";
inline constexpr char16_t PL_MSG_INVALID_FONT[] = u"Invalid font.";
inline constexpr char16_t PL_MSG_INVALID_CURVE_COUNT[] = u"Invalid number of curves.";
inline constexpr char16_t PL_MSG_INVALID_CURVE_DATA[] = u"Invalid curve data.";
inline constexpr char16_t PL_MSG_INVALID_AXIS[] = u"Invalid axis properties.";
inline constexpr char16_t PL_MSG_NOTHING_TO_PLOT[] = u"Nothing to plot.";
inline constexpr char16_t PL_MSG_MAX_CURVES[] = u"Maximum number of curves reached.";

// ---------------------------------------------------------------------------
// The stored image. Little-endian, fixed to the byte; every fill byte is a
// named field (zero in a fresh record).

//! A colour: red, green, blue (read as a little-endian integer: the platform colour value).
struct pl_rgb {
    uint8_t r, g, b;
    bool operator==(const pl_rgb&) const = default;
};
static_assert(sizeof(pl_rgb) == 3);

//! A box x0, y0, x1, y1 (frame units 0..1 from the top-left, or data units).
struct pl_box {
    double x0, y0, x1, y1;
    bool operator==(const pl_box&) const = default;
};

//! A rectangle in pixels (run-time).
struct pl_rect {
    int32_t left, top, right, bottom;
    bool operator==(const pl_rect&) const = default;
};

//! A point in pixels, as written into the hit-point arrays.
struct pl_point {
    int32_t x, y;
};

//! A font as stored fields (84 bytes). The font object built from it lives in pl_runtime.
struct pl_font {
    char16_t face[PL_FACE_LEN];  //!< +0 face name, zero-terminated
    pl_rgb color;                //!< +64 text colour
    uint8_t pad0;                //!< +67
    int32_t size;                //!< +68 size in points
    int32_t orientation;         //!< +72 0 horizontal, 9 reads upwards, other nonzero downwards
    uint8_t style;               //!< +76 bit 0 italic, bit 1 underline, upper four bits 0x10 bold
    uint8_t pad1[3];             //!< +77
    uint32_t object_slot;        //!< +80 font object (run-time; always 0 here)
};

//! A text: plot title, axis title, legend entry, text annotation (648 bytes).
struct pl_text {
    int32_t owner;               //!< +0 0 for user texts; nonzero for the fit report
    uint8_t report_frame;        //!< +4 1 draws corner marks around the text
    uint8_t flags;               //!< +5 PL_HIDDEN in the lower bits = hidden
    char16_t text[PL_TEXT_LEN];  //!< +6 zero-terminated, at most 255 characters
    uint8_t pad0[2];             //!< +518
    int32_t length;              //!< +520 written by the text renderer
    uint8_t pad1[4];             //!< +524
    pl_box box;                  //!< +528 frame units; the renderer writes back the extent
    pl_font font;                //!< +560
    int32_t report_mark;         //!< +644 1 for the fit report text
};

//! One axis (944 bytes).
struct pl_axis {
    uint8_t flags;                   //!< +0 lower bits PL_HIDDEN, upper bits PL_AXIS_UNUSED
    uint8_t pad0[7];                 //!< +1
    double min;                      //!< +8 minimum of the range
    double max;                      //!< +16 maximum of the range
    uint8_t absolute;                //!< +24 curves on this axis use absolute values
    uint8_t pad1[7];                 //!< +25
    pl_text title;                   //!< +32 axis title and its font
    char16_t format[PL_FORMAT_LEN];  //!< +680 tick-label format ("%.3f")
    uint8_t scale;                   //!< +744 PL_SCALE_LINEAR or PL_SCALE_LOG
    uint8_t line_width;              //!< +745 axis line thickness in pixels
    pl_rgb line_color;               //!< +746
    uint8_t pad2[3];                 //!< +749
    double major_step;               //!< +752 preferred major step in data units; 0 = none
    uint8_t reserved0;               //!< +760
    uint8_t major_divisions;         //!< +761 1..20
    pl_rgb major_grid_color;         //!< +762
    uint8_t major_grid_width;        //!< +765
    uint8_t reserved1;               //!< +766
    uint8_t minor_divisions;         //!< +767 per major division, 1..10 (9 on a log axis)
    pl_rgb minor_grid_color;         //!< +768
    uint8_t minor_grid_width;        //!< +771
    uint8_t major_tick_side;    //!< +772 with major grid and no minor grid: 1 into the plot area
    uint8_t major_tick_width;   //!< +773
    uint8_t major_tick_length;  //!< +774 pixels (minor ticks are half as long)
    pl_rgb major_tick_color;    //!< +775
    uint8_t minor_tick_side;    //!< +778 all other ticks: 1 into the plot area
    uint8_t minor_tick_width;   //!< +779
    uint8_t minor_tick_length;  //!< +780 stored, not used for drawing
    pl_rgb minor_tick_color;    //!< +781
    pl_font label_font;         //!< +784 tick-label font
    uint8_t reserved2[36];      //!< +868
    pl_box title_box;           //!< +904
    uint8_t major_grid;         //!< +936 switches: major grid lines
    uint8_t minor_grid;         //!< +937 minor grid lines
    uint8_t major_ticks;        //!< +938 major ticks
    uint8_t minor_ticks;        //!< +939 minor ticks
    uint8_t show_title;         //!< +940 axis title
    uint8_t show_labels;        //!< +941 tick labels
    uint8_t pad3[2];            //!< +942
};

//! One curve slot (752 bytes).
struct pl_curve {
    uint8_t flags;           //!< +0 PL_HIDDEN in the lower bits = hidden
    uint8_t pad0[3];         //!< +1
    int32_t count;           //!< +4 points (copied from the Y column by validation)
    uint32_t x_slot;         //!< +8 X column reference (run-time; always 0)
    uint32_t y_slot;         //!< +12 Y column reference (run-time; always 0)
    uint32_t x_errors_slot;  //!< +16 X error column reference (run-time; always 0)
    uint32_t y_errors_slot;  //!< +20 Y error column reference (run-time; always 0)
    int32_t x_id;            //!< +24 id of the X column
    int32_t y_id;            //!< +28 id of the Y column
    uint8_t axes;            //!< +32 upper bits 0 bottom / 1 top; lower bits 0 left / 1 right
    uint8_t pad1[7];         //!< +33
    pl_text legend;          //!< +40 legend entry (text rebuilt by validation)
    pl_box legend_box;       //!< +688
    uint8_t line;            //!< +720 upper bits line style, lower bits connection 1..5
    uint8_t line_width;      //!< +721
    pl_rgb line_color;       //!< +722
    uint8_t x_error_style;   //!< +725
    uint8_t x_error_width;   //!< +726
    pl_rgb x_error_color;    //!< +727
    uint8_t y_error_style;   //!< +730
    uint8_t y_error_width;   //!< +731
    pl_rgb y_error_color;    //!< +732
    uint8_t symbol;          //!< +735 0 none, 2 dot, ..., 0x70 triangle right; bit 0 filled
    uint8_t symbol_size;     //!< +736 half-width in pixels
    pl_rgb symbol_color;     //!< +737
    uint8_t y_drop_style;    //!< +740 drop lines to the Y axis (horizontal)
    uint8_t y_drop_width;    //!< +741
    pl_rgb y_drop_color;     //!< +742
    uint8_t x_drop_style;    //!< +745 drop lines to the X axis (vertical)
    uint8_t x_drop_width;    //!< +746
    pl_rgb x_drop_color;     //!< +747
    uint8_t show_legend;     //!< +750
    uint8_t pad2;            //!< +751
};

//! A vertical or horizontal reference line (64 bytes), in data units.
struct pl_refline {
    uint8_t reserved0[4];   //!< +0
    uint8_t flags;          //!< +4 PL_HIDDEN in the lower bits = hidden
    uint8_t pad0[3];        //!< +5
    pl_box ends;            //!< +8 vertical: x = x0 from y0 to y1; horizontal: y = y0 from x0 to x1
    pl_rgb color;           //!< +40
    uint8_t style;          //!< +43 upper bits the line style (anything outside 0x20..0x50: solid)
    int32_t width;          //!< +44
    uint8_t reserved1[16];  //!< +48
};

//! A line annotation (64 bytes), in frame units.
struct pl_line {
    uint8_t reserved0[4];  //!< +0
    uint8_t flags;         //!< +4
    uint8_t pad0[3];       //!< +5
    pl_box ends;           //!< +8 start x0, y0; end x1, y1
    pl_rgb color;          //!< +40
    uint8_t style;         //!< +43
    int32_t width;         //!< +44
    int32_t reserved1[2];  //!< +48
    uint8_t arrows;        //!< +56 upper bits 0x10 start, 0x20 end; lower bits 1 filled, 2 open
    uint8_t direction;     //!< +57 1 when, in pixels, the end lies above the start
    uint8_t reserved2[6];  //!< +58
};

//! A rectangle or ellipse annotation (56 bytes), in frame units.
struct pl_shape {
    uint8_t reserved0[4];  //!< +0
    uint8_t flags;         //!< +4
    uint8_t pad0[3];       //!< +5
    pl_box box;            //!< +8
    pl_rgb line_color;     //!< +40
    pl_rgb fill_color;     //!< +43
    uint8_t style;         //!< +46 upper bits the line style, bit 0 filled
    uint8_t pad1;          //!< +47
    int32_t width;         //!< +48
    uint8_t reserved1[4];  //!< +52
};

//! The stored plot record (35616 bytes).
struct plot_t {
    uint8_t format_mark;              //!< 0 written as 16, not otherwise interpreted
    uint8_t pad0[3];                  //!< 1
    uint32_t window_slot;             //!< 4 window (run-time; always 0)
    uint32_t surface_slot;            //!< 8 drawing surface (run-time; always 0)
    pl_rgb frame_color;               //!< 12 fills the frame outside the plot area
    pl_rgb area_color;                //!< 15 fills the plot area; fill of hollow symbols
    uint8_t pad1[6];                  //!< 18
    pl_box frame;                     //!< 24 graph frame
    pl_box area;                      //!< 56 plot area
    pl_box spare;                     //!< 88 spare box: kept, normalised, copied, never drawn
    pl_text title;                    //!< 120
    uint8_t show_title;               //!< 768
    uint8_t pad2[7];                  //!< 769
    pl_axis axes[4];                  //!< 776 bottom, left, top, right
    char16_t link[2][PL_LINK_LEN];    //!< 4552 link formulas of the bottom and left axes
    int32_t curve_count;              //!< 5576 0..16
    int32_t active_curve;             //!< 5580 marked in the legend
    pl_curve curves[PL_MAX_CURVES];   //!< 5584
    int32_t vline_count;              //!< 17616 valid 1..16
    int32_t hline_count;              //!< 17620 valid 1..16
    pl_refline vlines[PL_MAX_ITEMS];  //!< 17624
    pl_refline hlines[PL_MAX_ITEMS];  //!< 18648
    int32_t text_count;               //!< 19672 0..16
    uint8_t pad3[4];                  //!< 19676
    pl_text texts[PL_MAX_ITEMS];      //!< 19680 text annotations
    int32_t line_count;               //!< 30048
    uint8_t pad4[4];                  //!< 30052
    pl_line lines[PL_MAX_ITEMS];      //!< 30056 line annotations
    int32_t rect_count;               //!< 31080
    uint8_t pad5[4];                  //!< 31084
    pl_shape rects[PL_MAX_ITEMS];     //!< 31088 rectangles
    int32_t ellipse_count;            //!< 31984
    uint8_t pad6[4];                  //!< 31988
    pl_shape ellipses[PL_MAX_ITEMS];  //!< 31992
    uint8_t drawing_guard;            //!< 32888 1 while the curves are being drawn
    uint8_t pad7[7];                  //!< 32889
    double tick_steps[8];      //!< 32896 (major, minor) for bottom, top, left, right (run-time)
    double width_px;           //!< 32960 drawing-surface width in pixels (run-time)
    double height_px;          //!< 32968 drawing-surface height in pixels (run-time)
    pl_rect frame_px;          //!< 32976 (run-time, like every *_px field)
    pl_rect area_px;           //!< 32992
    pl_rect title_px;          //!< 33008
    pl_rect axis_title_px[4];  //!< 33024 by axis index
    pl_rect tick_label_px[4];  //!< 33088 by axis index
    pl_rect legend_px;         //!< 33152 whole legend
    pl_rect legend_entry_px[PL_MAX_CURVES];  //!< 33168
    uint8_t reserved0[512];                  //!< 33424
    pl_rect text_px[PL_MAX_ITEMS];           //!< 33936
    pl_rect line_px[PL_MAX_ITEMS];           //!< 34192
    pl_rect rect_px[PL_MAX_ITEMS];           //!< 34448
    pl_rect ellipse_px[PL_MAX_ITEMS];        //!< 34704
    uint32_t hit_upper_slot[PL_MAX_CURVES];  //!< 34960 hit-point arrays (run-time; always 0)
    uint32_t hit_lower_slot[PL_MAX_CURVES];  //!< 35024
    int32_t invalid;                         //!< 35088 invalid mark
    char16_t message[PL_MESSAGE_LEN];        //!< 35092 message of the last failure
    int32_t max_points;                      //!< 35604 points drawn per curve, 32..1024
    //! Automatic scaling extends linear ranges outwards to a whole number of
    //! round tick steps (1, 2 or 5 times a power of ten): 1 on, 0 off (the
    //! byte is zero in every file written before it had a meaning).
    uint8_t round_limits;    //!< 35608
    uint8_t reserved1[7];    //!< 35609
};

static_assert(sizeof(pl_font) == 84);
static_assert(offsetof(pl_font, color) == 64);
static_assert(offsetof(pl_font, size) == 68);
static_assert(offsetof(pl_font, orientation) == 72);
static_assert(offsetof(pl_font, style) == 76);
static_assert(offsetof(pl_font, object_slot) == 80);

static_assert(sizeof(pl_text) == 648);
static_assert(offsetof(pl_text, report_frame) == 4);
static_assert(offsetof(pl_text, flags) == 5);
static_assert(offsetof(pl_text, text) == 6);
static_assert(offsetof(pl_text, length) == 520);
static_assert(offsetof(pl_text, box) == 528);
static_assert(offsetof(pl_text, font) == 560);
static_assert(offsetof(pl_text, report_mark) == 644);

static_assert(sizeof(pl_axis) == 944);
static_assert(offsetof(pl_axis, min) == 8);
static_assert(offsetof(pl_axis, max) == 16);
static_assert(offsetof(pl_axis, absolute) == 24);
static_assert(offsetof(pl_axis, title) == 32);
static_assert(offsetof(pl_axis, format) == 680);
static_assert(offsetof(pl_axis, scale) == 744);
static_assert(offsetof(pl_axis, line_color) == 746);
static_assert(offsetof(pl_axis, major_step) == 752);
static_assert(offsetof(pl_axis, major_divisions) == 761);
static_assert(offsetof(pl_axis, major_grid_color) == 762);
static_assert(offsetof(pl_axis, minor_divisions) == 767);
static_assert(offsetof(pl_axis, minor_grid_color) == 768);
static_assert(offsetof(pl_axis, major_tick_side) == 772);
static_assert(offsetof(pl_axis, major_tick_color) == 775);
static_assert(offsetof(pl_axis, minor_tick_side) == 778);
static_assert(offsetof(pl_axis, minor_tick_color) == 781);
static_assert(offsetof(pl_axis, label_font) == 784);
static_assert(offsetof(pl_axis, title_box) == 904);
static_assert(offsetof(pl_axis, major_grid) == 936);
static_assert(offsetof(pl_axis, show_labels) == 941);

static_assert(sizeof(pl_curve) == 752);
static_assert(offsetof(pl_curve, count) == 4);
static_assert(offsetof(pl_curve, x_slot) == 8);
static_assert(offsetof(pl_curve, y_errors_slot) == 20);
static_assert(offsetof(pl_curve, x_id) == 24);
static_assert(offsetof(pl_curve, y_id) == 28);
static_assert(offsetof(pl_curve, axes) == 32);
static_assert(offsetof(pl_curve, legend) == 40);
static_assert(offsetof(pl_curve, legend_box) == 688);
static_assert(offsetof(pl_curve, line) == 720);
static_assert(offsetof(pl_curve, x_error_style) == 725);
static_assert(offsetof(pl_curve, y_error_style) == 730);
static_assert(offsetof(pl_curve, symbol) == 735);
static_assert(offsetof(pl_curve, symbol_color) == 737);
static_assert(offsetof(pl_curve, y_drop_style) == 740);
static_assert(offsetof(pl_curve, x_drop_style) == 745);
static_assert(offsetof(pl_curve, x_drop_color) == 747);
static_assert(offsetof(pl_curve, show_legend) == 750);

static_assert(sizeof(pl_refline) == 64);
static_assert(offsetof(pl_refline, flags) == 4);
static_assert(offsetof(pl_refline, ends) == 8);
static_assert(offsetof(pl_refline, color) == 40);
static_assert(offsetof(pl_refline, style) == 43);
static_assert(offsetof(pl_refline, width) == 44);

static_assert(sizeof(pl_line) == 64);
static_assert(offsetof(pl_line, color) == 40);
static_assert(offsetof(pl_line, width) == 44);
static_assert(offsetof(pl_line, arrows) == 56);
static_assert(offsetof(pl_line, direction) == 57);

static_assert(sizeof(pl_shape) == 56);
static_assert(offsetof(pl_shape, box) == 8);
static_assert(offsetof(pl_shape, line_color) == 40);
static_assert(offsetof(pl_shape, fill_color) == 43);
static_assert(offsetof(pl_shape, style) == 46);
static_assert(offsetof(pl_shape, width) == 48);

static_assert(sizeof(plot_t) == PL_PLOT_SIZE);
static_assert(offsetof(plot_t, window_slot) == 4);
static_assert(offsetof(plot_t, surface_slot) == 8);
static_assert(offsetof(plot_t, frame_color) == 12);
static_assert(offsetof(plot_t, area_color) == 15);
static_assert(offsetof(plot_t, frame) == 24);
static_assert(offsetof(plot_t, area) == 56);
static_assert(offsetof(plot_t, spare) == 88);
static_assert(offsetof(plot_t, title) == 120);
static_assert(offsetof(plot_t, show_title) == 768);
static_assert(offsetof(plot_t, axes) == 776);
static_assert(offsetof(plot_t, link) == 4552);
static_assert(offsetof(plot_t, curve_count) == 5576);
static_assert(offsetof(plot_t, active_curve) == 5580);
static_assert(offsetof(plot_t, curves) == 5584);
static_assert(offsetof(plot_t, vline_count) == 17616);
static_assert(offsetof(plot_t, hline_count) == 17620);
static_assert(offsetof(plot_t, vlines) == 17624);
static_assert(offsetof(plot_t, hlines) == 18648);
static_assert(offsetof(plot_t, text_count) == 19672);
static_assert(offsetof(plot_t, texts) == 19680);
static_assert(offsetof(plot_t, line_count) == 30048);
static_assert(offsetof(plot_t, lines) == 30056);
static_assert(offsetof(plot_t, rect_count) == 31080);
static_assert(offsetof(plot_t, rects) == 31088);
static_assert(offsetof(plot_t, ellipse_count) == 31984);
static_assert(offsetof(plot_t, ellipses) == 31992);
static_assert(offsetof(plot_t, drawing_guard) == 32888);
static_assert(offsetof(plot_t, tick_steps) == 32896);
static_assert(offsetof(plot_t, width_px) == 32960);
static_assert(offsetof(plot_t, height_px) == 32968);
static_assert(offsetof(plot_t, frame_px) == 32976);
static_assert(offsetof(plot_t, area_px) == 32992);
static_assert(offsetof(plot_t, title_px) == 33008);
static_assert(offsetof(plot_t, axis_title_px) == 33024);
static_assert(offsetof(plot_t, tick_label_px) == 33088);
static_assert(offsetof(plot_t, legend_px) == 33152);
static_assert(offsetof(plot_t, legend_entry_px) == 33168);
static_assert(offsetof(plot_t, reserved0) == 33424);
static_assert(offsetof(plot_t, text_px) == 33936);
static_assert(offsetof(plot_t, line_px) == 34192);
static_assert(offsetof(plot_t, rect_px) == 34448);
static_assert(offsetof(plot_t, ellipse_px) == 34704);
static_assert(offsetof(plot_t, hit_upper_slot) == 34960);
static_assert(offsetof(plot_t, hit_lower_slot) == 35024);
static_assert(offsetof(plot_t, invalid) == 35088);
static_assert(offsetof(plot_t, message) == 35092);
static_assert(offsetof(plot_t, max_points) == 35604);
static_assert(offsetof(plot_t, round_limits) == 35608);
static_assert(offsetof(plot_t, reserved1) == 35609);

// The stored image of a record: the record itself, PL_PLOT_SIZE bytes.
inline const uint8_t* pl_image_bytes(const plot_t& plot) {
    return reinterpret_cast<const uint8_t*>(&plot);
}
inline uint8_t* pl_image_bytes(plot_t& plot) {
    return reinterpret_cast<uint8_t*>(&plot);
}

// Index into plot_t::tick_steps of the major step of an axis (the minor step
// follows it): the steps are kept for bottom, top, left, right.
inline int pl_tick_step_index(int axis) {
    static constexpr int index[4] = {0, 4, 2, 6};
    return (axis >= 0 && axis < 4) ? index[axis] : 0;
}

// ---------------------------------------------------------------------------
// Run-time references of one graph (never stored).

//! References of one curve slot.
struct pl_curve_refs {
    vector_t* x = nullptr;          //!< X column (owned by the document)
    vector_t* y = nullptr;          //!< Y column
    vector_t* x_errors = nullptr;   //!< X error column (no operation attaches one)
    vector_t* y_errors = nullptr;   //!< Y error column (likewise)
    pl_font_ref legend_font;        //!< legend font object
    pl_point* hit_upper = nullptr;  //!< caller-owned array: upper hit points of the drawn points
    pl_point* hit_lower = nullptr;  //!< caller-owned array: lower hit points
    int hit_capacity = 0;           //!< points each hit array holds
};

struct pl_runtime {
    pl_surface* window = nullptr;   //!< window whose client area is drawn into (not owned)
    pl_surface* surface = nullptr;  //!< drawing surface (not owned)
    pl_font_ref title_font;
    pl_font_ref axis_title_font[4];  //!< by axis index
    pl_font_ref tick_label_font[4];  //!< by axis index
    pl_curve_refs curves[PL_MAX_CURVES];
    pl_font_ref text_font[PL_MAX_ITEMS];  //!< text annotations
    //! Curves per axis (by axis index) counted by the last pl_validate in
    //! PL_VALIDATE_DRAW mode, for the axis drawing.
    int axis_curves[4] = {0, 0, 0, 0};

    pl_runtime() = default;
    pl_runtime(const pl_runtime&) = delete;
    pl_runtime& operator=(const pl_runtime&) = delete;
};

//! A graph: the stored record and its run-time references.
struct pl_graph {
    plot_t image{};  //!< zeroed until pl_set_defaults or a read fills it
    pl_runtime run;
};

// ---------------------------------------------------------------------------
// Routines of the record.

// Fills the record with the built-in defaults: the whole image is zeroed, then
// format mark 16, maximum points 128, all counts 0, every text, line,
// rectangle, ellipse and reference-line slot at its defaults, the title font
// (Tahoma 8 pt, black), the four axes (pl_axis_set_defaults), frame 0,0,1,1,
// plot area 0.14,0.14,0.86,0.86, spare box 0.14,0.01,0.86,0.04, the 16 curve
// slots (pl_curve_reset with defaults), active curve 0, empty link formulas.
// Every run-time reference is dropped. The drawing guard is set while it runs.
void pl_set_defaults(pl_graph* plot, ml_status* status = nullptr);

// Sets one axis (0..3; other values are ignored) to its defaults, including
// its title box and font colours (black on bottom and left, 80,140,200 on top
// and right). The axis's two font objects are rebuilt.
void pl_axis_set_defaults(pl_graph* plot, int axis, ml_status* status = nullptr);

// Clears curve slot 0..15 (other values are ignored): flags, count, column
// references, ids, axes byte, legend font object, hit-point arrays. With
// `defaults` also the curve's style, legend font (Tahoma 8 pt, black), show
// legend 1 and the default legend box (stacked under the previous slot's).
void pl_curve_reset(pl_graph* plot, int slot, bool defaults, ml_status* status = nullptr);

// Adds the curve (x, y) and returns its slot index, or -1.
// -1 without a message: either column missing or without values, x not of
// role 0x10, y not of role 0x20, counts unequal or outside 1..8192.
// When a curve with y's id exists it is made visible and its index returned.
// With 16 curves: message "Maximum number of curves reached.", -1, and the
// invalid mark stays set; a curve count outside 0..16 also leaves the mark set.
// A new curve takes the next slot, keeping the slot's stored style, legend
// font and box; y's x id becomes x's id and y's status byte 0.
int pl_curve_add(pl_graph* plot, vector_t* x, vector_t* y, ml_status* status = nullptr);

// Removes curve `index` (ignored when out of range): later slots move down one
// place, the last used slot is cleared without defaults, the count drops.
void pl_curve_remove(pl_graph* plot, int index, ml_status* status = nullptr);

// The same for the first curve whose Y column id is `y_id` (none: nothing).
void pl_curve_remove_column(pl_graph* plot, int32_t y_id, ml_status* status = nullptr);

// Copies slot b onto slot a (both below the curve count): flags, count,
// references, ids, axes, style bytes, show legend, legend font fields, legend
// box, hit-point arrays; a's legend font object is rebuilt. Not the legend text.
void pl_curve_move(pl_graph* plot, int a, int b, ml_status* status = nullptr);

// Checks and repairs the record; returns the invalid mark (0 = valid, else the
// reason is in the record's message).
// PL_VALIDATE_DRAW: before drawing. Needs a window or drawing surface ("Invalid
// plot frame."), the title font object ("Invalid font."), 1..16 curves
// ("Invalid number of curves."), curves whose columns match ("Invalid curve
// data."), valid axes ("Invalid axis properties."), a visible curve ("Nothing
// to plot."). Normalises the boxes, computes the tick steps and rebuilds the
// legend texts. On a failure after the font check (except the axes) the frame
// is drawn without curves through pl_draw_frame.
// PL_VALIDATE_RESET: drops every run-time reference and clears the curve
// count, active curve and each slot's count and ids; checks the axes.
// Both modes: maximum points forced into 32..1024 (0 gives 128); a reference
// line or annotation count outside 0..16 becomes 0.
int pl_validate(pl_graph* plot, int mode, ml_status* status = nullptr);

// Copies `source` into `destination` for saving or as a format: the whole
// image, then in the copy no run-time references, no curves (count, active
// curve and every slot's count become 0; the ids stay) and the invalid mark
// clear. A missing record fails the status with "Invalid plot.".
void pl_copy(pl_graph* destination, const pl_graph* source, ml_status* status = nullptr);

// Copies the appearance of `source` onto `destination` (Paste Format): colours,
// fonts, styles, switches, divisions, formats, boxes of frame, plot area and
// spare, the round-limits switch; not texts, ranges, axis title boxes, counts,
// references or item positions. Every font object of the destination is rebuilt.
void pl_copy_format(pl_graph* destination, const pl_graph* source, ml_status* status = nullptr);

// Drops every run-time reference of the graph (window, surface, font objects,
// column references, hit-point arrays) and zeroes every run-time slot of the
// image. Unconditional (the invalid mark is not consulted): call it after
// reading a record from a file, before pl_validate in PL_VALIDATE_RESET mode.
void pl_clear_runtime(pl_graph* plot);

// Builds every font object of the graph from its font fields (title, axis
// titles, tick labels, the legends of the used curve slots, the text
// annotations below their count) with the graph's drawing surface, else its
// window; the font objects of unused slots are deleted. Without
// either, or when the surface cannot build one, the objects stay empty. Used
// when a view attaches to a graph. Changes no stored field.
void pl_build_fonts(pl_graph* plot);

// Which font of a graph.
enum class pl_font_kind {
    title,       //!< the plot title (index unused)
    axis_title,  //!< axis `index` title
    tick_label,  //!< axis `index` tick labels
    legend,      //!< curve slot `index` legend
    text,        //!< text annotation `index`
};
// The stored fields of a font of the graph (null for an index out of range).
pl_font* pl_font_fields(plot_t& plot, pl_font_kind kind, int index);
// The font object held for it (null reference when none or out of range).
pl_font_ref* pl_font_object_ref(pl_runtime& run, pl_font_kind kind, int index);
// Deletes the font object and builds a new one from the fields; call after
// changing a font's fields.
void pl_font_rebuild(pl_graph* plot, pl_font_kind kind, int index);
// The font request a font's fields give at `pixels_per_inch` (escapement 0).
pl_font_request pl_font_request_from(const pl_font& font, int32_t pixels_per_inch);

// Box normalisation: a width or height outside (0.001, 1) counts as 0.05; a box
// reaching outside 0..1 is moved inside keeping that size; a box inside 0..1
// is left unchanged. A NaN coordinate counts as outside.
void pl_normalize_box(pl_box& box);

// The record's message (cut at its capacity when unterminated), and setting it.
std::u16string pl_message(const plot_t& plot);
void pl_set_message(plot_t& plot, std::u16string_view text);

// A text field's text, cut at `capacity` units when it has no terminator.
std::u16string pl_field_text(const char16_t* field, int capacity);

// True when a flags byte marks its item hidden.
inline bool pl_is_hidden(uint8_t flags) {
    return (flags & PL_HIDDEN) == PL_HIDDEN;
}

#pragma once
// The application's settings block: the 1408 bytes of "options.par", written
// and read byte for byte (little-endian integers, IEEE 754 doubles, UTF-16
// texts). Offsets are fixed by static_asserts below; every fill byte is a
// named field that stays zero.
//
// Rectangles of the tool windows are fractions (0..1) of the main window: left,
// top, right, bottom. Of the default fit record only the iterations and the
// damping are used (a new document's fit starts with them).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "libmath/ml_fit_record.h"
#include "libplot/pl_plot.h"

inline constexpr int APP_OPTIONS_SIZE = 1408;  //!< bytes of "options.par"

// Import settings' defaults.
inline constexpr char16_t APP_DEFAULT_DELIMITER = 9;  //!< tab
inline constexpr int32_t APP_DEFAULT_IMPORT_ROWS = 32;

// Fit defaults and the bounds loadSettings accepts.
inline constexpr double APP_DEFAULT_DAMPING = 10.0;
inline constexpr int32_t APP_DEFAULT_ITERATIONS = 256;
inline constexpr double APP_TOLERANCE_MIN = 2.220446049250313e-15;
inline constexpr double APP_TOLERANCE_MAX = 1.0;
inline constexpr double APP_DAMPING_MIN = 1e-12;
inline constexpr double APP_DAMPING_MAX = 1e12;
inline constexpr int32_t APP_ITERATIONS_MIN = 1;
inline constexpr int32_t APP_ITERATIONS_MAX = 512;

// Main window state at start.
inline constexpr uint8_t APP_WINDOW_NORMAL = 0;
inline constexpr uint8_t APP_WINDOW_MAXIMISED = 1;
inline constexpr uint8_t APP_WINDOW_MINIMISED = 2;

struct app_options_t {
    uint8_t window_state;    //!< 0 main window state at start: 0 normal, 1 maximised, 2 minimised
    uint8_t pad0[7];         //!< 1
    double console_rect[4];  //!< 8 console window: left, top, right, bottom (fractions)
    double output_rect[4];   //!< 40 output window
    double note_rect[4];     //!< 72 note window
    uint8_t pad1[64];        //!< 104
    int32_t reserved0;       //!< 168 0
    char16_t delimiter;      //!< 172 import delimiter: 9 tab, 59 semicolon, 32 space
    uint8_t pad2[2];         //!< 174
    int32_t rows_to_skip;    //!< 176 import rows to skip (0 after every load)
    int32_t read_titles;     //!< 180 import reads a titles row (0/1)
    int32_t reserved1;       //!< 184 2
    int32_t
        import_rows;  //!< 188 import number of rows (dialogs; a direct import stores the rows read)
    int32_t reserved2;      //!< 192 0
    uint8_t pad3[4];        //!< 196
    int32_t import_dialog;  //!< 200 1 = opened or dropped text files go through the import dialog
    uint8_t pad4[4];        //!< 204
    uint8_t angle_unit;     //!< 208 expression library: 0 radian, 1 degree, 2 grad
    uint8_t pad5[3];        //!< 209
    pl_font console_font;   //!< 212 console font (its object slot always 0 in the file)
    double tolerance;       //!< 296 fitting tolerance
    double rel_tolerance;   //!< 304 fitting relative tolerance
    uint8_t pad6[88];       //!< 312
    fit_t default_fit;      //!< 400 default fit record: iterations (1344) and damping (1352)
    uint8_t pad7[32];       //!< 1376
};

static_assert(std::endian::native == std::endian::little, "stored records are little-endian");
static_assert(std::is_standard_layout_v<app_options_t> &&
              std::is_trivially_copyable_v<app_options_t>);
static_assert(sizeof(app_options_t) == APP_OPTIONS_SIZE);
static_assert(offsetof(app_options_t, console_rect) == 8);
static_assert(offsetof(app_options_t, output_rect) == 40);
static_assert(offsetof(app_options_t, note_rect) == 72);
static_assert(offsetof(app_options_t, reserved0) == 168);
static_assert(offsetof(app_options_t, delimiter) == 172);
static_assert(offsetof(app_options_t, rows_to_skip) == 176);
static_assert(offsetof(app_options_t, read_titles) == 180);
static_assert(offsetof(app_options_t, reserved1) == 184);
static_assert(offsetof(app_options_t, import_rows) == 188);
static_assert(offsetof(app_options_t, reserved2) == 192);
static_assert(offsetof(app_options_t, import_dialog) == 200);
static_assert(offsetof(app_options_t, angle_unit) == 208);
static_assert(offsetof(app_options_t, console_font) == 212);
static_assert(offsetof(app_options_t, tolerance) == 296);
static_assert(offsetof(app_options_t, rel_tolerance) == 304);
static_assert(offsetof(app_options_t, default_fit) == 400);
static_assert(offsetof(app_options_t, default_fit) + offsetof(fit_t, iterations) == 1344);
static_assert(offsetof(app_options_t, default_fit) + offsetof(fit_t, damping) == 1352);

// Sets the whole block to the defaults: window state normal, empty rectangles,
// import settings (tab, 0 rows to skip, titles read, 32 rows, reserved 0, 2, 0,
// import dialog on), radian, console font "Lucida Sans Unicode" black 9 points
// plain, tolerance 1e-9, relative tolerance 0.001, default fit record with 256
// iterations and damping 10 (the rest zero).
void appOptionsSetDefaults(app_options_t& options);

// Puts the import settings back to their defaults: delimiter tab, number of
// rows 32, read titles 1, reserved values 2, 0 and 0.
void appOptionsResetImport(app_options_t& options);

#pragma once
// The graph options without windows: what each page of the "Graph Options"
// sheet (graph/widgets/graph_options_sheet.h) loads from a graph's plot record
// and writes back into it, the values behind the picker lists, the trial of an
// axis link formula through the line interpreter, and "Set as default".
//
// Every page keeps its values in an *Options record; the style and colour
// pickers carry a "changed" flag each, and only changed pickers are written
// back, so that opening a page and applying it leaves the styles it did not
// touch as they were.
//
// Numbers typed into the pages are read with ml_parse_double (the program's
// one rule for number text). A NumberField remembers the text it was loaded
// with and the exact value behind it: while the text is left as shown, the
// exact value is written back, so that a range shown with few digits is not
// cut to them by an apply.

#include <QString>
#include <cstdint>

#include "graph/coordinate_readout.h"
#include "libplot/pl_plot.h"

class Application;

// The pages, in their tab order.
enum class GraphOptionsPage { Curve = 0, Axes = 1, Line = 2, Scale = 3, General = 4 };

// ---------------------------------------------------------------------------
// Picker values.

struct GraphColorEntry {
    const char* name;
    pl_rgb color;
};
// The named colours of the colour picker, in list order; "Custom" and "..."
// follow them.
inline constexpr GraphColorEntry kGraphColors[16] = {
    {"Black", {0, 0, 0}},        {"White", {255, 255, 255}}, {"Red", {255, 0, 0}},
    {"Green", {0, 128, 0}},      {"Blue", {0, 0, 255}},      {"Yellow", {255, 255, 0}},
    {"Navy", {0, 0, 128}},       {"Maroon", {128, 0, 0}},    {"Olive", {128, 128, 0}},
    {"Purple", {128, 0, 128}},   {"Teal", {0, 128, 128}},    {"Grey", {128, 128, 128}},
    {"Silver", {192, 192, 192}}, {"Lime", {0, 255, 0}},      {"Magenta", {255, 0, 255}},
    {"Aqua", {0, 255, 255}},
};
// The "Custom" entry's colour until the colour dialog changes it.
inline constexpr pl_rgb kGraphCustomColor{64, 64, 64};

struct GraphPickerEntry {
    const char* name;
    uint8_t value;
};
// Line styles (upper four bits of a style byte); the empty entry is "none".
inline constexpr GraphPickerEntry kGraphLineStyles[6] = {
    {"Solid", PL_STYLE_SOLID},
    {"Dash", PL_STYLE_DASH},
    {"Dot", PL_STYLE_DOT},
    {"Dash Dot", PL_STYLE_DASH_DOT},
    {"Dash Dot Dot", PL_STYLE_DASH_DOT_DOT},
    {"", PL_STYLE_NONE},
};
// Symbols: each shape twice, hollow then filled; the empty entry is "none".
inline constexpr GraphPickerEntry kGraphSymbols[20] = {
    {"None", 0},
    {"Dot", 2},
    {"Plus", 4},
    {"Minus", 6},
    {"Bar", 8},
    {"Circle", 0x10},
    {"Circle", 0x11},
    {"Square", 0x20},
    {"Square", 0x21},
    {"Diamond", 0x30},
    {"Diamond", 0x31},
    {"Triangle Up", 0x40},
    {"Triangle Up", 0x41},
    {"Triangle Down", 0x50},
    {"Triangle Down", 0x51},
    {"Triangle Left", 0x60},
    {"Triangle Left", 0x61},
    {"Triangle Right", 0x70},
    {"Triangle Right", 0x71},
    {"", 0},
};
// Connections (lower four bits of a curve's line byte).
inline constexpr GraphPickerEntry kGraphConnections[5] = {
    {"Straight", 1},         {"Step Horz", 2},        {"Step Vert", 3},
    {"Step Horz Center", 4}, {"Step Vert Center", 5},
};

// The first entry of `table` with that value, or -1.
template <int N>
int graphPickerIndex(const GraphPickerEntry (&table)[N], uint8_t value) {
    for (int i = 0; i < N; ++i)
        if (table[i].value == value) return i;
    return -1;
}
// The named colour entry of a colour, or -1 (the colour is a custom one).
int graphColorIndex(pl_rgb color);

// ---------------------------------------------------------------------------
// Number fields.

struct NumberField {
    QString text;      //!< as typed
    QString shown;     //!< as loaded
    double value = 0;  //!< the exact value behind `shown`

    // A field showing `v` as `display`.
    static NumberField of(double v, const QString& display) { return {display, display, v}; }
    bool edited() const { return text != shown; }
    // The exact loaded value while the text is as shown, else the text read
    // with ml_parse_double (texts longer than `maxLength` characters count as 0).
    double read(int maxLength = 255) const;
    // The field may be applied: unchanged, or holding one whole number of at
    // most `maxLength` characters. A text that is no number ("", "1..2",
    // "-") must not be read as 0.
    bool isNumber(int maxLength = 255) const;
};

// A number as the pages show it (ml_number_to_text).
QString graphNumberText(double value);

// ---------------------------------------------------------------------------
// Curve page.

struct CurveOptions {
    QString legend;
    bool showLegend = true;
    uint8_t lineStyle = PL_STYLE_SOLID;  //!< upper four bits
    int lineWidth = 1;                   //!< 1..7
    pl_rgb lineColor{};
    uint8_t connection = 1;  //!< 1..5
    uint8_t symbol = 0;
    int symbolSize = 3;  //!< 1..8
    pl_rgb symbolColor{};
    uint8_t xDropStyle = 0;  //!< drop lines to the X axis (vertical)
    int xDropWidth = 1;
    pl_rgb xDropColor{};
    uint8_t yDropStyle = 0;  //!< drop lines to the Y axis (horizontal)
    int yDropWidth = 1;
    pl_rgb yDropColor{};
};

struct CurveOptionsChanged {
    bool lineStyle = false, lineColor = false, connection = false;
    bool symbol = false, symbolColor = false;
    bool xDropStyle = false, xDropColor = false;
    bool yDropStyle = false, yDropColor = false;
};

// The number of curves (0..16, whatever the record holds).
int graphCurveCount(const plot_t& plot);
// The settings of curve `curve`; false (nothing loaded) when out of range.
bool loadCurveOptions(const plot_t& plot, int curve, CurveOptions& options);
// Writes the legend text (at most 60 characters), show legend, the three
// widths and the symbol size (when in range), and the changed pickers: line
// style and connection (the two halves of the line byte), symbol, drop-line
// styles and the colours. Applying the line colour makes the legend colour
// the line colour when the curve has a line style, else the symbol colour
// when it has a symbol; applying the symbol colour to a curve with a symbol
// and no line makes the legend colour the symbol colour. False when the
// curve is out of range.
bool applyCurveOptions(plot_t& plot, int curve, const CurveOptions& options,
                       const CurveOptionsChanged& changed);
// "Apply To All Curves": the same for every curve, the legend text excepted
// (it belongs to each curve's column). Returns the curves written.
int applyCurveOptionsToAll(plot_t& plot, const CurveOptions& options,
                           const CurveOptionsChanged& changed);

// ---------------------------------------------------------------------------
// Axes page.

struct AxisOptions {
    bool showAxis = true;
    QString title;  //!< at most 246 characters
    bool showTitle = true;
    pl_rgb titleColor{};
    pl_rgb axisColor{};
    int thickness = 1;  //!< written only when 1..7
    pl_rgb labelColor{};
    bool showLabels = true;
    pl_rgb majorColor{};     //!< major grid and major ticks
    int majorDivisions = 5;  //!< written only when 1..20
    bool majorGrid = true;
    bool majorTicks = true;
    pl_rgb minorColor{};     //!< minor grid and minor ticks
    int minorDivisions = 5;  //!< written only when 1..10; 9 on a logarithmic axis
    bool minorGrid = false;
    bool minorTicks = false;
    QString link;  //!< bottom and left axes only
};

struct AxisOptionsChanged {
    bool titleColor = false, axisColor = false, labelColor = false;
    bool majorColor = false, minorColor = false;
};

inline constexpr int kAxisTitleMaxLength = 246;

// The settings of axis 0..3 (bottom, left, top, right); false when out of range.
bool loadAxisOptions(const plot_t& plot, int axis, AxisOptions& options);
// Writes every field of the page into the axis except the link formula (see
// tryLinkFormula). False when the axis is out of range.
bool applyAxisOptions(plot_t& plot, int axis, const AxisOptions& options,
                      const AxisOptionsChanged& changed);
// "Apply To All Axes": the changed colours into all four axes; show title,
// thickness, the four grid and tick switches, show tick labels and both
// division counts into all four; show axis into the bottom and left axes, the
// top axis hidden with a hidden bottom axis and the right axis with a hidden
// left axis.
void applyAxisOptionsToAll(plot_t& plot, const AxisOptions& options,
                           const AxisOptionsChanged& changed);

// The trial of a link formula typed for the bottom (x) or left (y) axis.
struct LinkTrial {
    enum class Outcome {
        NoLink,    //!< not the bottom or left axis: nothing done
        TooShort,  //!< 1 or 2 characters: the edit is emptied, the formula kept
        Removed,   //!< an empty text: the axis has no link formula any more
        Refused,   //!< busy document or refreshing data view: "Internal error."
        Invalid,   //!< "Invalid expression.", nothing stored
        Stored,    //!< evaluated: the answer shown, the formula stored
    };
    Outcome outcome = Outcome::NoLink;
    QString result;  //!< the text shown beside the edit
    bool clearEdit = false;
};

inline constexpr int kLinkMaxLength = 63;  //!< longest formula evaluated

// Tries `text` as the link formula of `axis`: refused while `busy` is set or
// `refreshing`; 64 characters or more are invalid; otherwise, with `busy` set
// meanwhile, the axis variable's value is read ("x=" / "y="), set to the
// axis minimum ("x=%e", at most 31 characters), the formula evaluated, and
// the variable put back with full precision when it could be read. Only a
// formula that evaluates is stored.
LinkTrial tryLinkFormula(plot_t& plot, int axis, const QString& text, int& busy, bool refreshing,
                         const ReadoutEvaluator& evaluate);

// ---------------------------------------------------------------------------
// Line page: reference lines.

enum class RefLineKind { Horizontal, Vertical };

struct RefLineOptions {
    uint8_t style = PL_STYLE_SOLID;
    int width = 1;
    pl_rgb color{0, 64, 64};
    NumberField position;  //!< y of a horizontal line, x of a vertical one
    NumberField min;       //!< the span's ends along the other axis
    NumberField max;
};

struct RefLineChanged {
    bool style = false, color = false;
};

inline constexpr int kRefLineTextLength = 16;

// The lines of the list (the count forced into 0..16).
int refLineCount(const plot_t& plot, RefLineKind kind);
// The settings of line `index`; false when out of range (the options are
// then those of a new line: solid, width 1, the default colour, 0 everywhere).
bool loadRefLineOptions(const plot_t& plot, RefLineKind kind, int index, RefLineOptions& options);
// Writes width, position and span, and the changed style and colour.
bool applyRefLineOptions(plot_t& plot, RefLineKind kind, int index, const RefLineOptions& options,
                         const RefLineChanged& changed);
// Appends a line with the page's values (flags cleared) when the list has
// fewer than 16 lines and none at the same position. Returns its index, or -1.
int addRefLine(plot_t& plot, RefLineKind kind, const RefLineOptions& options);
// Removes the last line of the list; false when the list is empty.
bool removeLastRefLine(plot_t& plot, RefLineKind kind);
// "Apply To All Lines": width, and the changed style and colour, into every line.
int applyRefLineStyleToAll(plot_t& plot, RefLineKind kind, const RefLineOptions& options,
                           const RefLineChanged& changed);

// ---------------------------------------------------------------------------
// Scale page.

enum class LabelFormatKind { None = -1, Decimal = 0, Scientific = 1, General = 2 };

struct ScaleOptions {
    NumberField from;
    NumberField to;
    bool log = false;
    bool absolute = false;
    LabelFormatKind format = LabelFormatKind::Decimal;
    QString pre;  //!< digits before the point, "0".."9"
    QString suf;  //!< digits after the point
    //! The graph's round-limits switch (all axes): automatic scaling widens
    //! linear ranges to round tick steps (plot_t::round_limits).
    bool roundLimits = false;
};

inline constexpr int kScaleTextLength = 29;  //!< longer From and To texts count as 0

// "%" + digits + "f", "e" or "g": both digits nonzero "2.3", only the first
// "4.0", only the second ".2", neither nothing. Empty for no format or digits
// outside 0..9.
QString buildLabelFormat(int pre, int suf, LabelFormatKind kind);
// A digit count typed into Pre or Suf: 0..9, or -1.
int labelDigits(const QString& text);

bool loadScaleOptions(const plot_t& plot, int axis, ScaleOptions& options);
// Writes the round-limits switch and the range when From is below To; then,
// only with both digit counts
// 0..9 and a format chosen, the label format, the scale (9 minor divisions on
// a logarithmic axis) and the absolute-value switch, and returns true. False
// when it stopped after the range.
bool applyScaleOptions(plot_t& plot, int axis, const ScaleOptions& options);

// ---------------------------------------------------------------------------
// General page.

struct GeneralOptions {
    QString title;  //!< at most 254 characters
    pl_rgb titleColor{};
    bool showTitle = false;
    pl_rgb areaColor{255, 255, 255};
    pl_rgb frameColor{255, 255, 255};
    QString maxPoints;  //!< "Maximum points per curve", 32..1024
};

struct GeneralChanged {
    bool titleColor = false, areaColor = false, frameColor = false;
};

inline constexpr int kPlotTitleMaxLength = 254;

void loadGeneralOptions(const plot_t& plot, GeneralOptions& options);
// A maximum of points as applied: the text's number, below 32 → 32, above 1024 → 1024.
int correctedMaxPoints(const QString& text);
// Writes the page; returns the maximum of points stored (to be shown).
int applyGeneralOptions(plot_t& plot, const GeneralOptions& options, const GeneralChanged& changed);

// ---------------------------------------------------------------------------
// "Set as default": the whole graph becomes the application's default graph
// (pl_copy) and is saved to "plotdef.par".
void setGraphAsDefault(Application& app, const pl_graph& graph);

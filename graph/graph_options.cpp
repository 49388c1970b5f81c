/*
 * Moves settings between the plot record and the option structures of the graph's option pages
 * (curves, axes, reference lines, scale, general). Each load function fills an options struct from
 * `plot_t`. Each apply function writes it back. `changed` flags decide whether style and colour
 * fields are written at all, and widths, sizes and division counts outside their ranges leave the
 * stored value as it is. Typed numbers go through `NumberField::read`, which hands back the stored
 * value unless the field was edited. Text fields are cut to their page's limit before they are
 * copied into the record's fixed UTF-16 arrays.
 */
#include "graph/graph_options.h"

#include <algorithm>
#include <cmath>

#include "core/application.h"
#include "core/document.h"
#include "core/number_box.h"
#include "libmath/ml_number.h"

namespace {

std::u16string u16(const QString& text) {
    return text.toStdU16String();
}

// Turns a fixed array of `capacity` UTF-16 units into a QString through pl_field_text.
QString fieldText(const char16_t* field, int capacity) {
    return QString::fromStdU16String(pl_field_text(field, capacity));
}

// The text is cut to `maxLength` QString units before the copy, so the loaders' `.left(n)` and
// this limit agree for each field.
void setField(char16_t* field, int capacity, const QString& text, int maxLength) {
    ml_u16_copy(field, capacity, u16(text.left(maxLength)));
}

bool inRange(int value, int low, int high) {
    return value >= low && value <= high;
}

uint8_t byteOf(bool on) {
    return on ? 1 : 0;
}

// Only the PL_HIDDEN bit changes; every other flag bit is kept.
void setHidden(uint8_t& flags, bool hidden) {
    flags = static_cast<uint8_t>(hidden ? (flags | PL_HIDDEN) : (flags & ~PL_HIDDEN));
}

bool validAxis(int axis) {
    return axis >= 0 && axis < 4;
}

// The legend colour follows the curve: its line colour when it has a line,
// else its symbol colour when it has a symbol.
void legendFollowsLine(pl_curve& c) {
    // The high nibble of `c.line` is the line style. When the curve has neither a line nor a
    // symbol, the legend colour stays as it was.
    if ((c.line & 0xF0) != PL_STYLE_NONE)
        c.legend.font.color = c.line_color;
    else if (c.symbol != 0)
        c.legend.font.color = c.symbol_color;
}

// The legend switch is always written. Each width and size is written only inside its range, so a
// lineWidth of 9 keeps the old width. Styles, the symbol and colours are written only when their
// `changed` flag is set.
void writeCurve(pl_curve& c, const CurveOptions& o, const CurveOptionsChanged& changed) {
    c.show_legend = byteOf(o.showLegend);
    if (inRange(o.lineWidth, 1, 7)) c.line_width = static_cast<uint8_t>(o.lineWidth);
    if (inRange(o.symbolSize, 1, 8)) c.symbol_size = static_cast<uint8_t>(o.symbolSize);
    if (inRange(o.xDropWidth, 1, 7)) c.x_drop_width = static_cast<uint8_t>(o.xDropWidth);
    if (inRange(o.yDropWidth, 1, 7)) c.y_drop_width = static_cast<uint8_t>(o.yDropWidth);
    // `c.line` packs the style in the high nibble and the connection in the low one, and each
    // write keeps the other half. For example, 0x23 with lineStyle 0x40 becomes 0x43, and then
    // connection 0x05 gives 0x45.
    if (changed.lineStyle) c.line = static_cast<uint8_t>((o.lineStyle & 0xF0) | (c.line & 0x0F));
    if (changed.connection) c.line = static_cast<uint8_t>((c.line & 0xF0) | (o.connection & 0x0F));
    if (changed.symbol) c.symbol = o.symbol;
    // Only the high nibble of a drop style is stored; its low bits end up zero.
    if (changed.xDropStyle) c.x_drop_style = static_cast<uint8_t>(o.xDropStyle & 0xF0);
    if (changed.yDropStyle) c.y_drop_style = static_cast<uint8_t>(o.yDropStyle & 0xF0);
    if (changed.xDropColor) c.x_drop_color = o.xDropColor;
    if (changed.yDropColor) c.y_drop_color = o.yDropColor;
    // This runs after the style write above, so the legend colour follows the line style that was
    // just set.
    if (changed.lineColor) {
        c.line_color = o.lineColor;
        legendFollowsLine(c);
    }
    // A new symbol colour reaches the legend only when the curve draws symbols and no line,
    // matching legendFollowsLine.
    if (changed.symbolColor) {
        c.symbol_color = o.symbolColor;
        if (c.symbol != 0 && (c.line & 0xF0) == PL_STYLE_NONE) c.legend.font.color = c.symbol_color;
    }
}

pl_refline* refLines(plot_t& plot, RefLineKind kind) {
    return kind == RefLineKind::Horizontal ? plot.hlines : plot.vlines;
}

int32_t& refLineCountField(plot_t& plot, RefLineKind kind) {
    return kind == RefLineKind::Horizontal ? plot.hline_count : plot.vline_count;
}

// The position of a line: y of a horizontal one, x of a vertical one.
double refLinePosition(const pl_refline& line, RefLineKind kind) {
    return kind == RefLineKind::Horizontal ? line.ends.y0 : line.ends.x0;
}

// A horizontal line keeps y at `position` and runs x from min to max; a vertical one is the
// transpose. loadRefLineOptions and refLinePosition read the ends back in the same way.
void writeRefLineEnds(pl_refline& line, RefLineKind kind, double position, double min, double max) {
    if (kind == RefLineKind::Horizontal)
        line.ends = {min, position, max, position};
    else
        line.ends = {position, min, position, max};
}

}  // namespace

// A linear search of the 16 palette entries; -1 when the colour is not one of them.
int graphColorIndex(pl_rgb color) {
    for (int i = 0; i < 16; ++i)
        if (kGraphColors[i].color == color) return i;
    return -1;
}

// An unedited field returns its stored double, so a value shown through graphNumberText comes back
// without rounding. Text longer than `maxLength`, or a non-finite parse result, gives 0.
double NumberField::read(int maxLength) const {
    if (!edited()) return value;
    if (text.size() > maxLength) return 0;
    const std::u16string t = u16(text);
    const double v = ml_parse_double(t.c_str(), nullptr, nullptr);
    return std::isfinite(v) ? v : 0;
}

// An unedited field always counts as a number, even when its text would not parse.
bool NumberField::isNumber(int maxLength) const {
    if (!edited()) return true;
    return text.size() <= maxLength && isNumberText(text);
}

QString graphNumberText(double value) {
    return QString::fromStdU16String(ml_number_to_text(value));
}

// ---------------------------------------------------------------------------
// Curve page

int graphCurveCount(const plot_t& plot) {
    // Clamping keeps a negative or oversized count from indexing outside `plot.curves`.
    return std::clamp<int32_t>(plot.curve_count, 0, PL_MAX_CURVES);
}

bool loadCurveOptions(const plot_t& plot, int curve, CurveOptions& o) {
    if (curve < 0 || curve >= graphCurveCount(plot)) return false;
    const pl_curve& c = plot.curves[curve];
    // The 60-character cut matches the limit applyCurveOptions writes with.
    o.legend = fieldText(c.legend.text, PL_TEXT_LEN).left(60);
    o.showLegend = c.show_legend != 0;
    o.lineStyle = c.line & 0xF0;
    o.lineWidth = c.line_width;
    o.lineColor = c.line_color;
    o.connection = c.line & 0x0F;
    o.symbol = c.symbol;
    o.symbolSize = c.symbol_size;
    o.symbolColor = c.symbol_color;
    o.xDropStyle = c.x_drop_style & 0xF0;
    o.xDropWidth = c.x_drop_width;
    o.xDropColor = c.x_drop_color;
    o.yDropStyle = c.y_drop_style & 0xF0;
    o.yDropWidth = c.y_drop_width;
    o.yDropColor = c.y_drop_color;
    return true;
}

bool applyCurveOptions(plot_t& plot, int curve, const CurveOptions& options,
                       const CurveOptionsChanged& changed) {
    if (curve < 0 || curve >= graphCurveCount(plot)) return false;
    pl_curve& c = plot.curves[curve];
    // The legend text is written only here. applyCurveOptionsToAll leaves each curve's legend text
    // alone.
    setField(c.legend.text, PL_TEXT_LEN, options.legend, 60);
    writeCurve(c, options, changed);
    return true;
}

int applyCurveOptionsToAll(plot_t& plot, const CurveOptions& options,
                           const CurveOptionsChanged& changed) {
    // Returns how many curves were written, 0 when the plot has none.
    const int count = graphCurveCount(plot);
    for (int i = 0; i < count; ++i) writeCurve(plot.curves[i], options, changed);
    return count;
}

// ---------------------------------------------------------------------------
// Axes page

bool loadAxisOptions(const plot_t& plot, int axis, AxisOptions& o) {
    if (!validAxis(axis)) return false;
    const pl_axis& a = plot.axes[axis];
    o.showAxis = !pl_is_hidden(a.flags);
    o.title = fieldText(a.title.text, PL_TEXT_LEN).left(kAxisTitleMaxLength);
    o.showTitle = a.show_title != 0;
    o.titleColor = a.title.font.color;
    o.axisColor = a.line_color;
    o.thickness = a.line_width;
    o.labelColor = a.label_font.color;
    o.showLabels = a.show_labels != 0;
    o.majorColor = a.major_grid_color;
    o.majorDivisions = a.major_divisions;
    o.majorGrid = a.major_grid != 0;
    o.majorTicks = a.major_ticks != 0;
    o.minorColor = a.minor_grid_color;
    o.minorDivisions = a.minor_divisions;
    o.minorGrid = a.minor_grid != 0;
    o.minorTicks = a.minor_ticks != 0;
    // Only axes up to PL_AXIS_LEFT have a `plot.link` entry; the other axes show an empty link.
    o.link = axis <= PL_AXIS_LEFT ? fieldText(plot.link[axis], PL_LINK_LEN) : QString();
    return true;
}

namespace {

void writeAxisColors(pl_axis& a, const AxisOptions& o, const AxisOptionsChanged& changed) {
    if (changed.titleColor) a.title.font.color = o.titleColor;
    if (changed.labelColor) a.label_font.color = o.labelColor;
    if (changed.axisColor) a.line_color = o.axisColor;
    // One colour serves both grid and ticks, for major and for minor divisions alike.
    if (changed.majorColor) {
        a.major_grid_color = o.majorColor;
        a.major_tick_color = o.majorColor;
    }
    if (changed.minorColor) {
        a.minor_grid_color = o.minorColor;
        a.minor_tick_color = o.minorColor;
    }
}

// The fields that "Apply To All Axes" shares (show axis aside).
void writeAxisShared(pl_axis& a, const AxisOptions& o) {
    a.show_title = byteOf(o.showTitle);
    if (inRange(o.thickness, 1, 7)) a.line_width = static_cast<uint8_t>(o.thickness);
    a.major_grid = byteOf(o.majorGrid);
    a.minor_grid = byteOf(o.minorGrid);
    a.major_ticks = byteOf(o.majorTicks);
    a.minor_ticks = byteOf(o.minorTicks);
    a.show_labels = byteOf(o.showLabels);
    if (inRange(o.majorDivisions, 1, 20))
        a.major_divisions = static_cast<uint8_t>(o.majorDivisions);
    if (inRange(o.minorDivisions, 1, 10))
        a.minor_divisions = static_cast<uint8_t>(o.minorDivisions);
    // A logarithmic axis always gets 9 minor divisions, whatever was entered.
    if (a.scale == PL_SCALE_LOG) a.minor_divisions = 9;
}

}  // namespace

bool applyAxisOptions(plot_t& plot, int axis, const AxisOptions& options,
                      const AxisOptionsChanged& changed) {
    if (!validAxis(axis)) return false;
    pl_axis& a = plot.axes[axis];
    // Visibility and the title belong to this axis only; the "to all" variant handles them
    // differently.
    setHidden(a.flags, !options.showAxis);
    setField(a.title.text, PL_TEXT_LEN, options.title, kAxisTitleMaxLength);
    writeAxisColors(a, options, changed);
    writeAxisShared(a, options);
    return true;
}

// Colours and shared fields go to every axis, and no title text changes. Show-axis is applied to
// bottom and left only. Hiding bottom also hides top, and hiding left also hides right, but
// showing them never unhides top or right.
void applyAxisOptionsToAll(plot_t& plot, const AxisOptions& options,
                           const AxisOptionsChanged& changed) {
    for (pl_axis& a : plot.axes) {
        writeAxisColors(a, options, changed);
        writeAxisShared(a, options);
    }
    pl_axis& bottom = plot.axes[PL_AXIS_BOTTOM];
    pl_axis& left = plot.axes[PL_AXIS_LEFT];
    setHidden(bottom.flags, !options.showAxis);
    setHidden(left.flags, !options.showAxis);
    if (pl_is_hidden(bottom.flags)) setHidden(plot.axes[PL_AXIS_TOP].flags, true);
    if (pl_is_hidden(left.flags)) setHidden(plot.axes[PL_AXIS_RIGHT].flags, true);
}

// The checks run in order. Empty text removes the link. Fewer than 3 characters gives TooShort and
// asks the caller to clear the edit. A nonzero `busy`, a refresh in progress or no evaluator gives
// Refused. Text over kLinkMaxLength gives Invalid. Only after these is anything evaluated.
LinkTrial tryLinkFormula(plot_t& plot, int axis, const QString& text, int& busy, bool refreshing,
                         const ReadoutEvaluator& evaluate) {
    LinkTrial trial;
    if (axis != PL_AXIS_BOTTOM && axis != PL_AXIS_LEFT) return trial;
    if (text.isEmpty()) {
        // An emptied edit takes the link away.
        ml_u16_copy(plot.link[axis], PL_LINK_LEN, u"");
        trial.outcome = LinkTrial::Outcome::Removed;
        return trial;
    }
    if (text.size() < 3) {
        trial.outcome = LinkTrial::Outcome::TooShort;
        trial.clearEdit = true;
        return trial;
    }
    if (busy != 0 || refreshing || !evaluate) {
        trial.outcome = LinkTrial::Outcome::Refused;
        trial.result = QStringLiteral("Internal error.");
        return trial;
    }
    // Preset so that a too-long text, and a formula the evaluator rejects, both end as Invalid.
    trial.outcome = LinkTrial::Outcome::Invalid;
    trial.result = QStringLiteral("Invalid expression.");
    if (text.size() > kLinkMaxLength) return trial;

    // `busy` is handed to Document::BusyScope for the evaluations below.
    Document::BusyScope busyScope(busy);
    const QString name = axis == PL_AXIS_BOTTOM ? QStringLiteral("x") : QStringLiteral("y");
    QString answer;
    double previous = 0;
    // Evaluating "x=" (or "y=") reads the user's own variable first. `known` tells whether it
    // existed, and `previous` keeps its value for the restore at the end.
    const bool known = evaluate(name + u'=', answer, previous);
    double ignored = 0;
    // The variable is set to the axis minimum, written with %e and cut to 31 characters, so the
    // formula is tried at a value inside the axis range.
    const QString trialValue =
        QString::fromStdU16String(ml_format_number(u"%e", plot.axes[axis].min));
    evaluate((name + u'=' + trialValue).left(31), answer, ignored);
    QString formulaAnswer;
    double formulaValue = 0;
    // The link field changes only when the evaluator accepts the formula.
    if (evaluate(text, formulaAnswer, formulaValue)) {
        trial.outcome = LinkTrial::Outcome::Stored;
        trial.result = formulaAnswer;
        ml_u16_copy(plot.link[axis], PL_LINK_LEN, u16(text));
    }
    // The user's variable gets its value back to the last digit.
    if (known) {
        const QString back = QString::fromStdU16String(ml_format_number(u"%.17g", previous));
        evaluate(name + u'=' + back, answer, ignored);
    }
    return trial;
}

// ---------------------------------------------------------------------------
// Line page

int refLineCount(const plot_t& plot, RefLineKind kind) {
    const int32_t count = kind == RefLineKind::Horizontal ? plot.hline_count : plot.vline_count;
    return std::clamp<int32_t>(count, 0, PL_MAX_ITEMS);
}

bool loadRefLineOptions(const plot_t& plot, RefLineKind kind, int index, RefLineOptions& o) {
    // An index outside the list resets the options and fills the three number fields with 0 and
    // its text, then returns false.
    if (index < 0 || index >= refLineCount(plot, kind)) {
        o = RefLineOptions{};
        o.position = NumberField::of(0, graphNumberText(0));
        o.min = o.position;
        o.max = o.position;
        return false;
    }
    const pl_refline& line = (kind == RefLineKind::Horizontal ? plot.hlines : plot.vlines)[index];
    o.style = line.style;
    o.width = line.width;
    o.color = line.color;
    const bool horizontal = kind == RefLineKind::Horizontal;
    const double position = horizontal ? line.ends.y0 : line.ends.x0;
    const double min = horizontal ? line.ends.x0 : line.ends.y0;
    const double max = horizontal ? line.ends.x1 : line.ends.y1;
    o.position = NumberField::of(position, graphNumberText(position));
    o.min = NumberField::of(min, graphNumberText(min));
    o.max = NumberField::of(max, graphNumberText(max));
    return true;
}

bool applyRefLineOptions(plot_t& plot, RefLineKind kind, int index, const RefLineOptions& o,
                         const RefLineChanged& changed) {
    // Width is written only inside 1..7, while position and both ends are always rewritten; an
    // unparsable field therefore becomes 0.
    if (index < 0 || index >= refLineCount(plot, kind)) return false;
    pl_refline& line = refLines(plot, kind)[index];
    if (inRange(o.width, 1, 7)) line.width = o.width;
    if (changed.style) line.style = o.style;
    if (changed.color) line.color = o.color;
    writeRefLineEnds(line, kind, o.position.read(kRefLineTextLength),
                     o.min.read(kRefLineTextLength), o.max.read(kRefLineTextLength));
    return true;
}

// Refused when the list is full, or when a line of this kind already has exactly the same position
// (compared with ==). The new line goes into slot `count`, and that index is returned.
int addRefLine(plot_t& plot, RefLineKind kind, const RefLineOptions& o) {
    const int count = refLineCount(plot, kind);
    if (count >= PL_MAX_ITEMS) return -1;
    const double position = o.position.read(kRefLineTextLength);
    pl_refline* lines = refLines(plot, kind);
    for (int i = 0; i < count; ++i)
        if (refLinePosition(lines[i], kind) == position) return -1;
    pl_refline& line = lines[count];
    line.flags = 0;
    line.style = o.style;
    line.width = inRange(o.width, 1, 7) ? o.width : 1;
    line.color = o.color;
    writeRefLineEnds(line, kind, position, o.min.read(kRefLineTextLength),
                     o.max.read(kRefLineTextLength));
    refLineCountField(plot, kind) = count + 1;
    return count;
}

// Only the count drops. The last slot's data stay in the array until addRefLine overwrites them.
bool removeLastRefLine(plot_t& plot, RefLineKind kind) {
    const int count = refLineCount(plot, kind);
    if (count == 0) return false;
    refLineCountField(plot, kind) = count - 1;
    return true;
}

// Position and ends are untouched; each line keeps its place.
int applyRefLineStyleToAll(plot_t& plot, RefLineKind kind, const RefLineOptions& o,
                           const RefLineChanged& changed) {
    const int count = refLineCount(plot, kind);
    pl_refline* lines = refLines(plot, kind);
    for (int i = 0; i < count; ++i) {
        if (inRange(o.width, 1, 7)) lines[i].width = o.width;
        if (changed.style) lines[i].style = o.style;
        if (changed.color) lines[i].color = o.color;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Scale page

int labelDigits(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() != 1 || !t[0].isDigit()) return -1;
    const int d = t[0].digitValue();
    return inRange(d, 0, 9) ? d : -1;
}

// For example, pre 3 and suf 2 with Decimal give "%3.2f"; pre 0 and suf 4 with Scientific give
// "%.4e"; both 0 give plain "%f". Any kind other than Decimal or Scientific (None is refused
// first) ends in 'g'.
QString buildLabelFormat(int pre, int suf, LabelFormatKind kind) {
    if (!inRange(pre, 0, 9) || !inRange(suf, 0, 9) || kind == LabelFormatKind::None) return {};
    QString format = QStringLiteral("%");
    if (pre != 0 && suf != 0)
        format += QStringLiteral("%1.%2").arg(pre).arg(suf);
    else if (pre != 0)
        format += QStringLiteral("%1.0").arg(pre);
    else if (suf != 0)
        format += QStringLiteral(".%1").arg(suf);
    switch (kind) {
        case LabelFormatKind::Decimal:
            return format + u'f';
        case LabelFormatKind::Scientific:
            return format + u'e';
        default:
            return format + u'g';
    }
}

bool loadScaleOptions(const plot_t& plot, int axis, ScaleOptions& o) {
    if (!validAxis(axis)) return false;
    const pl_axis& a = plot.axes[axis];
    const std::u16string format = pl_field_text(a.format, PL_FORMAT_LEN);
    // The texts use the axis's own label format. The stored double is kept, so a field left alone
    // is read back exactly.
    o.from = NumberField::of(a.min, QString::fromStdU16String(ml_format_number(format, a.min)));
    o.to = NumberField::of(a.max, QString::fromStdU16String(ml_format_number(format, a.max)));
    o.log = a.scale == PL_SCALE_LOG;
    o.absolute = a.absolute != 0;
    o.roundLimits = plot.round_limits != 0;
    int pre = 0;
    int suf = 0;
    // A format that ml_parse_format does not accept loads as 0 digits before and after the point.
    if (ml_parse_format(format.c_str(), &pre, &suf) != 0) {
        pre = 0;
        suf = 0;
    }
    o.pre = QString::number(pre);
    o.suf = QString::number(suf);
    o.format = LabelFormatKind::Decimal;
    // The first 'e' or 'E' before any 'f' or 'F' marks Scientific. Everything else, a 'g' format
    // included, loads as Decimal.
    for (char16_t c : format) {
        if (c == u'e' || c == u'E') {
            o.format = LabelFormatKind::Scientific;
            break;
        }
        if (c == u'f' || c == u'F') break;
    }
    return true;
}

bool applyScaleOptions(plot_t& plot, int axis, const ScaleOptions& o) {
    if (!validAxis(axis)) return false;
    pl_axis& a = plot.axes[axis];
    // Written first and unconditionally, even when the call later returns false.
    plot.round_limits = byteOf(o.roundLimits);
    const double from = o.from.read(kScaleTextLength);
    const double to = o.to.read(kScaleTextLength);
    // An equal or reversed pair leaves the range as it was.
    if (from < to) {
        a.min = from;
        a.max = to;
    }
    const QString format = buildLabelFormat(labelDigits(o.pre), labelDigits(o.suf), o.format);
    // Bad digit fields stop here. The range above has already been applied, but format, scale and
    // absolute keep their old values.
    if (format.isEmpty()) return false;
    ml_u16_copy(a.format, PL_FORMAT_LEN, u16(format));
    a.scale = o.log ? PL_SCALE_LOG : PL_SCALE_LINEAR;
    // As in writeAxisShared, a logarithmic axis gets 9 minor divisions.
    if (o.log) a.minor_divisions = 9;
    a.absolute = byteOf(o.absolute);
    return true;
}

// ---------------------------------------------------------------------------
// General page

void loadGeneralOptions(const plot_t& plot, GeneralOptions& o) {
    o.title = fieldText(plot.title.text, PL_TEXT_LEN).left(kPlotTitleMaxLength);
    o.titleColor = plot.title.font.color;
    o.showTitle = plot.show_title != 0;
    o.areaColor = plot.area_color;
    o.frameColor = plot.frame_color;
    o.maxPoints = QString::number(plot.max_points);
}

// Parsing as long long lets very large entries clamp rather than overflow int. Text that is not a
// number gives the minimum, and a number above the limit gives PL_MAX_MAX_POINTS.
int correctedMaxPoints(const QString& text) {
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    if (!ok) return PL_MIN_MAX_POINTS;
    return static_cast<int>(std::clamp<long long>(v, PL_MIN_MAX_POINTS, PL_MAX_MAX_POINTS));
}

// Returns the corrected point limit so the page can show what was actually stored.
int applyGeneralOptions(plot_t& plot, const GeneralOptions& o, const GeneralChanged& changed) {
    setField(plot.title.text, PL_TEXT_LEN, o.title, kPlotTitleMaxLength);
    plot.show_title = byteOf(o.showTitle);
    if (changed.titleColor) plot.title.font.color = o.titleColor;
    if (changed.areaColor) plot.area_color = o.areaColor;
    if (changed.frameColor) plot.frame_color = o.frameColor;
    plot.max_points = correctedMaxPoints(o.maxPoints);
    return plot.max_points;
}

// ---------------------------------------------------------------------------

void setGraphAsDefault(Application& app, const pl_graph& graph) {
    // The record is copied into the application's default graph first, and only then saved.
    pl_copy(&app.defaultGraphRecord(), &graph, &app.status());
    app.saveDefaultGraph();
}

/*
 * Turns a document's column, statistics, fit and graph records into the JSON forms that the
 * describing commands print, through the streaming Json writer. Each write function opens one
 * object, writes its keys in a fixed order and closes it, so callers can nest the output inside
 * their own arrays or objects. The counts of column values, reference lines and texts are clamped
 * before they index fixed arrays. Fixed UTF-16 text fields pass through fieldText, which uses each
 * field's own capacity constant.
 */
#include "cli/doc_json.h"

#include <algorithm>

#include "fitting/fit_model.h"
#include "libmath/ml_number.h"

namespace cli {

namespace {

// Writes count doubles as one array; callers pass a count already limited to what the array holds.
void doubles(Json& json, const double* values, int count) {
    json.beginArray();
    for (int i = 0; i < count; ++i) json.value(values[i]);
    json.endArray();
}

void ints(Json& json, const int32_t* values, int count) {
    json.beginArray();
    for (int i = 0; i < count; ++i) json.value(int(values[i]));
    json.endArray();
}

// A reference line becomes its two end points plus a boolean hidden flag read from its flags.
void line(Json& json, const pl_refline& l) {
    json.beginObject();
    json.key("x0").value(l.ends.x0).key("y0").value(l.ends.y0);
    json.key("x1").value(l.ends.x1).key("y1").value(l.ends.y1);
    json.key("hidden").value(pl_is_hidden(l.flags));
    json.endObject();
}

// A negative count gives 0 and anything above PL_MAX_ITEMS gives PL_MAX_ITEMS, so the loops below
// stay within the fixed arrays; for example, -3 writes no items.
int clampedCount(int32_t count) {
    return std::clamp<int32_t>(count, 0, PL_MAX_ITEMS);
}

}  // namespace

std::string fieldText(const char16_t* field, int capacity) {
    return ml_to_utf8(ml_u16_field(field, capacity));
}

void writeColumn(Json& json, const vector_t& c) {
    json.beginObject();
    json.key("id").value(int(c.id));
    json.key("xId").value(int(c.x_id));
    json.key("partnerId").value(int(c.partner_id));
    json.key("companionId").value(int(c.companion_id));
    json.key("role").value(int(c.role));
    json.key("name").value(fieldText(c.name, ML_VECTOR_NAME_LEN));
    json.key("label").value(fieldText(c.label, ML_VECTOR_LABEL_LEN));
    json.key("format").value(fieldText(c.format, ML_VECTOR_FORMAT_LEN));
    json.key("count").value(int(c.count));
    json.key("rangeFirst").value(int(c.range_first));
    json.key("rangeLast").value(int(c.range_last));
    json.key("status").value(int(c.status));
    json.key("headingMode").value(int(c.heading_mode));
    // Values and masks are written only when both pointers are set, with the count clamped to
    // 0..ML_VECTOR_MAX + 1. A null pointer or a negative count yields two empty arrays.
    const int n = (c.values && c.masks) ? std::clamp(c.count, 0, ML_VECTOR_MAX + 1) : 0;
    json.key("values");
    doubles(json, c.values, n);
    // Masks use the same n as values, so the two arrays always have equal length.
    json.key("masks").beginArray();
    for (int i = 0; i < n; ++i) json.value(int(c.masks[i]));
    json.endArray();
    json.endObject();
}

void writeStats(Json& json, const stats_t& s) {
    json.beginObject();
    // computed and sorted are stored as integers and become booleans by comparison with zero.
    json.key("computed").value(s.computed != 0);
    json.key("sorted").value(s.sorted != 0);
    json.key("points").value(int(s.points));
    json.key("min").value(s.minimum);
    json.key("max").value(s.maximum);
    json.key("sum").value(s.sum);
    json.key("mean").value(s.mean);
    json.key("median").value(s.median);
    json.key("rms").value(s.rms);
    json.key("variance").value(s.variance);
    json.key("stdDev").value(s.std_dev);
    json.key("varCoeff").value(s.var_coeff);
    json.key("skewness").value(s.skewness);
    json.key("kurtosis").value(s.kurtosis);
    json.endObject();
}

void writeFitRecord(Json& json, const fit_t& f) {
    json.beginObject();
    json.key("id").value(int(f.id));
    json.key("modelId").value(int(f.model_id));
    json.key("paramCount").value(int(f.param_count));
    // The model name comes from fitModelOf on the whole record, not from modelId alone.
    json.key("model").value(fitModelName(fitModelOf(f)).toStdString());
    json.key("params");
    // All ML_FIT_PARAMS slots of params, errors, free flags and extra are written whatever
    // paramCount holds, so unused slots appear as stored.
    doubles(json, f.params, ML_FIT_PARAMS);
    json.key("errors");
    doubles(json, f.errors, ML_FIT_PARAMS);
    json.key("free");
    ints(json, f.free_flags, ML_FIT_PARAMS);
    json.key("extra");
    doubles(json, f.extra, ML_FIT_PARAMS);
    json.key("iterations").value(int(f.iterations));
    json.key("damping").value(f.damping);
    json.key("chi").value(f.chi);
    json.key("points").value(int(f.points));
    json.endObject();
}

void writeGraph(Json& json, const plot_t& g) {
    json.beginObject();
    json.key("curves").value(int(g.curve_count));
    json.key("activeCurve").value(int(g.active_curve));
    json.key("title").value(fieldText(g.title.text, PL_TEXT_LEN));
    json.key("showTitle").value(g.show_title != 0);
    json.key("maxPoints").value(int(g.max_points));
    json.key("axes").beginArray();
    // Every entry of the fixed axes array is written in array order.
    for (const pl_axis& a : g.axes) {
        json.beginObject();
        json.key("min").value(a.min).key("max").value(a.max);
        json.key("scale").value(int(a.scale));
        json.key("format").value(fieldText(a.format, PL_FORMAT_LEN));
        json.key("title").value(fieldText(a.title.text, PL_TEXT_LEN));
        json.key("majorDivisions").value(int(a.major_divisions));
        json.key("minorDivisions").value(int(a.minor_divisions));
        json.key("hidden").value(pl_is_hidden(a.flags));
        json.endObject();
    }
    json.endArray();
    json.key("vlines").beginArray();
    for (int i = 0; i < clampedCount(g.vline_count); ++i) line(json, g.vlines[i]);
    json.endArray();
    json.key("hlines").beginArray();
    for (int i = 0; i < clampedCount(g.hline_count); ++i) line(json, g.hlines[i]);
    json.endArray();
    json.key("texts").beginArray();
    for (int i = 0; i < clampedCount(g.text_count); ++i) {
        const pl_text& t = g.texts[i];
        json.beginObject();
        json.key("text").value(fieldText(t.text, PL_TEXT_LEN));
        // The text's owner field is written as a plain integer under the key ownerTag.
        json.key("ownerTag").value(int(t.owner));
        json.key("x0").value(t.box.x0).key("y0").value(t.box.y0);
        json.key("x1").value(t.box.x1).key("y1").value(t.box.y1);
        json.endObject();
    }
    json.endArray();
    // Lines, rectangles and ellipses are reported only as counts, without their contents.
    json.key("lines").value(int(g.line_count));
    json.key("rectangles").value(int(g.rect_count));
    json.key("ellipses").value(int(g.ellipse_count));
    json.endObject();
}

}  // namespace cli

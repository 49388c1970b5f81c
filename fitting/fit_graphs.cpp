/*
 * Builds standalone graphs from a document's measured and fitted I-V data: a residual plot, and a
 * semi-log plot with the fitted diode terms. Each graph starts as a copy of the document graph's
 * appearance with its curves and annotations cleared. It owns the columns its curves point at:
 * FitGraph::addCurve creates an x and a y column and registers them as a curve, and the destructor
 * deletes those columns. computeFitResiduals and fittedDiodeLine produce the plain vectors that
 * the builders pass to addCurve. A builder that fails returns an empty pointer and sets the
 * optional failure text.
 */
#include "fitting/fit_graphs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/document.h"
#include "fitting/fit_model.h"
#include "libmath/ml_mask.h"
#include "libmath/ml_model.h"
#include "libmath/ml_number.h"
#include "libmath/ml_status.h"
#include "libplot/pl_axis.h"

namespace {

constexpr int kMaxPoints = 8192;   // a column's most points
constexpr int kDiodePoints = 101;  // points of a diode's line over the measured voltages
constexpr double kDiodeMargin = 10;  // a diode's line may reach a decade beyond the data

// A column counts as usable data when its values and masks are allocated, it holds at least
// `least` points, and ml_column_held_data accepts it.
bool holdsValues(const vector_t& c, int least) {
    return c.values != nullptr && c.masks != nullptr && c.count >= least && ml_column_held_data(c);
}

QString number(double v) {
    return QString::fromStdU16String(ml_number_to_text(v));
}

void setText(char16_t* field, int capacity, const std::u16string& text) {
    ml_vector_set_text(field, capacity, text.c_str());
}

// A graph on the document graph's appearance: no curves, no annotations, no
// reference lines, the given titles, linear axes.
std::shared_ptr<FitGraph> graphLike(const Document& doc, const std::u16string& title,
                                    const std::u16string& xTitle, const std::u16string& yTitle) {
    auto g = std::make_shared<FitGraph>();
    plot_t& p = g->graph.image;
    // A byte copy of the document's plot image keeps its appearance. The new graph's runtime state
    // is then cleared and reset, and every count below is zeroed to drop the copied curves and
    // annotations.
    std::memcpy(static_cast<void*>(&p), &doc.graph().image, sizeof p);
    pl_clear_runtime(&g->graph);
    pl_validate(&g->graph, PL_VALIDATE_RESET);
    p.invalid = 0;
    p.curve_count = 0;
    p.active_curve = 0;
    p.text_count = 0;
    p.line_count = 0;
    p.rect_count = 0;
    p.ellipse_count = 0;
    p.vline_count = 0;
    p.hline_count = 0;
    // Views made by the program read best with round tick labels.
    p.round_limits = 1;
    setText(p.title.text, PL_TEXT_LEN, title);
    p.show_title = 1;
    setText(p.axes[PL_AXIS_BOTTOM].title.text, PL_TEXT_LEN, xTitle);
    setText(p.axes[PL_AXIS_LEFT].title.text, PL_TEXT_LEN, yTitle);
    // Every axis starts linear with absolute cleared; the semi-log builder switches the left axis
    // afterwards.
    for (pl_axis& a : p.axes) {
        a.scale = PL_SCALE_LINEAR;
        a.absolute = 0;
    }
    return g;
}

double thermalVoltage(const fit_t& fit) {
    // Vt = T * k (eV/K) * cells, where extra[1] is the value the batch CSV writes as T (K); only
    // the two-diode-all model scales by the cell count. Example: 300 K and one cell give about
    // 0.02585 V.
    const double cells = fit.model_id == ML_MODEL_TWO_DIODE_ALL ? cellsOf(fit) : 1.0;
    return fit.extra[1] * ML_BOLTZMANN_EV * cells;
}

}  // namespace

// ---------------------------------------------------------------------------

FitGraph::FitGraph() {
    // The graph starts from the plot library's defaults; graphLike then overwrites the image.
    pl_set_defaults(&graph);
}

FitGraph::~FitGraph() {
    pl_clear_runtime(&graph);
    ml_status status{};
    // The runtime is cleared before the columns its curves point at are deleted.
    for (int i = 0; i < m_used; ++i) ml_vector_delete(&m_columns[size_t(i)], status);
}

vector_t* FitGraph::newColumn(const std::vector<double>& values, uint8_t role, int id) {
    // m_used rises only after ml_vector_create succeeds, so the destructor never deletes a slot
    // that was not created.
    if (m_used >= kMaxColumns) return nullptr;
    vector_t* c = &m_columns[size_t(m_used)];
    ml_status status{};
    ml_vector_create(c, static_cast<int>(values.size()), id, u"", status);
    if (status.code != 0) return nullptr;
    ++m_used;
    c->role = role;
    // The values are copied in with every mask cleared to 0.
    c->status = 0;
    std::copy(values.begin(), values.end(), c->values);
    std::fill_n(c->masks, values.size(), uint8_t{0});
    return c;
}

int FitGraph::addCurve(const std::vector<double>& x, const std::vector<double>& y,
                       const std::u16string& label) {
    // Room for both columns is checked up front. A curve needs matching lengths of 2 to kMaxPoints
    // points; -1 marks any refusal.
    if (x.size() != y.size() || x.size() < 2 || x.size() > size_t(kMaxPoints) ||
        m_used + 2 > kMaxColumns) {
        return -1;
    }
    // Each id is m_used + 1 at the time of its call: on an empty graph the x column gets id 1 and
    // the y column id 2. x_id then ties the y column to its x column.
    vector_t* cx = newColumn(x, ML_ROLE_X, m_used + 1);
    vector_t* cy = newColumn(y, ML_ROLE_Y, m_used + 1);
    if (cx == nullptr || cy == nullptr) return -1;
    cy->x_id = cx->id;
    setText(cy->label, ML_VECTOR_LABEL_LEN, label);
    graph.image.invalid = 0;
    // The result is the curve slot the plot library returns; the builders treat 0 as the first
    // curve and a negative value as failure.
    return pl_curve_add(&graph, cx, cy);
}

// ---------------------------------------------------------------------------

bool documentHasFitOfData(const Document& doc) {
    const doc_data_t* d = doc.data();
    if (d == nullptr || d->data_count < 2 || d->fit_count < 2) return false;
    return holdsValues(d->data[0], 1) && holdsValues(d->data[1], 1) &&
           holdsValues(d->fit[0], 2) && holdsValues(d->fit[1], 2);
}

FitResiduals computeFitResiduals(const Document& doc) {
    FitResiduals out;
    if (!documentHasFitOfData(doc)) return out;
    const doc_data_t& d = *doc.data();
    const fit_t& fit = d.fits[0];

    // The fit's interval: the voltages its curve spans.
    double from = std::numeric_limits<double>::infinity();
    double to = -from;
    const vector_t& fv = d.fit[0];
    for (int i = 0; i < fv.count; ++i) {
        // The span ignores skipped fit points, masks equal to 0xFF and non-finite voltages. If
        // none is left, from stays +infinity and to -infinity, and the check below fails.
        if (ml_mask_is_skipped(fv.masks[i]) || fv.masks[i] == 0xFF || !std::isfinite(fv.values[i]))
            continue;
        from = std::min(from, fv.values[i]);
        to = std::max(to, fv.values[i]);
    }
    // This check also refuses a span of a single voltage.
    if (!(from < to)) return out;

    const vector_t& mv = d.data[0];
    const vector_t& mi = d.data[1];
    double sum = 0;
    for (int i = 0; i < mv.count && i < mi.count; ++i) {
        if (ml_mask_is_skipped(mv.masks[i]) || ml_mask_is_skipped(mi.masks[i])) continue;
        const double v = mv.values[i];
        // The negated comparison also drops a NaN voltage.
        if (!(v >= from && v <= to)) continue;
        const double r = mi.values[i] - fitCurveCurrent(fit, v);
        // A point where the fit curve gives a non-finite current is left out of both the residuals
        // and the RMSE.
        if (!std::isfinite(r)) continue;
        out.voltage.push_back(v);
        out.residual.push_back(r);
        sum += r * r;
        // The first point seeds largest; after that only a strictly larger |r| replaces it, so
        // ties keep the earliest voltage. Example: residuals 0.2, -0.3, 0.3 give largest -0.3.
        if (out.residual.size() == 1 || std::fabs(r) > std::fabs(out.largest)) {
            out.largest = r;
            out.largestAt = v;
        }
    }
    // The RMSE is unweighted over the kept points and is left untouched when none was kept.
    if (!out.residual.empty()) out.rmse = std::sqrt(sum / double(out.residual.size()));
    return out;
}

QString fitResidualsReport(const FitResiduals& r) {
    return QStringLiteral("Residuals: RMSE = %1 A, largest = %2 A at %3 V (%4 points).")
        .arg(number(r.rmse), number(r.largest), number(r.largestAt))
        .arg(r.residual.size());
}

std::shared_ptr<FitGraph> buildResidualGraph(const Document& doc, QString* failure) {
    auto fail = [failure](const QString& text) {
        if (failure) *failure = text;
        return std::shared_ptr<FitGraph>();
    };
    if (!documentHasFitOfData(doc))
        return fail(QStringLiteral("Cannot show the residuals: the document has no fit."));
    const FitResiduals r = computeFitResiduals(doc);
    // At least two residuals are needed, the minimum addCurve accepts.
    if (r.residual.size() < 2)
        return fail(QStringLiteral("Cannot show the residuals: no fitted point."));

    const QString title = QStringLiteral("Residuals: RMSE = %1 A, largest = %2 A")
                              .arg(number(r.rmse), number(r.largest));
    auto g = graphLike(doc, title.toStdU16String(), u"Voltage (V)", u"I - Ifit (A)");
    plot_t& p = g->graph.image;
    // The residual curve is the graph's first, so any slot other than 0 means it was not added.
    if (g->addCurve(r.voltage, r.residual, u"I - Ifit (A)") != 0)
        return fail(QStringLiteral("Cannot show the residuals: insufficient memory."));
    // The points as the measured curve shows them, joined by a thin line.
    pl_curve& c = p.curves[0];
    // A curve whose copied style has no symbol gets one, so each residual shows as a point.
    if (c.symbol == 0) c.symbol = 0x21;
    c.line = PL_STYLE_SOLID | 1;
    c.line_width = 1;
    // The joining line takes the symbol colour, so points and line read as one series.
    c.line_color = c.symbol_color;
    // A line at 0 A over the whole voltage span (equal ends).
    p.hline_count = 1;
    p.hlines[0].ends = {0.0, 0.0, 0.0, 0.0};
    // This clears the low four flag bits of the zero line and keeps the high ones.
    p.hlines[0].flags &= 0xF0;
    // Scaling runs after the curve and the line are set, so the axes cover the residuals.
    pl_auto_scale(&g->graph);
    g->caption = QStringLiteral("Residuals");
    g->report = fitResidualsReport(r);
    return g;
}

DiodeLine fittedDiodeLine(const fit_t& fit, int diode, const std::vector<double>& voltages,
                          double low, double high) {
    DiodeLine line;
    // Parameters follow the fit's order: IS1 and n1 at 2 and 3, IS2 and n2 at 4 and 5.
    const double is = fit.params[diode == 2 ? 4 : 2];
    const double n = fit.params[diode == 2 ? 5 : 3];
    const double vt = thermalVoltage(fit);
    // A non-positive or NaN IS, n or Vt gives an empty line; the negated comparisons also catch
    // NaN.
    if (!(is > 0) || !(n > 0) || !(vt > 0)) return line;
    for (double v : voltages) {
        const double i = is * std::exp(v / (n * vt));
        // Example: IS 1e-9 A, n 1 and Vt 0.025 V at 0.5 V give about 0.485 A. A value is kept only
        // if it lies within [low, high], which keeps the line near the data on the log axis.
        if (!std::isfinite(i) || i < low || i > high) continue;
        line.voltage.push_back(v);
        line.current.push_back(i);
    }
    return line;
}

std::shared_ptr<FitGraph> buildSemiLogGraph(const Document& doc, QString* failure) {
    auto fail = [failure](const QString& text) {
        if (failure) *failure = text;
        return std::shared_ptr<FitGraph>();
    };
    const doc_data_t* d = doc.data();
    const QString noData = QStringLiteral("Cannot show the semi-log view: no measured data.");
    if (d == nullptr || !holdsValues(d->data[0], 2) || !holdsValues(d->data[1], 2))
        return fail(noData);

    // The measured points (masked ones are shown as the graph shows them).
    const vector_t& mv = d->data[0];
    const vector_t& mi = d->data[1];
    std::vector<double> v, i;
    double low = std::numeric_limits<double>::infinity();
    double high = 0;
    for (int k = 0; k < mv.count && k < mi.count; ++k) {
        // Only empty points are dropped here; skipped points stay, as the document graph shows
        // them.
        if (ml_mask_is_empty(mv.masks[k]) || ml_mask_is_empty(mi.masks[k])) continue;
        v.push_back(mv.values[k]);
        i.push_back(mi.values[k]);
        const double a = std::fabs(mi.values[k]);
        // Only nonzero finite currents set the range, since zero has no place on a log axis.
        if (a > 0 && std::isfinite(a)) {
            low = std::min(low, a);
            high = std::max(high, a);
        }
    }
    // The view needs two points and at least one nonzero current, or the log axis has no range.
    if (v.size() < 2 || !(high > 0)) return fail(noData);

    auto g = graphLike(doc, u"Semi-log |I|", u"Voltage (V)", u"|I| (A)");
    plot_t& p = g->graph.image;
    pl_axis& left = p.axes[PL_AXIS_LEFT];
    left.scale = PL_SCALE_LOG;
    // The left axis becomes logarithmic with absolute set, to match the |I| title.
    left.absolute = 1;
    setText(left.format, PL_FORMAT_LEN, u"%.2e");
    const std::u16string dataLabel = ml_u16_field(mi.label, ML_VECTOR_LABEL_LEN);
    // The measured curve takes the current column's label, or I (A) when that label is empty.
    if (g->addCurve(v, i, dataLabel.empty() ? u"I (A)" : dataLabel) < 0) return fail(noData);

    if (documentHasFitOfData(doc)) {
        const fit_t& fit = d->fits[0];
        const vector_t& fv = d->fit[0];
        const vector_t& fi = d->fit[1];
        std::vector<double> x, y;
        for (int k = 0; k < fv.count && k < fi.count; ++k) {
            if (ml_mask_is_skipped(fv.masks[k]) || fv.masks[k] == 0xFF) continue;
            x.push_back(fv.values[k]);
            y.push_back(fi.values[k]);
        }
        // The fit curve's result is not checked: if it cannot be added, the view still shows the
        // data.
        g->addCurve(x, y, u"I (A) - Fit");

        std::vector<double> grid;
        const double v0 = v.front();
        const double v1 = v.back();
        // The grid holds 101 evenly spaced voltages from the first to the last measured point in
        // stored order, not from the minimum to the maximum.
        for (int k = 0; k < kDiodePoints; ++k)
            grid.push_back(v0 + (v1 - v0) * k / (kDiodePoints - 1));
        const FitModel model = fitModelOf(fit);
        const pl_rgb colours[2] = {{0, 150, 0}, {200, 120, 0}};
        for (int diode : {1, 2}) {
            // The second diode is drawn only when the model uses IS2 and its value is positive.
            if (diode == 2 && !(isParameterUsed(model, 4) && fit.params[4] > 0)) continue;
            // Diode currents are kept between a tenth of the smallest and ten times the largest
            // measured |I|.
            const DiodeLine line = fittedDiodeLine(fit, diode, grid, low / kDiodeMargin,
                                                   high * kDiodeMargin);
            const std::u16string label = diode == 1 ? u"Diode 1: IS1 exp(V/(n1 Vt))"
                                                    : u"Diode 2: IS2 exp(V/(n2 Vt))";
            const int slot = g->addCurve(line.voltage, line.current, label);
            // A diode whose line is too short to add is skipped without failing the view.
            if (slot < 0) continue;
            pl_curve& c = p.curves[slot];
            c.symbol = 0;
            c.line = PL_STYLE_DASH | 1;
            c.line_width = 1;
            c.line_color = colours[diode - 1];
            c.show_legend = 1;
        }
    }
    pl_auto_scale(&g->graph);
    g->caption = QStringLiteral("Semi-log |I|");
    return g;
}

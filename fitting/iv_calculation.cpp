/*
 * Drives the I(V) calculation dialog without a window, working on a private copy of the first fit
 * record's parameters and extra data. setRecord loads that copy, open() checks the data columns
 * and turns the values into box texts, and the type and set calls edit those texts and mark the
 * dialog edited. apply() runs calculate() only while the document is not busy. calculate() reads
 * and checks every box, resizes both data columns, rescales the saturation currents, fills the
 * columns point by point from the model and updates the graph. runCalculateIvCommand wraps the
 * dialog in one document Change: it copies the values back after a successful calculation and
 * otherwise reverts.
 */
#include "fitting/iv_calculation.h"

#include <algorithm>
#include <cmath>

#include "core/document.h"
#include "core/document_host.h"
#include "core/output.h"
#include "core/services.h"
#include "fitting/box_text.h"
#include "fitting/fit_model.h"
#include "fitting/pv_performance.h"
#include "libmath/ml_limits.h"
#include "libmath/ml_mask.h"
#include "libmath/ml_model.h"
#include "libmath/ml_number.h"

namespace {

// columnsFit and the Points check in calculate both keep this range; the Points check accepts up
// to 512.999, which truncates to 512.
constexpr int kMinPoints = 3;
constexpr int kMaxPoints = 512;

// The negated comparison sends NaN to lo, because NaN >= lo is false; an infinite value that is
// too large goes to hi.
void clampTo(double& value, double lo, double hi) {
    if (!(value >= lo))
        value = lo;
    else if (value > hi)
        value = hi;
}

// "Calculation error: " with the libmath message, then the line end alone.
void reportCalculationError(const ml_status& status) {
    // The libmath message is a UTF-16 string and is converted to a QString here.
    const QString message = QString::fromStdU16String(ml_status_message(status));
    reportError(QStringLiteral("Calculation error: \r\n") + message);
    logContinuation(QStringLiteral("\r\n"));
}

// Every point of the characteristic lies within the axes on which the data
// curve (curve 0) is drawn, taken as absolute values where the axis asks for
// them. Without a curve there is nothing to cut off.
bool pointsWithinAxes(const plot_t& plot, const vector_t& v, const vector_t& i) {
    // A curve count out of range is treated as no curve, so curves[0] is read only when it exists.
    if (plot.curve_count < 1 || plot.curve_count > PL_MAX_CURVES) return true;
    const uint8_t axes = plot.curves[0].axes;
    // The curve's axes byte picks the top axis when its high nibble is set and the right axis when
    // its low nibble is set.
    const pl_axis& x = plot.axes[(axes & 0xF0) != 0 ? PL_AXIS_TOP : PL_AXIS_BOTTOM];
    const pl_axis& y = plot.axes[(axes & 0x0F) != 0 ? PL_AXIS_RIGHT : PL_AXIS_LEFT];
    auto inside = [](const pl_axis& a, double value) {
        if (a.absolute) value = std::fabs(value);
        // Taking min and max accepts axes whose min is above their max.
        return value >= std::min(a.min, a.max) && value <= std::max(a.min, a.max);
    };
    // Only as many points as the shorter column holds are checked.
    for (int j = 0; j < v.count && j < i.count; ++j)
        if (!inside(x, v.values[j]) || !inside(y, i.values[j])) return false;
    return true;
}

}  // namespace

IvCalculation::IvCalculation(Document& doc) : m_doc(doc) {}

// Both arrays must hold 8 entries, the size of the fit record's parameter and extra arrays.
void IvCalculation::setRecord(const double params[8], const double extra[8]) {
    for (int i = 0; i < 8; ++i) {
        m_params[i] = params[i];
        m_extra[i] = extra[i];
    }
}

bool IvCalculation::columnsFit() const {
    int count = 0;
    // getColumns is called through const_cast because this method is const.
    vector_t* columns = const_cast<Document&>(m_doc).getColumns(DOC_TABLE_DATA, &count);
    if (!columns || count < 2) return false;
    const vector_t& v = columns[0];
    const vector_t& i = columns[1];
    if (!v.values || !v.masks || !i.values || !i.masks) return false;
    // For example, a 300-point voltage column with a 299-point current column fails.
    return v.count >= kMinPoints && v.count <= kMaxPoints && i.count == v.count;
}

void IvCalculation::show(Box box, double value) {
    // Numbers are shown with the shared libmath formatting, so calculate later reads back exactly
    // the digits shown.
    m_text[box] = fitting::numberText(value);
}

void IvCalculation::showAll() {
    show(kInitial, m_initial);
    show(kFinal, m_final);
    // The point count is shown as a plain integer, not through numberText.
    m_text[kPoints] = QString::number(m_points);
    show(kBandgap, m_bandgap);
    show(kTemperature, m_temperature);
    show(kIsc, m_params[0]);
    show(kRp, m_params[1]);
    show(kIs1, m_is1At300);
    show(kN1, m_params[3]);
    show(kIs2, m_is2At300);
    show(kN2, m_params[5]);
    show(kRs, m_params[6]);
}

bool IvCalculation::open() {
    if (!columnsFit()) {
        reportError(QStringLiteral("Cannot show the calculation dialog: invalid data.\r\n"));
        return false;
    }
    // n is at least 3 here because columnsFit passed.
    const vector_t& v = m_doc.data()->data[0];
    const int n = v.count;

    // These are the extra-data slots that copyBack writes back: 5 and 6 hold the 300 K currents, 1
    // holds T and 4 holds Eg.
    m_is1At300 = m_extra[5];
    m_is2At300 = m_extra[6];
    m_temperature = m_extra[1];
    m_bandgap = m_extra[4];

    // A point whose mask byte is not 0 keeps the earlier value (0 and 1 on a fresh dialog).
    const double initial = v.masks[0] == 0 ? v.values[0] : m_initial;
    const double final = v.masks[n - 1] == 0 ? v.values[n - 1] : m_final;
    // Both values are replaced together, and only when they make a rising sweep: a sweep from 0.6
    // V to -0.2 V leaves 0 and 1.
    if (initial < final) {
        m_initial = initial;
        m_final = final;
    }
    m_points = n;

    // Saturation currents below the range check's smallest IS1 open as
    // 1e-18 A (IS1) or 0 (IS2); above their largest, as that.
    constexpr ml_param_limit kIs1 = ML_PARAM_LIMITS[ML_PARAM_IS1];
    constexpr ml_param_limit kIs2 = ML_PARAM_LIMITS[ML_PARAM_IS2];
    // These clamps act on the working-temperature entries of the record, not on the 300 K values
    // shown in the boxes.
    double& is1 = m_params[2];
    if (is1 < kIs1.low)
        is1 = 1e-18;
    else if (is1 > kIs1.high)
        is1 = kIs1.high;
    double& is2 = m_params[4];
    if (is2 < kIs1.low)
        is2 = 0;
    else if (is2 > kIs2.high)
        is2 = kIs2.high;
    if (!ml_within(m_bandgap, ML_BANDGAP_LOW, ML_BANDGAP_HIGH)) m_bandgap = 1.12;
    // calculate compares the typed Eg with this baseline to decide whether to rescale the 300 K
    // currents.
    m_lastBandgap = m_bandgap;

    showAll();
    // cells() shows 1 when the record holds 0 or any value below 1.
    m_cellsText = QString::number(int(cells()));
    // Clearing the flag keeps Apply disabled, and stops ok() from calculating, until the user
    // edits a box.
    m_edited = false;
    return true;
}

void IvCalculation::typeCells(const QString& typed) {
    m_cellsText = fitting::typeIntoDigitsBox(typed, kMaxCellsDigits);
    m_edited = true;
}

void IvCalculation::setText(Box box, const QString& text) {
    // Out-of-range boxes are ignored so that m_text is never indexed past its end.
    if (box < 0 || box >= kBoxCount) return;
    m_text[box] = text;
    m_edited = true;
}

void IvCalculation::typeText(Box box, const QString& typed) {
    if (box < 0 || box >= kBoxCount) return;
    // Points takes 6 characters and every other box 20; setText then marks the dialog edited.
    setText(box, fitting::typeIntoRealBox(typed, box == kPoints ? kMaxPointsDigits : kMaxTyped));
}

bool IvCalculation::apply() {
    // While busy, nothing is read or changed; the BusyScope keeps the flag set until calculate
    // returns.
    if (m_doc.busy) return false;
    Document::BusyScope busy(m_doc);
    return calculate();
}

void IvCalculation::ok() {
    // The result is ignored; a failed check has already logged its message.
    if (m_edited) apply();
}

bool IvCalculation::confirmClose() const {
    // Without an output log or UI services, a busy dialog stays open.
    if (!m_doc.busy) return true;
    OutputLog* log = currentOutputLog();
    UiServices* ui = log ? log->services() : nullptr;
    if (!ui) return false;
    return ui->askYesNo(nullptr, QStringLiteral("Stop calculation ?"), ui->mainWindowTitle());
}

bool IvCalculation::calculate() {
    // A box that holds no number reads as NaN and fails its check below.
    const auto readRealBox = fitting::readRealBoxChecked;
    // The "Points" box is read as a real number; its integer part counts.
    const double pointsValue = readRealBox(m_text[kPoints]);
    const double initial = readRealBox(m_text[kInitial]);
    const double final = readRealBox(m_text[kFinal]);
    const double isc = readRealBox(m_text[kIsc]);
    const double rp = readRealBox(m_text[kRp]);
    double is1At300 = readRealBox(m_text[kIs1]);
    const double n1 = readRealBox(m_text[kN1]);
    double is2At300 = readRealBox(m_text[kIs2]);
    const double n2 = readRealBox(m_text[kN2]);
    const double rs = readRealBox(m_text[kRs]);
    const double t = readRealBox(m_text[kTemperature]);
    const double eg = readRealBox(m_text[kBandgap]);

    // Every check is evaluated first, but only the first failure in table order is reported.
    struct Check {
        bool ok;
        const char* message;
    } const checks[] = {
        {pointsValue >= kMinPoints && pointsValue < kMaxPoints + 1,
         "Invalid number of points.\r\n"},
        {ml_within(initial, -100, 100) && ml_within(final, -100, 100) && initial < final,
         "Invalid sweep value.\r\n"},
        {ml_param_entry_ok(ML_PARAM_ISC, isc), "Invalid ISC value.\r\n"},
        {ml_param_entry_ok(ML_PARAM_RP, rp), "Invalid RP value.\r\n"},
        {ml_param_entry_ok(ML_PARAM_IS1, is1At300), "Invalid IS1 value.\r\n"},
        {ml_param_entry_ok(ML_PARAM_N1, n1), "Invalid n1 value.\r\n"},
        {ml_param_entry_ok(ML_PARAM_IS2, is2At300), "Invalid IS2 value.\r\n"},
        {ml_param_entry_ok(ML_PARAM_N2, n2), "Invalid n2 value.\r\n"},
        {ml_param_entry_ok(ML_PARAM_RS, rs), "Invalid RS value.\r\n"},
        {ml_within(t, ML_TEMPERATURE_LOW, ML_TEMPERATURE_HIGH), "Invalid temperature value.\r\n"},
        {ml_within(eg, ML_BANDGAP_LOW, ML_BANDGAP_HIGH), "Invalid bandgap value.\r\n"},
        {!m_cellsText.isEmpty() && ml_within(fitting::readDigitsBox(m_cellsText), 1, ML_MAX_CELLS),
         "Invalid number of cells.\r\n"},
    };
    for (const Check& check : checks) {
        if (!check.ok) {
            reportError(QString::fromLatin1(check.message));
            return false;
        }
    }
    // The value is truncated toward zero, so a typed 10.7 gives 10 points.
    const int points = static_cast<int>(pointsValue);

    // The dialog's values become what was read.
    m_points = points;
    m_initial = initial;
    m_final = final;
    m_params[0] = isc;
    m_params[1] = rp;
    m_params[3] = n1;
    m_params[5] = n2;
    m_params[6] = rs;
    m_temperature = t;
    m_bandgap = eg;
    // One cell stays 0 in the record, as in records made before it held cells.
    const int cellCount = fitting::readDigitsBox(m_cellsText);
    // For example, typing 1 stores 0 and typing 36 stores 36.
    m_extra[7] = cellCount > 1 ? cellCount : 0.0;

    ml_status& status = m_doc.host().status();
    vector_t* columns = m_doc.data()->data;
    vector_t& vc = columns[0];
    vector_t& ic = columns[1];

    // Both columns to the requested length.
    status.code = 0;
    for (vector_t* c : {&vc, &ic}) {
        // A longer column loses its entries from index points to its end; a shorter one gains 0
        // values with mask 0xFF until it is long enough or a libmath call fails.
        if (c->count > points) {
            ml_vector_rem(c, points, c->count - 1, status);
        } else {
            while (status.code == 0 && c->count < points) {
                const int at = ml_vector_add(c, 0.0, status);
                if (at >= 0 && status.code == 0) c->masks[at] = 0xFF;
            }
        }
        if (status.code != 0) {
            reportCalculationError(status);
            return false;
        }
    }

    // points is at least 3, so the divisor is at least 2; for example, a sweep from -0.1 to 0.6
    // over 8 points gives a step of 0.1.
    const double step = (final - initial) / (points - 1);

    // Raising Eg gives a factor below 1; for example, going from 1.12 to 1.42 multiplies both
    // currents by exp(-0.3 / ML_KT300).
    const bool bandgapChanged = eg != m_lastBandgap;
    if (bandgapChanged) {
        const double factor = std::exp((m_lastBandgap - eg) / ML_KT300);
        is1At300 = is1At300 * factor;
        is2At300 = is2At300 * factor;
        clampTo(is1At300, ML_SATURATION_FLOOR, ML_PARAM_LIMITS[ML_PARAM_IS1].entry_high);
        clampTo(is2At300, ML_SATURATION_FLOOR, ML_PARAM_LIMITS[ML_PARAM_IS2].entry_high);
        m_lastBandgap = eg;
    }
    // The boxes are rewritten only after a rescale, so the user sees the adjusted 300 K values.
    m_is1At300 = is1At300;
    m_is2At300 = is2At300;
    if (bandgapChanged) {
        show(kIs1, m_is1At300);
        show(kIs2, m_is2At300);
    }

    const double kt = t * ML_BOLTZMANN_EV;
    // At T = 300, kt equals ML_KT300 and T cubed equals ML_T300_CUBED, so scale is 1 · exp(0) = 1
    // and the working currents equal the 300 K ones.
    const double scale = t * t * t / ML_T300_CUBED * std::exp((kt / ML_KT300 - 1) * eg / kt);
    m_params[2] = is1At300 * scale;
    m_params[4] = is2At300 * scale;

    // A module's or an array's ISC above the current range widens it (the
    // range goes back into the fit record with the parameters).
    if (isc > ml_model_current_limit(m_extra)) {
        // The new range is symmetric, -limit to limit, and is stored in extra entries 2 and 3.
        const double limit = coveringCurrentLimit(isc);
        m_extra[2] = -limit;
        m_extra[3] = limit;
    }
    const double rangeMin = m_extra[2];
    const double rangeMax = m_extra[3];
    // Id 82 within its range of -10..10 A and for one cell, as always; id
    // 83 for a string of cells and for currents beyond 10 A.
    const bool classic = cells() <= 1 && ml_model_current_limit(m_extra) <= 10;
    for (int j = 0; j < points; ++j) {
        const double v = initial + j * step;
        vc.values[j] = v;
        vc.masks[j] = 0;
        double current = 0;
        // At 0 V with ISC 0 the model is not called and the point is 0.
        if (!(v == 0 && isc == 0)) {
            // The model receives the temperature-scaled IS1 and IS2, not the 300 K values from the
            // boxes.
            double params[8] = {isc, rp, m_params[2], n1, m_params[4], n2, rs, 0};
            // A string of cells is the two-diode current of id 83 with n per
            // cell.
            double extra[8] = {v, t, rangeMin, rangeMax, 0, 0, 0, classic ? 0 : cells()};
            current = ml_model_value(classic ? ML_MODEL_TWO_DIODE : ML_MODEL_TWO_DIODE_ALL, params,
                                     7, extra, v);
            // A non-finite current stops the loop with an error; the current column then keeps
            // this value and the points before it.
            if (!std::isfinite(current)) {
                ml_status_set_message(status, u"The model cannot give the current at this voltage.");
                status.code = 1;
            }
        }
        ic.values[j] = current;
        ic.masks[j] = 0;
        if (status.code != 0) {
            reportCalculationError(status);
            return false;
        }
    }

    // This is taken before both column statuses are set to 0.
    const bool wasEmpty = ml_column_never_held_data(vc) || ml_column_never_held_data(ic);
    vc.status = 0;
    ic.status = 0;

    m_calculated = true;
    m_edited = false;

    // The maximum-power marks come from the performance evaluation of the new columns.
    setMaximumPowerMarks(m_doc.graph().image, evaluatePvPerformance(&vc, &ic));
    // The graph fits its axes to the new characteristic when some point of
    // it would be cut off.
    if (!pointsWithinAxes(m_doc.graph().image, vc, ic)) m_doc.rescaleRequest = 1;
    // The caller reads this through graphWindowRequested.
    if (wasEmpty) m_graphRequested = true;
    m_doc.updateAllViews();
    return true;
}

// All 8 entries are copied first; entries 1, 4, 5 and 6 of extra are then replaced with the
// dialog's T, Eg and 300 K currents.
void IvCalculation::copyBack(double params[8], double extra[8]) const {
    for (int i = 0; i < 8; ++i) {
        params[i] = m_params[i];
        extra[i] = m_extra[i];
    }
    extra[1] = m_temperature;
    extra[4] = m_bandgap;
    extra[5] = m_is1At300;
    extra[6] = m_is2At300;
}

bool runCalculateIvCommand(Document& doc, const std::function<void(IvCalculation&)>& runDialog) {
    // This check covers only the column count; open() then checks the columns themselves.
    if (!doc.data() || doc.data()->data_count < 2) {
        reportError(QStringLiteral("Cannot show the calculation dialog: invalid data.\r\n"));
        return false;
    }
    Document::Change change(doc, Document::Change::End::Mark);
    fit_t& fit = doc.data()->fits[0];
    IvCalculation dialog(doc);
    dialog.setRecord(fit.params, fit.extra);
    if (!doc.calculated) doc.rescaleRequest = 1;
    // With an empty runDialog only open() runs, no calculation is made, and the change reverts.
    if (dialog.open() && runDialog) runDialog(dialog);

    if (dialog.hasCalculated()) {
        dialog.copyBack(fit.params, fit.extra);
        doc.calculated = 1;
        return true;
    }
    change.revert();
    return false;
}

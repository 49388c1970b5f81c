#include "fitting/fitting_session.h"

#include <algorithm>
#include <QStringList>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "core/app_options.h"
#include "core/doc_settings.h"
#include "core/document.h"
#include "core/document_host.h"
#include "core/output.h"
#include "core/services.h"
#include "fitting/box_text.h"
#include "fitting/fit_report.h"
#include "fitting/parameter_guess.h"
#include "libmath/ml_fit.h"
#include "libmath/ml_limits.h"
#include "libmath/ml_mask.h"
#include "libmath/ml_model.h"
#include "libmath/ml_number.h"

namespace {

// A parameter box read back; a text that gives no finite number reads as 0,
// so that no infinite or undefined value reaches the fit record.
double readFinite(const QString& text) {
    const double v = fitting::readRealBox(text);
    return std::isfinite(v) ? v : 0.0;
}

QString message(const ml_status& status) {
    return QString::fromStdU16String(ml_status_message(status));
}

// A prefix and the libmath message as one entry, then the line end alone.
void reportWithMessage(const QString& prefix, const ml_status& status, MessageIcon icon) {
    writeOutput(prefix + message(status), {.timeStamp = true, .messageBox = icon});
    logContinuation(QStringLiteral("\r\n"));
}

// The engine's progress lines go to the output log as continuation lines.
void logProgress(void*, const ml_status& status) {
    logContinuation(message(status) + QStringLiteral("\r\n"));
}

// The display format of each parameter box.
constexpr const char16_t* kParameterFormat[FittingSession::kParameterCount] = {
    u"%.5e", u"%.9f", u"%.5e", u"%.9f", u"%.5e", u"%.9f", u"%.9f"};

bool columnPairFits(const vector_t* columns, int count) {
    if (!columns || count < 2) return false;
    const vector_t& x = columns[0];
    const vector_t& y = columns[1];
    if (!x.values || !x.masks || !y.values || !y.masks) return false;
    return x.count >= FittingSession::kMinPoints && x.count <= FittingSession::kMaxPoints &&
           y.count == x.count;
}

}  // namespace

// ---------------------------------------------------------------------------
// defaults

FitDefaults fitDefaultsOf(DocumentHost& host) {
    FitDefaults d;
    d.iterations = host.fitDefaultIterations();
    d.damping = host.fitDefaultDamping();
    d.tolerance = host.status().tolerance;
    d.relTolerance = host.status().rel_tolerance;
    return d;
}

FitDefaults fitDefaultsOf(const app_options_t& options) {
    FitDefaults d;
    d.iterations = options.default_fit.iterations;
    d.damping = options.default_fit.damping;
    d.tolerance = options.tolerance;
    d.relTolerance = options.rel_tolerance;
    return d;
}

void storeFitDefaults(app_options_t& options, const FitDefaults& defaults) {
    options.default_fit.iterations = defaults.iterations;
    options.default_fit.damping = defaults.damping;
    options.tolerance = defaults.tolerance;
    options.rel_tolerance = defaults.relTolerance;
}

// ---------------------------------------------------------------------------
// options page

FittingOptionsPage::FittingOptionsPage(FitDefaults& defaults, ml_status& status)
    : m_defaults(defaults), m_status(status) {}

namespace {

struct OptionValues {
    int iterations;
    double damping, tolerance, relTolerance, rangeMin, rangeMax;
};

void showOptions(std::array<QString, FittingOptionsPage::kBoxCount>& text, const OptionValues& v) {
    text[FittingOptionsPage::kIterations] = QString::number(v.iterations);
    text[FittingOptionsPage::kDamping] = fitting::formatPlain(u"%.1e", v.damping);
    text[FittingOptionsPage::kTolerance] = fitting::formatPlain(u"%.1e", v.tolerance);
    text[FittingOptionsPage::kRelTolerance] = fitting::formatPlain(u"%.1e", v.relTolerance);
    text[FittingOptionsPage::kRangeMin] = fitting::numberText(v.rangeMin);
    text[FittingOptionsPage::kRangeMax] = fitting::numberText(v.rangeMax);
}

}  // namespace

void FittingOptionsPage::open(double rangeMin, double rangeMax) {
    m_rangeMin = rangeMin;
    m_rangeMax = rangeMax;
    showOptions(m_text, {m_defaults.iterations, m_defaults.damping, m_defaults.tolerance,
                         m_defaults.relTolerance, rangeMin, rangeMax});
    m_changed = false;
}

void FittingOptionsPage::setText(Box box, const QString& text) {
    if (box < 0 || box >= kBoxCount) return;
    m_text[box] = text;
    m_changed = true;
}

void FittingOptionsPage::typeText(Box box, const QString& typed) {
    if (box < 0 || box >= kBoxCount) return;
    setText(box, box == kIterations ? fitting::typeIntoDigitsBox(typed, 4)
                                    : fitting::typeIntoRealBox(typed, kMaxTyped));
}

void FittingOptionsPage::setModel(FitModel model) {
    m_model = model;
    m_changed = true;
}

void FittingOptionsPage::apply() {
    if (!m_changed) return;
    // A box that holds no number is invalid like one out of its range.
    const auto readReal = fitting::readRealBoxChecked;
    OptionValues v{fitting::readDigitsBox(m_text[kIterations]), readReal(m_text[kDamping]),
                   readReal(m_text[kTolerance]),               readReal(m_text[kRelTolerance]),
                   readReal(m_text[kRangeMin]),                readReal(m_text[kRangeMax])};
    auto corrected = [&] { showOptions(m_text, v); };
    if (!(v.iterations >= 10 && v.iterations <= 512)) {
        v.iterations = m_status.iteration_limit;
        corrected();
    }
    if (!ml_within(v.damping, 1e-12, 1e12)) {
        v.damping = m_defaults.damping;
        corrected();
    }
    if (!ml_within(v.tolerance, ML_FIT_MIN_TOLERANCE, 1)) {
        v.tolerance = m_status.tolerance;
        corrected();
    }
    if (!ml_within(v.relTolerance, ML_FIT_MIN_TOLERANCE, 1)) {
        v.relTolerance = m_status.rel_tolerance;
        corrected();
    }
    if (!ml_within(v.rangeMin, -ML_MAX_CURRENT, ML_MAX_CURRENT)) {
        v.rangeMin = -10;
        corrected();
    }
    if (!ml_within(v.rangeMax, -ML_MAX_CURRENT, ML_MAX_CURRENT)) {
        v.rangeMax = 10;
        corrected();
    }
    if (v.rangeMin == v.rangeMax) {
        v.rangeMin = -10;
        v.rangeMax = 10;
        corrected();
    }
    if (v.rangeMax < v.rangeMin) {
        std::swap(v.rangeMin, v.rangeMax);
        corrected();
    }
    m_defaults.tolerance = v.tolerance;
    m_defaults.relTolerance = v.relTolerance;
    m_defaults.damping = v.damping;
    m_defaults.iterations = v.iterations;
    m_status.tolerance = v.tolerance;
    m_status.rel_tolerance = v.relTolerance;
    m_status.iteration_limit = v.iterations;
    m_rangeMin = v.rangeMin;
    m_rangeMax = v.rangeMax;
    m_changed = false;
    m_applied = true;
    if (m_onModel) m_onModel(m_model);
}

// ---------------------------------------------------------------------------
// session

FittingSession::FittingSession(Document& doc, FitDefaults& defaults)
    : m_doc(doc),
      m_defaults(defaults),
      m_status(doc.host().status()),
      m_options(defaults, doc.host().status()),
      m_analysis(doc) {
    m_options.onModelApplied([this](FitModel model) { applyModel(model); });
}

FittingSession::~FittingSession() {
    close();
}

fit_t* FittingSession::fitRecord() const {
    return m_doc.getFitRecord(0);
}

bool FittingSession::columnsFit() const {
    int dataCount = 0;
    int fitCount = 0;
    vector_t* data = m_doc.getColumns(DOC_TABLE_DATA, &dataCount);
    vector_t* fit = m_doc.getColumns(DOC_TABLE_FIT, &fitCount);
    return columnPairFits(data, dataCount) && columnPairFits(fit, fitCount);
}

std::unique_ptr<FittingSession> FittingSession::open(Document& doc, FitDefaults& defaults) {
    const auto invalid = [] {
        reportError(QStringLiteral("Cannot open the fitting session: invalid data.\r\n"));
        return nullptr;
    };
    if (!doc.data()) return invalid();
    const plot_t& graph = doc.graph().image;
    if (graph.curve_count < 1 || graph.curve_count > PL_MAX_CURVES) return invalid();
    std::unique_ptr<FittingSession> session(new FittingSession(doc, defaults));
    if (!session->columnsFit() || !session->fitRecord()) return invalid();

    try {
        session->m_weights.assign(size_t(doc.data()->data[0].count), 1.0);
    } catch (const std::bad_alloc&) {
        reportError(QStringLiteral("Cannot open the fitting session: insufficient memory.\r\n"));
        return nullptr;
    }

    fit_t& fit = *session->fitRecord();
    session->m_change.emplace(doc, Document::Change::End::ByCommand);
    // The current range follows the data: currents beyond its limit (a
    // module's, an array's) widen it; a range that covers them is kept.
    if (const double limit = widenCurrentRange(fit, doc.data()->data[1]); limit > 0)
        logContinuation(QStringLiteral("The currents exceed the current range: the range is now "
                                       "%1 to %2 A.\r\n")
                            .arg(-limit)
                            .arg(limit));
    session->m_options.open(fit.extra[2], fit.extra[3]);
    session->m_options.showModel(fitModelOf(fit));
    session->m_analysis.load();
    session->m_open = true;
    const doc_data_t& d = *doc.data();
    for (int i = 0; i < d.data_count && i < DOC_MAX_COLUMNS; ++i)
        session->m_formulas.push_back(ml_u16_field(d.data[i].formula, ML_VECTOR_FORMULA_LEN));
    for (int i = 0; i < d.fit_count && i < DOC_MAX_COLUMNS; ++i)
        session->m_formulas.push_back(ml_u16_field(d.fit[i].formula, ML_VECTOR_FORMULA_LEN));

    // The fitting parameters page.
    session->m_points = d.fit[0].count;
    session->m_from = graph.axes[PL_AXIS_BOTTOM].min;
    session->m_to = graph.axes[PL_AXIS_BOTTOM].max;
    session->showPage();
    return session;
}

void FittingSession::close() {
    if (!m_open) return;
    m_open = false;
    if (m_mask) m_mask->close();
    if (!m_fitDone && m_change) {
        // The snapshot does not carry the columns' formulas: put them back.
        m_change->revert([this](doc_data_t& d) {
            size_t f = 0;
            for (int i = 0; i < d.data_count && i < DOC_MAX_COLUMNS && f < m_formulas.size(); ++i)
                ml_u16_copy(d.data[i].formula, ML_VECTOR_FORMULA_LEN, m_formulas[f++]);
            for (int i = 0; i < d.fit_count && i < DOC_MAX_COLUMNS && f < m_formulas.size(); ++i)
                ml_u16_copy(d.fit[i].formula, ML_VECTOR_FORMULA_LEN, m_formulas[f++]);
        });
    }
    if (m_options.wasApplied()) {
        if (fit_t* fit = fitRecord()) {
            fit->extra[2] = m_options.rangeMin();
            fit->extra[3] = m_options.rangeMax();
        }
    }
    m_analysis.storeApplied();
    std::vector<double>().swap(m_weights);
}

bool FittingSession::confirmClose() const {
    if (!m_doc.busy) return true;
    OutputLog* log = currentOutputLog();
    UiServices* ui = log ? log->services() : nullptr;
    if (!ui) return false;
    return ui->askYesNo(nullptr, QStringLiteral("Stop calculations and end the fitting session ?"),
                        ui->mainWindowTitle());
}

void FittingSession::requestStop() {
    if (m_fitRunning) m_status.stop = 1;
}

MaskSmoothPage& FittingSession::maskPage() {
    if (!m_mask) m_mask = std::make_unique<MaskSmoothPage>(m_doc);
    if (!m_maskShown) {
        m_mask->open();
        m_maskShown = true;
    }
    return *m_mask;
}

// ---------------------------------------------------------------------------
// the fitting parameters page

void FittingSession::showPage() {
    const fit_t* fit = fitRecord();
    const FitModel shown = model();
    m_pointsText = QString::number(m_points);
    m_fromText = fitting::formatTidy(u"%.9f", m_from);
    m_toText = fitting::formatTidy(u"%.9f", m_to);
    for (int p = 0; p < kParameterCount; ++p) {
        if (fit) m_paramText[p] = fitting::formatTidy(kParameterFormat[p], fit->params[p]);
        m_fixed[p] = !isFixedChangeable(shown, p) || (fit && fit->free_flags[p] == 0);
    }
}

void FittingSession::readPage() {
    fit_t* fit = fitRecord();
    if (fit) {
        const FitModel chosen = fitModelOf(*fit);
        for (int p = 0; p < kParameterCount; ++p) {
            fit->params[p] = readFinite(m_paramText[p]);
            fit->free_flags[p] = (isFixedChangeable(chosen, p) && !m_fixed[p]) ? 1 : 0;
        }
        // One diode with series resistance holds IS2 at 0, whatever its box says.
        if (chosen == FitModel::OneDiodeRs) fit->params[kIs2] = 0;
    }
    m_points = fitting::readDigitsBox(m_pointsText);
    m_from = readFinite(m_fromText);
    m_to = readFinite(m_toText);
}

void FittingSession::typePoints(const QString& typed) {
    m_pointsText = fitting::typeIntoDigitsBox(typed, kMaxTyped);
}

void FittingSession::typeFrom(const QString& typed) {
    m_fromText = fitting::typeIntoRealBox(typed, kMaxTyped);
}

void FittingSession::typeTo(const QString& typed) {
    m_toText = fitting::typeIntoRealBox(typed, kMaxTyped);
}

void FittingSession::typeParameter(Parameter p, const QString& typed) {
    if (p < 0 || p >= kParameterCount) return;
    m_paramText[p] = fitting::typeIntoRealBox(typed, kMaxTyped);
}

void FittingSession::setParameterValue(Parameter p, double value) {
    if (p < 0 || p >= kParameterCount) return;
    m_paramText[p] = fitting::exactText(value);
}

void FittingSession::setFromValue(double value) {
    m_fromText = fitting::exactText(value);
}

void FittingSession::setToValue(double value) {
    m_toText = fitting::exactText(value);
}

void FittingSession::setFixed(Parameter p, bool fixed) {
    if (!isFixedEnabled(p)) return;
    m_fixed[p] = fixed;
}

bool FittingSession::isFixedEnabled(Parameter p) const {
    return isFixedChangeable(model(), p);
}

FitModel FittingSession::model() const {
    const fit_t* fit = fitRecord();
    return fit ? fitModelOf(*fit) : FitModel::Classic;
}

void FittingSession::applyModel(FitModel model) {
    fit_t* fit = fitRecord();
    if (!fit || (fitModelOf(*fit) == model && fit->param_count == (model == FitModel::Classic ? 4 : 7)))
        return;
    setFitModel(*fit, model);
    for (int p = kFirstFixedOnly; p < kParameterCount; ++p)
        m_fixed[p] = !isFixedChangeable(model, p);
    if (model == FitModel::OneDiodeRs)
        m_paramText[kIs2] = fitting::formatTidy(kParameterFormat[kIs2], 0.0);
}

void FittingSession::runGuess() {
    fit_t* fit = fitRecord();
    if (!fit || fitModelOf(*fit) == FitModel::Classic) {
        guessParameters(m_doc);
        return;
    }
    // The models with series resistance fit ISC and RP too: the guess gives
    // start values and fixes none (the Fixed boxes stay as the user left them).
    int flags[ML_FIT_PARAMS];
    std::copy(std::begin(fit->free_flags), std::end(fit->free_flags), flags);
    const vector_t* voltage = m_doc.findColumn(DOC_TABLE_DATA, 0, 0);
    const vector_t* current = m_doc.findColumn(DOC_TABLE_DATA, 1, 0);
    const ParameterGuess oneDiode = guessParameters(voltage, current, *fit);
    std::copy(std::begin(flags), std::end(flags), fit->free_flags);
    if (!oneDiode.ran) return;
    guessWithoutSweepThroughZero(voltage, current, oneDiode, *fit);
    if (fitModelOf(*fit) == FitModel::TwoDiodes) {
        guessTwoDiodes(voltage, current, *fit);
    } else {
        fit->params[kIs2] = 0;
        guessSeriesResistance(voltage, current, *fit);
    }
}

void FittingSession::reset() {
    if (fit_t* fit = fitRecord()) {
        fit->damping = m_defaults.damping;
        fit->iterations = m_defaults.iterations;
    }
}

void FittingSession::guess() {
    if (!m_open || m_doc.busy) return;
    Document::BusyScope busy(m_doc);
    readPage();
    runGuess();
    reset();
    showPage();
}

// The range check (ml_param_in_range): ISC [0, 10] (with model 83 up to the
// record's current limit, currentLimitOf), RP [0.001, 1e13], IS1 [1e-21, 1],
// n1 [1, 20], IS2 [0, 1], n2 [1, 20], RS [0, 1e9]. Writes the result text: the
// chi line, then the verdict (composeResult).
bool FittingSession::rangeCheck() {
    const fit_t* fit = fitRecord();
    if (!fit) return false;
    static_assert(kParameterCount == ML_LIMITED_PARAMS);
    const unsigned failed = ml_params_out_of_range(fit->params, currentLimitOf(*fit));
    m_rangeFailures.clear();
    for (int p = 0; p < kParameterCount; ++p)
        if (failed & (1u << p))
            m_rangeFailures += QString::fromLatin1(ML_PARAM_LIMITS[p].name) + QLatin1Char(' ');
    composeResult();
    return m_rangeFailures.isEmpty();
}

// The result box: what the fit reached and whether it can be trusted. "OK."
// only when nothing below applies.
void FittingSession::composeResult() {
    const fit_t* fit = fitRecord();
    if (!fit) return;
    if (m_outcome == Outcome::Failed) {
        m_resultText = QStringLiteral("The fit failed: ") + m_engineMessage;
        return;
    }
    if (m_outcome == Outcome::Evaluated) {
        m_resultText = QStringLiteral("All parameters fixed: RMSE = ") +
                       fitting::formatTidy(u"%.4e", m_rmse) + QStringLiteral(" A over ") +
                       QString::number(m_usedV.size()) + QStringLiteral(" points.\r\n");
    } else {
        m_resultText = QStringLiteral("Chi\u00b2 = ") + fitting::formatTidy(u"%.4e", fit->chi) +
                       QStringLiteral(" after ") + QString::number(fit->iterations) +
                       (fit->iterations < 2 ? QStringLiteral(" iteration.\r\n")
                                            : QStringLiteral(" iterations.\r\n"));
    }
    QStringList verdicts;
    if (!m_rangeFailures.isEmpty())
        verdicts << QStringLiteral("Invalid parameters: ") + m_rangeFailures +
                        QStringLiteral("\r\nTry to give initial values or fix some parameters.");
    if (m_outcome == Outcome::IterationLimit)
        verdicts << QStringLiteral("The iteration limit was reached: the fit did not converge.");
    if (!m_poorFit.isEmpty()) verdicts << m_poorFit;
    m_resultText += verdicts.isEmpty() ? QStringLiteral("OK.") : verdicts.join(QStringLiteral("\r\n"));
}

// The fit curve: V[j] = from + j (to - from) / (n - 1), I[j] = the current of
// the record's model (fitCurveCurrent); 0 without the model where V and ISC
// are both 0. A point the model cannot give is left empty. Mask bytes and
// status bytes 0.
void FittingSession::computeFitCurve(double from, double to, int n) {
    const fit_t* fit = fitRecord();
    vector_t& fv = m_doc.data()->fit[0];
    vector_t& fi = m_doc.data()->fit[1];
    for (int j = 0; j < n; ++j) {
        const double v = from + j * (to - from) / (n - 1);
        double current = 0;
        if (!(v == 0 && fit->params[0] == 0)) current = fitCurveCurrent(*fit, v);
        fv.values[j] = v;
        fv.masks[j] = 0;
        fi.values[j] = std::isfinite(current) ? current : 0.0;
        fi.masks[j] = std::isfinite(current) ? 0 : ML_MASK_EMPTY;
    }
    fv.status = 0;
    fi.status = 0;
}

void FittingSession::putFitCurveOnGraph() {
    // The fit curve's legend tells it from the data: the fit current takes
    // the data current's label with " - Fit".
    doc_data_t& d = *m_doc.data();
    docDataLabelFitColumn(d.fit[1], QString::fromStdU16String(
                                        ml_u16_field(d.data[1].label, ML_VECTOR_LABEL_LEN)));
    pl_graph& graph = m_doc.graph();
    graph.image.invalid = 0;
    pl_curve_remove(&graph, 1);
    pl_curve_add(&graph, &m_doc.data()->fit[0], &m_doc.data()->fit[1]);
}

double FittingSession::callEngine(ml_status& status) {
    fit_t& fit = *fitRecord();
    m_fitRunning = true;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{m_fitRunning};
    // A record read from a file may carry any count: the engine and the model
    // take at most eight parameters.
    const int m = std::clamp(int(fit.param_count), 0, ML_FIT_PARAMS);
    const DocSettings settings = readDocSettings(*m_doc.data());
    ml_fit_options options;
    options.max_iterations = fit.iterations;
    options.damping = fit.damping;
    options.tolerance = status.tolerance;
    options.free_flags = fit.free_flags;
    options.progress = logProgress;
    // Model 83 is fitted within the range check's bounds (ISC up to the
    // record's current limit); the user's bounds narrow them, and bound the
    // other models.
    const bool twoDiode = fit.model_id == ML_MODEL_TWO_DIODE_ALL;
    double lower[ML_FIT_PARAMS], upper[ML_FIT_PARAMS];
    if (twoDiode) {
        ml_fit_use_two_diode_bounds(options, currentLimitOf(fit), lower, upper);
    } else if (settings.boundsSet != 0) {
        for (int p = 0; p < ML_FIT_PARAMS; ++p) {
            lower[p] = -1e308;
            upper[p] = 1e308;
        }
        options.bounded = true;
        options.bounds = {lower, upper, nullptr};
    }
    if (settings.boundsSet != 0) {
        for (int p = 0; p < ML_FIT_PARAMS; ++p) {
            if (!settings.hasBounds(p)) continue;
            lower[p] = std::fmax(lower[p], settings.lower[p]);
            upper[p] = std::fmin(upper[p], settings.upper[p]);
        }
    }
    const ml_fit_summary summary = ml_fit_solve_model(
        fit.model_id, fit.extra,
        {m_usedV.data(), m_usedI.data(), m_usedW.data(), int(m_usedV.size()), fit.params,
         fit.errors, m},
        options, status);
    fit.damping = summary.damping;
    if (summary.outcome == ml_fit_outcome::converged) fit.iterations = summary.iterations;
    const double chi = summary.chi;
    m_engineMessage = message(status);
    return chi;
}

// After a stop request: the fit ends as one that did not run (the sheet is
// closing, and the session's close puts the data back), the request is
// cleared; the fit's busy scope ends as the fit returns.
bool FittingSession::stopped() {
    if (m_status.stop != 1) return false;
    m_status.stop = 0;
    m_status.code = 0;
    m_outcome = Outcome::None;
    m_fitDone = false;
    m_usedV.clear();
    m_usedI.clear();
    return true;
}

bool FittingSession::selectPoints() {
    const vector_t& mv = m_doc.data()->data[0];
    const vector_t& mi = m_doc.data()->data[1];
    try {
        m_usedV.clear();
        m_usedI.clear();
        m_usedV.reserve(size_t(mv.count));
        m_usedI.reserve(size_t(mv.count));
    } catch (const std::bad_alloc&) {
        reportError(QStringLiteral("Fitting error: insufficient memory.\r\n"));
        return false;
    }
    for (int i = 0; i < mv.count && i < mi.count; ++i) {
        if (ml_mask_is_skipped(mv.masks[i]) || ml_mask_is_skipped(mi.masks[i])) continue;
        if (mv.values[i] < m_from) continue;
        if (mv.values[i] > m_to) break;
        m_usedV.push_back(mv.values[i]);
        m_usedI.push_back(mi.values[i]);
    }
    // Absolute weighting gives every point the weight 1. Relative weighting
    // makes the fit minimise the error relative to each current, for dark
    // curves whose currents span decades: w = 1 / max(|I|, floor)^2 with the
    // floor at kRelativeFloor of the largest |I|, so that points near 0 A do
    // not take over; scaled so that the largest current keeps the weight 1.
    m_usedW.assign(m_usedV.size(), 1.0);
    if (readDocSettings(*m_doc.data()).weighting == FitWeighting::Relative) {
        double largest = 0;
        for (double i : m_usedI) largest = std::fmax(largest, std::fabs(i));
        const double floor = kRelativeFloor * largest;
        if (floor > 0)
            for (size_t k = 0; k < m_usedI.size(); ++k) {
                const double scale = std::fmax(std::fabs(m_usedI[k]), floor) / largest;
                m_usedW[k] = 1 / (scale * scale);
            }
    }
    return true;
}

// The root mean square of the measured minus the fitted current over the
// points in use, and the verdict on it: a curve whose RMSE is above
// kPoorFitShare of the span of those currents does not describe the data.
void FittingSession::judgeFit() {
    const fit_t* fit = fitRecord();
    m_poorFit.clear();
    m_rmse = std::numeric_limits<double>::quiet_NaN();
    if (!fit || m_usedV.empty()) return;
    double sum = 0;
    double lo = m_usedI.front(), hi = m_usedI.front();
    for (size_t k = 0; k < m_usedV.size(); ++k) {
        const double r = m_usedI[k] - fitCurveCurrent(*fit, m_usedV[k]);
        sum += r * r;
        lo = std::fmin(lo, m_usedI[k]);
        hi = std::fmax(hi, m_usedI[k]);
    }
    m_rmse = std::sqrt(sum / double(m_usedV.size()));
    const double span = hi - lo;
    if (!std::isfinite(m_rmse) || m_rmse > kPoorFitShare * span) {
        m_poorFit = QStringLiteral("The fit curve lies far from the data: RMSE = ") +
                    fitting::formatTidy(u"%.4e", m_rmse) + QStringLiteral(" A.");
    }
}

// The reduced chi of the parameters in the record over the points in use,
// with `freeCount` free parameters (what the engine would have returned).
double FittingSession::reducedChi(int freeCount) const {
    const fit_t* fit = fitRecord();
    const int n = int(m_usedV.size());
    if (!fit || n - freeCount < 1) return std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        double params[ML_FIT_PARAMS];
        double extra[ML_FIT_PARAMS];
        std::copy(std::begin(fit->params), std::end(fit->params), params);
        std::copy(std::begin(fit->extra), std::end(fit->extra), extra);
        const int m = std::clamp(int(fit->param_count), 0, ML_FIT_PARAMS);
        const double r = m_usedI[size_t(k)] -
                         ml_model_value(fit->model_id, params, m, extra, m_usedV[size_t(k)]);
        sum += m_usedW[size_t(k)] * r * r;
    }
    return std::sqrt(sum / double(n - freeCount));
}

// The fitted saturation currents carried back to 300 K, so that Calculate
// I(V) with the record draws the fitted curve again.
void FittingSession::storeSaturationCurrentsAt300K() {
    fit_t* fit = fitRecord();
    if (!fit) return;
    const double t = fit->extra[1];
    const double eg = fit->extra[4];
    if (!ml_within(t, ML_TEMPERATURE_LOW, ML_TEMPERATURE_HIGH) ||
        !ml_within(eg, ML_BANDGAP_LOW, ML_BANDGAP_HIGH))
        return;
    const FitModel chosen = fitModelOf(*fit);
    const double is1 = saturationCurrentAt300K(fit->params[kIs1], t, eg);
    if (std::isfinite(is1)) fit->extra[5] = is1;
    if (isParameterUsed(chosen, kIs2)) {
        const double is2 = saturationCurrentAt300K(fit->params[kIs2], t, eg);
        if (std::isfinite(is2)) fit->extra[6] = is2;
    } else if (chosen == FitModel::OneDiodeRs) {
        fit->extra[6] = 0;
    }
}

void FittingSession::fit() {
    if (!m_open || m_doc.busy) return;
    fit_t* fit = fitRecord();
    if (!fit) return;
    Document::BusyScope busy(m_doc);
    readPage();

    // The free parameters among the record's parameter count.
    const int m = std::clamp(int(fit->param_count), 0, ML_FIT_PARAMS);
    int freeCount = 0;
    for (int i = 0; i < m; ++i)
        if (fit->free_flags[i]) ++freeCount;

    // A report already on the graph asks for the report again.
    pl_graph& graph = m_doc.graph();
    if (!m_showReport) {
        const int texts = std::clamp(int(graph.image.text_count), 0, PL_MAX_ITEMS);
        for (int t = 0; t < texts; ++t)
            if (graph.image.texts[t].owner == fit->id) m_showReport = true;
    }

    // The number of points of the fit curve.
    const int n = m_points;
    if (n < kMinPoints || n > kMaxPoints) {
        reportError(QStringLiteral("Fitting error: invalid number of points.\r\n"));
        return;
    }

    // The fit columns to n points.
    m_status.code = 0;
    for (vector_t* c : {&m_doc.data()->fit[0], &m_doc.data()->fit[1]}) {
        if (c->count > n) {
            ml_vector_rem(c, n, c->count - 1, m_status);
        } else {
            while (m_status.code == 0 && c->count < n) {
                const int at = ml_vector_add(c, 0.0, m_status);
                if (at >= 0 && m_status.code == 0) c->masks[at] = 0xFF;
            }
        }
        if (m_status.code != 0) {
            reportWithMessage(QStringLiteral("Fitting error: \r\n"), m_status, MessageIcon::Error);
            return;
        }
    }

    // The interval within the graph's bottom axis, From well below To.
    const pl_axis& bottom = graph.image.axes[PL_AXIS_BOTTOM];
    if (m_from < bottom.min || m_to > bottom.max || m_from > 0.9 * m_to) {
        m_from = bottom.min;
        m_to = bottom.max;
        showPage();
    }

    // The fit curve from the start values.
    computeFitCurve(m_from, m_to, n);
    m_fitDone = false;
    m_outcome = Outcome::None;
    m_poorFit.clear();
    m_rangeFailures.clear();
    m_rmse = std::numeric_limits<double>::quiet_NaN();
    m_engineMessage.clear();

    // The usable measured points inside the interval.
    if (!selectPoints()) {
        return;
    }

    if (freeCount == 0) {
        // Nothing to fit: the given values are evaluated against the points,
        // and their curve is the result.
        m_outcome = Outcome::Evaluated;
        judgeFit();
        fit->chi = m_rmse;
        m_fitDone = true;
        rangeCheck();
        storeSaturationCurrentsAt300K();
        putFitCurveOnGraph();
    } else {
        if (m_usedV.size() < size_t(kMinFitPoints)) {
            reportError(QStringLiteral("Fitting error: limited fitting interval.\r\n"));
            m_usedV.clear();
            m_usedI.clear();
            return;
        }

        // The fit. The engine gives the windows their messages between its
        // iterations; a stop request among them (the sheet closing) ends it.
        m_status.code = 0;
        m_status.stop = 0;
        fit->chi = callEngine(m_status);
        if (stopped()) return;

        // Parameters out of range: guess and fit once more, without clearing
        // the status code (a failed first fit stays the one reported).
        if (!rangeCheck()) {
            runGuess();
            reset();
            fit->chi = callEngine(m_status);
            if (stopped()) return;
        }

        // The outcome.
        if (m_status.code != 0) {
            m_outcome = Outcome::Failed;
            composeResult();
            reportWithMessage(QStringLiteral("An error occured during fitting: \r\n"), m_status,
                              MessageIcon::Warning);
            return;
        }
        if (m_engineMessage.startsWith(QStringLiteral("Too many iterations."))) {
            // The engine stands 1 in for the chi of a fit it stopped: the chi of
            // the parameters it kept is what the user needs to judge them.
            m_outcome = Outcome::IterationLimit;
            fit->chi = reducedChi(freeCount);
        } else {
            m_outcome = Outcome::Converged;
        }
        judgeFit();
        rangeCheck();
        storeSaturationCurrentsAt300K();
        computeFitCurve(m_from, m_to, n);
        m_fitDone = true;
        showPage();
        putFitCurveOnGraph();
        if (m_showReport) putFitReportOnGraph(graph, *fit);
    }

    m_doc.setModifiedFlag(true);
    m_doc.updateAllViews();
}

#include "fitting/fitting_session.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "core/app_options.h"
#include "core/document_host.h"
#include "core/kovra_doc.h"
#include "core/output.h"
#include "core/services.h"
#include "fitting/box_text.h"
#include "fitting/fit_report.h"
#include "fitting/parameter_guess.h"
#include "libmath/ml_fit.h"
#include "libmath/ml_model.h"
#include "libmath/ml_number.h"

namespace {

bool within(double value, double lo, double hi) {
    return value >= lo && value <= hi;  // false for a NaN
}

// A parameter box read back; a text that gives no finite number reads as 0,
// so that no infinite or undefined value reaches the fit record.
double readFinite(const QString& text) {
    const double v = fitting::readRealBox(text);
    return std::isfinite(v) ? v : 0.0;
}

QString message(const ml_status& status) {
    return QString::fromStdU16String(ml_status_message(status));
}

void reportError(const QString& text) {
    Output(text, 1, 1, 2, -1);
}

// A prefix and the libmath message as one entry, then the line end alone.
void reportWithMessage(const QString& prefix, const ml_status& status, int icon) {
    Output(prefix + message(status), 1, 1, icon, -1);
    Output(QStringLiteral("\r\n"), 0, 0, 1, -1);
}

// The engine's progress lines go to the output log as continuation lines.
void logProgress(void*, const ml_status& status) {
    Output(message(status) + QStringLiteral("\r\n"), 0, 0, 1, -1);
}

// The display format of each parameter box.
constexpr const char16_t* kParameterFormat[FittingSession::kParameterCount] = {
    u"%.5e", u"%.9f", u"%.5e", u"%.9f", u"%.5e", u"%.9f", u"%.9f"};

// The range check's names, in order.
constexpr const char* kParameterName[FittingSession::kParameterCount] = {
    "ISC ", "RP ", "IS1 ", "n1 ", "IS2 ", "n2 ", "RS "};

bool columnPairFits(const vector_t* columns, int count) {
    if (!columns || count < 2) return false;
    const vector_t& x = columns[0];
    const vector_t& y = columns[1];
    if (!x.values || !x.masks || !y.values || !y.masks) return false;
    return x.count >= FittingSession::kMinPoints && x.count <= FittingSession::kMaxPoints &&
           y.count == x.count;
}

// Masked (1) or empty (15) points take no part in a fit.
bool skipped(uint8_t mask) {
    const uint8_t low = mask & 0x0F;
    return low == ML_MASK_MASKED || low == ML_MASK_EMPTY;
}

}  // namespace

// ---------------------------------------------------------------------------
// defaults

FitDefaults FitDefaultsOf(DocumentHost& host) {
    FitDefaults d;
    d.iterations = host.fitDefaultIterations();
    d.damping = host.fitDefaultDamping();
    d.tolerance = host.status().tolerance;
    d.relTolerance = host.status().rel_tolerance;
    return d;
}

FitDefaults FitDefaultsOf(const app_options_t& options) {
    FitDefaults d;
    d.iterations = options.default_fit.iterations;
    d.damping = options.default_fit.damping;
    d.tolerance = options.tolerance;
    d.relTolerance = options.rel_tolerance;
    return d;
}

void StoreFitDefaults(app_options_t& options, const FitDefaults& defaults) {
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
    OptionValues v{
        fitting::readDigitsBox(m_text[kIterations]), fitting::readRealBox(m_text[kDamping]),
        fitting::readRealBox(m_text[kTolerance]),    fitting::readRealBox(m_text[kRelTolerance]),
        fitting::readRealBox(m_text[kRangeMin]),     fitting::readRealBox(m_text[kRangeMax])};
    auto corrected = [&] { showOptions(m_text, v); };
    if (!(v.iterations >= 10 && v.iterations <= 512)) {
        v.iterations = m_status.iteration_limit;
        corrected();
    }
    if (!within(v.damping, 1e-12, 1e12)) {
        v.damping = m_defaults.damping;
        corrected();
    }
    if (!within(v.tolerance, ML_FIT_MIN_TOLERANCE, 1)) {
        v.tolerance = m_status.tolerance;
        corrected();
    }
    if (!within(v.relTolerance, ML_FIT_MIN_TOLERANCE, 1)) {
        v.relTolerance = m_status.rel_tolerance;
        corrected();
    }
    if (!within(v.rangeMin, -100, 100)) {
        v.rangeMin = -10;
        corrected();
    }
    if (!within(v.rangeMax, -100, 100)) {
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

FittingSession::FittingSession(CKovraDoc& doc, FitDefaults& defaults)
    : m_doc(doc),
      m_defaults(defaults),
      m_status(doc.host().status()),
      m_options(defaults, doc.host().status()) {
    m_options.onModelApplied([this](FitModel model) { applyModel(model); });
}

FittingSession::~FittingSession() {
    close();
}

fit_t* FittingSession::fitRecord() const {
    return m_doc.GetFitRecord(0);
}

bool FittingSession::columnsFit() const {
    int dataCount = 0;
    int fitCount = 0;
    vector_t* data = m_doc.GetColumns(DOC_TABLE_DATA, &dataCount);
    vector_t* fit = m_doc.GetColumns(DOC_TABLE_FIT, &fitCount);
    return columnPairFits(data, dataCount) && columnPairFits(fit, fitCount);
}

std::unique_ptr<FittingSession> FittingSession::open(CKovraDoc& doc, FitDefaults& defaults) {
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

    const fit_t& fit = *session->fitRecord();
    session->m_options.open(fit.extra[2], fit.extra[3]);
    session->m_options.showModel(FitModelOf(fit));

    doc.SaveUndo();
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
    if (!m_fitDone) {
        m_doc.Undo();
        // The snapshot does not carry the columns' formulas: put them back.
        doc_data_t* d = m_doc.data();
        if (d) {
            size_t f = 0;
            for (int i = 0; i < d->data_count && i < DOC_MAX_COLUMNS && f < m_formulas.size(); ++i)
                ml_u16_copy(d->data[i].formula, ML_VECTOR_FORMULA_LEN, m_formulas[f++]);
            for (int i = 0; i < d->fit_count && i < DOC_MAX_COLUMNS && f < m_formulas.size(); ++i)
                ml_u16_copy(d->fit[i].formula, ML_VECTOR_FORMULA_LEN, m_formulas[f++]);
        }
        m_doc.SaveUndo();
    }
    if (m_options.wasApplied()) {
        if (fit_t* fit = fitRecord()) {
            fit->extra[2] = m_options.rangeMin();
            fit->extra[3] = m_options.rangeMax();
        }
    }
    std::vector<double>().swap(m_weights);
}

bool FittingSession::confirmClose() const {
    if (!m_doc.busy) return true;
    OutputLog* log = currentOutputLog();
    UiServices* ui = log ? log->services() : nullptr;
    if (!ui) return false;
    return ui->askYesNoCancel(QStringLiteral("Stop calculations and end the fitting session ?"),
                              ui->mainWindowTitle(), false) == QuestionAnswer::Yes;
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
    const int changeable = ChangeableFixedBoxes(model());
    m_pointsText = QString::number(m_points);
    m_fromText = fitting::formatTidy(u"%.9f", m_from);
    m_toText = fitting::formatTidy(u"%.9f", m_to);
    for (int p = 0; p < kParameterCount; ++p) {
        if (fit) m_paramText[p] = fitting::formatTidy(kParameterFormat[p], fit->params[p]);
        m_fixed[p] = p >= changeable || (fit && fit->free_flags[p] == 0);
    }
}

void FittingSession::readPage() {
    fit_t* fit = fitRecord();
    if (fit) {
        const int changeable = ChangeableFixedBoxes(FitModelOf(*fit));
        for (int p = 0; p < kParameterCount; ++p) {
            fit->params[p] = readFinite(m_paramText[p]);
            fit->free_flags[p] = (p < changeable && !m_fixed[p]) ? 1 : 0;
        }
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

void FittingSession::setFixed(Parameter p, bool fixed) {
    if (!isFixedEnabled(p)) return;
    m_fixed[p] = fixed;
}

bool FittingSession::isFixedEnabled(Parameter p) const {
    return p >= 0 && p < ChangeableFixedBoxes(model());
}

FitModel FittingSession::model() const {
    const fit_t* fit = fitRecord();
    return fit ? FitModelOf(*fit) : FitModel::OneDiode;
}

void FittingSession::applyModel(FitModel model) {
    fit_t* fit = fitRecord();
    if (!fit || (FitModelOf(*fit) == model && fit->param_count == ChangeableFixedBoxes(model)))
        return;
    SetFitModel(*fit, model);
    for (int p = kFirstFixedOnly; p < kParameterCount; ++p)
        m_fixed[p] = model == FitModel::OneDiode;
}

void FittingSession::runGuess() {
    fit_t* fit = fitRecord();
    if (!fit || FitModelOf(*fit) != FitModel::TwoDiodes) {
        GuessParameters(m_doc);
        return;
    }
    // The two-diode fit fits all seven parameters: the guess gives start values
    // and fixes none (the Fixed boxes stay as the user left them).
    int flags[ML_FIT_PARAMS];
    std::copy(std::begin(fit->free_flags), std::end(fit->free_flags), flags);
    const ParameterGuess oneDiode = GuessParameters(m_doc);
    std::copy(std::begin(flags), std::end(flags), fit->free_flags);
    if (oneDiode.ran)
        GuessTwoDiodes(m_doc.FindColumn(DOC_TABLE_DATA, 0, 0),
                       m_doc.FindColumn(DOC_TABLE_DATA, 1, 0), *fit);
}

void FittingSession::reset() {
    if (fit_t* fit = fitRecord()) {
        fit->damping = m_defaults.damping;
        fit->iterations = m_defaults.iterations;
    }
}

void FittingSession::guess() {
    if (!m_open || m_doc.busy) return;
    m_doc.busy = 1;
    readPage();
    runGuess();
    reset();
    showPage();
    m_doc.busy = 0;
}

// The range check: ISC [0, 10], RP [0.001, 1e13], IS1 [1e-21, 1], n1 [1, 20],
// IS2 [0, 1], n2 [1, 20], RS [0, 1e9]. Writes the result text.
bool FittingSession::rangeCheck() {
    const fit_t* fit = fitRecord();
    if (!fit) return false;
    static constexpr double kRange[kParameterCount][2] = {
        {0, 10}, {0.001, 1e13}, {1e-21, 1}, {1, 20}, {0, 1}, {1, 20}, {0, 1e9}};
    QString failing;
    for (int p = 0; p < kParameterCount; ++p)
        if (!within(fit->params[p], kRange[p][0], kRange[p][1]))
            failing += QString::fromLatin1(kParameterName[p]);

    m_resultText = QStringLiteral("Chi\u00b2 = ") + fitting::formatTidy(u"%.4e", fit->chi) +
                   QStringLiteral(" after ") + QString::number(fit->iterations) +
                   (fit->iterations < 2 ? QStringLiteral(" iteration.\r\n")
                                        : QStringLiteral(" iterations.\r\n"));
    if (failing.isEmpty()) {
        m_resultText += QStringLiteral("OK.");
        return true;
    }
    m_resultText += QStringLiteral("Invalid parameters: ") + failing +
                    QStringLiteral("\r\nTry to give initial values or fix some parameters.");
    return false;
}

// The fit curve: V[j] = from + j (to - from) / (n - 1), I[j] = the two-diode
// model (id 82) with the record's seven parameters, temperature and current
// range; 0 without the model where V and ISC are both 0. Mask bytes and status
// bytes 0.
void FittingSession::computeFitCurve(double from, double to, int n) {
    const fit_t* fit = fitRecord();
    vector_t& fv = m_doc.data()->fit[0];
    vector_t& fi = m_doc.data()->fit[1];
    for (int j = 0; j < n; ++j) {
        const double v = from + j * (to - from) / (n - 1);
        double current = 0;
        if (!(v == 0 && fit->params[0] == 0)) {
            double params[8];
            for (int p = 0; p < kParameterCount; ++p) params[p] = fit->params[p];
            params[7] = 0;
            double extra[8] = {v, fit->extra[1], fit->extra[2], fit->extra[3], 0, 0, 0, 0};
            current = ml_model_value(ML_MODEL_TWO_DIODE, params, kParameterCount, extra, v);
        }
        fv.values[j] = v;
        fi.values[j] = current;
        fv.masks[j] = 0;
        fi.masks[j] = 0;
    }
    fv.status = 0;
    fi.status = 0;
}

void FittingSession::putFitCurveOnGraph() {
    pl_graph& graph = m_doc.graph();
    graph.image.invalid = 0;
    pl_curve_remove(&graph, 1);
    pl_curve_add(&graph, &m_doc.data()->fit[0], &m_doc.data()->fit[1]);
}

double FittingSession::callEngine(ml_status& status) {
    fit_t& fit = *fitRecord();
    // A record read from a file may carry any count: the engine and the model
    // take at most eight parameters.
    const int m = std::clamp(int(fit.param_count), 0, ML_FIT_PARAMS);
    const double chi =
        ml_fit_levmarq(fit.model_id, m_usedV.data(), m_usedI.data(), m_weights.data(),
                       int(m_usedV.size()), fit.params, fit.errors, fit.free_flags, m, fit.extra,
                       fit.iterations, fit.damping, status, logProgress, nullptr);
    m_engineMessage = message(status);
    return chi;
}

void FittingSession::fit() {
    if (!m_open || m_doc.busy) return;
    fit_t* fit = fitRecord();
    if (!fit) return;
    m_doc.busy = 1;
    readPage();

    // 2. The free parameters among the record's parameter count.
    const int m = std::clamp(int(fit->param_count), 0, ML_FIT_PARAMS);
    int freeCount = 0;
    for (int i = 0; i < m; ++i)
        if (fit->free_flags[i]) ++freeCount;

    // 3. A report already on the graph asks for the report again.
    pl_graph& graph = m_doc.graph();
    if (!m_showReport) {
        const int texts = std::clamp(int(graph.image.text_count), 0, PL_MAX_ITEMS);
        for (int t = 0; t < texts; ++t)
            if (graph.image.texts[t].owner == fit->id) m_showReport = true;
    }

    // 4. The number of points of the fit curve.
    const int n = m_points;
    if (n < kMinPoints || n > kMaxPoints) {
        reportError(QStringLiteral("Fitting error: invalid number of points.\r\n"));
        m_doc.busy = 0;
        return;
    }

    // 5. The fit columns to n points.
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
            reportWithMessage(QStringLiteral("Fitting error: \r\n"), m_status, 2);
            m_doc.busy = 0;
            return;
        }
    }

    // 6. The interval within the graph's bottom axis, From well below To.
    const pl_axis& bottom = graph.image.axes[PL_AXIS_BOTTOM];
    if (m_from < bottom.min || m_to > bottom.max || m_from > 0.9 * m_to) {
        m_from = bottom.min;
        m_to = bottom.max;
        showPage();
    }

    // 7. The fit curve from the start values.
    computeFitCurve(m_from, m_to, n);
    m_fitDone = false;

    if (freeCount == 0) {
        // 8. Nothing to fit: the curve of the given values is the result.
        m_fitDone = true;
        putFitCurveOnGraph();
    } else {
        // 9. The usable measured points inside the interval.
        const vector_t& mv = m_doc.data()->data[0];
        const vector_t& mi = m_doc.data()->data[1];
        try {
            m_usedV.clear();
            m_usedI.clear();
            m_usedV.reserve(size_t(mv.count));
            m_usedI.reserve(size_t(mv.count));
        } catch (const std::bad_alloc&) {
            reportError(QStringLiteral("Fitting error: insufficient memory.\r\n"));
            m_doc.busy = 0;
            return;
        }
        for (int i = 0; i < mv.count && i < mi.count; ++i) {
            if (skipped(mv.masks[i]) || skipped(mi.masks[i])) continue;
            if (mv.values[i] < m_from) continue;
            if (mv.values[i] > m_to) break;
            m_usedV.push_back(mv.values[i]);
            m_usedI.push_back(mi.values[i]);
        }
        if (m_usedV.size() < size_t(kMinFitPoints)) {
            reportError(QStringLiteral("Fitting error: limited fitting interval.\r\n"));
            m_usedV.clear();
            m_usedI.clear();
            m_doc.busy = 0;
            return;
        }

        // 10. The fit.
        m_status.code = 0;
        fit->chi = callEngine(m_status);

        // 11. Parameters out of range: guess and fit once more, without clearing
        // the status code (a failed first fit stays the one reported).
        if (!rangeCheck()) {
            runGuess();
            reset();
            fit->chi = callEngine(m_status);
            rangeCheck();
        }

        // 12. The outcome.
        if (m_status.code != 0) {
            reportWithMessage(QStringLiteral("An error occured during fitting: \r\n"), m_status, 1);
            m_doc.busy = 0;
            return;
        }
        computeFitCurve(m_from, m_to, n);
        m_fitDone = true;
        showPage();
        putFitCurveOnGraph();
        if (m_showReport) PutFitReportOnGraph(graph, *fit);
    }

    // 13.
    m_doc.SetModifiedFlag(true);
    m_doc.UpdateAllViews();
    m_doc.busy = 0;
}

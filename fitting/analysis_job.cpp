/*
 * Runs one complete analysis of a measurement file with no windows: a private Application whose
 * output log reports through a HeadlessUi, so every message box is recorded instead of shown.
 * runAnalysis sets up the settings, opens the file into a Document, fixes the current sign, scales
 * the graph, writes the analysis settings, and then drives a FittingSession through its options,
 * mask, guess, parameters and fit in that order. Each failure is taken from the boxes recorded
 * since a counted point. Every return after the document exists goes through one closure that
 * copies the log and closes the document.
 */
#include "fitting/analysis_job.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/application.h"
#include "core/document.h"
#include "core/headless_ui.h"
#include "core/output.h"
#include "fitting/box_text.h"
#include "fitting/fit_report.h"
#include "fitting/fitting_session.h"
#include "libmath/ml_mask.h"
#include "libplot/pl_axis.h"

namespace {

// The text of the last message box shown since `from` boxes, empty when none.
QString lastBoxSince(const HeadlessUi& ui, qsizetype from) {
    if (ui.messages().size() <= from) return QString();
    return ui.messages().back();
}

}  // namespace

// Matches case-insensitively against the seven names in order, so "RS" gives 6 and "Is1" gives 2.
int parameterIndexOf(const QString& name) {
    static const char* const kNames[] = {"isc", "rp", "is1", "n1", "is2", "n2", "rs"};
    for (int p = 0; p < 7; ++p)
        if (name.compare(QLatin1String(kNames[p]), Qt::CaseInsensitive) == 0) return p;
    return -1;
}

AnalysisResult runAnalysis(const QString& path, const AnalysisOptions& options,
                           const std::function<QString(Document&)>& finish) {
    AnalysisResult result;
    HeadlessUi ui;
    Application app;
    // The log reports through the HeadlessUi, which is what lets lastBoxSince read back the
    // messages a GUI run would have shown in boxes.
    app.outputLog().setServices(&ui);
    ScopedOutputLog scope(&app.outputLog());

    if (!options.settingsFolder.isEmpty()) app.setSettingsFolder(options.settingsFolder);
    app.loadSettings();
    app.loadDefaultGraph();
    app_options_t& settings = app.options();
    // No dialog can be shown here, so a text file is read with the settings' import values and
    // those overridden just below.
    settings.import_dialog = 0;
    if (options.delimiter) settings.delimiter = *options.delimiter;
    if (options.skipRows) settings.rows_to_skip = *options.skipRows;
    // The settings field takes 1 or 0, not a bool.
    if (options.readTitles) settings.read_titles = *options.readTitles ? 1 : 0;

    // A file that is missing, unreadable or not a plain file (a folder, a pipe)
    // is refused before any reader sees it, with one message for all.
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile() || !file.isReadable()) {
        result.failure = QStringLiteral("Cannot open file.");
        // The log is copied here because no document exists yet and the `done` closure cannot be
        // used.
        result.log = app.outputLog().lines();
        return result;
    }

    app.setImportCurrentScale(options.currentScale);
    if (options.currentLimit) app.setImportCurrentLimit(*options.currentLimit);
    app.setImportSweep(options.sweep);
    // No question is asked about the sign; options.sign is applied after the file is read.
    app.setImportSignQuestion(false);  // --sign decides
    auto doc = std::make_unique<Document>(app);
    // Only the extension decides: "run.IVM" opens as a document, and anything else is imported as
    // text.
    const bool document =
        QFileInfo(path).suffix().compare(QStringLiteral("ivm"), Qt::CaseInsensitive) == 0;
    if (document) {
        result.opened = doc->onOpenDocument(path);
    } else {
        doc->setOpenedFromText(true, path);
        result.opened = doc->onNewDocument();
    }
    // Copies the log before closing the document, so messages written while the document closes
    // are not in the result.
    auto done = [&] {
        result.log = app.outputLog().lines();
        doc->onCloseDocument();
        return result;
    };
    // Only a text import reports its sweep count; a document keeps the default of 1.
    if (!document) result.sweeps = app.lastImportSweeps();
    // The requested sweep is reported only when the file held two, so sweep = 2 on a one-sweep
    // file is reported as 1.
    result.sweep = result.sweeps == 2 ? options.sweep : 1;
    if (!result.opened) {
        // Counting from 0 takes the last box of the whole run so far, with a generic message when
        // there was none.
        result.failure = lastBoxSince(ui, 0);
        if (result.failure.isEmpty()) result.failure = QStringLiteral("Cannot open file.");
        return done();
    }

    // The currents as the options take them.
    {
        vector_t& v = doc->data()->data[0];
        vector_t& i = doc->data()->data[1];
        const int n = std::min(v.count, i.count);
        bool flip = options.sign == AnalysisOptions::Sign::Flip;
        // Auto needs at least two paired points; with fewer it keeps the sign as read.
        if (options.sign == AnalysisOptions::Sign::Auto && n >= 2)
            flip = isPhotocurrentPositive(v, i);
        // (A text file's currents were scaled on import.)
        const double factor = flip ? -1.0 : 1.0;
        if (factor != 1.0) {
            // Every current is negated, even past the voltage count, and the document is marked
            // modified.
            for (int k = 0; k < i.count; ++k) i.values[k] *= factor;
            doc->setModifiedFlag(true);
        }
        result.signFlipped = flip;
        if (flip)
            logContinuation(
                QStringLiteral("The photocurrent was positive: the currents were taken with "
                               "the other sign.\r\n"));
    }

    // The graph window shows the graph and fits its axes to the data.
    pl_graph& graph = doc->graph();
    graph.image.width_px = options.width;
    graph.image.height_px = options.height;
    graph.image.invalid = 0;
    pl_auto_scale(&graph);
    graph.image.invalid = 0;

    result.performance = runPvPerformancesCommand(*doc);
    if (fit_t* fit = doc->getFitRecord(0); fit && options.temperature)
        fit->extra[1] = *options.temperature;
    if (fit_t* fit = doc->getFitRecord(0); fit && options.cells) setCells(*fit, *options.cells);
    DocSettings& analysis = result.settings;
    analysis = readDocSettings(*doc->data());
    if (options.area) analysis.area = *options.area;
    if (options.irradiance) analysis.irradiance = *options.irradiance;
    if (options.weighting) analysis.weighting = *options.weighting;
    // Out-of-range indices are skipped. For example, index 6 sets bit 64 of boundsSet and its two
    // limits.
    for (const auto& [p, low, high] : options.bounds) {
        if (p < 0 || p >= 7) continue;
        analysis.boundsSet |= 1u << p;
        analysis.lower[p] = low;
        analysis.upper[p] = high;
    }
    // Written before the session opens, so that Guess and Fit read these values from the document.
    writeDocSettings(*doc->data(), analysis);

    FitDefaults defaults = fitDefaultsOf(settings);
    // Only boxes raised while the session opens count as its failure.
    const qsizetype boxesBeforeSession = ui.messages().size();
    std::unique_ptr<FittingSession> session = FittingSession::open(*doc, defaults);
    if (!session) {
        result.failure = lastBoxSince(ui, boxesBeforeSession);
        return done();
    }
    result.sessionOpened = true;

    FittingOptionsPage& page = session->optionsPage();
    const std::pair<const std::optional<QString>*, FittingOptionsPage::Box> optionBoxes[] = {
        {&options.iterations, FittingOptionsPage::kIterations},
        {&options.damping, FittingOptionsPage::kDamping},
        {&options.tolerance, FittingOptionsPage::kTolerance},
        {&options.rangeMin, FittingOptionsPage::kRangeMin},
        {&options.rangeMax, FittingOptionsPage::kRangeMax},
    };
    // Only the entries the options give are put into their boxes; the others keep what the page
    // shows.
    for (const auto& [value, box] : optionBoxes)
        if (*value) page.setText(box, **value);
    if (options.model) page.setModel(*options.model);
    page.apply();
    storeFitDefaults(settings, defaults);

    // The mask page is touched only when a mask or a smoothing order is given, and masking and
    // smoothing run once with both settings in place.
    if (options.mask || options.smoothOrder) {
        MaskSmoothPage& mask = session->maskPage();
        if (options.mask) {
            mask.setFromText(options.mask->first);
            mask.setToText(options.mask->second);
            mask.setMask(true);
        }
        if (options.smoothOrder) {
            mask.typeOrder(*options.smoothOrder);
            mask.setSmooth(true);
        }
        mask.maskAndSmooth();
    }

    if (options.guess) session->guess();
    // Captured whether or not Guess ran, so without a guess this is the record as the session
    // opened it.
    if (const fit_t* fit = session->fitRecord()) result.guess = *fit;

    if (options.points) session->typePoints(*options.points);
    if (options.from) session->setFromValue(*options.from);
    if (options.to) session->setToValue(*options.to);
    // Indices outside 0..kParameterCount-1 are ignored, for start values and for Fixed boxes
    // alike.
    for (const auto& [index, value] : options.startValues)
        if (index >= 0 && index < FittingSession::kParameterCount)
            session->setParameterValue(FittingSession::Parameter(index), value);
    for (int index : options.fixed)
        if (index >= 0 && index < FittingSession::kParameterCount)
            session->setFixed(FittingSession::Parameter(index), true);
    session->setShowReportOnGraph(options.reportOnGraph);

    const qsizetype boxesBeforeFit = ui.messages().size();
    session->fit();
    result.fitDone = session->fitDone();
    result.converged = session->converged();
    result.model = session->model();
    result.status = session->engineMessage();
    result.result = session->resultText();
    result.warning = session->poorFitWarning();
    result.rmse = session->rmse();
    if (const fit_t* fit = session->fitRecord()) result.fit = *fit;
    result.usedPoints = int(session->usedVoltages().size());
    // Uncertainty needs a completed fit; otherwise it stays default-constructed.
    if (result.fitDone)
        result.uncertainty = estimateUncertainty(result.fit, session->usedVoltages(),
                                                 session->usedCurrents(), session->usedWeights());
    {
        const doc_data_t& d = *doc->data();
        std::vector<double> v, i;
        // Points pair up to the shorter column, and a point is dropped when either its voltage or
        // its current is masked.
        for (int k = 0; k < d.data[0].count && k < d.data[1].count; ++k) {
            if (ml_mask_is_skipped(d.data[0].masks[k]) || ml_mask_is_skipped(d.data[1].masks[k]))
                continue;
            v.push_back(d.data[0].values[k]);
            i.push_back(d.data[1].values[k]);
        }
        result.figures = evaluatePvFigures(v, i, result.fitDone ? &result.fit : nullptr,
                                           analysis.area, analysis.irradiance);
    }
    // The failure is chosen in order: a fit that did not finish gives its last box, or the engine
    // message when there was none; then the iteration limit; then the poor-fit warning.
    if (!result.fitDone) {
        result.failure = lastBoxSince(ui, boxesBeforeFit);
        if (result.failure.isEmpty()) result.failure = result.status;
    } else if (session->outcome() == FittingSession::Outcome::IterationLimit) {
        result.failure =
            QStringLiteral("The iteration limit was reached: the fit did not converge.");
    } else if (!result.warning.isEmpty()) {
        result.failure = result.warning;
    }
    // The session is closed only when it confirms, but it is destroyed either way.
    if (session->confirmClose()) session->close();
    session.reset();

    QString report;
    if (openFitReport(*doc, &report)) result.report = report;

    if (finish) {
        const QString failure = finish(*doc);
        // A failure found earlier takes precedence over the one `finish` returns.
        if (!failure.isEmpty() && result.failure.isEmpty()) result.failure = failure;
    }
    return done();
}

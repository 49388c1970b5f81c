#include "fitting/analysis_job.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/kovra_app.h"
#include "core/kovra_doc.h"
#include "core/recording_services.h"
#include "fitting/box_text.h"
#include "fitting/fit_report.h"
#include "fitting/fitting_session.h"
#include "libmath/ml_model.h"
#include "libplot/pl_axis.h"

namespace {

constexpr int kMaxTyped = 20;  // characters a real-number box takes

// The text of the last message box shown since `from` boxes, empty when none.
QString lastBoxSince(const RecordingServices& ui, size_t from) {
    if (ui.messageBoxes.size() <= from) return QString();
    return ui.messageBoxes.back().text;
}

// The root mean square of the measured minus the fitted current over the
// points the fit used, with the fit record's model.
double rootMeanSquare(const FittingSession& session, const fit_t& fit) {
    const std::vector<double>& v = session.usedVoltages();
    const std::vector<double>& i = session.usedCurrents();
    if (v.empty()) return std::numeric_limits<double>::quiet_NaN();
    const int m = std::clamp(int(fit.param_count), 0, ML_FIT_PARAMS);
    double sum = 0;
    for (size_t k = 0; k < v.size(); ++k) {
        double params[ML_FIT_PARAMS];
        double extra[ML_FIT_PARAMS];
        std::copy(std::begin(fit.params), std::end(fit.params), params);
        std::copy(std::begin(fit.extra), std::end(fit.extra), extra);
        const double r = i[k] - ml_model_value(fit.model_id, params, m, extra, v[k]);
        sum += r * r;
    }
    return std::sqrt(sum / double(v.size()));
}

}  // namespace

int ParameterIndexOf(const QString& name) {
    static const char* const kNames[] = {"isc", "rp", "is1", "n1", "is2", "n2", "rs"};
    for (int p = 0; p < 7; ++p)
        if (name.compare(QLatin1String(kNames[p]), Qt::CaseInsensitive) == 0) return p;
    return -1;
}

AnalysisResult RunAnalysis(const QString& path, const AnalysisOptions& options,
                           const std::function<QString(CKovraDoc&)>& finish) {
    AnalysisResult result;
    RecordingServices ui;
    CKovraApp app;
    app.outputLog().setServices(&ui);
    ScopedOutputLog scope(&app.outputLog());

    if (!options.settingsFolder.isEmpty()) app.SetSettingsFolder(options.settingsFolder);
    app.LoadSettings();
    app.LoadDefaultGraph();
    app_options_t& settings = app.options();
    settings.import_dialog = 0;
    if (options.delimiter) settings.delimiter = *options.delimiter;
    if (options.skipRows) settings.rows_to_skip = *options.skipRows;
    if (options.readTitles) settings.read_titles = *options.readTitles ? 1 : 0;

    auto doc = std::make_unique<CKovraDoc>(app);
    const bool document =
        QFileInfo(path).suffix().compare(QStringLiteral("ivm"), Qt::CaseInsensitive) == 0;
    if (document) {
        result.opened = doc->OnOpenDocument(path);
    } else {
        doc->SetOpenedFromText(true, path);
        result.opened = doc->OnNewDocument();
    }
    auto done = [&] {
        result.log = app.outputLog().lines();
        doc->OnCloseDocument();
        return result;
    };
    if (!result.opened) {
        result.failure = lastBoxSince(ui, 0);
        if (result.failure.isEmpty()) result.failure = QStringLiteral("Cannot open file.");
        return done();
    }

    // The graph window shows the graph and fits its axes to the data.
    pl_graph& graph = doc->graph();
    graph.image.width_px = options.width;
    graph.image.height_px = options.height;
    graph.image.invalid = 0;
    pl_auto_scale(&graph);
    graph.image.invalid = 0;

    result.performance = RunPvPerformancesCommand(*doc);
    if (fit_t* fit = doc->GetFitRecord(0); fit && options.temperature)
        fit->extra[1] = *options.temperature;

    FitDefaults defaults = FitDefaultsOf(settings);
    const size_t boxesBeforeSession = ui.messageBoxes.size();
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
    for (const auto& [value, box] : optionBoxes)
        if (*value) page.typeText(box, **value);
    if (options.model) page.setModel(*options.model);
    page.apply();
    StoreFitDefaults(settings, defaults);

    if (options.mask || options.smoothOrder) {
        MaskSmoothPage& mask = session->maskPage();
        if (options.mask) {
            mask.setFromText(fitting::typeIntoRealBox(options.mask->first, kMaxTyped));
            mask.setToText(fitting::typeIntoRealBox(options.mask->second, kMaxTyped));
            mask.setMask(true);
        }
        if (options.smoothOrder) {
            mask.typeOrder(*options.smoothOrder);
            mask.setSmooth(true);
        }
        mask.maskAndSmooth();
    }

    if (options.guess) session->guess();
    if (const fit_t* fit = session->fitRecord()) result.guess = *fit;

    if (options.points) session->typePoints(*options.points);
    if (options.from) session->typeFrom(*options.from);
    if (options.to) session->typeTo(*options.to);
    for (const auto& [index, text] : options.startValues)
        if (index >= 0 && index < FittingSession::kParameterCount)
            session->typeParameter(FittingSession::Parameter(index), text);
    for (int index : options.fixed)
        if (index >= 0 && index < FittingSession::kParameterCount)
            session->setFixed(FittingSession::Parameter(index), true);
    session->setShowReportOnGraph(options.reportOnGraph);

    const size_t boxesBeforeFit = ui.messageBoxes.size();
    session->fit();
    result.fitDone = session->fitDone();
    result.status = session->engineMessage();
    result.result = session->resultText();
    if (const fit_t* fit = session->fitRecord()) {
        result.fit = *fit;
        result.rmse = rootMeanSquare(*session, *fit);
    }
    result.usedPoints = int(session->usedVoltages().size());
    if (!result.fitDone) {
        result.failure = lastBoxSince(ui, boxesBeforeFit);
        if (result.failure.isEmpty()) result.failure = result.status;
    }
    if (session->confirmClose()) session->close();
    session.reset();

    QString report;
    if (OpenFitReport(*doc, &report)) result.report = report;

    if (finish) {
        const QString failure = finish(*doc);
        if (!failure.isEmpty() && result.failure.isEmpty()) result.failure = failure;
    }
    return done();
}

// The fitting session and the I(V) calculation as the user runs them, and the
// command line's batch analysis:
//
//  - SessionGuessAndFit/26: Guess then Fit in the fitting session on the
//    example measurement examples/rtc-france-33C.txt (26 points, 306.15 K);
//  - SessionGuessAndFit/512: the same on a measured-like characteristic of 512
//    points (two-diode cell with series resistance, -0.2 .. 0.62 V, a
//    deterministic scatter of +-0.3 mA);
//  - IvCalculation/512: Apply of the "I(V) Calculation" dialog over 512 points
//    (implicit two-diode model, RS > 0);
//  - Batch/1000: `batch` over 1000 text files (the example and 512-point
//    characteristics in turn), on 1 thread and on every core.
//
// Each session iteration opens a fresh session on the same document and fit
// record (outside the timing) and times Guess and Fit with their output-log
// lines, the fit curve and the graph update.

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "core/recording_services.h"
#include "fitting/batch_analysis.h"
#include "fitting/fitting_session.h"
#include "fitting/iv_calculation.h"
#include "libmath/ml_model.h"

namespace {

const std::string kExample = std::string(JM_EXAMPLES_DIR) + "/rtc-france-33C.txt";

struct Characteristic {
    std::vector<double> v, i;
};

Characteristic measured() {
    Characteristic c;
    std::ifstream in(kExample);
    std::string titles;
    std::getline(in, titles);
    double v, i;
    while (in >> v >> i) {
        c.v.push_back(v);
        c.i.push_back(i);
    }
    if (c.v.size() != 26) throw std::runtime_error("rtc-france-33C.txt: expected 26 points");
    return c;
}

// A cell like the example's, with series resistance and a second diode, at
// 512 voltages, with a deterministic scatter.
Characteristic measuredLike(int n) {
    Characteristic c;
    for (int k = 0; k < n; ++k) {
        const double v = -0.2 + 0.82 * k / (n - 1);
        double p[8] = {0.7605, 53, 3.2e-7, 1.48, 1e-9, 2, 0.036, 0};
        double e[8] = {v, 306.15, -10, 10, 0, 0, 0, 0};
        c.v.push_back(v);
        c.i.push_back(ml_model_value(ML_MODEL_TWO_DIODE, p, 7, e, v) +
                      3e-4 * std::sin(12.9898 * k + 0.7));
    }
    return c;
}

void setColumn(vector_t& column, const std::vector<double>& values) {
    ml_status st;
    ml_status_reset(st);
    const int n = static_cast<int>(values.size());
    if (column.count > n) ml_vector_rem(&column, n, column.count - 1, st);
    while (column.count < n) ml_vector_add(&column, 0.0, st);
    for (int k = 0; k < n; ++k) {
        column.values[k] = values[size_t(k)];
        column.masks[k] = 0;
    }
    column.status = 0;
}

// A document as the user has it after opening a file, with the application's
// output log installed.
struct Workspace {
    RecordingServices ui;
    BasicDocumentHost host;
    OutputLog log{&ui, &host.status()};
    ScopedOutputLog scope{&log};
    std::unique_ptr<Document> doc = std::make_unique<Document>(host);

    explicit Workspace(const Characteristic& c) {
        if (!doc->onNewDocument()) throw std::runtime_error("no document");
        setColumn(doc->data()->data[0], c.v);
        setColumn(doc->data()->data[1], c.i);
        doc->data()->fits[0].extra[1] = 306.15;
        pl_graph& g = doc->graph();
        g.image.axes[PL_AXIS_BOTTOM].min = -0.3;
        g.image.axes[PL_AXIS_BOTTOM].max = 0.7;
    }
};

void SessionGuessAndFit(benchmark::State& state) {
    const Characteristic c = state.range(0) == 26 ? measured() : measuredLike(512);
    Workspace w(c);
    const fit_t start = w.doc->data()->fits[0];
    FitDefaults defaults;
    int iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.doc->data()->fits[0] = start;
        w.log.clear();
        auto session = FittingSession::open(*w.doc, defaults);
        state.ResumeTiming();
        session->guess();
        session->fit();
        state.PauseTiming();
        if (!session->fitDone()) state.SkipWithError("the fit failed");
        iterations = w.doc->data()->fits[0].iterations;
        session->close();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["iterations"] = iterations;
}
BENCHMARK(SessionGuessAndFit)->Arg(26)->Arg(512)->Unit(benchmark::kMillisecond);

void IvCalculation512(benchmark::State& state) {
    RecordingServices ui;
    BasicDocumentHost host;
    OutputLog log{&ui, &host.status()};
    ScopedOutputLog scope{&log};
    Document doc(host);
    if (!doc.onNewDocument()) throw std::runtime_error("no document");
    const fit_t& fit = doc.data()->fits[0];
    IvCalculation calc(doc);
    calc.setRecord(fit.params, fit.extra);
    calc.open();
    calc.typeText(IvCalculation::kPoints, QStringLiteral("512"));
    calc.typeText(IvCalculation::kInitial, QStringLiteral("-0.2"));
    calc.typeText(IvCalculation::kFinal, QStringLiteral("0.62"));
    calc.typeText(IvCalculation::kIsc, QStringLiteral("0.7605"));
    calc.typeText(IvCalculation::kRp, QStringLiteral("53"));
    calc.typeText(IvCalculation::kIs1, QStringLiteral("3.2e-7"));
    calc.typeText(IvCalculation::kN1, QStringLiteral("1.48"));
    calc.typeText(IvCalculation::kRs, QStringLiteral("0.036"));
    calc.typeText(IvCalculation::kTemperature, QStringLiteral("306.15"));
    for (auto _ : state) {
        if (!calc.apply()) state.SkipWithError("the calculation failed");
        calc.setText(IvCalculation::kPoints, QStringLiteral("512"));
    }
}
BENCHMARK(IvCalculation512)->Unit(benchmark::kMillisecond);

// 1000 text files in a temporary folder, written once.
struct BatchFiles {
    std::filesystem::path dir;
    QStringList files;

    BatchFiles() {
        dir = std::filesystem::temp_directory_path() /
              ("jm-session-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ifstream in(kExample);
        std::stringstream example;
        example << in.rdbuf();
        std::ostringstream generated;
        generated << "V (V)\tI (A)\n";
        const Characteristic c = measuredLike(512);
        generated.precision(17);
        for (size_t k = 0; k < c.v.size(); ++k) generated << c.v[k] << "\t" << c.i[k] << "\n";
        for (int k = 0; k < 1000; ++k) {
            const auto path = dir / ("cell" + std::to_string(k) + ".txt");
            std::ofstream(path) << (k % 2 == 0 ? example.str() : generated.str());
            files << QString::fromStdString(path.string());
        }
    }
    ~BatchFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void Batch1000(benchmark::State& state) {
    static BatchFiles files;
    AnalysisOptions options;
    options.temperature = 306.15;
    const int jobs = state.range(0) == 0 ? int(std::max(1u, std::thread::hardware_concurrency()))
                                         : int(state.range(0));
    int succeeded = 0;
    for (auto _ : state) {
        size_t bytes = 0;
        const BatchOutcome outcome = runBatch(
            files.files, options, jobs, [&](const std::string& row) { bytes += row.size(); }, {},
            nullptr);
        succeeded = outcome.succeeded;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["jobs"] = jobs;
    state.counters["fitted"] = succeeded;
}
BENCHMARK(Batch1000)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

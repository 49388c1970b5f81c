// The Levenberg-Marquardt engine on the one-diode model (id 81), as the
// fitting session runs it after a guess: ISC and RP held where the guess fixed
// them, IS1 and n1 fitted; and once with all four parameters free.
//
//  - 26 points: the measured characteristic examples/rtc-france-33C.txt;
//  - 512 points: generated from the model near that cell's fitted values, with
//    a small deterministic scatter (+-0.5 mA).

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "libmath/ml_fit.h"
#include "libmath/ml_model.h"

namespace {

struct Characteristic {
    std::vector<double> v, i;
};

Characteristic measured() {
    Characteristic c;
    std::ifstream in(std::string(JM_EXAMPLES_DIR) + "/rtc-france-33C.txt");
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

Characteristic generated(int n) {
    double truth[8] = {0.7605, 50, 4.2e-5, 2.22, 0, 0, 0, 0};
    double extra[8] = {0, 306.15, -10, 10, 1.12, 0, 0, 0};
    Characteristic c;
    for (int k = 0; k < n; ++k) {
        const double v = -0.2 + 0.8 * k / (n - 1);
        c.v.push_back(v);
        c.i.push_back(ml_model_value(ML_MODEL_ONE_DIODE, truth, 4, extra, v) +
                      5e-4 * std::sin(12.9898 * k + 0.7));
    }
    return c;
}

struct Start {
    double a[4];
    int free[4];
};

// The guess fixes ISC and RP (from the slope at short circuit) and leaves the
// first diode to the fit.
constexpr Start kMeasuredAfterGuess = {{0.7605, 200, 1e-7, 1.5}, {0, 0, 1, 1}};
constexpr Start kGeneratedAfterGuess = {{0.7605, 50, 1e-7, 1.5}, {0, 0, 1, 1}};
constexpr Start kGeneratedAllFree = {{0.75, 75, 2e-5, 2.1}, {1, 1, 1, 1}};

void fitModel81(benchmark::State& state, const Characteristic& c, const Start& start) {
    const int n = static_cast<int>(c.v.size());
    const std::vector<double> w(c.v.size(), 1.0);
    int iterations = 0;
    bool done = false;
    for (auto _ : state) {
        double a[8] = {start.a[0], start.a[1], start.a[2], start.a[3], 0, 0, 0, 0};
        double s[8] = {};
        int free[8] = {start.free[0], start.free[1], start.free[2], start.free[3], 0, 0, 0, 0};
        double extra[8] = {0, 306.15, -10, 10, 1.12, 0, 0, 0};
        iterations = 256;
        double lambda = 10;
        ml_status status;
        ml_status_reset(status);
        benchmark::DoNotOptimize(ml_fit_levmarq(ML_MODEL_ONE_DIODE, c.v.data(), c.i.data(),
                                                w.data(), n, a, s, free, 4, extra, iterations,
                                                lambda, status));
        done = status.code == 0 && ml_status_message(status) == u"Done.";
        benchmark::DoNotOptimize(a);
    }
    if (!done) state.SkipWithError("the fit did not converge");
    state.counters["iterations"] = iterations;
    state.counters["points"] = n;
}

void BM_Fit26AfterGuess(benchmark::State& state) {
    static const Characteristic c = measured();
    fitModel81(state, c, kMeasuredAfterGuess);
}
BENCHMARK(BM_Fit26AfterGuess)->Unit(benchmark::kMicrosecond);

void BM_Fit512AfterGuess(benchmark::State& state) {
    static const Characteristic c = generated(512);
    fitModel81(state, c, kGeneratedAfterGuess);
}
BENCHMARK(BM_Fit512AfterGuess)->Unit(benchmark::kMicrosecond);

void BM_Fit512AllFree(benchmark::State& state) {
    static const Characteristic c = generated(512);
    fitModel81(state, c, kGeneratedAllFree);
}
BENCHMARK(BM_Fit512AllFree)->Unit(benchmark::kMicrosecond);

}  // namespace

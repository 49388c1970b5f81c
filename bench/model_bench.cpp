// The model current over 512-point sweeps.
//
// Models 81 and 82 from -0.2 V to 0.6 V for a realistic cell (ISC 0.76 A, RP
// 50 ohm, IS1 3e-7 A, n1 1.5, IS2 1e-6 A, n2 2, RS 0.036 ohm, 306 K): model 82
// solves the implicit equation per point, model 81 is explicit.
//
// Models 82 and 83 over the same sweep from -0.2 V to 0.65 V of a silicon cell
// at 306.15 K (ISC 0.7603 A, RP 58.4 ohm, RS 0.038 ohm), once as one diode with
// series resistance (IS1 8.66e-8 A, n1 1.373, IS2 0; model 82 raises IS2 to
// 1e-42) and once with two diodes (IS1 2e-10 A, n1 1, IS2 2e-6 A, n2 2): the
// ratio of their times is what model 83's own solver gains over model 82's
// root finder.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "libmath/ml_model.h"

namespace {

void sweep(benchmark::State& state, int id) {
    const int n = 512;
    for (auto _ : state) {
        double p[8] = {0.76, 50, 3e-7, 1.5, 1e-6, 2, 0.036, 0};
        double e[8] = {0, 306, -10, 10, 1.12, 0, 0, 0};
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += ml_model_value(id, p, 7, e, -0.2 + 0.8 * i / (n - 1));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Model82Sweep512(benchmark::State& state) {
    sweep(state, ML_MODEL_TWO_DIODE);
}
void BM_Model81Sweep512(benchmark::State& state) {
    sweep(state, ML_MODEL_ONE_DIODE);
}

// The silicon cell's parameters: one diode with series resistance, or two diodes.
constexpr double kOneDiode[8] = {0.7603, 58.4, 8.66e-8, 1.373, 0, 2, 0.038, 0};
constexpr double kTwoDiodes[8] = {0.7603, 58.4, 2e-10, 1, 2e-6, 2, 0.038, 0};

void siliconSweep(benchmark::State& state, int id, const double (&cell)[8]) {
    const int n = 512;
    for (auto _ : state) {
        double p[8], e[8] = {0, 306.15, -10, 10, 1.12, 0, 0, 0};
        std::copy(cell, cell + 8, p);
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += ml_model_value(id, p, 7, e, -0.2 + 0.85 * i / (n - 1));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Model82OneDiodeSweep512(benchmark::State& state) {
    siliconSweep(state, ML_MODEL_TWO_DIODE, kOneDiode);
}
void BM_Model83OneDiodeSweep512(benchmark::State& state) {
    siliconSweep(state, ML_MODEL_TWO_DIODE_ALL, kOneDiode);
}
void BM_Model82TwoDiodeSweep512(benchmark::State& state) {
    siliconSweep(state, ML_MODEL_TWO_DIODE, kTwoDiodes);
}
void BM_Model83TwoDiodeSweep512(benchmark::State& state) {
    siliconSweep(state, ML_MODEL_TWO_DIODE_ALL, kTwoDiodes);
}

}  // namespace

BENCHMARK(BM_Model82Sweep512);
BENCHMARK(BM_Model81Sweep512);
BENCHMARK(BM_Model82OneDiodeSweep512);
BENCHMARK(BM_Model83OneDiodeSweep512);
BENCHMARK(BM_Model82TwoDiodeSweep512);
BENCHMARK(BM_Model83TwoDiodeSweep512);

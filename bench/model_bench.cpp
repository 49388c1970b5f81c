// The model current over a 512-point sweep from -0.2 V to 0.6 V for a
// realistic cell (ISC 0.76 A, RP 50 ohm, IS1 3e-7 A, n1 1.5, IS2 1e-6 A, n2 2,
// RS 0.036 ohm, 306 K): model 82 solves the implicit equation per point,
// model 81 is explicit.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK(BM_Model82Sweep512);
BENCHMARK(BM_Model81Sweep512);

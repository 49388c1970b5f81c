// The ASCII import, the program's most used path: an 8192-row measurement
// (the most a column holds) must import well under 100 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "libfile/fl_ascii.h"
#include "libmath/ml_number.h"

namespace {

// A tab-delimited characteristic with a titles row, as instruments write it.
std::filesystem::path writeMeasurement(int rows) {
    // Names the file by its row count, so each benchmark size has its own file.
    auto path = std::filesystem::temp_directory_path() /
                ("jm-import-bench-" + std::to_string(rows) + ".txt");
    // Binary mode keeps the CRLF line ends exactly as written on every platform.
    std::ofstream out(path, std::ios::binary);
    out << "V (V)\tI (A)\r\n";
    char line[96];
    for (int i = 0; i < rows; ++i) {
        // Because i / rows never reaches 1, the voltages run from -0.2 V up to 0.6 - 0.8 / rows V.
        double v = -0.2 + 0.8 * i / rows;
        double current = 1e-9 * (std::exp(v / 0.0259) - 1) - 0.76;
        std::snprintf(line, sizeof line, "%.6f\t%.6e\r\n", v, current);
        out << line;
    }
    return path;
}

void BM_ImportAscii(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const auto path = writeMeasurement(rows);
    const std::u16string path16 = ml_from_utf8(path.string());
    ml_status status{};
    ml_status_init(status);
    status.show_progress = 0;
    for (auto _ : state) {
        // Creating and deleting the columns is left out of the timing, so only fl_import_asciiv is
        // measured.
        state.PauseTiming();
        vector_t columns[2];
        std::memset(static_cast<void*>(columns), 0, sizeof columns);
        for (int k = 0; k < 2; ++k) {
            // Resets the code before each call, so an error from an earlier call does not carry
            // over.
            status.code = 0;
            ml_vector_create(&columns[k], 51, k + 1, u"A", status);
        }
        state.ResumeTiming();
        int read = 0;
        status.code = 0;
        int n =
            fl_import_asciiv(columns, path16, 2, &read, nullptr, FL_DELIMITER_TAB, 0, 1, status);
        benchmark::DoNotOptimize(n);
        state.PauseTiming();
        // The run is flagged unless the import returns the number of data rows written; the titles
        // row is not counted.
        if (n != rows) state.SkipWithError("import failed");
        for (auto& c : columns) {
            status.code = 0;
            ml_vector_delete(&c, status);
        }
        state.ResumeTiming();
    }
    // Reports throughput as rows imported across all iterations.
    state.SetItemsProcessed(state.iterations() * rows);
    std::filesystem::remove(path);
}

BENCHMARK(BM_ImportAscii)->Arg(26)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond);

}  // namespace

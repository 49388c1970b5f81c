// The cost of column formulas: Set Column Values hands every row to the line
// interpreter, which compiles and evaluates the formula afresh each time, after
// one assignment line ("a=%e", "b=%e") per column.
#include <benchmark/benchmark.h>

#include <QString>
#include <cmath>
#include <cstdio>
#include <vector>

#include "console/line_interpreter.h"
#include "libmath/ml_parse.h"

namespace {

// A 60-character formula of two columns, as a user might type it.
const QString kFormula =
    QStringLiteral("a*exp(b/0.02585)-sqrt(abs(a))+sin(b)^2*pi/2+ln(1+a^2)-b%3+10");
constexpr int kRows = 512;

struct Columns {
    std::vector<double> a, b;
    Columns() {
        for (int r = 0; r < kRows; ++r) {
            a.push_back(1e-3 * (r + 1) * std::sin(r * 0.1));
            b.push_back(-0.2 + 0.8 * r / (kRows - 1));
        }
    }
};

QString assignment(char letter, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%c=%e", letter, value);
    return QString::fromLatin1(text);
}

// The whole run of Set Column Values over 512 rows: save the set variables,
// assign each row's values, evaluate the formula, store the result, restore.
void BM_SetColumnValues(benchmark::State& st) {
    const Columns columns;
    std::vector<double> target(kRows);
    CalculatorState state;
    LineInterpreter interpreter(state);
    QString answer;
    for (auto _ : st) {
        std::vector<double> saved;
        for (char c = 'a'; c <= 'z'; ++c) {
            double v = 0;
            if (!interpreter.run(QString(QChar(c)) + u'=', answer, &v)) break;
            saved.push_back(v);
        }
        for (int r = 0; r < kRows; ++r) {
            interpreter.run(assignment('a', columns.a[static_cast<size_t>(r)]), answer);
            interpreter.run(assignment('b', columns.b[static_cast<size_t>(r)]), answer);
            double v = 0;
            if (!interpreter.run(kFormula, answer, &v)) st.SkipWithError("formula failed");
            target[static_cast<size_t>(r)] = v;
        }
        for (size_t i = 0; i < saved.size(); ++i)
            interpreter.run(assignment(static_cast<char>('a' + i), saved[i]), answer);
        benchmark::DoNotOptimize(target.data());
    }
    st.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * st.iterations(),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SetColumnValues)->Unit(benchmark::kMillisecond);

// The library part alone: compile the prepared formula text once per row and
// evaluate it.
void BM_CompileAndEvaluateRows(benchmark::State& st) {
    const Columns columns;
    const std::u16string text = u"a*exp(b/0.02585)-sqrt(abs(a))+sin(b)^2*pi()/2+ln(1+a^2)-b%3+10";
    ml_calc_state calc;
    ml_calc_init(calc);
    ml_status status{};
    double sum = 0;
    for (auto _ : st) {
        for (int r = 0; r < kRows; ++r) {
            status.code = 0;
            const ml_code code = ml_parse_compile(text, u"ab", nullptr, status);
            const double values[2] = {columns.a[static_cast<size_t>(r)],
                                      columns.b[static_cast<size_t>(r)]};
            sum += ml_eval_vars(status, code, u"ab", values, calc);
        }
    }
    benchmark::DoNotOptimize(sum);
    st.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * st.iterations(),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompileAndEvaluateRows)->Unit(benchmark::kMicrosecond);

// The stack machine alone: the formula compiled once, evaluated for every row.
void BM_EvaluateCompiledRows(benchmark::State& st) {
    const Columns columns;
    ml_calc_state calc;
    ml_calc_init(calc);
    ml_status status{};
    const ml_code code = ml_parse_compile(
        u"a*exp(b/0.02585)-sqrt(abs(a))+sin(b)^2*pi()/2+ln(1+a^2)-b%3+10", u"ab", nullptr, status);
    double sum = 0;
    for (auto _ : st) {
        for (int r = 0; r < kRows; ++r) {
            const double values[2] = {columns.a[static_cast<size_t>(r)],
                                      columns.b[static_cast<size_t>(r)]};
            status.code = 0;
            sum += ml_eval_vars(status, code, u"ab", values, calc);
        }
    }
    benchmark::DoNotOptimize(sum);
    st.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * st.iterations(),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvaluateCompiledRows)->Unit(benchmark::kMicrosecond);

}  // namespace

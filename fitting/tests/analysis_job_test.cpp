/*
 * Runs whole analyses end to end, on the shared example and on files the tests write, and checks
 * the open, session and fit flags, the guess and fit records, the log and the failure texts. Batch
 * runs are checked against single runs: each row must equal batchCsvRow of a separate runAnalysis
 * on the same file, in file order. Each test writes its own files into a TempDir, so the only
 * thing tests share is the example's path. Generated files use fixed seeds and fixed model
 * parameters, so every expected number can be reproduced.
 */
#include "fitting/analysis_job.h"

#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>

#include "fitting/batch_analysis.h"
#include "fitting_test_support.h"
#include "libmath/ml_model.h"
#include "tests/support/test_support.h"

namespace {

const std::string kExample = std::string(JM_SHARED_DATA_DIR) + "/rtc-france-33C.txt";

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// The batch tests pass these same options to runAnalysis, so their rows can match the single runs
// exactly.
AnalysisOptions exampleOptions() {
    AnalysisOptions o;
    o.temperature = 306.15;
    return o;
}

TEST(Analysis, FitsTheExampleAsTheSessionDoes) {
    const AnalysisResult r = runAnalysis(QString::fromStdString(kExample), exampleOptions());
    ASSERT_TRUE(r.opened);
    ASSERT_TRUE(r.sessionOpened);
    EXPECT_TRUE(r.fitDone);
    EXPECT_TRUE(r.failure.isEmpty());
    EXPECT_EQ(r.performance.outcome, kPvSuccess);
    EXPECT_EQ(r.status, QStringLiteral("Done."));
    EXPECT_TRUE(r.result.endsWith(QStringLiteral("OK.")));
    EXPECT_TRUE(r.report.startsWith(QStringLiteral("Current-Voltage Characteristic\r\n\r\n")));
    // A text file is a new document: one diode with series resistance, whose
    // guess fixes nothing; ISC then comes from the fit.
    EXPECT_EQ(r.model, FitModel::OneDiodeRs);
    EXPECT_TRUE(r.converged);
    EXPECT_EQ(r.guess.free_flags[0], 1);
    // The guess is compared with exact equality, so it must produce the same double on every run;
    // the fit then moves ISC to about 0.76026.
    EXPECT_EQ(r.guess.params[0], 0.7605);
    EXPECT_NEAR(r.fit.params[0], 0.76026, 1e-5);
    // Extra entry 1 holds the temperature, passed through unchanged from the options.
    EXPECT_EQ(r.fit.extra[1], 306.15);
    // All 26 data lines read from the file take part in the fit.
    EXPECT_EQ(r.usedPoints, 26);
    EXPECT_GT(r.rmse, 0.0);
    EXPECT_LT(r.rmse, 0.05);
    EXPECT_TRUE(r.log.front().endsWith(QStringLiteral("Data read from file: 26 lines.")));
}

TEST(Analysis, DocumentsSavedBeforeTheModelChoiceFitTheClassicModel) {
    const std::string old = std::string(JM_TEST_DATA_DIR) + "/ivm/classic_fit.ivm";
    const AnalysisResult r = runAnalysis(QString::fromStdString(old), AnalysisOptions{});
    ASSERT_TRUE(r.sessionOpened);
    EXPECT_EQ(r.model, FitModel::Classic);
    // The saved record's model id comes through as it was stored.
    EXPECT_EQ(r.fit.model_id, 81);
}

TEST(Analysis, IsTheSameOnEveryRun) {
    const AnalysisResult a = runAnalysis(QString::fromStdString(kExample), exampleOptions());
    const AnalysisResult b = runAnalysis(QString::fromStdString(kExample), exampleOptions());
    // A byte comparison of the whole record demands results that are identical to the bit, not
    // merely close.
    EXPECT_EQ(std::memcmp(&a.fit, &b.fit, sizeof a.fit), 0);
    EXPECT_EQ(a.result, b.result);
}

TEST(Analysis, OptionsReachTheirBoxes) {
    AnalysisOptions o = exampleOptions();
    o.guess = false;
    o.startValues = {{0, 0.76}, {1, 50.0}};
    o.fixed = {0, 1};
    o.points = QStringLiteral("31");
    o.iterations = QStringLiteral("50");
    o.rangeMin = QStringLiteral("-5");
    o.rangeMax = QStringLiteral("5");
    const AnalysisResult r = runAnalysis(QString::fromStdString(kExample), o);
    ASSERT_TRUE(r.sessionOpened);
    EXPECT_EQ(r.guess.params[0], 0.001);  // no guess: the new document's value
    // Fixed parameters leave the fit unchanged, so the start values come back exactly. Parameter 2
    // is not in the fixed list and stays free.
    EXPECT_EQ(r.fit.params[0], 0.76);
    EXPECT_EQ(r.fit.params[1], 50);
    EXPECT_EQ(r.fit.free_flags[0], 0);
    EXPECT_EQ(r.fit.free_flags[1], 0);
    EXPECT_EQ(r.fit.free_flags[2], 1);
}

TEST(Analysis, MaskKeepsTheFitInsideTheRange) {
    AnalysisOptions o = exampleOptions();
    // The mask bounds are given as strings, like the other box options.
    o.mask = std::make_pair(QStringLiteral("0"), QStringLiteral("0.5"));
    const AnalysisResult r = runAnalysis(QString::fromStdString(kExample), o);
    ASSERT_TRUE(r.sessionOpened);
    EXPECT_EQ(r.usedPoints, 15);  // 0.0057 .. 0.4960
}

TEST(Analysis, FailuresCarryTheProgramsMessage) {
    jmtest::TempDir dir;
    // Two rows starting at V = 1, I = 2: the file is refused at reading, so opened stays false.
    jmtest::writeFile(dir.file("bad.txt"), "V\tI\n1\t2\n0\t1\n");
    const AnalysisResult bad = runAnalysis(q(dir.file("bad.txt")), AnalysisOptions{});
    EXPECT_FALSE(bad.opened);
    EXPECT_EQ(
        bad.failure,
        QStringLiteral("Current-Voltage data not valid (Please verify the ASCII file content)."));

    // Missing, a folder: one message, before any reader.
    for (const std::string& path : {dir.file("missing.txt").string(), dir.path().string()}) {
        const AnalysisResult missing = runAnalysis(QString::fromStdString(path), AnalysisOptions{});
        EXPECT_FALSE(missing.opened);
        EXPECT_EQ(missing.failure, QStringLiteral("Cannot open file.")) << path;
    }

    // Six points: the session does not open.
    jmtest::writeFile(dir.file("six.txt"),
                      "V\tI\n-0.1\t-1\n0\t-1\n0.1\t-0.9\n0.2\t-0.5\n0.3\t0.1\n0.4\t0.5\n");
    const AnalysisResult six = runAnalysis(q(dir.file("six.txt")), AnalysisOptions{});
    // The six rows are read, so opened is true; only the session refuses them.
    EXPECT_TRUE(six.opened);
    EXPECT_FALSE(six.sessionOpened);
    EXPECT_EQ(six.failure, QStringLiteral("Cannot open the fitting session: invalid data."));

    // An interval without points: the fit fails with the session's message.
    AnalysisOptions o;
    // The session opens before the interval is used, so this failure comes from the fit stage and
    // fitDone stays false.
    o.from = -0.2;
    o.to = -0.15;
    const AnalysisResult limited = runAnalysis(QString::fromStdString(kExample), o);
    EXPECT_TRUE(limited.sessionOpened);
    EXPECT_FALSE(limited.fitDone);
    EXPECT_EQ(limited.failure, QStringLiteral("Fitting error: limited fitting interval."));
}

TEST(Batch, RowsAreThoseOfSingleAnalysesInFileOrder) {
    jmtest::TempDir dir;
    const std::string example = jmtest::readFile(kExample);
    QStringList files;
    for (int k = 0; k < 6; ++k) {
        const auto path = dir.file("f" + std::to_string(k) + ".txt");
        jmtest::writeFile(path, example);
        files << q(path);
    }
    jmtest::writeFile(dir.file("bad.txt"), "V\tI\n1\t2\n0\t1\n");
    // Inserted at index 3, the bad file sits between good ones. rows[3] must carry its failure,
    // and the rows after it must still follow file order.
    files.insert(3, q(dir.file("bad.txt")));

    std::vector<std::string> rows;
    int progressCalls = 0;
    const BatchOutcome outcome = runBatch(
        files, exampleOptions(), 3, [&](const std::string& row) { rows.push_back(row); },
        [&](int done, int total) {
            ++progressCalls;
            EXPECT_LE(done, total);
        },
        nullptr);
    EXPECT_EQ(outcome.files, 7);
    // written includes the bad file's row, while succeeded counts only the six good files.
    EXPECT_EQ(outcome.written, 7);
    EXPECT_EQ(outcome.succeeded, 6);
    EXPECT_FALSE(outcome.interrupted);
    // One progress call per file, the failed one included.
    EXPECT_EQ(progressCalls, 7);
    ASSERT_EQ(rows.size(), 7u);
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        // Each batch row is compared with a separate single run, so batch and single results
        // cannot drift apart.
        EXPECT_EQ(rows[size_t(k)], batchCsvRow(files[k], runAnalysis(files[k], exampleOptions())));
    }
    EXPECT_NE(rows[3].find("Current-Voltage data not valid"), std::string::npos);
    EXPECT_EQ(batchCsvHeader(),
              "file,outcome,ISC (A),VOC (V),IM (A),VM (V),PM (W),FF (%),fitISC (A),RP (Ohm),"
              "IS1 (A),n1,IS2 (A),n2,RS (Ohm),chi,iterations,status,model,cells,T (K),"
              "converged,rmse (A),sISC (A),sRP (Ohm),sIS1 (A),sn1,sIS2 (A),sn2,sRS (Ohm)");
}

TEST(Batch, StopWritesTheRowsOfTheFilesAlreadyRun) {
    jmtest::TempDir dir;
    const std::string example = jmtest::readFile(kExample);
    QStringList files;
    for (int k = 0; k < 8; ++k) {
        const auto path = dir.file("f" + std::to_string(k) + ".txt");
        jmtest::writeFile(path, example);
        files << q(path);
    }
    std::atomic<bool> stop{false};
    std::vector<std::string> rows;
    const BatchOutcome outcome = runBatch(
        files, exampleOptions(), 1, [&](const std::string& row) { rows.push_back(row); },
        [&](int done, int) {
            // Stopping after the third progress call, with 1 as the third argument, must leave
            // exactly three rows.
            if (done == 3) stop = true;
        },
        &stop);
    EXPECT_TRUE(outcome.interrupted);
    EXPECT_EQ(outcome.written, 3);
    ASSERT_EQ(rows.size(), 3u);
    // rfind with position 0 can only match at the start, so each row must begin with its own
    // file's path, in order.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rows[size_t(k)].rfind(files[k].toStdString(), 0), 0u);
}

TEST(Batch, AreaAddsCurrentDensityAndEfficiency) {
    AnalysisOptions o = exampleOptions();
    o.area = 25.5;
    const AnalysisResult r = runAnalysis(QString::fromStdString(kExample), o);
    ASSERT_TRUE(r.figures.valid);
    const std::string header = batchCsvHeader(true);
    // 28 is the length of the two extra header fields with their commas: 13 for ",Jsc (mA/cm2)"
    // and 15 for ",efficiency (%)".
    EXPECT_EQ(header.substr(header.size() - 28), ",Jsc (mA/cm2),efficiency (%)");
    const std::string row = batchCsvRow(QStringLiteral("x.txt"), r, true);
    // The name x.txt has no comma, so equal comma counts mean equal field counts.
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), std::count(header.begin(), header.end(), ','));
    // Only a five-character prefix of to_string's text is searched for, so the row may print more
    // or fewer digits after it.
    EXPECT_NE(row.find(std::to_string(r.figures.efficiency).substr(0, 5)), std::string::npos);
}

TEST(Batch, CsvFieldsAreQuotedWhenNeeded) {
    AnalysisResult r;
    r.failure = QStringLiteral("a, \"b\"\r\nc");
    // A field holding a comma, a quote or a line break is quoted and its quotes are doubled, and
    // the CR LF becomes one space: a, "b" CR LF c turns into "a, ""b"" c".
    EXPECT_EQ(batchCsvRow(QStringLiteral("x,y.txt"), r),
              "\"x,y.txt\",,,,,,,,,,,,,,,,,\"a, \"\"b\"\" c\",,,,,,,,,,,,");
}

}  // namespace

// ---------------------------------------------------------------------------
// modules above 10 A and files of two sweeps

namespace {

// A measured 60-cell module of 13.5 A at 25 degrees C, from -1 V to past its
// VOC of about 41 V, with 5 mA of noise, written as a tracer writes it.
constexpr double kModuleNoise = 5e-3;
// Parameters for the generating model; the module test expects entries 0, 3 and 6 back from the
// fit.
const double kModule[7] = {13.5, 300, 5e-10, 1.1, 0, 2, 0.3};

std::string moduleFile(double lastCurrent = 16) {
    // The fixed seed gives the same noise, and so the same file, on every run.
    std::mt19937 random(60);
    std::normal_distribution<double> noise(0.0, kModuleNoise);
    std::string text = "V\tI\n";
    for (int k = 0; k < 120; ++k) {
        // x steps by 45/119 V, about 0.378 V, from -1 V at k = 0 to 44 V at k = 119.
        const double x = -1 + k * 45.0 / 119;
        double p[8] = {kModule[0], kModule[1], kModule[2], kModule[3],
                       kModule[4], kModule[5], kModule[6], 0};
        double e[8] = {x, 298.15, -20, 20, 1.12, 0, 0, 60};
        const double current = ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, x);
        // The file ends at the first point whose model current exceeds lastCurrent. The noise is
        // added after this test, so a written value may lie slightly above the limit.
        if (current > lastCurrent) break;
        char row[64];
        std::snprintf(row, sizeof row, "%.9g\t%.9g\n", x, current + noise(random));
        text += row;
    }
    return text;
}

TEST(Modules, AModuleAbove10AImportsAndFitsFromGuessAlone) {
    jmtest::TempDir dir;
    jmtest::writeFile(dir.file("module.txt"), moduleFile());
    AnalysisOptions o;
    o.temperature = 298.15;
    o.cells = 60;
    const AnalysisResult r = runAnalysis(q(dir.file("module.txt")), o);
    ASSERT_TRUE(r.opened) << r.failure.toStdString();
    ASSERT_TRUE(r.fitDone) << r.failure.toStdString();
    EXPECT_TRUE(r.converged);
    EXPECT_TRUE(r.failure.isEmpty()) << r.failure.toStdString();
    EXPECT_TRUE(r.result.endsWith(QStringLiteral("OK."))) << r.result.toStdString();
    // The current range followed the data (16 A x 1.25 -> 20 A), and said so.
    EXPECT_EQ(r.fit.extra[2], -20.0);
    EXPECT_EQ(r.fit.extra[3], 20.0);
    EXPECT_TRUE(r.log.join(QString()).contains(
        QStringLiteral("The currents exceed the current range: the range is now -20 to 20 A.")));
    // At the noise level, the truth within three standard errors.
    EXPECT_GT(r.rmse, 0.8 * kModuleNoise);
    EXPECT_LT(r.rmse, 1.1 * kModuleNoise);
    for (int p : {0, 3, 6})
        EXPECT_NEAR(r.fit.params[p], kModule[p], 3 * r.fit.errors[p] + 1e-12) << p;
    EXPECT_NEAR(r.figures.isc, 13.5, 0.01);
}

TEST(Modules, TheEarlierCheckOf10AStaysSelectable) {
    jmtest::TempDir dir;
    jmtest::writeFile(dir.file("module.txt"), moduleFile());
    AnalysisOptions o;
    // With a limit of 10 the module's currents of up to about 16 A make the file invalid at
    // reading, instead of widening the current range.
    o.currentLimit = 10;
    const AnalysisResult r = runAnalysis(q(dir.file("module.txt")), o);
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(r.failure,
              QStringLiteral("Current-Voltage data not valid (Please verify the ASCII file content)."));
    // Currents within 10 A keep the range of a new document.
    AnalysisOptions within = exampleOptions();
    within.currentLimit = 10;
    const AnalysisResult cell = runAnalysis(QString::fromStdString(kExample), within);
    ASSERT_TRUE(cell.fitDone);
    EXPECT_EQ(cell.fit.extra[2], -10.0);
    EXPECT_EQ(cell.fit.extra[3], 10.0);
    EXPECT_FALSE(cell.log.join(QString()).contains(QStringLiteral("current range")));
}

// Forward then reverse sweep of the example's cell, the reverse one 5 mA
// higher (as a slow cell's hysteresis gives it).
TEST(Modules, AFileOfTwoSweepsGivesEitherSweep) {
    const double truth[7] = {0.76, 50, 3e-7, 1.48, 0, 2, 0.036};
    std::vector<double> v, i;
    fittest::modelCurve(30, -0.2, 0.6, truth, 306.15, v, i);
    std::string text = "V\tI\n";
    char row[64];
    for (size_t k = 0; k < v.size(); ++k) {
        std::snprintf(row, sizeof row, "%.9g\t%.9g\n", v[k], i[k]);
        text += row;
    }
    // k-- > 0 tests first and then decrements, so the body runs for k = 28 down to 0. The turning
    // point is not written twice, and the reverse sweep has 29 rows, rows 31 to 59.
    for (size_t k = v.size() - 1; k-- > 0;) {
        // The stored currents rise by 0.005 A; since the delivered current is -I, the reverse
        // sweep's fitted ISC drops from 0.76 to about 0.755.
        std::snprintf(row, sizeof row, "%.9g\t%.9g\n", v[k], i[k] + 0.005);
        text += row;
    }
    jmtest::TempDir dir;
    jmtest::writeFile(dir.file("loop.txt"), text);
    for (int sweep : {1, 2}) {
        SCOPED_TRACE(sweep);
        AnalysisOptions o;
        o.temperature = 306.15;
        o.sweep = sweep;
        const AnalysisResult r = runAnalysis(q(dir.file("loop.txt")), o);
        ASSERT_TRUE(r.fitDone) << r.failure.toStdString();
        EXPECT_EQ(r.sweeps, 2);
        EXPECT_EQ(r.sweep, sweep);
        // 30 and 29 are the row counts of the forward and reverse sweeps written above.
        EXPECT_EQ(r.usedPoints, sweep == 1 ? 30 : 29);
        const QString log = r.log.join(QStringLiteral("\n"));
        EXPECT_TRUE(log.contains(sweep == 1
                                     ? QStringLiteral("The file holds two sweeps (forward then "
                                                      "reverse): the first (forward, rows 1 to 30 "
                                                      "of the data) was taken.")
                                     : QStringLiteral("The file holds two sweeps (forward then "
                                                      "reverse): the second (reverse, rows 31 to "
                                                      "59 of the data) was taken.")))
            << log.toStdString();
        // The reverse sweep is the forward one shifted by 5 mA.
        EXPECT_NEAR(r.fit.params[0], sweep == 1 ? 0.76 : 0.755, 1e-3);
    }
}

}  // namespace

#include "fitting/analysis_job.h"

#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <cstring>

#include "fitting/batch_analysis.h"
#include "tests/support/test_support.h"

namespace {

const std::string kExample = std::string(JM_SHARED_DATA_DIR) + "/rtc-france-33C.txt";

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

AnalysisOptions exampleOptions() {
    AnalysisOptions o;
    o.temperature = 306.15;
    return o;
}

TEST(Analysis, FitsTheExampleAsTheSessionDoes) {
    const AnalysisResult r = RunAnalysis(QString::fromStdString(kExample), exampleOptions());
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
    EXPECT_EQ(r.guess.params[0], 0.7605);
    EXPECT_NEAR(r.fit.params[0], 0.76026, 1e-5);
    EXPECT_EQ(r.fit.extra[1], 306.15);
    EXPECT_EQ(r.usedPoints, 26);
    EXPECT_GT(r.rmse, 0.0);
    EXPECT_LT(r.rmse, 0.05);
    EXPECT_TRUE(r.log.front().endsWith(QStringLiteral("Data read from file: 26 lines.")));
}

TEST(Analysis, DocumentsSavedBeforeTheModelChoiceFitTheClassicModel) {
    const std::string old = std::string(JM_TEST_DATA_DIR) + "/ivm/classic_fit.ivm";
    const AnalysisResult r = RunAnalysis(QString::fromStdString(old), AnalysisOptions{});
    ASSERT_TRUE(r.sessionOpened);
    EXPECT_EQ(r.model, FitModel::Classic);
    EXPECT_EQ(r.fit.model_id, 81);
}

TEST(Analysis, IsTheSameOnEveryRun) {
    const AnalysisResult a = RunAnalysis(QString::fromStdString(kExample), exampleOptions());
    const AnalysisResult b = RunAnalysis(QString::fromStdString(kExample), exampleOptions());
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
    const AnalysisResult r = RunAnalysis(QString::fromStdString(kExample), o);
    ASSERT_TRUE(r.sessionOpened);
    EXPECT_EQ(r.guess.params[0], 0.001);  // no guess: the new document's value
    EXPECT_EQ(r.fit.params[0], 0.76);
    EXPECT_EQ(r.fit.params[1], 50);
    EXPECT_EQ(r.fit.free_flags[0], 0);
    EXPECT_EQ(r.fit.free_flags[1], 0);
    EXPECT_EQ(r.fit.free_flags[2], 1);
}

TEST(Analysis, MaskKeepsTheFitInsideTheRange) {
    AnalysisOptions o = exampleOptions();
    o.mask = std::make_pair(QStringLiteral("0"), QStringLiteral("0.5"));
    const AnalysisResult r = RunAnalysis(QString::fromStdString(kExample), o);
    ASSERT_TRUE(r.sessionOpened);
    EXPECT_EQ(r.usedPoints, 15);  // 0.0057 .. 0.4960
}

TEST(Analysis, FailuresCarryTheProgramsMessage) {
    jmtest::TempDir dir;
    jmtest::writeFile(dir.file("bad.txt"), "V\tI\n1\t2\n0\t1\n");
    const AnalysisResult bad = RunAnalysis(q(dir.file("bad.txt")), AnalysisOptions{});
    EXPECT_FALSE(bad.opened);
    EXPECT_EQ(
        bad.failure,
        QStringLiteral("Current-Voltage data not valid (Please verify the ASCII file content)."));

    // Missing, a folder: one message, before any reader.
    for (const std::string& path : {dir.file("missing.txt").string(), dir.path().string()}) {
        const AnalysisResult missing = RunAnalysis(QString::fromStdString(path), AnalysisOptions{});
        EXPECT_FALSE(missing.opened);
        EXPECT_EQ(missing.failure, QStringLiteral("Cannot open file.")) << path;
    }

    // Six points: the session does not open.
    jmtest::writeFile(dir.file("six.txt"),
                      "V\tI\n-0.1\t-1\n0\t-1\n0.1\t-0.9\n0.2\t-0.5\n0.3\t0.1\n0.4\t0.5\n");
    const AnalysisResult six = RunAnalysis(q(dir.file("six.txt")), AnalysisOptions{});
    EXPECT_TRUE(six.opened);
    EXPECT_FALSE(six.sessionOpened);
    EXPECT_EQ(six.failure, QStringLiteral("Cannot open the fitting session: invalid data."));

    // An interval without points: the fit fails with the session's message.
    AnalysisOptions o;
    o.from = -0.2;
    o.to = -0.15;
    const AnalysisResult limited = RunAnalysis(QString::fromStdString(kExample), o);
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
    files.insert(3, q(dir.file("bad.txt")));

    std::vector<std::string> rows;
    int progressCalls = 0;
    const BatchOutcome outcome = RunBatch(
        files, exampleOptions(), 3, [&](const std::string& row) { rows.push_back(row); },
        [&](int done, int total) {
            ++progressCalls;
            EXPECT_LE(done, total);
        },
        nullptr);
    EXPECT_EQ(outcome.files, 7);
    EXPECT_EQ(outcome.written, 7);
    EXPECT_EQ(outcome.succeeded, 6);
    EXPECT_FALSE(outcome.interrupted);
    EXPECT_EQ(progressCalls, 7);
    ASSERT_EQ(rows.size(), 7u);
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[size_t(k)], BatchCsvRow(files[k], RunAnalysis(files[k], exampleOptions())));
    }
    EXPECT_NE(rows[3].find("Current-Voltage data not valid"), std::string::npos);
    EXPECT_EQ(BatchCsvHeader(),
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
    const BatchOutcome outcome = RunBatch(
        files, exampleOptions(), 1, [&](const std::string& row) { rows.push_back(row); },
        [&](int done, int) {
            if (done == 3) stop = true;
        },
        &stop);
    EXPECT_TRUE(outcome.interrupted);
    EXPECT_EQ(outcome.written, 3);
    ASSERT_EQ(rows.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rows[size_t(k)].rfind(files[k].toStdString(), 0), 0u);
}

TEST(Batch, AreaAddsCurrentDensityAndEfficiency) {
    AnalysisOptions o = exampleOptions();
    o.area = 25.5;
    const AnalysisResult r = RunAnalysis(QString::fromStdString(kExample), o);
    ASSERT_TRUE(r.figures.valid);
    const std::string header = BatchCsvHeader(true);
    EXPECT_EQ(header.substr(header.size() - 28), ",Jsc (mA/cm2),efficiency (%)");
    const std::string row = BatchCsvRow(QStringLiteral("x.txt"), r, true);
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), std::count(header.begin(), header.end(), ','));
    EXPECT_NE(row.find(std::to_string(r.figures.efficiency).substr(0, 5)), std::string::npos);
}

TEST(Batch, CsvFieldsAreQuotedWhenNeeded) {
    AnalysisResult r;
    r.failure = QStringLiteral("a, \"b\"\r\nc");
    EXPECT_EQ(BatchCsvRow(QStringLiteral("x,y.txt"), r),
              "\"x,y.txt\",,,,,,,,,,,,,,,,,\"a, \"\"b\"\" c\",,,,,,,,,,,,");
}

}  // namespace

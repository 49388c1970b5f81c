// The commands compute, analyse, stats and batch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cli_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using namespace clitest;

// Nine points from -0.2 to 0.6 V give a step of 0.1 (-0.2, -0.1, 0, …, 0.6), so index 2 is the 0 V
// point.
TEST(ComputeCommand, JsonReproducesTheCalculation) {
    auto r = cli({"compute", "--json", "--isc", "0.76", "--rp", "53", "--is1", "3.2e-7", "--n1",
                  "1.48", "--rs", "0.036", "--from", "-0.2", "--to", "0.6", "--points", "9"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, "\"voltage\":[-0.20000000000000001,-0.10000000000000001,0,"));
    // At 0 V the current is -ISC (to the root finder's tolerance).
    const size_t current = r.out.find("\"current\":[");
    ASSERT_NE(current, std::string::npos);
    // 11 is the length of "\"current\":[". csvFields is reused to split the JSON array on its
    // commas.
    std::vector<std::string> values =
        csvFields(r.out.substr(current + 11, r.out.find(']', current) - current - 11));
    ASSERT_EQ(values.size(), 9u);
    EXPECT_NEAR(std::stod(values[2]), -0.76, 1e-9);
    // The current goes from -ISC at 0 V to a positive value at the last point, 0.6 V.
    EXPECT_GT(std::stod(values[8]), 0.0);
    // jsonValue returns the raw JSON text, so the number is compared as the string "0".
    EXPECT_EQ(jsonValue(r.out, "outcome"), "0");
    // Only the sixth entry of "extra" differs from a new document's record; it holds the --is1
    // value of 3.2e-7 instead of 1e-12.
    EXPECT_TRUE(has(r.out, "\"extra\":[0,300,-10,10,1.1200000000000001,3.2000000000000001e-07,"));
    EXPECT_TRUE(has(r.out, "\"params\":[0.76000000000000001,53,"));
}

TEST(ComputeCommand, TextRowsAndValidationFailure) {
    // Without --from/--to the five text rows start at voltage 0 and end at 1. Standard output has
    // no title line.
    auto r = cli({"compute", "--points", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = jmtest::splitLines(r.out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].substr(0, 2), "0\t");
    EXPECT_EQ(lines[4].substr(0, 2), "1\t");

    // Values that parse but fail validation exit 1 with the message on standard error and nothing
    // on standard output. An unparsable number, or an -o name ending in neither .ivm nor .txt, is
    // a usage error (2).
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } const cases[] = {
        {{"compute", "--points", "2"}, "Invalid number of points."},
        {{"compute", "--from", "1", "--to", "1"}, "Invalid sweep value."},
        {{"compute", "--temp", "0.5"}, "Invalid temperature value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto f = cli(c.args);
        EXPECT_EQ(f.exitCode, 1);
        EXPECT_TRUE(f.out.empty());
        EXPECT_TRUE(has(f.err, c.message)) << f.err;
    }
    EXPECT_EQ(cli({"compute", "--isc", "abc"}).exitCode, 2);
    EXPECT_EQ(cli({"compute", "-o", "x.pdf"}).exitCode, 2);
}

TEST(ComputeCommand, WritesDocumentAndText) {
    jmtest::TempDir dir;
    const std::string ivm = dir.file("c.ivm").string();
    const std::string txt = dir.file("c.txt").string();
    ASSERT_EQ(cli({"compute", "--points", "7", "-o", ivm}).exitCode, 0);
    ASSERT_EQ(cli({"compute", "--points", "7", "-o", txt}).exitCode, 0);
    auto info = cli({"info", "--json", ivm});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // The first "count" key is the first data column's, so the document holds the 7 computed
    // points.
    EXPECT_EQ(jsonValue(info.out, "count"), "7");
    // A written text file has a title line that standard output lacks: 7 points give 8 lines.
    EXPECT_EQ(jmtest::splitLines(jmtest::readFile(txt)).size(), 8u);  // titles and 7 rows
}

TEST(AnalyseCommand, JsonOfTheExample) {
    auto r = cli({"analyse", kExample, "--temp", "306.15", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* key : {"performance", "guess", "fit", "status", "result", "report", "rmse"})
        EXPECT_TRUE(has(r.out, std::string("\"") + key + "\":")) << key;
    // String values keep their quotes because jsonValue returns raw JSON text.
    EXPECT_EQ(jsonValue(r.out, "status"), "\"Done.\"");
    EXPECT_EQ(jsonValue(r.out, "isc"), "0.76049999999999995");
    EXPECT_EQ(jsonValue(r.out, "ocIndex"), "23");
    EXPECT_TRUE(has(r.out, "\"result\":\"Chi\xc2\xb2 = "));
    // The status and report texts use \r\n line breaks, which JSON escapes as \r\n (written \\r\\n
    // in this C++ source).
    EXPECT_TRUE(has(r.out, " iterations.\\r\\nOK.\""));
    // One diode with series resistance: ISC is fitted, the second diode unused.
    EXPECT_TRUE(
        has(r.out, "\"report\":\"Current-Voltage Characteristic\\r\\n\\r\\nISC (A) = 0.76026"));
    EXPECT_TRUE(has(r.out, "IS2 (A) = not used  ;  n2 = not used"));

    // The classic fit fixes ISC at the guess.
    auto classic = cli({"analyse", kExample, "--temp", "306.15", "--model", "classic", "--json"});
    ASSERT_EQ(classic.exitCode, 0) << classic.err;
    EXPECT_TRUE(has(classic.out,
                    "\"report\":\"Current-Voltage Characteristic\\r\\n\\r\\nISC (A) = 0.7605 (fixed)"));
}

TEST(AnalyseCommand, SavesTheDocumentAndReportsFailures) {
    jmtest::TempDir dir;
    const std::string ivm = dir.file("a.ivm").string();
    auto r = cli({"analyse", kExample, "--report-on-graph", "-o", ivm});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, "Status: Done."));
    auto info = cli({"info", "--json", ivm});
    ASSERT_EQ(info.exitCode, 0);
    // --report-on-graph stores the report as a graph text, which info lists under "text"; the
    // saved graph holds 2 curves.
    EXPECT_TRUE(has(info.out, "\"text\":\"Current-Voltage Characteristic\\r\\nISC(A) = "));
    EXPECT_EQ(jsonValue(info.out, "curves"), "2");

    // The saved document analysed again gives a fit as well.
    auto again = cli({"analyse", ivm, "--json"});
    EXPECT_EQ(again.exitCode, 0) << again.err;

    // Two points with voltages 1 then 0 are refused as invalid data: exit 1 and no JSON at all.
    jmtest::writeFile(dir.file("bad.txt"), "V\tI\n1\t2\n0\t1\n");
    auto bad = cli({"analyse", dir.file("bad.txt").string(), "--json"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.out.empty());
    EXPECT_TRUE(
        has(bad.err, "Current-Voltage data not valid (Please verify the ASCII file content).\n"));

    // A fit over the narrow range -0.2 to -0.15 V fails with exit 1, yet the JSON is still printed
    // with an empty status. Bad data, by contrast, prints nothing.
    auto limited = cli({"analyse", kExample, "--from", "-0.2", "--to", "-0.15", "--json"});
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_TRUE(has(limited.out, "\"status\":\"\""));
    EXPECT_TRUE(has(limited.err, "Fitting error: limited fitting interval.\n"));

    // Every one of these is a usage error: a missing file, malformed --start/--fix/--mask/--size
    // values, temperatures of 0, -5 or 1301, and -o without .ivm.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"analyse"},
                                               {"analyse", kExample, "--start", "x=1"},
                                               {"analyse", kExample, "--fix", "a"},
                                               {"analyse", kExample, "--mask", "0"},
                                               {"analyse", kExample, "--size", "0x5"},
                                               {"analyse", kExample, "--temp", "0"},
                                               {"analyse", kExample, "--temp", "-5"},
                                               {"analyse", kExample, "--temp", "1301"},
                                               {"analyse", kExample, "-o", "a.txt"}}) {
        EXPECT_EQ(cli(args).exitCode, 2) << args.back();
    }
}

TEST(AnalyseCommand, ExportsTheGraph) {
    jmtest::TempDir dir;
    const std::string png = dir.file("g.png").string();
    auto r = cli({"analyse", kExample, "--plot", png, "--size", "400x300"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bytes = jmtest::readFile(png);
    // More than 24 bytes keeps substr in range; bytes 1 to 3 of a PNG signature are the letters
    // "PNG".
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

TEST(StatsCommand, ValuesOfAColumn) {
    auto r = cli({"stats", kExample, "--column", "1", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Column 1 is the current column: its minimum, -0.764, is the lowest current of the 26 points.
    EXPECT_EQ(jsonValue(r.out, "points"), "26");
    EXPECT_EQ(jsonValue(r.out, "min"), "-0.76400000000000001");
    EXPECT_EQ(jsonValue(r.out, "max"), "0.20999999999999999");
    auto text = cli({"stats", kExample});
    ASSERT_EQ(text.exitCode, 0);
    auto lines = jmtest::splitLines(text.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "Points\tMin\tMax\tSum\tMean\tMedian\tVariance\tStdDev\tVarCoeff\tRMS\t"
              "Skewness\tKurtosis");
    // Without --column the stats are of column 0, the voltages, whose minimum -0.2057 is the first
    // voltage. Text output shortens the numbers that JSON prints with 17 digits, and a column 2
    // does not exist.
    EXPECT_EQ(lines[1].substr(0, 11), "26\t-0.2057\t");
    EXPECT_EQ(cli({"stats", kExample, "--column", "2"}).exitCode, 2);
}

TEST(BatchCommand, RowsMatchSingleAnalyses) {
    jmtest::TempDir dir;
    const std::string example = jmtest::readFile(kExample);
    std::vector<std::string> args = {"batch"};
    for (int k = 0; k < 5; ++k) {
        const auto path = dir.file("m" + std::to_string(k) + ".txt");
        jmtest::writeFile(path, example);
        args.push_back(path.string());
    }
    jmtest::writeFile(dir.file("bad.txt"), "V\tI\n1\t2\n0\t1\n");
    args.push_back(dir.file("bad.txt").string());
    const std::string csv = dir.file("out.csv").string();
    for (const std::string& a : {std::string("--csv"), csv, std::string("--jobs"), std::string("2"),
                                 std::string("--temp"), std::string("306.15")})
        args.push_back(a);

    auto r = cli(args);
    // One bad file makes the whole batch exit 1, but all 6 files still count as analysed and get a
    // row.
    EXPECT_EQ(r.exitCode, 1);  // one file failed
    EXPECT_TRUE(has(r.err, "Analysed 6 of 6 files"));
    auto rows = jmtest::splitLines(jmtest::readFile(csv));
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].substr(0, 16), "file,outcome,ISC");

    auto single = cli({"analyse", args[1], "--temp", "306.15", "--json"});
    ASSERT_EQ(single.exitCode, 0);
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        // Rows follow the input order even with 2 jobs: row k names args[k]. Each row has 30
        // fields, where 2, 15, 16 and 17 hold ISC, chi, iterations and status.
        const auto f = csvFields(rows[size_t(k)]);
        ASSERT_EQ(f.size(), 30u);
        EXPECT_EQ(f[0], args[size_t(k)]);
        EXPECT_EQ(f[1], "0");
        EXPECT_EQ(f[2], jsonValue(single.out, "isc"));
        // The search starts at "fit" so chi and iterations are taken from the fit section, not
        // from an earlier key of the same name.
        EXPECT_EQ(f[15], jsonValue(single.out.substr(single.out.find("\"fit\":")), "chi"));
        EXPECT_EQ(f[16], jsonValue(single.out.substr(single.out.find("\"fit\":")), "iterations"));
        EXPECT_EQ(f[17], "Done.");
    }
    const auto failed = csvFields(rows[6]);
    EXPECT_EQ(failed[17],
              "Current-Voltage data not valid (Please verify the ASCII file content).");

    // --quiet only removes the progress lines; the CSV comes out the same.
    args.push_back("--quiet");
    auto quiet = cli(args);
    EXPECT_FALSE(has(quiet.err, "Analysed"));
    EXPECT_EQ(jmtest::splitLines(jmtest::readFile(csv)), rows);
    EXPECT_EQ(cli({"batch", args[1]}).exitCode, 2);  // no --csv
}

TEST(BatchCommand, InterruptLeavesWholeRows) {
    jmtest::TempDir dir;
    const std::string example = jmtest::readFile(kExample);
    // args[0] is the program path, so the file paths start at args[4] and CSV row k names args[k +
    // 3]. 3000 files keep the batch running when the signal arrives.
    std::vector<std::string> args = {JM_CLI_PATH, "batch", "--jobs", "1"};
    for (int k = 0; k < 3000; ++k) {
        const auto path = dir.file("c" + std::to_string(k) + ".txt");
        jmtest::writeFile(path, example);
        args.push_back(path.string());
    }
    const std::string csv = dir.file("out.csv").string();
    args.push_back("--csv");
    args.push_back(csv);
    std::vector<char*> argv;
    // argv points into the strings of `args`, which must outlive posix_spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Standard output goes to /dev/null and standard error into the pipe, so progress can be
    // watched while the child runs.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&quiet, progress[1], 2);
    posix_spawn_file_actions_addclose(&quiet, progress[0]);
    ASSERT_EQ(posix_spawn(&pid, JM_CLI_PATH, &quiet, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    // Closing the parent's write end lets read() return 0 once the child exits.
    close(progress[1]);
    // Wait for a few files to be analysed (the CSV appears only when the batch
    // ends), then interrupt as Ctrl+C does; read the progress to its end.
    std::string err;
    bool interrupted = false;
    char buffer[4096];
    // SIGINT is sent only once. Reading goes on to the end so the child never blocks on a full
    // pipe.
    for (ssize_t n; (n = read(progress[0], buffer, sizeof buffer)) > 0;) {
        err.append(buffer, size_t(n));
        if (!interrupted && has(err, "Analysed 3 of")) {
            kill(pid, SIGINT);
            interrupted = true;
        }
    }
    close(progress[0]);
    ASSERT_TRUE(interrupted) << err;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // An interrupted batch exits 1, still writes its CSV ending in a newline, and holds the header
    // plus at least 3 and fewer than all 3000 rows. Each row is complete, with 30 fields and
    // status "Done.".
    EXPECT_EQ(WEXITSTATUS(status), 1);

    const std::string text = jmtest::readFile(csv);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const auto rows = jmtest::splitLines(text);
    EXPECT_GE(rows.size(), 4u);
    EXPECT_LT(rows.size(), 3001u);
    for (size_t k = 1; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        const auto f = csvFields(rows[k]);
        ASSERT_EQ(f.size(), 30u);
        EXPECT_EQ(f[0], args[k + 3]);
        EXPECT_EQ(f[17], "Done.");
    }
}

}  // namespace

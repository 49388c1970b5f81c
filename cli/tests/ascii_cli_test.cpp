// The import and export commands: text files into documents and back.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "cli/tests/cli_test_support.h"
#include "tests/support/test_support.h"

namespace {

// Runs the built CLI binary as its own process, so each call starts from fresh state and the
// checks see real exit codes and separate output streams.
jmtest::ProcessResult cli(const std::vector<std::string>& args) {
    return jmtest::runProcess(JM_CLI_PATH, args);
}

// A title row and four rows of rising voltage, tab-separated; 0.55 has no exact binary form, and
// import prints it with 17 significant digits.
const char kMeasured[] =
    "V (V)\tI (A)\n"
    "-0.2\t-0.764\n"
    "0.1\t-0.76\n"
    "0.4\t-0.7\n"
    "0.55\t-0.00123\n";

TEST(ImportExportCommands, RoundTripATwoColumnTextFile) {
    jmtest::TempDir dir;
    const std::string text = dir.file("in.txt").string();
    const std::string ivm = dir.file("doc.ivm").string();
    const std::string out = dir.file("out.txt").string();
    jmtest::writeFile(text, kMeasured);

    auto r = cli({"import", text, "-o", ivm});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(jmtest::splitLines(r.out).size(), 4u);
    EXPECT_EQ(jmtest::splitLines(r.out)[3], "0.55000000000000004\t-0.00123");

    r = cli({"export", ivm, "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Data exported.\n");
    // Export ends lines with CRLF and writes each column in its own format: voltage as %.9f and
    // current as %.5e, the formats the import JSON reports.
    EXPECT_EQ(jmtest::readFile(out),
              "V (V)\tI (A)\r\n"
              "-0.200000000\t-7.64000e-01\r\n"
              "0.100000000\t-7.60000e-01\r\n"
              "0.400000000\t-7.00000e-01\r\n"
              "0.550000000\t-1.23000e-03\r\n");

    // The exported file reads back to the same values.
    auto again = cli({"import", out});
    // The exported text, with its shortened digits, must import to exactly the same output as the
    // original file.
    ASSERT_EQ(again.exitCode, 0) << again.err;
    auto first = cli({"import", text});
    EXPECT_EQ(again.out, first.out);
}

TEST(ImportCommand, JsonDescribesTheNewDocument) {
    jmtest::TempDir dir;
    const std::string text = dir.file("cell.txt").string();
    jmtest::writeFile(text, kMeasured);
    auto r = cli({"import", text, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& j = r.out;
    // rfind at position 0 checks that the JSON begins with the row count and then the first data
    // column's id.
    EXPECT_EQ(j.rfind("{\"rows\":4,\"data\":[{\"id\":1,", 0), 0u) << j;
    // Fragments are searched anywhere in the output, so key order is not tested; the voltage
    // column has role 16 and the current column role 32.
    for (const char* key :
         {"\"xId\":", "\"partnerId\":", "\"companionId\":", "\"role\":16", "\"name\":\"A\"",
          "\"label\":\"V (V)\"", "\"format\":\"%.9f\"", "\"count\":4", "\"rangeFirst\":0",
          "\"rangeLast\":3", "\"status\":0", "\"headingMode\":0",
          "\"values\":[-0.20000000000000001,0.10000000000000001,0.40000000000000002,"
          "0.55000000000000004]",
          "\"masks\":[0,0,0,0]", "\"label\":\"I (A)\"", "\"format\":\"%.5e\"", "\"role\":32"})
        EXPECT_NE(j.find(key), std::string::npos) << key;
    // The note holds the reading's time and the path; the log its message.
    std::regex note("\"note\":\"\\[\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\]\\\\r\\\\n" +
                    std::regex_replace(text, std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&") +
                    "\\\\r\\\\n\"");
    // The path is regex-escaped before it is spliced in, and the note's line ends show as escaped
    // \r\n inside the JSON string.
    EXPECT_TRUE(std::regex_search(j, note)) << j;
    std::regex log(
        "\"log\":\\[\"\\[\\d\\d:\\d\\d:\\d\\d\\] Data read from file: 4 lines\\.\"\\]\\}\n$");
    // The pattern is anchored at the end, so the log array must close the top-level object and be
    // followed by exactly one newline.
    EXPECT_TRUE(std::regex_search(j, log)) << j;
}

TEST(ImportCommand, TakesTheImportSettings) {
    jmtest::TempDir dir;
    const std::string text = dir.file("semi.csv").string();
    // Two header lines, CRLF line ends and an empty field between two semicolons in the first row;
    // the expected output still has 0.1 paired with -0.5.
    jmtest::writeFile(text, "instrument 4\r\ncell B\r\n0.1;;-0.5\r\n0.2;-0.4\r\n0.3;-0.1\r\n");
    auto r = cli({"import", text, "--delimiter", "semicolon", "--skip", "2", "--no-titles"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "0.10000000000000001\t-0.5\n0.20000000000000001\t-0.40000000000000002\n"
              "0.29999999999999999\t-0.10000000000000001\n");

    // The same settings from a settings folder's "options.par".
    std::string options(1408, '\0');
    // A zeroed 1408-byte options.par gets the delimiter character, titles flag and a row count at
    // fixed byte offsets; --skip 2 is still passed on the command line.
    const char16_t semicolon = 59;
    const int32_t rows = 32, noTitles = 0;
    std::memcpy(options.data() + 172, &semicolon, 2);
    std::memcpy(options.data() + 180, &noTitles, 4);
    std::memcpy(options.data() + 188, &rows, 4);
    std::filesystem::create_directory(dir.file("settings"));
    jmtest::writeFile(dir.file("settings") / "options.par", options);
    // Matching the explicit-option run shows that the settings folder supplied the delimiter and
    // the titles choice.
    auto s = cli({"import", text, "--skip", "2", "--settings", dir.file("settings").string()});
    ASSERT_EQ(s.exitCode, 0) << s.err;
    EXPECT_EQ(s.out, r.out);
}

TEST(ImportCommand, ReportsRefusedFiles) {
    jmtest::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        std::string err;
    } cases[] = {
        {"placeholder", "V\tI\n0.1\t-\n0.2\t-0.1\n", "Data format not valid.\n"},
        {"not a number", "V\tI\n0.1\tnan\n0.2\t-0.1\n", "Data format not valid.\n"},
        {"voltages out of order", "V\tI\n0.1\t-0.1\n0.3\t-0.2\n0.2\t-0.3\n",
         "Current-Voltage data not valid (Please verify the ASCII file content).\n"},
        {"current beyond the limit", "V\tI\n0.1\t-0.1\n0.2\t20000\n0.3\t-0.3\n",
         "Current-Voltage data not valid (Please verify the ASCII file content).\n"},
        {"three fields", "V\tI\n0.1\t-0.1\t7\n", "Data size outside limits.\n"},
        // Regression: rows of one field imported as a document without currents.
        {"one column", "V\n0.1\n0.2\n0.3\n",
         "No current read: every row holds one field (Please verify the ASCII delimiter).\n"},
        {"spaces read with tabs", "V I\n0.1 -0.1\n0.2 -0.2\n0.3 -0.3\n",
         "No current read: every row holds one field (Please verify the ASCII delimiter).\n"},
        {"too small", "1\t2", "Data size outside limits.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = dir.file("bad.txt").string();
        jmtest::writeFile(text, c.text);
        // Each refused import must exit 1 with the exact message on standard error, print nothing
        // and leave the -o document uncreated.
        auto r = cli({"import", text, "-o", dir.file("never.ivm").string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(std::filesystem::exists(dir.file("never.ivm")));
    }
    // A file that does not exist gets the same size-limit message as the too-small case.
    auto missing = cli({"import", dir.file("missing.txt").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Data size outside limits.\n");
}

// Modules above 10 A import unless the earlier limit of 10 A is asked for; a
// file of forward and reverse sweeps gives the sweep asked for and says it
// held two.
TEST(ImportCommand, CurrentLimitAndTwoSweeps) {
    jmtest::TempDir dir;
    const std::string module = dir.file("module.txt").string();
    // Currents of about 13 A, which import by default.
    jmtest::writeFile(module, "V\tI\n-1\t-13.5\n20\t-13.2\n41\t0.5\n");
    auto taken = cli({"import", module});
    EXPECT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_TRUE(clitest::has(taken.out, "-13.5"));
    auto refused = cli({"import", module, "--current-limit", "10"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "Current-Voltage data not valid (Please verify the ASCII file content).\n");

    const std::string loop = dir.file("loop.txt").string();
    // Voltage rises for three rows and then falls for three, so the file holds two sweeps of three
    // points each.
    jmtest::writeFile(loop, "V\tI\n0\t-1\n0.1\t-0.9\n0.2\t-0.5\n0.15\t-0.6\n0.05\t-0.95\n0\t-1.1\n");
    for (const char* sweep : {"1", "2"}) {
        SCOPED_TRACE(sweep);
        auto r = cli({"import", loop, "--sweep", sweep, "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(clitest::jsonValue(r.out, "sweeps"), "2");
        EXPECT_EQ(clitest::jsonValue(r.out, "count"), "3");
        // The JSON names the sweep taken and which data rows it covers.
        EXPECT_TRUE(clitest::has(r.out, sweep[0] == '1' ? "the first (forward, rows 1 to 3 of the data)"
                                                : "the second (reverse, rows 4 to 6 of the data)"));
    }
    // A third sweep and a zero or non-numeric current limit are usage errors, with exit 2.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"import", loop, "--sweep", "3"},
          std::vector<std::string>{"import", loop, "--current-limit", "0"},
          std::vector<std::string>{"import", loop, "--current-limit", "ten"}}) {
        auto r = cli(bad);
        EXPECT_EQ(r.exitCode, 2) << bad[2] << " " << bad[3];
    }
}

TEST(ImportExportCommands, RefuseWrongUsage) {
    jmtest::TempDir dir;
    const std::string text = dir.file("in.txt").string();
    jmtest::writeFile(text, kMeasured);
    // Cases: no file, two files, unknown delimiter, negative or non-numeric skip, both title
    // flags, an -o ending in .txt, a missing settings folder, an unknown option, and for export a
    // missing -o, a missing FILE or an unknown delimiter.
    const std::vector<std::vector<std::string>> cases = {
        {"import"},
        {"import", text, text},
        {"import", text, "--delimiter", "comma"},
        {"import", text, "--skip", "-1"},
        {"import", text, "--skip", "two"},
        {"import", text, "--titles", "--no-titles"},
        {"import", text, "-o", dir.file("a.txt").string()},
        {"import", text, "--settings", dir.file("none").string()},
        {"import", text, "--unknown"},
        {"export", text},
        {"export", "-o", "a.txt"},
        {"export", text, "-o", "a.txt", "--delimiter", "pipe"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        auto r = cli(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        // The message must start with the program and command name, as main formats every
        // UsageError.
        EXPECT_EQ(r.err.rfind("junctiometer-cli " + args[0] + ": ", 0), 0u) << r.err;
    }
}

TEST(ExportCommand, ReportsFailuresAndDescribesSuccess) {
    jmtest::TempDir dir;
    const std::string text = dir.file("in.txt").string();
    const std::string ivm = dir.file("doc.ivm").string();
    jmtest::writeFile(text, kMeasured);
    ASSERT_EQ(cli({"import", text, "-o", ivm}).exitCode, 0);

    auto r = cli(
        {"export", ivm, "-o", dir.file("x.csv").string(), "--delimiter", "semicolon", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With --json, export prints only the written path and the row count.
    EXPECT_EQ(r.out, "{\"file\":\"" + dir.file("x.csv").string() + "\",\"rows\":4}\n");
    EXPECT_EQ(jmtest::splitLines(jmtest::readFile(dir.file("x.csv")))[1],
              "-0.200000000;-7.64000e-01");

    // Regression: a damaged delimiter in options.par (here "-") was taken as
    // it was, and the file could not be read back; it falls back to tab.
    std::string options(1408, '\0');
    // This options.par holds a minus as delimiter and a row count, with all other bytes zero;
    // export must still write tabs, and the result must import.
    const char16_t minus = u'-';
    const int32_t rows = 32;
    std::memcpy(options.data() + 172, &minus, sizeof minus);
    std::memcpy(options.data() + 188, &rows, sizeof rows);
    jmtest::writeFile(dir.file("options.par"), options);
    // --settings names the temp folder itself, where options.par was just written.
    r = cli({"export", ivm, "-o", dir.file("z.txt").string(), "--settings", dir.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(jmtest::splitLines(jmtest::readFile(dir.file("z.txt")))[1],
              "-0.200000000\t-7.64000e-01");
    EXPECT_EQ(cli({"import", dir.file("z.txt").string()}).exitCode, 0);

    // A text file given to export is not opened as a document, and it fails with exit 1 rather
    // than a usage error.
    auto noDoc = cli({"export", text, "-o", dir.file("y.txt").string()});
    EXPECT_EQ(noDoc.exitCode, 1);
    EXPECT_EQ(noDoc.err, "Cannot open document.\n");
    // A missing output folder fails only at writing, after the document opened, with its own
    // message.
    auto noFolder = cli({"export", ivm, "-o", dir.file("no/such.txt").string()});
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_EQ(noFolder.err, "Cannot open file.\n");
}

}  // namespace

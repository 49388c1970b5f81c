/*
 * Tests the `new` and `info` commands by running the built command-line program as a child process
 * and checking its exit code, standard output and standard error. Exit code 0 means success, 1 a
 * failure while reading or writing a document, and 2 a bad command line. `new` writes a document
 * that must match the corpus file `new.ivm` byte for byte. `info` then reads documents back,
 * either that fresh file or stored corpus files, and prints them as JSON or as a text summary.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/test_support.h"

namespace {

// Runs the program at JM_CLI_PATH with `args`; every test below reads the result's exitCode, out
// and err.
jmtest::ProcessResult cli(const std::vector<std::string>& args) {
    return jmtest::runProcess(JM_CLI_PATH, args);
}

// Adjacent string literals join at compile time, so JM_TEST_DATA_DIR must expand to a string
// literal; the trailing slash lets corpus file names be appended directly.
const std::string kCorpus = JM_TEST_DATA_DIR "/ivm/";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The last line of standard error: the program's message (anything the
// toolkit itself prints comes before it).
std::string lastLine(const std::string& err) {
    // An empty standard error gives an empty string instead of calling back() on an empty vector.
    const auto lines = jmtest::splitLines(err);
    return lines.empty() ? std::string() : lines.back();
}

// The size check comes first so a mismatch shows two numbers before the whole-content comparison.
TEST(NewCommand, WritesTheNewDocumentFile) {
    jmtest::TempDir dir;
    const std::string file = dir.file("a.ivm").string();
    auto r = cli({"new", "-o", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bytes = jmtest::readFile(file);
    EXPECT_EQ(bytes.size(), 44637u);
    // The reference file of the reader's tests is this very output; when the
    // stored form changes on purpose, rewrite it and run make_corpus.py there.
    EXPECT_TRUE(bytes == jmtest::readFile(kCorpus + "new.ivm"))
        << "the new document's file differs from tests/data/ivm/new.ivm";

    // A second run replaces the (read-only) file.
    r = cli({"new", "-o", file, "--json"});
    // With --json the program prints one line holding the path as given and the byte count, the
    // same count as the first run.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"file\":\"" + file + "\",\"bytes\":44637}\n");
}

// Exit-2 messages are matched anywhere in standard error, followed by a newline so the whole line
// is matched. Exit-1 messages must be the last line, because other output may come before them.
TEST(NewCommand, ReportsWhatGoesWrong) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;  // the error text
    } cases[] = {
        {{"new"}, 2, "junctiometer-cli new: -o FILE.ivm is required"},
        {{"new", "-o", "a.txt"},
         2,
         "junctiometer-cli new: the document file must end in .ivm: a.txt"},
        {{"new", "-o", "a.ivm", "b.ivm"}, 2, "junctiometer-cli new: unexpected argument b.ivm"},
        {{"new", "-o", "/nonexistent/folder/a.ivm"},
         1,
         "Cannot save document: file opening failed."},
    };
    for (const Case& c : cases) {
        // The last argument differs in every case ("new", "a.txt", "b.ivm", the folder path), so
        // it names the failing case.
        SCOPED_TRACE(c.args.back());
        auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        if (c.exitCode == 2)
            EXPECT_TRUE(contains(r.err, c.err + "\n")) << r.err;
        else
            EXPECT_EQ(lastLine(r.err), c.err);
        // No failure, usage or runtime, writes anything to standard output.
        EXPECT_TRUE(r.out.empty());
    }
}

// The settings file is all zero bytes except the two values. memcpy stores them in the machine's
// own byte order, taking 4 bytes for the int32_t and 8 for the double.
TEST(NewCommand, TakesFitDefaultsFromSettingsFolder) {
    jmtest::TempDir dir;
    // "options.par": 1408 bytes; the default fit record's iterations at 1344
    // and damping at 1352.
    std::string options(1408, '\0');
    const int32_t iterations = 100;
    const double damping = 0.5;
    std::memcpy(&options[1344], &iterations, 4);
    std::memcpy(&options[1352], &damping, 8);
    jmtest::writeFile(dir.file("options.par"), options);
    const std::string file = dir.file("a.ivm").string();
    auto r = cli({"new", "-o", file, "--settings", dir.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = cli({"info", file, "--json"});
    // The two values from the settings file reach the saved document's fit record. The default
    // document shows iterations 256 and damping 10 instead.
    EXPECT_TRUE(contains(r.out, "\"iterations\":100,\"damping\":0.5,")) << r.out;
    // The settings folder is read, never written.
    EXPECT_TRUE(jmtest::readFile(dir.file("options.par")) == options);
    // A settings folder that does not exist is a usage error (2), not a runtime failure (1).
    EXPECT_EQ(cli({"new", "-o", file, "--settings", dir.file("none").string()}).exitCode, 2);
}

// Only the outer braces and the closing "}\n" are checked as a whole; the rest is checked as
// fragments that may sit anywhere. Doubles are printed with 17 significant digits, so 0.96 appears
// as 0.95999999999999996.
TEST(InfoCommand, JsonDescribesANewDocument) {
    jmtest::TempDir dir;
    const std::string file = dir.file("a.ivm").string();
    ASSERT_EQ(cli({"new", "-o", file}).exitCode, 0);
    auto r = cli({"info", file, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& j = r.out;
    ASSERT_FALSE(j.empty());
    EXPECT_EQ(j.front(), '{');
    EXPECT_EQ(j.substr(j.size() - 2), "}\n");
    for (const char* part : {
             "{\"version\":8256,\"software\":\"Junctiometer\",",
             "\"description\":\"Current-Voltage Characteristic Analysis software.\"",
             "\"buildDate\":\"Dec 30 2012\",\"buildTime\":\"01:21:11\"",
             "\"documentNumber\":1,\"note\":\"\",\"nextColumnId\":5,",
             "\"data\":[{\"id\":1,\"xId\":0,\"partnerId\":3,\"companionId\":0,\"role\":16,"
             "\"name\":\"A\",\"label\":\"V (V)\",\"format\":\"%.3f\",\"count\":51,"
             "\"rangeFirst\":0,\"rangeLast\":50,\"status\":255,\"headingMode\":0,"
             "\"values\":[-1,-0.95999999999999996,",
             "{\"id\":2,\"xId\":1,\"partnerId\":3,",
             "\"fit\":[{\"id\":4,\"xId\":0,\"partnerId\":1,",
             "\"stats\":[{\"computed\":false,\"sorted\":false,\"points\":0,\"min\":0,\"max\":0,"
             "\"sum\":0,\"mean\":0,\"median\":0,\"rms\":0,\"variance\":0,\"stdDev\":0,"
             "\"varCoeff\":0,\"skewness\":0,\"kurtosis\":0}",
             "\"fitRecord\":{\"id\":2,\"modelId\":83,\"paramCount\":7,"
             "\"model\":\"one-diode-rs\","
             "\"params\":[0.001,1000000,9.9999999999999998e-13,1,0,2,10,0],"
             "\"errors\":[0,0,0,0,0,0,0,0],\"free\":[1,1,1,1,0,0,1,1],"
             "\"extra\":[0,300,-10,10,1.1200000000000001,9.9999999999999998e-13,"
             "9.9999999999999998e-13,0],\"iterations\":256,\"damping\":10,\"chi\":0,"
             "\"points\":51}",
             "\"graph\":{\"curves\":2,\"activeCurve\":0,"
             "\"title\":\"Current-Voltage Characteristic\",\"showTitle\":false,"
             "\"maxPoints\":128,\"axes\":[{\"min\":-1,\"max\":1,\"scale\":0,\"format\":\"%.3f\","
             "\"title\":\"Voltage (V)\",",
             "{\"min\":-0.001,\"max\":0.001,\"scale\":0,\"format\":\"%.2e\","
             "\"title\":\"Current (A)\",",
             "\"vlines\":[{\"x0\":0,\"y0\":0,\"x1\":0,\"y1\":0,\"hidden\":false}],"
             "\"hlines\":[{\"x0\":0,\"y0\":0,\"x1\":0,\"y1\":0,\"hidden\":false}],"
             "\"texts\":[],\"lines\":0,\"rectangles\":0,\"ellipses\":0}}",
         }) {
        // The streamed fragment names the part that is missing.
        EXPECT_TRUE(contains(j, part)) << part;
    }
    // Every point of each column, with its mask byte.
    EXPECT_TRUE(contains(j, "\"masks\":[255,255,"));
    // The first column has 51 points (rangeFirst 0 to rangeLast 50) starting at -1 with step 0.04
    // (-1, -0.96, …). Its value array therefore ends 0.96, 1, and the masks array follows it
    // directly.
    EXPECT_TRUE(contains(j, ",0.95999999999999996,1],\"masks\""));
}

TEST(InfoCommand, TextSummary) {
    auto r = cli({"info", kCorpus + "new.ivm"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Document number: 1\n"));
    EXPECT_TRUE(contains(r.out, "data A  \"V (V)\"  id 1, 51 points, format %.3f"));
    EXPECT_TRUE(contains(r.out, "model 83 (one-diode-rs), 7 parameters"));
    // An older corpus document with the classic model reports model 81 with 4 parameters, against
    // 83 with 7 for a new document.
    auto old = cli({"info", kCorpus + "classic_fit.ivm"});
    EXPECT_TRUE(contains(old.out, "model 81 (classic), 4 parameters")) << old.out;
    EXPECT_TRUE(contains(r.out, "2 curves"));
}

// Each kind of refused file maps to one reader message on the last line of standard error, with
// exit 1 and nothing on standard output even under --json. A missing file and a truncated one get
// the same plain message.
TEST(InfoCommand, RefusedFilesPrintTheReadersMessage) {
    struct Case {
        std::string file;
        std::string err;
    } cases[] = {
        {kCorpus + "version_3000.ivm", "Cannot open document: invalid file version."},
        {kCorpus + "marker_plot_wrong.ivm", "Cannot open document: invalid file format."},
        {kCorpus + "truncated_37539.ivm", "Cannot open document."},
        {kCorpus + "no_such_file.ivm", "Cannot open document."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto r = cli({"info", c.file, "--json"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(lastLine(r.err), c.err);
        EXPECT_EQ(r.err.back(), '\n');
        EXPECT_TRUE(r.out.empty());
    }
    // These exit 2 although "a.ivm" does not exist, while a missing file exits 1, so the arguments
    // are checked before any file is opened.
    EXPECT_EQ(cli({"info"}).exitCode, 2);
    EXPECT_EQ(cli({"info", "a.ivm", "b.ivm"}).exitCode, 2);
    EXPECT_EQ(cli({"info", "a.ivm", "--bogus"}).exitCode, 2);
}

}  // namespace

// What the commands do with files that fail them: every output written beside
// its target and renamed over it when complete, so that a write that fails (a
// full disk; here a file-size limit) leaves the previous file as it was and
// is reported, never as success; and named pipes given as input, refused at
// once instead of blocking.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli_test_support.h"

namespace {

using clitest::cli;
using clitest::has;
using clitest::kExample;

// Regression: Export Data, compute -o X.txt and batch --csv opened their
// output for writing at once, and render wrote its images in place: a failing
// write destroyed the previous file and left a partial one, and render and
// batch reported success ("Graph exported", "30 of 30 files analysed", exit 0).
TEST(CommandOutputs, AFailedWriteKeepsThePreviousFileAndIsReported) {
    jmtest::TempDir dir;
    const std::string doc = dir.file("doc.ivm").string();
    ASSERT_EQ(cli({"new", "-o", doc}).exitCode, 0);
    const std::string example = dir.file("cell.txt").string();
    jmtest::writeFile(example, jmtest::readFile(kExample));

    struct Case {
        const char* what;
        std::string output;
        std::vector<std::string> args;
        long long limit;  // bytes: less than the output takes
        std::string message;
        std::string claim;  // what stdout must not say
    };
    const auto out = [&](const char* name) { return dir.file(name).string(); };
    const Case cases[] = {
        {"new", out("o.ivm"), {"new", "-o", out("o.ivm")}, 30000, "Cannot save document.", ""},
        {"import", out("o.ivm"), {"import", example, "-o", out("o.ivm")}, 30000,
         "Cannot save document.", ""},
        {"export", out("o.txt"), {"export", doc, "-o", out("o.txt")}, 100, "Cannot write file.",
         "exported"},
        {"compute text", out("o.txt"), {"compute", "-o", out("o.txt")}, 500, "Cannot write file.",
         ""},
        {"compute document", out("o.ivm"), {"compute", "-o", out("o.ivm")}, 30000,
         "Cannot save document.", ""},
        {"render png", out("o.png"), {"render", doc, "-o", out("o.png")}, 2000,
         "Cannot export graph: Cannot write file.", "exported"},
        {"render svg", out("o.svg"), {"render", doc, "-o", out("o.svg")}, 2000,
         "Cannot export graph: Cannot write file.", "exported"},
        {"render pdf", out("o.pdf"), {"render", doc, "-o", out("o.pdf")}, 2000,
         "Cannot export graph: Cannot write file.", "exported"},
        {"render bmp", out("o.bmp"), {"render", doc, "-o", out("o.bmp")}, 100000,
         "Cannot export graph: Cannot open file.", "exported"},
        {"analyse plot", out("o.png"), {"analyse", example, "--plot", out("o.png")}, 2000,
         "Cannot write file.", ""},
        {"batch", out("o.csv"), {"batch", example, example, "--quiet", "--csv", out("o.csv")}, 200,
         "Cannot write file.", "analysed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        jmtest::writeFile(c.output, "previous");
        const auto before = jmtest::folderEntries(dir.path());
        const auto r =
            jmtest::runProcess(JM_CLI_PATH, c.args, {}, {.fileSize = c.limit, .watchdogSeconds = 120});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(has(r.err, c.message)) << r.err;
        if (!c.claim.empty()) {
            EXPECT_FALSE(has(r.out, c.claim)) << r.out;
        }
        EXPECT_EQ(jmtest::readFile(c.output), "previous");
        EXPECT_EQ(jmtest::folderEntries(dir.path()), before);
        std::filesystem::remove(c.output);
    }
}

// Regression: a named pipe given as a document blocked for ever (the size
// check opened it, which waits for a writer): info, analyse and batch hung,
// and Ctrl+C did not end the batch. It is refused at once; a batch goes on
// with the other files. (The watchdog turns a hang into a failure.)
TEST(CommandInputs, NamedPipesAreRefusedAtOnce) {
    jmtest::TempDir dir;
    const std::string pipe = dir.file("pipe.ivm").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string textPipe = dir.file("pipe.txt").string();
    ASSERT_EQ(::mkfifo(textPipe.c_str(), 0600), 0);
    const jmtest::ChildLimits watchdog{.watchdogSeconds = 120};

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", pipe}, {"analyse", pipe}, {"export", pipe, "-o", "x"},
          {"render", pipe, "-o", dir.file("x.png").string()}, {"analyse", textPipe},
          {"import", textPipe}, {"stats", pipe}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const auto r = jmtest::runProcess(JM_CLI_PATH, args, {}, watchdog);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(r.err.empty());
    }

    const std::string csv = dir.file("out.csv").string();
    const auto r = jmtest::runProcess(
        JM_CLI_PATH, {"batch", pipe, kExample, textPipe, "--jobs", "2", "--quiet", "--csv", csv},
        {}, watchdog);
    EXPECT_EQ(r.exitCode, 1);
    const auto rows = jmtest::splitLines(jmtest::readFile(csv));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(clitest::csvFields(rows[1])[0], pipe);
    EXPECT_EQ(clitest::csvFields(rows[2])[1], "0");  // the example was analysed
    EXPECT_EQ(clitest::csvFields(rows[3])[0], textPipe);
}

}  // namespace

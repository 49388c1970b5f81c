// The command line's readers and writers under a German locale, whose C
// library writes and reads decimal commas: every number the program reads or
// writes keeps the decimal point, so each command gives byte for byte what it
// gives under the C locale.

#include <gtest/gtest.h>

#include <clocale>
#include <regex>
#include <string>
#include <vector>

#include "cli_test_support.h"

namespace {

using clitest::has;
using clitest::kExample;

bool germanLocaleInstalled() {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const bool installed = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    std::setlocale(LC_ALL, previous.c_str());
    return installed;
}

// Where two texts first differ, with a little of each around it.
std::string firstDifference(const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    if (at == a.size() && at == b.size()) return {};
    const size_t from = at < 40 ? 0 : at - 40;
    return "at " + std::to_string(at) + ": \"" + a.substr(from, 80) + "\" but \"" +
           b.substr(from, 80) + "\"";
}

jmtest::ProcessResult cliIn(const std::string& locale, std::vector<std::string> args) {
    args.insert(args.begin(), {"LC_ALL=" + locale, JM_CLI_PATH});
    return jmtest::runProcess("/usr/bin/env", args);
}

TEST(CommandsUnderAGermanLocale, ReadAndWriteNumbersWithADecimalPoint) {
    if (!germanLocaleInstalled()) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    jmtest::TempDir dir;
    const std::string text = dir.file("cell.txt").string();
    jmtest::writeFile(text, jmtest::readFile(kExample));

    // Each command with the files it writes, run once per locale into a
    // folder of the locale's own.
    struct Command {
        const char* what;
        std::vector<std::string> args;  // "@/" stands for the locale's folder
        std::vector<std::string> files;
    };
    const std::vector<Command> commands = {
        {"import", {"import", text}, {}},
        {"compute", {"compute", "--isc", "0.76", "--rs", "0.036", "--json", "-o", "@/iv.txt"},
         {"iv.txt"}},
        {"compute a document", {"compute", "--isc", "0.76", "-o", "@/doc.ivm"}, {"doc.ivm"}},
        {"info", {"info", "@/doc.ivm", "--json"}, {}},
        {"export", {"export", "@/doc.ivm", "-o", "@/data.txt"}, {"data.txt"}},
        {"import of the export", {"import", "@/data.txt"}, {}},
        {"stats", {"stats", text}, {}},
        {"analyse", {"analyse", text, "--temp", "306.15", "--json", "--plot", "@/fit.svg"},
         {"fit.svg"}},
        {"render", {"render", "@/doc.ivm", "-o", "@/graph.png"}, {"graph.png"}},
        {"batch", {"batch", text, "--temp", "306.15", "--quiet", "--csv", "@/rows.csv"},
         {"rows.csv"}},
        {"calc", {"calc", "-e", "1/4", "-e", "x^2-2.25->0"}, {}},
    };
    const std::string locales[] = {"C", "de_DE.UTF-8"};
    std::vector<std::string> results[2];
    for (int l = 0; l < 2; ++l) {
        const std::filesystem::path folder = dir.file(locales[l] == "C" ? "c" : "de");
        std::filesystem::create_directory(folder);
        for (const Command& c : commands) {
            SCOPED_TRACE(locales[l] + " " + c.what);
            std::vector<std::string> args = c.args;
            for (std::string& a : args)
                if (a.rfind("@/", 0) == 0) a = (folder / a.substr(2)).string();
            const auto r = cliIn(locales[l], args);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            std::string result = r.out;
            // The output names the locale's folder, and logs carry the time;
            // the rest must be alike.
            for (size_t at; (at = result.find(folder.string())) != std::string::npos;)
                result.replace(at, folder.string().size(), "@");
            result = std::regex_replace(result, std::regex(R"(\[\d\d:\d\d:\d\d\])"), "[time]");
            for (const std::string& f : c.files) result += "\n--- " + jmtest::readFile(folder / f);
            results[l].push_back(result);
        }
    }
    for (size_t k = 0; k < commands.size(); ++k) {
        SCOPED_TRACE(commands[k].what);
        EXPECT_EQ(firstDifference(results[1][k], results[0][k]), "");
    }
    // And the German results hold decimal points where numbers are.
    EXPECT_TRUE(has(results[1][0], "-0.20569999999999999\t-0.76400000000000001"))
        << results[1][0];
    EXPECT_TRUE(has(results[1][4], "\r\n0.020\t-7.58e-01\r\n")) << results[1][4];
    EXPECT_TRUE(has(results[1].back(), "0.25\n")) << results[1].back();
}

}  // namespace

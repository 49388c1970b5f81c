// analyse and batch with --model two-diode: all seven parameters of the
// two-diode model fitted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_support.h"

namespace {

using namespace clitest;

// The fitted record of an analyse --json output.
std::string fitValue(const std::string& json, const std::string& key) {
    // Searches for the key only from the "fit" record onward, so a key of the same name earlier in
    // the output is passed over.
    return jsonValue(json, key, json.find("\"fit\":"));
}

TEST(AnalyseTwoDiode, FitsAllSevenParametersOfTheExample) {
    auto r = cli({"analyse", kExample, "--temp", "306.15", "--model", "two-diode", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(jsonValue(r.out, "status"), "\"Done.\"");
    EXPECT_EQ(fitValue(r.out, "modelId"), "83");
    EXPECT_EQ(fitValue(r.out, "paramCount"), "7");
    // The trailing comma makes this a prefix check: all seven parameters are free, and the array
    // continues past them.
    EXPECT_TRUE(has(r.out, "\"free\":[1,1,1,1,1,1,1,"));
    EXPECT_NEAR(std::stod(jsonValue(r.out, "rmse")), 6.9154e-4, 1e-8);

    // The classic one-diode fit is what "one-diode" names.
    auto one = cli({"analyse", kExample, "--temp", "306.15", "--model", "classic", "--json"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(fitValue(one.out, "modelId"), "81");
    EXPECT_EQ(fitValue(one.out, "paramCount"), "4");
    // (The output log at the end carries time stamps.)
    const std::string alias =
        cli({"analyse", kExample, "--temp", "306.15", "--model", "one-diode", "--json"}).out;
    // Everything before the log must match byte for byte, so one-diode gives the very same output
    // as classic.
    EXPECT_EQ(one.out.substr(0, one.out.find("\"log\":")), alias.substr(0, alias.find("\"log\":")));
}

// IS2 fixed at 0: the one diode with series and shunt resistance, at its
// published optimum of 7.7301e-4 A.
TEST(AnalyseTwoDiode, SecondDiodeFixedAtZero) {
    auto r = cli({"analyse", kExample, "--temp", "306.15", "--model", "two-diode", "--fix",
                  "is2,n2", "--start", "is2=0", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Positions 4 and 5, IS2 and n2, are held, and the others stay free.
    EXPECT_TRUE(has(r.out, "\"free\":[1,1,1,1,0,0,1,"));
    EXPECT_LT(std::stod(jsonValue(r.out, "rmse")), 7.73015e-4);
    auto text = cli({"analyse", kExample, "--temp", "306.15", "--model", "two-diode", "--fix",
                     "is2,n2", "--start", "is2=0"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // IS2 = 0 stays 0: no second diode at all.
    EXPECT_TRUE(has(text.out, "  IS2 (A)    0  (fixed)\n"));
    // The text report prints the RMSE with eight decimal places.
    EXPECT_TRUE(has(text.out, "RMSE:   0.00077300"));
}

TEST(AnalyseTwoDiode, RejectsAnUnknownModel) {
    // Model names are matched exactly: a name in the wrong case and an empty name are refused just
    // like an unknown one.
    for (const char* name : {"three-diode", "Two-Diode", ""}) {
        auto r = cli({"analyse", kExample, "--model", name});
        EXPECT_EQ(r.exitCode, 2) << name;
        EXPECT_TRUE(has(r.err, "--model must be one-diode-rs, classic or two-diode")) << r.err;
    }
    EXPECT_TRUE(has(cli({"analyse", "--help"}).out, "--model one-diode-rs|classic|two-diode"));
}

// A document saved after a two-diode fit is analysed again with that model.
TEST(AnalyseTwoDiode, SavedDocumentKeepsTheModel) {
    jmtest::TempDir dir;
    const std::string ivm = dir.file("two.ivm").string();
    auto r = cli({"analyse", kExample, "--temp", "306.15", "--model", "two-diode", "-o", ivm});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto info = cli({"info", "--json", ivm});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(jsonValue(info.out, "modelId"), "83");
    EXPECT_EQ(jsonValue(info.out, "paramCount"), "7");

    // --no-guess starts from the saved parameters. Getting the same RMSE as the first fit shows
    // that the document kept both the model and its result.
    auto again = cli({"analyse", ivm, "--no-guess", "--json"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(fitValue(again.out, "modelId"), "83");
    EXPECT_NEAR(std::stod(jsonValue(again.out, "rmse")), 6.9154e-4, 1e-8);
}

TEST(BatchTwoDiode, RowsMatchTheSingleAnalysis) {
    jmtest::TempDir dir;
    const std::string example = jmtest::readFile(kExample);
    std::vector<std::string> args = {"batch"};
    for (int k = 0; k < 3; ++k) {
        const auto path = dir.file("m" + std::to_string(k) + ".txt");
        jmtest::writeFile(path, example);
        args.push_back(path.string());
    }
    const std::string csv = dir.file("out.csv").string();
    // The empty string holds the place of the CSV path, which is filled in at args[5]. Index 0 is
    // batch, 1 to 3 are the files and 4 is --csv.
    for (const char* a :
         {"--csv", "", "--jobs", "2", "--temp", "306.15", "--model", "two-diode", "--quiet"})
        args.push_back(a);
    args[5] = csv;
    auto r = cli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto rows = jmtest::splitLines(jmtest::readFile(csv));
    // The CSV holds a header row plus one row per input file.
    ASSERT_EQ(rows.size(), 4u);

    auto single = cli({"analyse", args[1], "--temp", "306.15", "--model", "two-diode", "--json"});
    ASSERT_EQ(single.exitCode, 0) << single.err;
    // substr(1) drops the opening bracket of the JSON text, so the CSV field must match it digit
    // for digit, not only in value.
    const std::string params = fitValue(single.out, "params");  // the first parameter, ISC
    for (size_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const auto f = csvFields(rows[k]);
        // Each row has 30 fields, and the checks below read them by fixed position, so a change of
        // column order breaks them.
        ASSERT_EQ(f.size(), 30u);
        EXPECT_EQ(f[8], params.substr(1));  // fitISC
        EXPECT_GT(std::stod(f[12]), 1e-5);  // IS2, fitted
        // The same file run through batch and through analyse must give identical chi and RMSE
        // text, so running two jobs in parallel must not change the fit.
        EXPECT_EQ(f[15], fitValue(single.out, "chi"));
        EXPECT_EQ(f[17], "Done.");
        EXPECT_EQ(f[18], "two-diode");
        EXPECT_EQ(f[21], "true");                              // converged
        EXPECT_EQ(f[22], jsonValue(single.out, "rmse"));     // rmse (A)
        EXPECT_GT(std::stod(f[29]), 0.0);                      // sRS
    }
}

}  // namespace

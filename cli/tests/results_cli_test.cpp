// What the command line reports about a fit: the model fitted by default, the
// classic fit on request, converged and RMSE, exit status 1 for a fit that did
// not converge, numbers read whole, the saturation currents at 300 K and
// `compute --is-at-temperature`, the model-82 current past the root finder's
// rounds, and --version.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cli_test_support.h"

namespace {

using namespace clitest;

// The numbers of a JSON array of numbers that follows `key` (first occurrence
// at or after `from`).
std::vector<double> jsonNumbers(const std::string& json, const std::string& key, size_t from = 0) {
    const size_t at = json.find("\"" + key + "\":[", from);
    if (at == std::string::npos) return {};
    const size_t start = at + key.size() + 4;
    std::vector<double> out;
    for (const std::string& f : csvFields(json.substr(start, json.find(']', start) - start)))
        out.push_back(f == "null" ? NAN : std::stod(f));
    return out;
}

TEST(AnalyseResults, DefaultFitsOneDiodeWithSeriesResistanceToTheOptimum) {
    auto r = cli({"analyse", kExample, "--temp", "306.15", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(jsonValue(r.out, "model"), "\"one-diode-rs\"");
    EXPECT_EQ(jsonValue(r.out, "cells"), "1");
    EXPECT_EQ(jsonValue(r.out, "converged"), "true");
    EXPECT_LE(std::stod(jsonValue(r.out, "rmse")), 7.7302e-4);
    const size_t fit = r.out.find("\"fit\":");
    const std::vector<double> params = jsonNumbers(r.out, "params", fit);
    ASSERT_EQ(params.size(), 8u);
    EXPECT_EQ(params[4], 0.0);
    EXPECT_NEAR(params[6], 0.03655, 2e-4);
    const std::vector<double> errors = jsonNumbers(r.out, "errors", r.out.find("\"converged\""));
    ASSERT_EQ(errors.size(), 7u);
    EXPECT_GT(errors[6], 0.0);  // RS was fitted
    EXPECT_EQ(errors[4], 0.0);  // IS2 was held
    const std::vector<double> is300 = jsonNumbers(r.out, "is300");
    ASSERT_EQ(is300.size(), 2u);
    EXPECT_LT(is300[0], params[2]);  // 306 K -> 300 K: a smaller saturation current
    EXPECT_EQ(is300[1], 0.0);

    // Uncertainty: 95 % intervals around each used parameter, correlations of
    // the five free ones.
    EXPECT_TRUE(has(r.out, "\"correlationNames\":[\"ISC\",\"RP\",\"IS1\",\"n1\",\"RS\"]"));
    EXPECT_TRUE(has(r.out, "\"ci95\":[["));
    EXPECT_TRUE(has(r.out, "\"correlation\":[[1,"));

    // Key figures from local fits; no area, no efficiency.
    const size_t figures = r.out.find("\"figures\":{");
    ASSERT_NE(figures, std::string::npos);
    EXPECT_NEAR(std::stod(jsonValue(r.out, "voc", figures)), 0.5728, 5e-4);
    EXPECT_EQ(jsonValue(r.out, "efficiency", figures), "null");
    auto area = cli({"analyse", kExample, "--temp", "306.15", "--area", "25.5", "--json"});
    const size_t withArea = area.out.find("\"figures\":{");
    ASSERT_NE(withArea, std::string::npos) << area.err;
    EXPECT_NEAR(std::stod(jsonValue(area.out, "efficiency", withArea)), 12.18, 0.01);
    EXPECT_EQ(cli({"analyse", kExample, "--area", "0"}).exitCode, 2);

    auto text = cli({"analyse", kExample, "--temp", "306.15"});
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_TRUE(has(text.out, "  IS2 (A)    not used\n"));
    EXPECT_TRUE(has(text.out, "Converged: yes\n"));
    EXPECT_TRUE(has(text.out, "Standard errors and 95 % intervals (21 degrees of freedom):\n"));
}

TEST(AnalyseResults, ClassicFitKeepsItsNumbersAndMarksUnusedParameters) {
    auto r = cli({"analyse", kExample, "--temp", "306.15", "--model", "classic", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(jsonValue(r.out, "model"), "\"classic\"");
    EXPECT_TRUE(has(r.out, "\"used\":[true,true,true,true,false,false,false]"));
    EXPECT_TRUE(has(r.out, "RS (Ohms) = not used"));
    EXPECT_FALSE(has(r.out, "RS (Ohms) = 10 (fixed)"));
    // The name of the specified fit is an alias of classic.
    auto alias = cli({"analyse", kExample, "--temp", "306.15", "--model", "one-diode", "--json"});
    EXPECT_EQ(jsonValue(alias.out, "rmse"), jsonValue(r.out, "rmse"));
}

TEST(AnalyseResults, FitThatDoesNotConvergeFailsWithItsChi) {
    auto r = cli({"analyse", kExample, "--temp", "306.15", "--model", "two-diode", "--iterations",
                  "10", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(jsonValue(r.out, "converged"), "false");
    EXPECT_EQ(jsonValue(r.out, "status"), "\"Too many iterations.\"");
    EXPECT_TRUE(has(r.out, "The iteration limit was reached: the fit did not converge."));
    EXPECT_FALSE(has(r.out, "OK."));
    EXPECT_NE(jsonValue(r.out, "chi", r.out.find("\"fit\":")), "1");
    EXPECT_TRUE(has(r.err, "The iteration limit was reached"));
}

TEST(AnalyseResults, AllParametersFixedAreEvaluated) {
    auto r = cli({"analyse", kExample, "--temp", "306.15", "--no-guess", "--start",
                  "isc=0.7602623,rp=52.8898,is1=3.106846e-7,n1=1.477268,rs=0.0365469", "--fix",
                  "isc,rp,is1,n1,rs", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(jsonValue(r.out, "usedPoints"), "26");
    EXPECT_NEAR(std::stod(jsonValue(r.out, "rmse")), 7.7301e-4, 1e-7);
    EXPECT_TRUE(has(r.out, "All parameters fixed: RMSE = "));
}

TEST(NumberArguments, AreReadWhole) {
    auto c = cli({"compute", "--isc", "7.6049999999999995e-1", "--points", "5", "--json"});
    ASSERT_EQ(c.exitCode, 0) << c.err;
    EXPECT_TRUE(has(c.out, "\"params\":[0.76049999999999995,"));

    auto a = cli({"analyse", kExample, "--no-guess", "--start", "is1=3.1068459178507583e-07",
                  "--fix", "isc,rp,is1,n1,rs", "--json"});
    const size_t fit = a.out.find("\"fit\":");
    ASSERT_NE(fit, std::string::npos) << a.err;
    EXPECT_EQ(jsonNumbers(a.out, "params", fit).at(2), 3.1068459178507583e-07);

    struct Case {
        std::vector<std::string> args;
        const char* option;
    } const cases[] = {
        {{"compute", "--isc", "0.7x"}, "--isc"},
        {{"compute", "--rs", ""}, "--rs"},
        {{"analyse", kExample, "--damping", "1e"}, "--damping"},
        {{"analyse", kExample, "--start", "rs=0,5"}, "--start"},
        {{"analyse", kExample, "--temp", "300K"}, "--temp"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.option);
        auto r = cli(k.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(has(r.err, k.option)) << r.err;
    }
}

TEST(ComputeResults, SaturationCurrentsAtTheTemperature) {
    // The same diode given at 300 K and, scaled, at 350 K draws the same curve.
    const double t = 350, eg = 1.12, k = 8.6173429e-5;
    const double factor =
        t * t * t / 2.7e7 * std::exp((t * k / 0.0258520287 - 1) * eg / (t * k));
    char atT[40];
    std::snprintf(atT, sizeof atT, "%.17g", 1e-9 * factor);
    auto at300 = cli({"compute", "--temp", "350", "--is1", "1e-9", "--rs", "0.05", "--json"});
    auto given = cli({"compute", "--temp", "350", "--is1", atT, "--is-at-temperature", "--rs",
                      "0.05", "--json"});
    ASSERT_EQ(at300.exitCode, 0) << at300.err;
    ASSERT_EQ(given.exitCode, 0) << given.err;
    const auto a = jsonNumbers(at300.out, "current");
    const auto b = jsonNumbers(given.out, "current");
    ASSERT_EQ(a.size(), b.size());
    for (size_t j = 0; j < a.size(); ++j) EXPECT_NEAR(a[j], b[j], 1e-12 + 1e-9 * std::fabs(a[j]));
    EXPECT_NEAR(jsonNumbers(given.out, "extra").at(5), 1e-9, 1e-22);
}

TEST(ModelResults, Model82PastTheRootFindersRounds) {
    // A cell with a large series resistance, whose interpolation rounds run out
    // between 0.41 V and 0.55 V: the current is still the true one.
    auto r = cli({"model", "--id", "82", "--params", "0.5,100,1e-10,1.2,0,2,1", "--extra", "0,300",
                  "0.453"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NEAR(std::stod(r.out), -0.221570, 1e-6);
}

TEST(Version, EveryCommandPrintsIt) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--version"}, {"analyse", "--version"}, {"model", "--version"}}) {
        auto r = cli(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(has(r.out, "junctiometer-cli (Junctiometer) ")) << r.out;
    }
}

}  // namespace

namespace {

TEST(AnalyseImport, OtherSignConventionAndDescendingSweep) {
    // The example as a tracer writes it: positive photocurrent, in mA, from
    // high to low voltage.
    jmtest::TempDir dir;
    std::string text = "V\tI\n";
    const auto rows = jmtest::splitLines(jmtest::readFile(kExample));
    for (size_t k = rows.size(); k-- > 1;) {
        const size_t tab = rows[k].find('\t');
        const double v = std::stod(rows[k].substr(0, tab));
        const double i = std::stod(rows[k].substr(tab + 1));
        char line[80];
        std::snprintf(line, sizeof line, "%.4f\t%.6g\n", v, -1000 * i);
        text += line;
    }
    const std::string file = dir.file("tracer.txt").string();
    jmtest::writeFile(file, text);

    auto kept = cli({"analyse", file, "--temp", "306.15", "--json"});
    EXPECT_EQ(kept.exitCode, 1);  // the fit cannot follow currents of the other sign
    auto taken = cli({"analyse", file, "--temp", "306.15", "--sign", "auto", "--current-scale",
                      "1e-3", "--json"});
    ASSERT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_LE(std::stod(jsonValue(taken.out, "rmse")), 7.7302e-4);
    EXPECT_TRUE(has(taken.out, "the rows were put in ascending order"));
    EXPECT_TRUE(has(taken.out, "the currents were taken with the other sign"));
    EXPECT_EQ(cli({"analyse", file, "--sign", "up"}).exitCode, 2);
    EXPECT_EQ(cli({"analyse", file, "--current-scale", "-1"}).exitCode, 2);
}

}  // namespace

namespace {

TEST(Modules, ComputeAndAnalyseAStringOfCells) {
    jmtest::TempDir dir;
    const std::string file = dir.file("module.txt").string();
    auto made = cli({"compute", "--cells", "36", "--isc", "8.2", "--rp", "300", "--is1", "5e-8",
                     "--is-at-temperature", "--n1", "1.3", "--is2", "0", "--rs", "0.4", "--temp",
                     "318.15", "--from", "-1", "--to", "26", "--points", "80", "-o", file});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto r = cli({"analyse", file, "--cells", "36", "--temp", "318.15", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(jsonValue(r.out, "cells"), "36");
    const std::vector<double> p = jsonNumbers(r.out, "params", r.out.find("\"fit\":"));
    ASSERT_EQ(p.size(), 8u);
    EXPECT_NEAR(p[3], 1.3, 5e-3);  // n per cell (the text file keeps 6 digits)
    EXPECT_NEAR(p[6], 0.4, 5e-3);
    EXPECT_EQ(cli({"analyse", file, "--cells", "0"}).exitCode, 2);

    auto one = cli({"model", "--id", "83", "--params", "8.2,300,5e-8,1.3,0,2,0.4", "--extra",
                    "0,318.15", "--cells", "36", "20"});
    auto string = cli({"model", "--id", "83", "--params", "8.2,300,5e-8,13,0,2,0.4", "--extra",
                       "0,318.15,0,0,0,0,0,3.6", "20"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_NEAR(std::stod(one.out), std::stod(string.out), 1e-12);
}

}  // namespace

namespace {

// A 60-cell module of 13.5 A: compute writes it (the current range follows
// ISC), analyse imports and fits it from Guess alone; `model --id 83` takes
// ISC above 10 A when the current range given reaches it.
TEST(Modules, AModuleAbove10AComputesImportsAndFits) {
    jmtest::TempDir dir;
    // The document keeps every digit (a text file would keep the display
    // format's three).
    const std::string file = dir.file("module.ivm").string();
    auto made = cli({"compute", "--cells", "60", "--isc", "13.5", "--rp", "300", "--is1", "5e-10",
                     "--is-at-temperature", "--n1", "1.1", "--is2", "0", "--rs", "0.3", "--temp",
                     "298.15", "--from", "-1", "--to", "43", "--points", "100", "-o", file});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto info = cli({"info", file, "--json"});
    const std::vector<double> extra = jsonNumbers(info.out, "extra", info.out.find("\"fitRecord\":"));
    ASSERT_EQ(extra.size(), 8u);
    EXPECT_EQ(extra[2], -20);
    EXPECT_EQ(extra[3], 20);
    auto r = cli({"analyse", file, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(jsonValue(r.out, "converged"), "true");
    EXPECT_EQ(jsonValue(r.out, "cells"), "60");
    EXPECT_LT(std::stod(jsonValue(r.out, "rmse")), 1e-6);
    const std::vector<double> p = jsonNumbers(r.out, "params", r.out.find("\"fit\":"));
    ASSERT_EQ(p.size(), 8u);
    EXPECT_NEAR(p[0], 13.5, 1e-5);
    EXPECT_NEAR(p[3], 1.1, 1e-5);
    EXPECT_NEAR(p[6], 0.3, 1e-5);
    EXPECT_NEAR(std::stod(jsonValue(r.out, "isc", r.out.find("\"figures\":"))), 13.5, 1e-3);

    auto cut = cli({"model", "--id", "83", "--params", "13.5,300,5e-10,1.1,0,2,0.3", "--extra",
                    "0,298.15", "--cells", "60", "0"});
    auto reached = cli({"model", "--id", "83", "--params", "13.5,300,5e-10,1.1,0,2,0.3",
                        "--extra", "0,298.15,-20,20", "--cells", "60", "0"});
    ASSERT_EQ(reached.exitCode, 0) << reached.err;
    EXPECT_EQ(std::stod(cut.out), 0.0);  // ISC above the range's 10 A is taken as 0
    EXPECT_NEAR(std::stod(reached.out), -13.5, 1e-9);
}

// analyse of a file of forward and reverse sweeps: the sweep asked for, and
// the JSON says the file held two.
TEST(AnalyseImport, FileOfTwoSweeps) {
    jmtest::TempDir dir;
    std::string text = "V\tI\n";
    const auto rows = jmtest::splitLines(jmtest::readFile(kExample));
    for (size_t k = 1; k < rows.size(); ++k) text += rows[k] + "\n";
    for (size_t k = rows.size() - 1; k-- > 1;) {
        const size_t tab = rows[k].find('\t');
        char line[80];
        std::snprintf(line, sizeof line, "%s\t%.6g\n", rows[k].substr(0, tab).c_str(),
                      std::stod(rows[k].substr(tab + 1)) + 0.002);
        text += line;
    }
    const std::string file = dir.file("loop.txt").string();
    jmtest::writeFile(file, text);
    for (const char* sweep : {"1", "2"}) {
        SCOPED_TRACE(sweep);
        auto r = cli({"analyse", file, "--temp", "306.15", "--sweep", sweep, "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(jsonValue(r.out, "sweeps"), "2");
        EXPECT_EQ(jsonValue(r.out, "sweep"), sweep);
        const std::vector<double> p = jsonNumbers(r.out, "params", r.out.find("\"fit\":"));
        ASSERT_EQ(p.size(), 8u);
        EXPECT_NEAR(p[0], sweep[0] == '1' ? 0.7603 : 0.7583, 1e-3);
    }
    auto one = cli({"analyse", kExample, "--temp", "306.15", "--json"});
    EXPECT_EQ(jsonValue(one.out, "sweeps"), "1");
}

}  // namespace

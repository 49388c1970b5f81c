/*
 * Runs the CLI at JM_CLI_PATH as a child process with its `model` command and checks the exit
 * status, standard output and standard error. The cases cover one printed current per voltage
 * argument, JSON output with its parameter list, and usage errors that exit with status 2 and a
 * non-empty message. They also cover the help text and numbers written with a decimal point
 * whatever the locale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/test_support.h"

namespace {

jmtest::ProcessResult cli(const std::vector<std::string>& args) {
    return jmtest::runProcess(JM_CLI_PATH, args);
}

TEST(ModelCommand, PrintsOneCurrentPerVoltage) {
    auto r = cli({"model", "--id", "82", "--params", "0.76,50,3e-7,1.5,1e-6,2,0.036", "--extra",
                  "0,306,-10,10,1.12,0,0,0", "0", "0.3", "0.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = jmtest::splitLines(r.out);
    ASSERT_EQ(lines.size(), 3u);
    // At 0 V the first printed current is the negative of the first parameter, 0.76. The next two
    // currents only need to rise with the voltage.
    EXPECT_NEAR(std::stod(lines[0]), -0.76, 1e-9);
    EXPECT_LT(std::stod(lines[1]), std::stod(lines[2]));
}

TEST(ModelCommand, JsonHasCorrectedParametersAndNegativeVoltages) {
    auto r = cli({"model", "--json", "--id", "81", "--params", "-1,50,3e-7,1.5", "-0.2", "0.4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"currents\":["), std::string::npos);
    // The -1 given as the first parameter comes back as 0. The value 3e-7 is written with 17
    // significant digits, the double nearest to it.
    EXPECT_NE(r.out.find("\"params\":[0,50,2.9999999999999999e-07,1.5]"), std::string::npos)
        << r.out;
}

TEST(ModelCommand, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"model", "0.1"},                                   // no id
        {"model", "--id", "81", "0.1"},                     // no params
        {"model", "--id", "81", "--params", "1,x", "0.1"},  // bad number
        {"model", "--id", "81", "--params", "1", "--bogus", "0.1"},
        {"model", "--id", "81", "--params", "1,2,3,4,5,6,7,8,9", "0.1"},
        {"model", "--id", "81", "--params", "1"},  // no voltage
        {"nosuchcommand"},
    };
    for (const auto& args : cases) {
        std::string line;
        // The joined arguments label each case in failure messages, so a failing case can be told
        // apart from the others.
        for (const std::string& a : args) line += a + ' ';
        SCOPED_TRACE(line);
        auto r = cli(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_FALSE(r.err.empty());
    }
    auto help = cli({"model", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: junctiometer-cli model"), std::string::npos);
}

}  // namespace

namespace {

// Under a German locale the application object would make printf write decimal
// commas; the command line must still read and write points.
TEST(ModelCommand, NumbersIgnoreTheUsersLocale) {
    // env sets LC_ALL for the child process only. The exact comparison fails on a decimal comma as
    // well as on any extra output.
    auto r = jmtest::runProcess("/usr/bin/env", {"LC_ALL=de_DE.UTF-8", JM_CLI_PATH, "model", "--id",
                                                 "7", "--params", "0.5,0,0", "1.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0.5\n");
}

}  // namespace

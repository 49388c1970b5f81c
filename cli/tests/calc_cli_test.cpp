/*
 * Tests the calc command by running the CLI binary with expressions given as -e arguments or as
 * standard-input lines, and compares the answer lines. The cases cover operator grouping,
 * variables and settings that persist from line to line, equation solving, error answers that
 * leave later lines running, exit commands, CRLF and unterminated input, a memory cap on huge
 * lines, JSON output, locale independence and usage errors. answers() records a failure on a
 * non-zero exit before splitting standard output into lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// Each expression becomes its own -e argument in order; input, when given, is fed to standard
// input.
jmtest::ProcessResult calc(const std::vector<std::string>& lines, const std::string& input = {}) {
    std::vector<std::string> args = {"calc"};
    for (const auto& l : lines) {
        args.push_back("-e");
        args.push_back(l);
    }
    return jmtest::runProcess(JM_CLI_PATH, args, input);
}

std::vector<std::string> answers(const jmtest::ProcessResult& r) {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return jmtest::splitLines(r.out);
}

using Lines = std::vector<std::string>;

TEST(CalcCommand, AnswersEachLineInOrder) {
    // 2^3^2 giving 64 shows that ^ groups left to right, and -2^2 giving 4 shows that unary minus
    // binds tighter than ^.
    EXPECT_EQ(answers(calc({"2*(3+4)", "2^3^2", "-2^2", "7.9%2.9", "10%4", "1e-3*2"})),
              (Lines{"14", "64", "4", "1", "2", "0.002"}));
}

TEST(CalcCommand, KeepsStateFromLineToLine) {
    // "a=" prints a's current value, and "set ?" lists the names set so far.
    EXPECT_EQ(answers(calc({"a=2", "3*a", "a=", "set ?"})), (Lines{"2", "6", "2", "a"}));
    EXPECT_EQ(answers(calc({"speed=3", "speed*2", "a=", "a=1", "unset speed", "speed*2"})),
              (Lines{"3", "6", "3", "! Variable not set. Choose another variable name.", "done.",
                     "! Invalid expression."}));
    EXPECT_EQ(answers(calc({"unit deg", "sin(30)*2", "format long", "1/3", "unit ?"})),
              (Lines{"done.", "1", "done.", "0.333333333333333", "angle unit: degree."}));
    // After maxiter=512 answers 512, "iter ?" reads back 256.
    EXPECT_EQ(answers(calc({"tol=1e-6", "tol ?", "maxiter=512", "iter ?"})),
              (Lines{"1e-6", "1e-6", "512", "256"}));
}

TEST(CalcCommand, SolvesEquations) {
    // a and b serve as the initial guesses; after the solve, x= reads back the root, and with both
    // at 0 the solve fails.
    auto lines = answers(calc({"a=1", "b=2", "x^2-2->0", "x=", "a=0", "b=0", "x^2-2->0"}));
    ASSERT_EQ(lines.size(), 7u);
    // Only the prefix is compared; the y value after it is not checked.
    EXPECT_EQ(lines[2].rfind("x = 1.414213562   y = ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "1.414213562");
    EXPECT_EQ(lines[6], "! Cannot solve equation. Try to change the initial guess (a and b).");
}

TEST(CalcCommand, FailingLinesAnswerAndTheNextRuns) {
    // A name starting with _ and the name pi are both answered as reserved, and a name starting
    // with a digit is refused as invalid.
    EXPECT_EQ(answers(calc({"2*x", "7", "_k=1", "pi=3", "2a=1", "1+1"})),
              (Lines{"! Variable not set.", "! Invalid expression.", "! Name reserved.",
                     "! Name reserved.", "! Variable name not valid. Choose another variable name.",
                     "2"}));
}

TEST(CalcCommand, ExitStopsReadingSaveAndNewOnlyAnswer) {
    // exit answers done. and nothing after it runs; save and new only answer done.
    EXPECT_EQ(answers(calc({"save", "new", "1+1", "exit", "2+2"})),
              (Lines{"done.", "done.", "2", "done."}));
    // QUIT in capitals also stops reading standard input.
    EXPECT_EQ(answers(calc({}, "1+2\nQUIT\n3+4\n")), (Lines{"3", "done."}));
}

TEST(CalcCommand, ReadsStandardInputLines) {
    // CRLF line ends are accepted; the empty line answers as an invalid expression, and help
    // points to the Help menu.
    EXPECT_EQ(
        answers(calc({}, "a=5\r\na*2\r\n\nhelp\n")),
        (Lines{"5", "10", "! Invalid expression.", "For help, please click on the Help menu."}));
    EXPECT_EQ(answers(calc({}, "1/3")), (Lines{"0.333333333"}));  // no final line end
    EXPECT_EQ(answers(calc({}, "")), Lines{});
}

// Regression: a standard-input line was read whole before the interpreter's
// length check (a 200 MB line took 7 s and 800 MB). Lines are read up to the
// limit: a line longer than the address space the command is given answers
// as any over-long line does, and the next line runs.
TEST(CalcCommand, AHugeLineCostsNoMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#endif
    // Sums of ones of 251 and 249 characters: one too long, one not.
    auto ones = [](int n) {
        std::string sum = "1";
        for (int k = 1; k < n; ++k) sum += "+1";
        return sum;
    };
    // A short sum, a 200 MiB line of digits, another short sum, then sums of 251 and 249
    // characters, all under a 160 MiB address-space cap that the long line could not fit into
    // whole.
    std::string input = "1+1\n";
    input.append(size_t{200} << 20, '7');
    input += "\n2+2\n" + ones(126) + "\n" + ones(125) + "\n";
    const auto r = jmtest::runProcess(JM_CLI_PATH, {"calc"}, input,
                                      {.watchdogSeconds = 120, .addressSpace = 160ll << 20});
    // The 200 MiB line and the 251-character sum both answer as invalid, while 2+2 and the
    // 249-character sum of 125 ones are answered.
    EXPECT_EQ(answers(r), (Lines{"2", "! Invalid expression.", "4", "! Invalid expression.",
                                 "125"}));
}

TEST(CalcCommand, WritesJson) {
    auto r =
        jmtest::runProcess(JM_CLI_PATH, {"calc", "--json", "-e", "1+1", "-e", "2*x", "-e", "1/0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Every answer is a JSON string, error messages included, and 1/0 gives the infinity sign.
    EXPECT_EQ(r.out, "{\"answers\":[\"2\",\"! Variable not set.\",\"\u221E\"]}\n");
}

TEST(CalcCommand, NumbersIgnoreTheUsersLocale) {
    // env sets a German locale, yet output keeps decimal points because main resets LC_NUMERIC to
    // C; 12345.6 prints as 1.23456e+4.
    auto r = jmtest::runProcess("/usr/bin/env", {"LC_ALL=de_DE.UTF-8", JM_CLI_PATH, "calc", "-e",
                                                 "1/4", "-e", "2.5*2", "-e", "12345.6"});
    EXPECT_EQ(answers(r), (Lines{"0.25", "5", "1.23456e+4"}));
}

TEST(CalcCommand, UsageErrors) {
    // A bare expression without -e, an unknown option and -e with no value each exit 2 with a
    // message.
    for (const Lines& args :
         {Lines{"calc", "2+2"}, Lines{"calc", "--bogus"}, Lines{"calc", "-e"}}) {
        SCOPED_TRACE(args.back());
        auto r = jmtest::runProcess(JM_CLI_PATH, args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_FALSE(r.err.empty());
    }
    auto help = jmtest::runProcess(JM_CLI_PATH, {"calc", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: junctiometer-cli calc"), std::string::npos);
}

}  // namespace

/*
 * Tests the expression compiler and its evaluator. ml_parse_compile turns infix text into postfix
 * ml_code: 16-bit units with numbers inlined and operators, variable letters and function indices
 * as tags, ending in ML_CODE_END. ml_eval_code runs that code on a bounded stack against the
 * variables a..z of an ml_calc_state. Both calls report through an ml_status: code 1 means
 * failure, and a code already at 1 makes them do nothing. The Calc helper pairs a state with a
 * status and checks the shape of every successful compile before evaluating it. The robustness
 * tests feed deep, long and random input, which must end in a value or a failure.
 */
#include "libmath/ml_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace {

std::string narrow(std::u16string_view s) {
    std::string out;
    // Units outside ASCII become '?' so the trace messages stay readable.
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// One calculator: its state and status, with a = 2, b = 3, c = 4.
struct Calc {
    ml_calc_state calc;
    ml_status status;
    // vars is indexed by letter minus 'a', so a, b and c hold 2, 3 and 4.
    Calc() {
        ml_calc_init(calc);
        ml_status_init(status);
        calc.vars[0] = 2;
        calc.vars[1] = 3;
        calc.vars[2] = 4;
    }
    // The value, or nullopt when compiling or evaluating fails. Either way the
    // status code is back at 0 afterwards only on success.
    std::optional<double> eval(std::u16string_view text, std::u16string_view allowed = u"abc") {
        // Clearing the code first matters because a code left at 1 by a previous call would make
        // the compile do nothing.
        status.code = 0;
        int length = -1;
        ml_code code = ml_parse_compile(text, allowed, &length, status);
        if (status.code != 0) {
            // A failed compile must return empty code and report length 0.
            EXPECT_TRUE(code.empty());
            EXPECT_EQ(length, 0);
            return std::nullopt;
        }
        // The reported length excludes the terminator.
        EXPECT_EQ(static_cast<size_t>(length) + 1, code.size());
        EXPECT_EQ(code.back(), ML_CODE_END);
        // Every successful compile also checks that ml_parse_estimate is an upper bound on the
        // code size.
        EXPECT_GE(ml_parse_estimate(text), code.size()) << "estimate is no upper bound";
        const double v = ml_eval_code(code, calc, status);
        if (status.code != 0) return std::nullopt;
        return v;
    }
};

// A number is the ML_CODE_NUMBER tag followed by the double's 8 bytes as four units in host memory
// order, mirroring how the compiler inlines constants.
ml_code number(double v) {
    uint16_t u[4];
    std::memcpy(u, &v, sizeof v);
    return {ML_CODE_NUMBER, u[0], u[1], u[2], u[3]};
}

ml_code cat(std::initializer_list<ml_code> parts) {
    ml_code out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The expected code shows the grammar. Operators of one level associate to the left ("a-b-c"
// subtracts b and then c). "^" is left-associative too. A leading minus ('M') binds tighter than
// "^". Functions are 'F' plus their table index (pi is 27, max is 29), and "1.5E+3" is inlined as
// 1500.
TEST(ParseCompile, ProducesThePostfixCode) {
    struct Case {
        std::u16string text;
        ml_code code;
    } cases[] = {
        {u"2*x", cat({number(2), {ML_CODE_VARIABLE, u'x', u'*', 0}})},
        {u"-a", {ML_CODE_VARIABLE, u'a', ML_CODE_NEGATE, 0}},
        {u"a-b-c", {'V', 'a', 'V', 'b', '-', 'V', 'c', '-', 0}},
        {u"a-(b-c)", {'V', 'a', 'V', 'b', 'V', 'c', '-', '-', 0}},
        {u"a^b^c", {'V', 'a', 'V', 'b', '^', 'V', 'c', '^', 0}},
        {u"a+b*c", {'V', 'a', 'V', 'b', 'V', 'c', '*', '+', 0}},
        {u"a%b/c", {'V', 'a', 'V', 'b', '%', 'V', 'c', '/', 0}},
        {u"-a^b", {'V', 'a', 'M', 'V', 'b', '^', 0}},
        {u"max(1,a)", cat({number(1), {'V', 'a', 'F', 29, 0}})},
        {u"pi()", {'F', 27, 0}},
        {u"1.5E+3", cat({number(1500), {0}})},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(narrow(k.text));
        ml_status status;
        ml_status_init(status);
        int length = 0;
        ml_code code = ml_parse_compile(k.text, u"abcx", &length, status);
        EXPECT_EQ(status.code, 0);
        EXPECT_EQ(code, k.code);
        EXPECT_EQ(length, static_cast<int>(k.code.size()) - 1);
    }
}

// "-2^2" giving 4 and "2^3^2" giving 64 follow from the binding above. A minus is accepted only at
// the start of the text or of a parenthesis, there is no unary plus, and the exponent letter must
// be E. Blanks may stand between tokens, but not between a function name and its parenthesis.
TEST(ParseCompile, FollowsTheGrammar) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::u16string text;
        std::optional<double> value;  // nullopt: must fail
    } cases[] = {
        {u"2*(3+4)", 14},
        {u"2^3^2", 64},
        {u"-2^2", 4},
        {u"10%4", 2},
        {u"7.9%2.9", 1},
        {u"a-b-c", -5},
        {u"8/4/2", 1},
        {u"-a*b", -6},
        {u"2*(-3)", -6},
        {u"-(2)", -2},
        {u"1E-3+1", 1.001},
        {u"1.5E+3", 1500},
        {u"1E3", 1000},
        {u"1.", 1},
        {u".5", 0.5},
        {u"7", 7},
        {u"007", 7},
        {u"a", 2},
        {u" 2 + 3 ", 5},
        {u"2 * 3", 6},
        {u"( 2 )", 2},
        {u"pi()", 3.141592653589793},
        {u"pi(  )", 3.141592653589793},
        {u"hypot(3,4)", 5},
        {u"hypot( 3 , 4 )", 5},
        {u"max(1,max(2,3))", 3},
        {u"kB()", 1.38065e-23},
        {u"1/0", inf},
        {u"1E999", inf},
        {u"2^0.5*2^0.5", std::pow(2, 0.5) * std::pow(2, 0.5)},
        // Failures.
        {u"", std::nullopt},
        {u" ", std::nullopt},
        {u"()", std::nullopt},
        {u"+5", std::nullopt},
        {u"2*-3", std::nullopt},
        {u"2--2", std::nullopt},
        {u"--2", std::nullopt},  // the second '-' is no longer in the first position
        {u"2^-1", std::nullopt},
        {u"(1+2", std::nullopt},
        {u"1+2)", std::nullopt},
        {u")1+2(", std::nullopt},
        {u"(1)(2)", std::nullopt},
        {u"2(3)", std::nullopt},
        {u"1 2", std::nullopt},
        {u" -5", std::nullopt},   // a blank before the sign splits it off
        {u"1e-3", std::nullopt},  // the exponent letter is the upper-case E
        {u"E5", std::nullopt},
        {u"2E", std::nullopt},
        {u"1..2", std::nullopt},
        {u".", std::nullopt},
        {u"#", std::nullopt},
        {u"A", std::nullopt},
        {u"ab", std::nullopt},
        {u"pi", std::nullopt},
        {u"pi(1)", std::nullopt},
        {u"Pi()", std::nullopt},
        {u"pi ()", std::nullopt},
        {u"sin (1)", std::nullopt},
        {u"max(1,2,3)", std::nullopt},
        {u"max(1)", std::nullopt},
        {u"max(1,(2,3))", std::nullopt},
        {u"max(1,)", std::nullopt},
        {u"max(,1)", std::nullopt},
        {u"max(1,2)(3)", std::nullopt},
        {u"sin(1)(2)", std::nullopt},
        {u"nosuch(1)", std::nullopt},
        {u"1,2", std::nullopt},
        {u"inf", std::nullopt},
        {u"nan", std::nullopt},
        {u"0x10", std::nullopt},
        {u"1 000", std::nullopt},
        {u"\u00e9", std::nullopt},
        {std::u16string(u"1\0"
                        u"2",
                        3),
         std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(narrow(k.text));
        // A fresh Calc per case keeps one failure's status from affecting the next case.
        Calc c;
        auto v = c.eval(k.text);
        ASSERT_EQ(v.has_value(), k.value.has_value());
        if (k.value) {
            EXPECT_DOUBLE_EQ(*v, *k.value);
        } else {
            // Every grammar failure gives code 1 with the same message.
            EXPECT_EQ(c.status.code, 1);
            EXPECT_EQ(ml_status_message(c.status), u"Invalid expression.");
        }
    }
}

// The second argument lists the letters accepted as variables, and an empty list accepts none.
TEST(ParseCompile, AcceptsOnlyTheAllowedVariables) {
    Calc c;
    EXPECT_EQ(c.eval(u"a+b", u"ab"), 5);
    EXPECT_FALSE(c.eval(u"a+x", u"ab"));
    EXPECT_FALSE(c.eval(u"(x)", u"ab"));
    EXPECT_FALSE(c.eval(u"max(1, x)", u"ab"));
    EXPECT_FALSE(c.eval(u"a", u""));
    // Letters of names are no variables: functions and constants compile whatever
    // the allowed letters.
    for (const char16_t* text : {u"exp(0)", u"j0(1)+y1(1)+jn(2,1)", u"_k()*_q()", u"e0()"}) {
        SCOPED_TRACE(narrow(text));
        EXPECT_TRUE(c.eval(text, u""));
    }
}

// Both operands are truncated to integers, and the sign follows the dividend: -7%2 is -1 and
// 7%(-2) is 1. The result is NaN when the divisor truncates to 0, when an operand is outside the
// int range, or when an operand is NaN. INT_MIN % -1 gives 0.
TEST(ParseCompile, RemainderTruncatesToIntegers) {
    struct Case {
        std::u16string text;
        double value;  // NaN: no integer result
    } cases[] = {
        {u"7%3", 1},       {u"-7%2", -1},         {u"7%(-2)", 1},
        {u"7.9%2.9", 1},   {u"2147483647%10", 7}, {u"(-2147483648)%(-1)", 0},
        {u"5%0", NAN},     {u"5%0.5", NAN},       {u"2147483648%10", NAN},
        {u"5%(0/0)", NAN},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(narrow(k.text));
        Calc c;
        auto v = c.eval(k.text);
        ASSERT_TRUE(v);
        if (std::isnan(k.value))
            EXPECT_TRUE(std::isnan(*v));
        else
            EXPECT_EQ(*v, k.value);
    }
}

TEST(ParseCompile, PendingStatusDoesNothing) {
    ml_status status;
    ml_status_init(status);
    // With a pending code, the compile returns empty code, sets length to 0, and leaves the code
    // and the message unchanged.
    status.code = 1;
    ml_status_set_message(status, u"earlier");
    int length = 7;
    EXPECT_TRUE(ml_parse_compile(u"1+2", u"", &length, status).empty());
    EXPECT_EQ(length, 0);
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(ml_status_message(status), u"earlier");

    ml_calc_state calc;
    ml_calc_init(calc);
    const ml_code code = cat({number(5), {0}});
    // Evaluation under a pending code returns 0, and ml_eval_vars assigns no variable.
    EXPECT_EQ(ml_eval_code(code, calc, status), 0);
    const double values[] = {9};
    EXPECT_EQ(ml_eval_vars(status, code, u"a", values, calc), 0);
    EXPECT_EQ(calc.vars[0], 0);  // nothing set
    EXPECT_EQ(ml_status_message(status), u"earlier");
}

// ml_parse_nextarg returns the index of the next comma at depth zero from the start position, or
// the text size when there is none. From 2 it skips "(2,3)" to reach index 7, and from 8 it skips
// "f(4,5)" to reach 14.
TEST(ParseHelpers, NextArgSplitsAtCommasOfDepthZero) {
    const std::u16string text = u"1,(2,3),f(4,5),6";
    EXPECT_EQ(ml_parse_nextarg(text, 0), 1u);
    EXPECT_EQ(ml_parse_nextarg(text, 2), 7u);
    EXPECT_EQ(ml_parse_nextarg(text, 8), 14u);
    EXPECT_EQ(ml_parse_nextarg(text, 15), text.size());
    EXPECT_EQ(ml_parse_nextarg(u"", 0), 0u);
}

TEST(ParseHelpers, LookupFindsExactNamesInTableOrder) {
    const ml_function_entry* table = ml_function_table();
    int count = 0;
    while (table[count].name != nullptr) ++count;
    EXPECT_EQ(count, ML_FUNCTION_COUNT);
    EXPECT_EQ(ml_parse_lookup(u"exp"), 0);
    EXPECT_EQ(ml_parse_lookup(u"pi"), 27);
    EXPECT_EQ(ml_parse_lookup(u"beta"), 51);
    // Lookup matches only exact, case-sensitive names, so "Exp" and the prefix "ex" both give -1.
    EXPECT_EQ(ml_parse_lookup(u"Exp"), -1);
    EXPECT_EQ(ml_parse_lookup(u"ex"), -1);
    EXPECT_EQ(ml_parse_lookup(u""), -1);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(narrow(table[i].name));
        // Each name must be found at its own index, so no earlier entry shares its name.
        EXPECT_EQ(ml_parse_lookup(table[i].name), i);
        EXPECT_GE(table[i].arity, 0);
        EXPECT_LE(table[i].arity, 3);
    }
}

TEST(ParseHelpers, EstimateCountsTheCodeElements) {
    // 2 * (5 numbers + variables + 5 calls + operators) + 2
    EXPECT_EQ(ml_parse_estimate(u"2*x"), 2u * (5 + 1 + 1) + 2);
    // Two numbers and one operator: 2 * (10 + 1) + 2 = 24. In the next line the leading minus
    // counts as an operator next to one call and one variable: 2 * 7 + 2 = 16.
    EXPECT_EQ(ml_parse_estimate(u"1E-3+1"), 2u * (5 * 2 + 1) + 2);
    EXPECT_EQ(ml_parse_estimate(u"-sin(a)"), 2u * (1 + 5 + 1) + 2);
    EXPECT_EQ(ml_parse_estimate(u""), 2u);
}

TEST(EvalCode, RejectsMalformedCode) {
    // ML_FUNCTION_COUNT is the first index past the end of the table.
    const uint16_t index = static_cast<uint16_t>(ML_FUNCTION_COUNT);
    struct Case {
        const char* what;
        ml_code code;
    } cases[] = {
        {"empty code", {}},
        {"no terminator", number(1)},
        {"empty stack at the end", {0}},
        {"truncated number", {ML_CODE_NUMBER, 1, 2}},
        {"unknown unit", cat({number(1), {u'&', 0}})},
        {"variable outside a..z", {ML_CODE_VARIABLE, u'A', 0}},
        {"truncated variable", {ML_CODE_VARIABLE}},
        {"function beyond the table", {ML_CODE_FUNCTION, index, 0}},
        {"function without its arguments", {ML_CODE_FUNCTION, 4, 0}},
        {"operator on one value", cat({number(1), {u'+', 0}})},
        {"negation of nothing", {ML_CODE_NEGATE, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Calc c;
        // Every malformed program must return 0 with code 1.
        EXPECT_EQ(ml_eval_code(k.code, c.calc, c.status), 0);
        EXPECT_EQ(c.status.code, 1);
    }
}

TEST(EvalCode, StackHoldsAtMost1024Values) {
    auto pushes = [](int n) {
        ml_code code;
        for (int i = 0; i < n; ++i) code.insert(code.end(), {ML_CODE_VARIABLE, u'a'});
        code.push_back(0);
        return code;
    };
    Calc c;
    // ML_EVAL_STACK pushes of a fit and return the top value, 2; one push more overflows,
    // returning 0 with code 1.
    EXPECT_EQ(ml_eval_code(pushes(ML_EVAL_STACK), c.calc, c.status), 2);
    EXPECT_EQ(c.status.code, 0);
    EXPECT_EQ(ml_eval_code(pushes(ML_EVAL_STACK + 1), c.calc, c.status), 0);
    EXPECT_EQ(c.status.code, 1);
}

TEST(EvalCode, NegationFlipsTheSignBit) {
    Calc c;
    // "-(0)" must give -0.0, which shows that negation flips the sign and does not compute 0 - x.
    auto v = c.eval(u"-(0)");
    ASSERT_TRUE(v);
    EXPECT_TRUE(std::signbit(*v));
}

TEST(EvalVars, SetsVariablesInOrderThenEvaluates) {
    Calc c;
    // A null length pointer is accepted.
    const ml_code code = ml_parse_compile(u"a*10+b", u"ab", nullptr, c.status);
    const double values[] = {1, 2, 7};
    // Letters are assigned in order, so the later a = 7 wins over a = 1, and 7 * 10 + 2 = 72.
    EXPECT_EQ(ml_eval_vars(c.status, code, u"aba", values, c.calc), 72);
    EXPECT_EQ(c.calc.vars[0], 7);
    EXPECT_EQ(c.status.code, 0);

    // The invalid letter B rejects the whole call before any assignment, so a keeps 7.
    EXPECT_EQ(ml_eval_vars(c.status, code, u"aB", values, c.calc), 0);
    EXPECT_EQ(c.status.code, 1);
    EXPECT_EQ(c.calc.vars[0], 7);  // nothing set
}

TEST(EvalX, EvaluatesTheEquationCodeAtX) {
    Calc c;
    c.calc.equation = ml_parse_compile(u"x^2-2", u"x", nullptr, c.status);
    // ml_eval_x stores x in its variable slot and then runs calc.equation: 3^2 - 2 = 7.
    EXPECT_EQ(ml_eval_x(c.status, c.calc, 3), 7);
    EXPECT_EQ(c.calc.vars['x' - 'a'], 3);
    // Empty equation code makes the call fail with code 1.
    c.calc.equation.clear();
    ml_eval_x(c.status, c.calc, 3);
    EXPECT_EQ(c.status.code, 1);
}

// Outside text must give a value or a failure: no crash, no stack overflow, no hang.

TEST(ParseRobustness, NestingAsDeepAsALineAllows) {
    // 124 parentheses, 83 "-(" pairs and 49 nested abs calls must all still evaluate.
    Calc c;
    std::u16string deep = std::u16string(124, u'(') + u"1" + std::u16string(124, u')');
    EXPECT_EQ(c.eval(deep), 1);
    std::u16string minus;
    for (int i = 0; i < 83; ++i) minus += u"-(";
    minus += u"1" + std::u16string(83, u')');
    EXPECT_EQ(c.eval(minus), -1);
    std::u16string calls;
    for (int i = 0; i < 49; ++i) calls += u"abs(";
    calls += u"-1" + std::u16string(49, u')');
    EXPECT_EQ(c.eval(calls), 1);
}

TEST(ParseRobustness, TooDeepNestingFailsCleanly) {
    Calc c;
    const int n = 20000;
    // 20000 levels must end in a failure, not in a C++ stack overflow.
    EXPECT_FALSE(c.eval(std::u16string(n, u'(') + u"1" + std::u16string(n, u')')));
    // The 60000 minus signs must also fail.
    EXPECT_FALSE(c.eval(std::u16string(3 * n, u'-') + u"1"));
    std::u16string calls;
    for (int i = 0; i < 5000; ++i) calls += u"gauss(1,2,";
    calls += u"3" + std::u16string(5000, u')');
    EXPECT_FALSE(c.eval(calls));
}

TEST(ParseRobustness, LongChainsCompileWithoutDeepRecursion) {
    Calc c;
    std::u16string sum = u"1";
    // Chains of 20000 operators at one level must compile, unlike 20000 nested levels, so chain
    // length is not limited the way depth is.
    for (int i = 0; i < 20000; ++i) sum += u"+1";
    EXPECT_EQ(c.eval(sum), 20001);
    std::u16string power = u"1";
    for (int i = 0; i < 20000; ++i) power += u"^2";
    EXPECT_EQ(c.eval(power), 1);
}

TEST(ParseRobustness, RefusesTextsBeyondTheLimit) {
    Calc c;
    // One character past ML_PARSE_MAX_TEXT is refused, as is a five-million-character text.
    std::u16string longText(ML_PARSE_MAX_TEXT + 1, u'1');
    EXPECT_FALSE(c.eval(longText));
    std::u16string huge(5'000'000, u'(');
    EXPECT_FALSE(c.eval(huge));
}

TEST(ParseRobustness, DeepStackUseFailsOrEvaluates) {
    // Each level leaves two values on the stack below its third argument.
    for (int levels : {100, 400, 511, 600}) {
        SCOPED_TRACE(levels);
        std::u16string text;
        for (int i = 0; i < levels; ++i) text += u"gauss(1,1,";
        text += u"1" + std::u16string(levels, u')');
        Calc c;
        auto v = c.eval(text);
        // Up to 400 levels must succeed, and beyond ML_PARSE_MAX_DEPTH they must fail. In between
        // either outcome is accepted, but any value must be 1.
        if (levels <= 400) {
            ASSERT_TRUE(v);
        }
        if (levels > ML_PARSE_MAX_DEPTH) {
            EXPECT_FALSE(v);
        }
        if (v) {
            EXPECT_EQ(*v, 1);
        }
    }
}

TEST(ParseRobustness, RandomTextsNeverBreakTheCompilerOrTheEvaluator) {
    std::u16string alphabet = u"0123456789.E+-*/%^()(), abcxyzpisnqrtmaxhyptEe_kBNA\u00e9\u20ac\t";
    // The zero unit is appended separately because building a u16string from a literal stops at
    // its first zero.
    alphabet += u'\0';
    // The fixed seed makes any failing text reproducible.
    std::mt19937 gen(12345);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> len(1, 60);
    int compiled = 0;
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        const int n = len(gen);
        for (int i = 0; i < n; ++i) text += alphabet[pick(gen)];
        Calc c;
        if (c.eval(text, u"abcxyz")) ++compiled;
    }
    // At least one random text must compile, so the loop does not only exercise rejection.
    EXPECT_GT(compiled, 0);
}

TEST(ParseRobustness, RandomCodeNeverBreaksTheEvaluator) {
    std::mt19937 gen(777);
    const uint16_t units[] = {0, 'D', 'V', 'F', 'M', '+', '-', '*', '/', '^', '%', 'a', 'z', 3, 60};
    std::uniform_int_distribution<size_t> pick(0, std::size(units) - 1);
    for (int round = 0; round < 20000; ++round) {
        ml_code code;
        const int n = 1 + round % 40;
        for (int i = 0; i < n; ++i) code.push_back(units[pick(gen)]);
        Calc c;
        ml_eval_code(code, c.calc, c.status);
        // Random units, including truncated tags and stray letters, may only succeed or fail with
        // code 1.
        EXPECT_TRUE(c.status.code == 0 || c.status.code == 1);
    }
}

}  // namespace

/*
 * Tests the library's built-in function table, both through the parser and evaluator and by
 * calling table entries directly. eval compiles a text and evaluates it under a chosen angle unit;
 * call looks a name up and invokes its function pointer with three arguments; check runs a Case
 * array through eval. The first test also walks the table to its end and requires every name to be
 * exercised by some case. The later tests probe edge cases: exact trigonometric zeros per angle
 * unit, erf breakpoints, the Bernoulli function and its derivative, non-integer factorials, peak
 * shapes, gammaln and beta, huge Bessel orders, the random generator and the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "libmath/ml_parse.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Copies each char16_t into a char, so the result is only readable for ASCII text; it is used just
// for trace labels and failure messages.
std::string narrow(std::u16string_view s) {
    return std::string(s.begin(), s.end());
}

// Compiles and evaluates `text` with the given angle unit; fails the test when
// the text does not evaluate.
double eval(std::u16string_view text, uint8_t unit = ML_ANGLE_RADIAN) {
    ml_status status;
    ml_status_init(status);
    ml_calc_state calc;
    ml_calc_init(calc);
    // The unit is stored in the calculation state before evaluation, so trigonometric functions
    // pick it up at evaluation time.
    calc.angle_unit = unit;
    ml_code code = ml_parse_compile(text, u"", nullptr, status);
    // These expectations are nonfatal: after a compile failure evaluation still runs, and the
    // caller's checks see whatever value comes back.
    EXPECT_EQ(status.code, 0) << "does not compile";
    const double v = ml_eval_code(code, calc, status);
    EXPECT_EQ(status.code, 0) << "does not evaluate";
    return v;
}

// The table function `name` called directly.
double call(const char16_t* name, double a = 0, double b = 0, double c = 0) {
    // A negative index means the name is not in the table.
    const int i = ml_parse_lookup(name);
    EXPECT_GE(i, 0);
    const double args[3] = {a, b, c};
    // Direct calls always use radians and pass unused trailing arguments as 0, so they bypass any
    // degree or grad handling done for parsed text.
    return ml_function_table()[i].function(args, ML_ANGLE_RADIAN);
}

// A NaN value means the result must be NaN; a tolerance of 0 demands bit-for-bit equality.
struct Case {
    std::u16string text;
    double value;
    double tolerance;  // 0: exact
};

void check(const Case* cases, size_t n, uint8_t unit = ML_ANGLE_RADIAN) {
    for (size_t i = 0; i < n; ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(narrow(k.text));
        const double v = eval(k.text, unit);
        // NaN is tested first because NaN never compares equal, so EXPECT_EQ would fail even when
        // NaN is expected.
        if (std::isnan(k.value)) {
            EXPECT_TRUE(std::isnan(v)) << v;
        } else if (k.tolerance == 0) {
            EXPECT_EQ(v, k.value);
        } else {
            EXPECT_NEAR(v, k.value, k.tolerance);
        }
    }
}

// Every entry of the table, with reference values (the C library's own where it
// has the function, else known values).
TEST(Functions, EveryEntryGivesItsValue) {
    // Computed by the C library so that exp(1) can be compared exactly.
    const double e = std::exp(1.0);
    // Some rows pin down conventions: int(-2.5) is -3, rounding toward minus infinity; fmod(-7,3)
    // keeps the dividend's sign; jn(2.9,1) equals jn(2,1), so the order is truncated; pow of a
    // negative base to 1/3 is NaN.
    const Case cases[] = {
        {u"exp(1)", e, 0},
        {u"ln(exp(2))", 2, 0},
        {u"log(1000)", 3, 0},
        {u"log2(8)", std::log(8.0) / std::log(2.0), 0},
        {u"pow(2,10)", 1024, 0},
        {u"pow(-8,1/3)", NAN, 0},
        {u"sin(1)", std::sin(1.0), 0},
        {u"cos(1)", std::cos(1.0), 0},
        {u"tan(1)", std::tan(1.0), 0},
        {u"asin(1)", kPi / 2, 0},
        {u"acos(0.5)", std::acos(0.5), 0},
        {u"atan(1)", kPi / 4, 0},
        {u"sinh(1)", std::sinh(1.0), 0},
        {u"cosh(1)", std::cosh(1.0), 0},
        {u"tanh(1)", std::tanh(1.0), 0},
        {u"abs(-3)", 3, 0},
        {u"sqrt(16)", 4, 0},
        {u"sqrt(-1)", NAN, 0},
        {u"ceil(1.2)", 2, 0},
        {u"floor(-1.2)", -2, 0},
        {u"int(-2.5)", -3, 0},
        {u"int(2.5)", 2, 0},
        {u"fmod(7,3)", 1, 0},
        {u"fmod(-7,3)", -1, 0},
        {u"j0(1)", j0(1.0), 0},
        {u"j1(1)", j1(1.0), 0},
        {u"jn(2,1)", jn(2, 1.0), 0},
        {u"jn(2.9,1)", jn(2, 1.0), 0},
        {u"y0(1)", y0(1.0), 0},
        {u"y1(1)", y1(1.0), 0},
        {u"yn(2,1)", yn(2, 1.0), 0},
        {u"hypot(3,4)", 5, 0},
        {u"pi()", 3.141592653589793, 0},
        {u"min(1,2)", 1, 0},
        {u"min(2,1)", 1, 0},
        {u"max(1,2)", 2, 0},
        {u"max(2,1)", 2, 0},
        {u"sign(0)", 0, 0},
        {u"sign(-0)", 0, 0},
        {u"sign(-3)", -1, 0},
        {u"sign(0.1)", 1, 0},
        {u"_k()", 1.38065e-23, 0},
        {u"_q()", 1.602176e-19, 0},
        {u"_h()", 6.626068e-34, 0},
        {u"_c()", 299792458.0, 0},
        {u"_e()", 8.854187e-12, 0},
        {u"_n()", 6.022141e+23, 0},
        {u"_m()", 9.109382e-31, 0},
        {u"kB()", 1.38065e-23, 0},
        {u"e0()", 8.854187e-12, 0},
        {u"NA()", 6.022141e+23, 0},
        {u"me()", 9.109382e-31, 0},
        {u"erf(0)", 0, 0},
        {u"erf(1)", std::erf(1.0), 2e-16},
        {u"bern(0)", 1, 0},
        {u"bern(1)", 1 / (e - 1), 1e-16},
        {u"dbern(0,0.001)", -0.5, 1e-10},
        {u"fact(0)", 1, 0},
        {u"fact(5)", 120, 0},
        {u"gauss(1,0,1)", std::exp(-0.5), 0},
        {u"lorentz(0,0,1)", 1 / kPi, 0},
        {u"gammaln(5)", std::log(24.0), 1e-12},
        {u"beta(2,3)", 1.0 / 12, 1e-12},
    };
    check(cases, std::size(cases));

    const ml_function_entry* table = ml_function_table();
    // The table ends at the first entry whose name is null.
    for (int i = 0; table[i].name != nullptr; ++i) {
        bool listed = false;
        for (const Case& k : cases)
            if (k.text.rfind(std::u16string(table[i].name) + u"(", 0) == 0) listed = true;
        if (std::u16string(table[i].name) == u"rand" || std::u16string(table[i].name) == u"time")
            listed = true;  // RandomNumbers, TimeIsNow
        EXPECT_TRUE(listed) << narrow(table[i].name) << " has no case";
    }
}

TEST(Functions, AngleUnitsHaveExactZeros) {
    // Multiples of 180 must give sine exactly 0 and odd multiples of 90 cosine exactly 0, even at
    // 1800000; sin(180.5) must equal the plain converted value, so the exact handling applies only
    // on those multiples.
    const Case degree[] = {
        {u"sin(0)", 0, 0},
        {u"sin(180)", 0, 0},
        {u"sin(-360)", 0, 0},
        {u"sin(1800000)", 0, 0},
        {u"sin(90)", 1, 0},
        {u"sin(30)", 0.5, 1e-15},
        {u"cos(90)", 0, 0},
        {u"cos(270)", 0, 0},
        {u"cos(-90)", 0, 0},
        {u"cos(180)", -1, 0},
        {u"cos(0)", 1, 0},
        {u"cos(60)", 0.5, 1e-15},
        {u"tan(180)", 0, 0},
        {u"tan(45)", 1, 1e-15},
        {u"asin(1)", 90, 0},
        {u"acos(0)", 90, 0},
        {u"atan(1)", 45, 0},
        {u"acos(-1)", 180, 0},
        {u"sin(180.5)", std::sin(180.5 * 0.017453292519943295), 0},
    };
    check(degree, std::size(degree), ML_ANGLE_DEGREE);

    // In grad, 200 is a half turn and 100 a quarter turn, giving the same exact zeros and ones.
    const Case grad[] = {
        {u"sin(200)", 0, 0}, {u"sin(400)", 0, 0},
        {u"sin(100)", 1, 0}, {u"cos(100)", 0, 0},
        {u"cos(300)", 0, 0}, {u"cos(200)", -1, 0},
        {u"tan(200)", 0, 0}, {u"asin(1)", 100, 0},
        {u"atan(1)", 50, 0}, {u"cos(50)", std::cos(50 * 0.015707963267948967), 0},
    };
    check(grad, std::size(grad), ML_ANGLE_GRAD);

    const Case radian[] = {
        {u"sin(pi())", 0, 0},   {u"sin(-2*pi())", 0, 0},  {u"tan(pi())", 0, 0},
        {u"cos(pi()/2)", 0, 0}, {u"cos(3*pi()/2)", 0, 0}, {u"cos(pi())", -1, 0},
        {u"sin(pi()/2)", 1, 0}, {u"asin(1)", kPi / 2, 0}, {u"sin(1E300)", 0, 0},
        {u"sin(1/0)", NAN, 0},
    };
    check(radian, std::size(radian), ML_ANGLE_RADIAN);

    // Without the exact zeros these would be about 1.2e-16 and 6.1e-17.
    EXPECT_NE(std::sin(180 * 0.017453292519943295), 0.0);
    // The plain conversion is not exact, so the zeros above come from the library itself.
    EXPECT_NE(std::cos(90 * 0.017453292519943295), 0.0);
}

TEST(Functions, ErfFollowsCodysApproximations) {
    // Cody's approximations are accurate to a few units in the last place over the
    // whole line; the breakpoints 0.46875 and 4 are crossed on both sides.
    for (double x = -7; x <= 7; x += 0.015625) {
        SCOPED_TRACE(x);
        const double v = call(u"erf", x);
        EXPECT_NEAR(v, std::erf(x), 4e-16);
        // Odd symmetry must hold bit for bit, not just within tolerance.
        EXPECT_EQ(call(u"erf", -x), -v);
    }
    for (double x : {0.46875, 0.46875 + 1e-12, 4.0, 4.0 + 1e-12, 1e-300, 5e-17})
        EXPECT_NEAR(call(u"erf", x), std::erf(x), 4e-16 * std::max(1.0, std::fabs(std::erf(x))));
    // By 26.6 the result has already rounded to exactly 1.
    EXPECT_EQ(call(u"erf", 26.6), 1);
    EXPECT_EQ(call(u"erf", kInf), 1);
    EXPECT_EQ(call(u"erf", -kInf), -1);
    EXPECT_TRUE(std::isnan(call(u"erf", NAN)));
}

TEST(Functions, BernoulliFunctionAndItsDerivative) {
    // The series (|x| <= 0.01) is accurate to a few units in the last place; x / (e^x - 1) loses
    // digits to the subtraction near 0 (about 1e-14 at |x| = 0.01).
    for (double x : {-0.01, -0.005, -1e-9, 1e-9, 0.003, 0.01}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(call(u"bern", x), x / std::expm1(x), 6e-16);
    }
    // 0.0100001 sits just past the series range, so these points exercise the direct formula on
    // both sides.
    for (double x : {-79.0, -5.0, -0.02, -0.0100001, 0.0100001, 2.0, 79.0}) {
        SCOPED_TRACE(x);
        const double ref = x / std::expm1(x);
        EXPECT_NEAR(call(u"bern", x), ref, 2e-14 * std::fabs(ref));
    }
    EXPECT_EQ(call(u"bern", 0), 1);
    // Far out the result is exact: 0 for large positive x and -x, here 80.5, for large negative x.
    EXPECT_EQ(call(u"bern", 80.5), 0);
    EXPECT_EQ(call(u"bern", -80.5), 80.5);
    EXPECT_TRUE(std::isnan(call(u"bern", NAN)));

    // d/dx x / (e^x - 1) = (e^x - 1 - x e^x) / (e^x - 1)^2
    for (double x : {-3.0, -0.5, 0.0, 0.7, 4.0}) {
        SCOPED_TRACE(x);
        const double d =
            x == 0 ? -0.5 : (std::expm1(x) - x * std::exp(x)) / (std::expm1(x) * std::expm1(x));
        EXPECT_NEAR(call(u"dbern", x, 1e-3), d, 1e-10);
    }
}

TEST(Functions, FactorialMultipliesDecreasingFactors) {
    EXPECT_EQ(call(u"fact", 1), 1);
    // A non-positive argument leaves the product empty, giving 1.
    EXPECT_EQ(call(u"fact", -4), 1);
    EXPECT_EQ(call(u"fact", 2), 2);
    EXPECT_EQ(call(u"fact", 10), 3628800);
    // Factors decrease by 1 while they stay above 1: 3.5 gives 3.5 * 2.5 * 1.5, and 1.5 gives just
    // 1.5.
    EXPECT_EQ(call(u"fact", 3.5), 3.5 * 2.5 * 1.5);
    EXPECT_EQ(call(u"fact", 1.5), 1.5);
    EXPECT_NEAR(call(u"fact", 170), std::tgamma(171.0), 1e-12 * std::tgamma(171.0));
    EXPECT_EQ(call(u"fact", 2048), kInf);
    EXPECT_EQ(call(u"fact", 2049), 0);
    EXPECT_TRUE(std::isnan(call(u"fact", NAN)));
}

TEST(Functions, PeakShapes) {
    // Argument order is x, centre, width; a zero or negative width yields 0, and gauss(3,1,2) has
    // (3 - 1) / 2 = 1, giving exp(-1/2).
    EXPECT_EQ(call(u"gauss", 0, 0, 0), 0);
    EXPECT_EQ(call(u"gauss", 1, 0, -1), 0);
    EXPECT_EQ(call(u"gauss", 2, 2, 3), 1);
    EXPECT_EQ(call(u"gauss", 3, 1, 2), std::exp(-0.5));
    EXPECT_EQ(call(u"lorentz", 0, 0, 0), 0);
    EXPECT_EQ(call(u"lorentz", 5, 0, -1), 0);
    EXPECT_DOUBLE_EQ(call(u"lorentz", 1, 0, 1), 0.5 / kPi);
}

TEST(Functions, GammalnIsLanczosApproximation) {
    // Lanczos' six-term series is good to about 2e-10 relative for x > 0.
    for (double x = 0.25; x < 200; x *= 1.37) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(call(u"gammaln", x), std::lgamma(x), 2e-10 * std::max(1.0, std::lgamma(x)));
    }
    EXPECT_EQ(call(u"gammaln", 0), 0);
    EXPECT_EQ(call(u"gammaln", -2.5), 0);
    // Terms whose argument is not positive count as 0.
    EXPECT_NEAR(call(u"beta", 0.5, 0.5), kPi, 1e-9);
    // Here gammaln(-1), gammaln(2) and gammaln(1) are all 0, so the expected value is exp(0) = 1;
    // with both arguments negative every term is 0 as well.
    EXPECT_NEAR(call(u"beta", -1, 2), std::exp(std::lgamma(2.0) - std::lgamma(1.0)), 1e-9);
    EXPECT_EQ(call(u"beta", -1, -2), 1);
}

TEST(Functions, BesselOfHugeOrderAnswersWithoutLooping) {
    // The library's recurrences run once per order; where the value is certain to
    // under- or overflow it is given at once. These agree with the library.
    for (double n : {4001.0, 10000.0}) {
        // For n = 4001 the second point is x = 1999.5, near where the values stop under- or
        // overflowing.
        for (double x : {1.0, n / 2 - 1}) {
            SCOPED_TRACE(n + x);
            EXPECT_EQ(call(u"jn", n, x), jn(static_cast<int>(n), x));
            EXPECT_EQ(call(u"yn", n, x), yn(static_cast<int>(n), x));
            EXPECT_EQ(call(u"yn", -n, x), yn(-static_cast<int>(n), x));
        }
    }
    EXPECT_EQ(call(u"jn", 2147483647.0, 1), 0);
    EXPECT_EQ(call(u"jn", 1e300, 1), 0);
    EXPECT_EQ(call(u"yn", 1e300, 1), -kInf);
    // An order of 2e6 with x = 3e6 is expected to give NaN, as is yn at negative x.
    EXPECT_TRUE(std::isnan(call(u"jn", 2e6, 3e6)));
    EXPECT_TRUE(std::isnan(call(u"yn", 2e6, 3e6)));
    EXPECT_TRUE(std::isnan(call(u"jn", NAN, 1)));
    EXPECT_TRUE(std::isnan(call(u"yn", 2, -1)));
    EXPECT_EQ(call(u"jn", -2, 1), jn(-2, 1.0));
}

TEST(Functions, RandomNumbersStayBetweenZeroAndOne) {
    double lo = 1, hi = 0;
    // 5000 draws through the parser; ASSERT stops at the first value outside [0, 1].
    for (int i = 0; i < 5000; ++i) {
        const double r = eval(u"rand(0)");
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 1);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    // The whole range is used (a division by 32767 would put most values above 1).
    EXPECT_LT(lo, 0.01);
    EXPECT_GT(hi, 0.99);

    // A nonzero argument reseeds from the clock: two reseeds within the same
    // second give the same value.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t t = std::time(nullptr);
        const double a = eval(u"rand(1)");
        const double b = eval(u"rand(1)");
        if (std::time(nullptr) != t) continue;
        EXPECT_EQ(a, b);
        break;
    }
}

TEST(Functions, TimeIsNow) {
    const double before = static_cast<double>(std::time(nullptr));
    const double t = eval(u"time()");
    const double after = static_cast<double>(std::time(nullptr));
    // The result must fall between two std::time readings, so it counts whole seconds on the same
    // scale as time_t.
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
}

}  // namespace

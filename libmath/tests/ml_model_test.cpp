/*
 * Tests ml_model_value and ml_model_derivatives for model ids 81 (one diode), 82 (two diodes) and
 * 7, and the bracketing root finder ml_find_root. A model call gets the parameter array p, which
 * it corrects into each parameter's window in place, a count, an extra array e, and x. Each call
 * stores x in e[0], e[1] holds the temperature and e[3] the upper end of the current range. Model
 * 82 uses an explicit form below 0.01 ohm series resistance and otherwise solves its implicit
 * equation, which is checked against two_diode_reference. Calls outside the domain return 0 and
 * write no derivatives.
 */
#include "libmath/ml_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <thread>
#include <vector>

#include "libmath/tests/two_diode_reference.h"

namespace {

// A realistic silicon cell at 306 K.
struct Cell {
    // p holds ISC, RP, IS1, N1, IS2, N2, RS and a spare entry, in the order twoDiodeEquation reads
    // them.
    double p[8] = {0.76, 50, 3e-7, 1.5, 1e-6, 2, 0.036, 0};
    // e[0] is overwritten with x on each call, e[1] is 306 K, and -10 and 10 are the ends of the
    // current range.
    double e[8] = {0, 306, -10, 10, 1.12, 0, 0, 0};
};

// The implicit equation of model 82 in the delivered current y (p corrected).
double twoDiodeEquation(const double p[8], double t, double x, double y) {
    // il makes y = ISC a root at x = 0: there vj = p[0]·rs, and every term of il cancels.
    const double kt = t * ML_BOLTZMANN_EV, n1kt = p[3] * kt, n2kt = p[5] * kt, rs = p[6];
    const double il = p[0] + p[0] * rs / p[1] + p[2] * (std::exp(p[0] * rs / n1kt) - 1) +
                      p[4] * (std::exp(p[0] * rs / n2kt) - 1);
    const double vj = x + rs * y;
    // The model's value is the negative of the root y, the delivered current.
    return il - p[2] * (std::exp(vj / n1kt) - 1) - p[4] * (std::exp(vj / n2kt) - 1) - vj / p[1] - y;
}

// A cell with ISC RS = 0.5 V: on its implicit equation at 0.453 V, interpolation
// keeps taking small steps from one end for all 256 rounds.
constexpr double kStallingCell[8] = {0.5, 100, 1e-10, 1.2, 1e-42, 2, 1, 0};

TEST(ModelValue, OneDiodeFormula) {
    Cell c;
    const double kt = 306 * ML_BOLTZMANN_EV;
    for (double v : {-0.2, 0.0, 0.3, 0.55}) {
        double expected = 3e-7 * (std::exp(v / (1.5 * kt)) - 1) + v / 50 - 0.76;
        // Model 81 takes four parameters and has no series resistance: diode current plus v / RP
        // minus ISC.
        EXPECT_DOUBLE_EQ(ml_model_value(81, c.p, 4, c.e, v), expected);
        EXPECT_EQ(c.e[0], v);
    }
}

TEST(ModelValue, CorrectsParametersInPlace) {
    struct Case {
        int id;
        double in[8];
        double out[8];
    } cases[] = {
        {81, {-1, 0.0001, 5, 0.5, 0, 0, 0, 0}, {0, 1e6, 1, 1, 0, 0, 0, 0}},
        {81, {11, 2e15, 1e-50, 21, 0, 0, 0, 0}, {0, 1e6, 1e-42, 1, 0, 0, 0, 0}},
        {81, {NAN, NAN, NAN, NAN, 0, 0, 0, 0}, {0, 1e6, 1e-42, 1, 0, 0, 0, 0}},
        {82, {0.5, 100, 1e-9, 2, 5, 0.2, -1, 7}, {0.5, 100, 1e-9, 2, 1, 1, 1, 7}},
        {82, {0.5, 100, 1e-9, 2, 0, 25, 2e13, 7}, {0.5, 100, 1e-9, 2, 1e-42, 1, 1, 7}},
    };
    for (const auto& k : cases) {
        double p[8], e[8] = {0, 300, -10, 10, 1.12, 0, 0, 0};
        std::copy(k.in, k.in + 8, p);
        // Count 7 with x = 0.1. Out-of-window values and NaN take fixed replacements: RP 0.0001 or
        // 2e15 becomes 1e6, N1 becomes 1, and IS1 becomes 1 or 1e-42 depending on the side. Model
        // 81 leaves IS2 at 0 while 82 raises it to 1e-42, and the spare p[7] is kept.
        ml_model_value(k.id, p, 7, e, 0.1);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], k.out[i]) << "id " << k.id << " index " << i;
    }
}

// Each call returns zero: null e, |x| over 100, a count of 9, an unknown id, 1301 K, or e[3] of
// 11.
TEST(ModelValue, ReturnsZeroOutsideItsDomain) {
    Cell c;
    EXPECT_EQ(ml_model_value(81, c.p, 4, nullptr, 0.3), 0);
    EXPECT_EQ(ml_model_value(81, c.p, 4, c.e, 100.5), 0);
    EXPECT_EQ(ml_model_value(82, c.p, 7, c.e, -101), 0);
    EXPECT_EQ(ml_model_value(82, c.p, 9, c.e, 0.3), 0);
    EXPECT_EQ(ml_model_value(5, c.p, 4, c.e, 0.3), 0);
    Cell hot;
    hot.e[1] = 1301;
    EXPECT_EQ(ml_model_value(82, hot.p, 7, hot.e, 0.3), 0);
    Cell wide;
    wide.e[3] = 11;
    EXPECT_EQ(ml_model_value(82, wide.p, 7, wide.e, 0.3), 0);
}

TEST(ModelValue, ExplicitBelowOneCentiohmImplicitFrom) {
    Cell c;
    // RS 0.005 is below 0.01 ohm, so RS drops out and the two diode currents add explicitly.
    c.p[6] = 0.005;
    const double kt = 306 * ML_BOLTZMANN_EV;
    const double v = 0.4;
    double explicitForm =
        3e-7 * (std::exp(v / (1.5 * kt)) - 1) + 1e-6 * (std::exp(v / (2 * kt)) - 1) + v / 50 - 0.76;
    EXPECT_DOUBLE_EQ(ml_model_value(82, c.p, 7, c.e, v), explicitForm);

    // From 0.01 ohm on, the value solves the implicit equation.
    c.p[6] = 0.01;
    const double i = ml_model_value(82, c.p, 7, c.e, v);
    // The model returns the current with the opposite sign, so y = -i must be the root of the
    // implicit equation.
    const double y = -i, rs = 0.01, vj = v + rs * y;
    const double il = 0.76 + 0.76 * rs / 50 + 3e-7 * (std::exp(0.76 * rs / (1.5 * kt)) - 1) +
                      1e-6 * (std::exp(0.76 * rs / (2 * kt)) - 1);
    const double f = il - 3e-7 * (std::exp(vj / (1.5 * kt)) - 1) -
                     1e-6 * (std::exp(vj / (2 * kt)) - 1) - vj / 50 - y;
    EXPECT_NEAR(f, 0, 1e-8);
    // At 0.01 ohm the result differs from the explicit form, which shows the switch took place.
    EXPECT_NE(i, explicitForm);
}

TEST(ModelValue, ShortCircuitCurrentIsIsc) {
    Cell c;
    // Zero volts gives -ISC, which is what il is built for; with ISC 0 the dark cell gives 0 from
    // both models.
    EXPECT_NEAR(ml_model_value(82, c.p, 7, c.e, 0), -0.76, 1e-9);
    Cell dark;
    dark.p[0] = 0;
    EXPECT_EQ(ml_model_value(81, dark.p, 4, dark.e, 0), 0);
    EXPECT_NEAR(ml_model_value(82, dark.p, 7, dark.e, 0), 0, 1e-9);
}

TEST(ModelValue, CurrentBeyondRangeGivesZero) {
    // A forward bias whose current exceeds the 10 A end of the range has no root.
    Cell c;
    EXPECT_EQ(ml_model_value(82, c.p, 7, c.e, 5.0), 0);
    c.e[3] = 0.5;  // a narrower range: the root at V = 0 (0.76 A delivered) lies outside
    EXPECT_EQ(ml_model_value(82, c.p, 7, c.e, 0.0), 0);
}

// Every point of a cell whose implicit equation stalls the root finder's
// interpolation (0.41 V to 0.55 V here) is still the current to 1e-9 A.
TEST(ModelValue, TwoDiodeCurrentWhereInterpolationStalls) {
    auto model = [](double x) {
        // p and e are rebuilt on each call because the corrections and x are written into them.
        double p[8] = {0.5, 100, 1e-10, 1.2, 0, 2, 1, 0}, e[8] = {0, 300, -10, 10, 1.12, 0, 0, 0};
        return ml_model_value(82, p, 7, e, x);
    };
    // IS2 = 0 is raised to 1e-42 by the corrections.
    EXPECT_NEAR(model(0.453), two_diode_reference::current(kStallingCell, 300, 0.453), 1e-9);
    // A fixed number guards the reference value itself as well as the model.
    EXPECT_NEAR(model(0.453), -0.221569768, 1e-9);
    for (int k = 0; k <= 32; ++k) {
        const double x = 0.40 + 0.005 * k;
        EXPECT_NEAR(model(x), two_diode_reference::current(kStallingCell, 300, x), 1e-9) << x;
    }
}

// Cells whose light current is far above ISC (ISC RS above 0.2 V), from -0.5 V
// to 0.1 V beyond the open-circuit voltage.
TEST(ModelValue, TwoDiodeCurrentAgreesWithReferenceOverRealisticCells) {
    const double cells[][8] = {
        {0.5, 100, 1e-10, 1.2, 1e-42, 2, 1, 0},    {3.0, 10, 1e-7, 2.0, 1e-6, 2, 0.1, 0},
        {8.0, 1e4, 1e-12, 1.0, 1e-42, 2, 0.05, 0}, {0.05, 1e3, 1e-9, 1.5, 1e-8, 2, 5, 0},
        {1.2, 300, 3e-9, 1.3, 2e-7, 2, 0.5, 0},    {6.0, 50, 1e-11, 1.1, 1e-6, 2, 0.04, 0},
        {0.25, 30, 5e-8, 1.8, 1e-42, 2, 2, 0},     {2.0, 2000, 1e-12, 1.0, 5e-7, 2, 0.2, 0},
        {0.1, 20, 1e-7, 1.6, 1e-6, 2, 3, 0},       {4.0, 200, 2e-8, 1.4, 1e-9, 2, 0.08, 0},
    };
    for (const auto& cell : cells) {
        const double voc = two_diode_reference::openCircuitVoltage(cell, 300);
        // The sweep steps 0.01 V from -0.5 V to 0.1 V past each cell's open-circuit voltage at 300
        // K; p is copied fresh because corrections write into it.
        for (double x = -0.5; x <= voc + 0.1; x += 0.01) {
            double p[8], e[8] = {0, 300, -10, 10, 1.12, 0, 0, 0};
            std::copy(cell, cell + 8, p);
            EXPECT_NEAR(ml_model_value(82, p, 7, e, x), two_diode_reference::current(cell, 300, x),
                        1e-9)
                << "ISC " << cell[0] << ", RS " << cell[6] << ", V " << x;
        }
    }
}

TEST(ModelValue, ExponentialCorrectsNegativeRate) {
    double p[8] = {1, 2, -2, 0, 0, 0, 0, 0};
    // Id 7 with three parameters needs no e. The negative p[2] of -2 is replaced by 1 before use,
    // giving 1 + 2·e^0.5.
    EXPECT_DOUBLE_EQ(ml_model_value(7, p, 3, nullptr, 0.5), 1 + 2 * std::exp(0.5));
    EXPECT_EQ(p[2], 1);
}

TEST(ModelDerivatives, MatchFiniteDifferences) {
    struct Case {
        int id;
        double x;
    } cases[] = {{81, 0.45}, {81, -0.1}, {82, 0.5}, {7, 0.3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.id);
        Cell c;
        if (k.id == 7) {
            double p[8] = {0.1, 0.02, 3, 0, 0, 0, 0, 0};
            std::copy(p, p + 8, c.p);
        }
        double d[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        // Count 8 for every id: ids 81 and 82 write d[0] to d[3], and id 7 writes its first three.
        ml_model_derivatives(k.id, c.p, d, 8, c.e, k.x);
        const int n = k.id == 7 ? 3 : 4;
        for (int i = 0; i < n; ++i) {
            double hi[8], lo[8];
            std::copy(c.p, c.p + 8, hi);
            std::copy(c.p, c.p + 8, lo);
            // Central differences with a step of a millionth of each parameter; every tested
            // parameter is nonzero, so h is never 0.
            const double h = 1e-6 * std::fabs(c.p[i]);
            hi[i] += h;
            lo[i] -= h;
            // The derivatives are those of the one-diode form for ids 81 and 82.
            const int valueId = k.id == 82 ? 81 : k.id;
            double e2[8];
            // Each value call writes x into e[0], so the values work on a copy of the cell's e.
            std::copy(c.e, c.e + 8, e2);
            const double numeric = (ml_model_value(valueId, hi, 8, e2, k.x) -
                                    ml_model_value(valueId, lo, 8, e2, k.x)) /
                                   (2 * h);
            EXPECT_NEAR(d[i], numeric, 1e-5 * std::max(1.0, std::fabs(numeric)))
                << "parameter " << i;
        }
        if (k.id != 7) {
            for (int i = 4; i < 8; ++i) EXPECT_EQ(d[i], 9);  // untouched
        }
    }
}

TEST(ModelDerivatives, WriteNothingOutsideDomain) {
    Cell c;
    double d[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // None of these calls writes anything: null e, x of 101, a count of 9 for id 82, and the
    // unknown id 3.
    ml_model_derivatives(81, c.p, d, 4, nullptr, 0.3);
    ml_model_derivatives(81, c.p, d, 4, c.e, 101);
    ml_model_derivatives(82, c.p, d, 9, c.e, 0.3);
    ml_model_derivatives(3, c.p, d, 4, c.e, 0.3);
    for (double v : d) EXPECT_EQ(v, 9);
}

TEST(FindRoot, FindsBracketedRoots) {
    ml_status st;
    ml_status_init(st);
    struct Case {
        const char* what;
        double (*f)(double);
        double a, b, root;
    } cases[] = {
        {"cubic", [](double x) { return x * x * x - 2 * x - 5; }, 2, 3, 2.0945514815423265},
        {"reversed ends", [](double x) { return std::cos(x) - x; }, 1, 0, 0.7390851332151607},
        {"decreasing", [](double x) { return 3 - std::exp(x); }, 0, 5, std::log(3.0)},
        {"root at an end", [](double x) { return x - 1; }, 1, 4, 1},
        {"steep", [](double x) { return std::exp(40 * x) - 1e10; }, 0, 1, std::log(1e10) / 40},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The ends may come in either order, and an end that is itself a root counts.
        double r = ml_find_root([&](double x) { return k.f(x); }, st, k.a, k.b);
        EXPECT_EQ(st.code, 0);
        EXPECT_NEAR(r, k.root, 1e-8);
    }
}

TEST(FindRoot, ReportsMissingSignChangeAndPendingErrors) {
    ml_status st;
    ml_status_init(st);
    // x² + 1 never changes sign, so the call returns 0 with code 1.
    EXPECT_EQ(ml_find_root([](double x) { return x * x + 1; }, st, -1, 1), 0);
    EXPECT_EQ(st.code, 1);
    // A pending error: nothing is solved.
    EXPECT_EQ(ml_find_root([](double x) { return x; }, st, -1, 2), 0);
    EXPECT_EQ(st.code, 1);
}

TEST(FindRoot, BisectsWhatIsLeftWhenTheRoundsRunOut) {
    struct Case {
        const char* what;
        double (*f)(double);
        double a, b;
        int limit;
        double tol, root;
    } cases[] = {
        {"interpolation stalls for 256 rounds",
         [](double y) { return twoDiodeEquation(kStallingCell, 300, 0.453, y); }, -10, 10, 256,
         1e-9, -two_diode_reference::current(kStallingCell, 300, 0.453)},
        {"three rounds", [](double x) { return x * x * x - 2 * x - 5; }, 2, 3, 3, 1e-9,
         2.0945514815423265},
        {"no rounds", [](double x) { return std::cos(x) - x; }, 1, 0, 0, 1e-12, 0.7390851332151607},
        {"tolerance below the spacing of the doubles", [](double x) { return 3 - std::exp(x); }, 0,
         5, 3, 1e-300, std::log(3.0)},
        {"zero tolerance", [](double x) { return x * x * x - 2 * x - 5; }, 2, 3, 3, 0,
         2.0945514815423265},
        {"negative tolerance", [](double x) { return x * x * x - 2 * x - 5; }, 2, 3, 3, -1,
         2.0945514815423265},
        {"tolerance not a number", [](double x) { return x + 1e5; }, -1e300, 1e300, 2, NAN, -1e5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ml_status st;
        ml_status_init(st);
        // Each case caps the rounds and sets the tolerance the search stops at.
        st.iteration_limit = k.limit;
        st.tolerance = k.tol;
        int evaluations = 0;
        const double r = ml_find_root(
            [&](double x) {
                ++evaluations;
                return k.f(x);
            },
            st, k.a, k.b);
        EXPECT_EQ(st.code, 0);
        // Without a usable tolerance the bracket closes to neighbouring doubles.
        const double within = k.tol > 0 ? k.tol : 0.0;
        EXPECT_LE(std::fabs(r - k.root), std::max(within, 4 * DBL_EPSILON * std::fabs(k.root)));
        // Two ends, then more than one evaluation per round: the rounds did run out.
        EXPECT_GT(evaluations, k.limit + 2);
    }
}

TEST(FindRoot, StopsAtIterationLimit) {
    ml_status st;
    ml_status_init(st);
    st.iteration_limit = 3;
    st.tolerance = 0;
    // Three rounds and zero tolerance only bound the result inside the bracket (0, 1), with no
    // error reported.
    double r = ml_find_root([](double x) { return x - 0.123456789; }, st, 0, 1);
    EXPECT_EQ(st.code, 0);
    EXPECT_GT(r, 0);
    EXPECT_LT(r, 1);
}

TEST(ModelValue, SameResultsOnParallelThreads) {
    // Reference values come from one thread first. Each worker rebuilds its Cell, so any mismatch
    // can only come from state shared inside the library.
    std::vector<double> expected;
    for (int i = 0; i < 200; ++i) {
        Cell c;
        expected.push_back(ml_model_value(82, c.p, 7, c.e, -0.2 + 0.004 * i));
    }
    auto work = [&](bool& ok) {
        ok = true;
        for (int round = 0; round < 20; ++round)
            for (int i = 0; i < 200; ++i) {
                Cell c;
                if (ml_model_value(82, c.p, 7, c.e, -0.2 + 0.004 * i) != expected[i]) ok = false;
            }
    };
    bool ok1 = false, ok2 = false;
    // Each thread gets its own flag through std::ref, so the flags themselves are not shared.
    std::thread t1(work, std::ref(ok1)), t2(work, std::ref(ok2));
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

}  // namespace

// Model 83: the two-diode model with all seven parameters fitted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "libmath/ml_model.h"

namespace {

constexpr double kT306 = 306.15 * ML_BOLTZMANN_EV;

struct Cell {
    const char* what;
    double p[8];
};

// Parameter sets: a silicon cell near its fitted values; one with a large
// series resistance and a poor shunt, where the light current's dependence on
// the parameters (IL - ISC = ISC RS / RP + diode currents at ISC RS) is large;
// a dark diode (ISC = 0).
const Cell kCells[] = {
    {"silicon cell", {0.7603, 58.4, 8.66e-8, 1.373, 2.16e-6, 2.0, 0.038, 0}},
    {"large RS, poor shunt", {0.5, 3.0, 1e-9, 1.2, 5e-6, 1.9, 0.8, 0}},
    {"dark diode", {0, 1e4, 1e-11, 1.05, 1e-8, 2.0, 0.5, 0}},
};

// The implicit current solved by Newton's method to the last bit, independent of
// the program's root finder (which stops within 1e-9 A): finite differences of
// this one resolve the derivatives to about 1e-8.
double referenceCurrent(const double p[8], double x) {
    const double isc = p[0], rp = p[1], is1 = p[2], n1 = p[3], is2 = p[4], n2 = p[5], rs = p[6];
    const double n1kt = n1 * kT306, n2kt = n2 * kT306;
    const double il =
        isc + isc * rs / rp + is1 * std::expm1(isc * rs / n1kt) + is2 * std::expm1(isc * rs / n2kt);
    double e[8] = {0, 306.15, -10, 10, 1.12, 0, 0, 0};
    double start[8];
    std::copy(p, p + 8, start);
    double y = -ml_model_value(ML_MODEL_TWO_DIODE, start, 7, e, x);
    for (int k = 0; k < 8; ++k) {
        const double vj = x + rs * y;
        const double f =
            il - is1 * std::expm1(vj / n1kt) - is2 * std::expm1(vj / n2kt) - vj / rp - y;
        const double g =
            is1 * std::exp(vj / n1kt) / n1kt + is2 * std::exp(vj / n2kt) / n2kt + 1 / rp;
        y -= f / (-rs * g - 1);
    }
    return -y;
}

// d current / d p[i] by central differences with Richardson extrapolation
// (error of order h^4), from steps of 1e-3 of the parameter; one-sided (second
// order) for a parameter at 0, whose negative values the model would correct.
double difference(double (*current)(const double*, double), const double p[8], int i, double x) {
    auto at = [&](double offset) {
        double q[8];
        std::copy(p, p + 8, q);
        q[i] += offset;
        return current(q, x);
    };
    const double h = p[i] != 0 ? 1e-3 * std::fabs(p[i]) : 1e-6;
    if (p[i] == 0) return (-3 * at(0) + 4 * at(h) - at(2 * h)) / (2 * h);
    const double wide = (at(h) - at(-h)) / (2 * h);
    const double narrow = (at(h / 2) - at(-h / 2)) / h;
    return (4 * narrow - wide) / 3;
}

double modelCurrent(const double p[8], double x) {
    double q[8], e[8] = {0, 306.15, -10, 10, 1.12, 0, 0, 0};
    std::copy(p, p + 8, q);
    return ml_model_value(ML_MODEL_TWO_DIODE_ALL, q, 7, e, x);
}

TEST(TwoDiodeAllModel, ValueIsThatOfModel82BitForBit) {
    struct Extra {
        const char* what;
        double e[8];
    } extras[] = {
        {"default range", {0, 306.15, -10, 10, 1.12, 0, 0, 0}},
        {"narrow range without the root", {0, 306.15, -0.1, 0.1, 1.12, 0, 0, 0}},
        {"temperature out of range", {0, 1400, -10, 10, 1.12, 0, 0, 0}},
    };
    const double rsValues[] = {0.038, 0.01, 0.005, -1, 2e13};
    for (const Extra& ex : extras) {
        for (const Cell& cell : kCells) {
            for (double rs : rsValues) {
                for (double x : {-101.0, -0.3, 0.0, 0.25, 0.55, 0.62, 3.0}) {
                    SCOPED_TRACE(testing::Message()
                                 << ex.what << ", " << cell.what << ", RS " << rs << ", V " << x);
                    double p82[8], p83[8], e82[8], e83[8];
                    std::copy(cell.p, cell.p + 8, p82);
                    p82[6] = rs;
                    std::copy(p82, p82 + 8, p83);
                    std::copy(ex.e, ex.e + 8, e82);
                    std::copy(ex.e, ex.e + 8, e83);
                    const double i82 = ml_model_value(ML_MODEL_TWO_DIODE, p82, 7, e82, x);
                    const double i83 = ml_model_value(ML_MODEL_TWO_DIODE_ALL, p83, 7, e83, x);
                    EXPECT_EQ(std::memcmp(&i82, &i83, sizeof i82), 0) << i82 << " " << i83;
                    for (int k = 0; k < 8; ++k) EXPECT_EQ(p82[k], p83[k]) << "parameter " << k;
                    EXPECT_EQ(e83[0], x);
                }
            }
        }
    }
}

TEST(TwoDiodeAllModel, DerivativesMatchFiniteDifferencesOfTheImplicitCurrent) {
    for (const Cell& cell : kCells) {
        for (double x : {-0.3, 0.0, 0.3, 0.5, 0.58, 0.65}) {
            SCOPED_TRACE(testing::Message() << cell.what << ", V " << x);
            double p[8], d[8], e[8] = {0, 306.15, -10, 10, 1.12, 0, 0, 0};
            std::copy(cell.p, cell.p + 8, p);
            std::fill(d, d + 8, 99.0);
            ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, p, d, 7, e, x);
            EXPECT_EQ(d[7], 99.0);  // the spare entry is not written
            EXPECT_EQ(e[0], x);
            for (int i = 0; i < 7; ++i) {
                const double numeric = difference(referenceCurrent, p, i, x);
                const double scale = std::max(std::fabs(numeric), std::fabs(d[i]));
                EXPECT_NEAR(d[i], numeric, 1e-6 * scale + 1e-12) << "parameter " << i;
            }
        }
    }
}

// The same against the model's own values: coarser steps, because its solve
// stops within 1e-9 A.
TEST(TwoDiodeAllModel, DerivativesMatchFiniteDifferencesOfTheModelItself) {
    for (const Cell& cell : kCells) {
        for (double x : {0.0, 0.45, 0.6}) {
            SCOPED_TRACE(testing::Message() << cell.what << ", V " << x);
            double p[8], d[8], e[8] = {0, 306.15, -10, 10, 1.12, 0, 0, 0};
            std::copy(cell.p, cell.p + 8, p);
            ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, p, d, 7, e, x);
            for (int i = 0; i < 7; ++i) {
                const double h = 1e-3 * (p[i] != 0 ? std::fabs(p[i]) : 1e-3);
                const double numeric = difference(modelCurrent, p, i, x);
                EXPECT_NEAR(d[i], numeric, 1e-3 * std::fabs(numeric) + 2e-9 / h)
                    << "parameter " << i;
            }
        }
    }
}

// Below 0.01 ohm the value is the explicit form, which is the implicit current
// at RS = 0: six derivatives are the explicit form's, and d/dRS is the slope of
// the implicit current leaving RS = 0.
TEST(TwoDiodeAllModel, BelowOneCentiohmDerivativesAreThoseOfTheImplicitCurrentAtZero) {
    for (double x : {-0.2, 0.3, 0.55}) {
        SCOPED_TRACE(x);
        double p[8] = {0.7603, 58.4, 8.66e-8, 1.373, 2.16e-6, 2.0, 0.005, 0};
        double d[8], e[8] = {0, 306.15, -10, 10, 1.12, 0, 0, 0};
        ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, p, d, 7, e, x);
        for (int i = 0; i < 6; ++i) {
            const double numeric = difference(modelCurrent, p, i, x);
            EXPECT_NEAR(d[i], numeric, 1e-5 * std::fabs(numeric) + 1e-9) << "parameter " << i;
        }
        double atZero[8];
        std::copy(p, p + 8, atZero);
        atZero[6] = 0;
        const double slope = difference(referenceCurrent, atZero, 6, x);
        // Differences over the small parameters here resolve about 1e-6 only.
        EXPECT_NEAR(d[6], slope, 1e-5 * std::fabs(slope));
        EXPECT_NE(d[6], 0.0);
    }
}

TEST(TwoDiodeAllModel, DerivativesAreZeroWhereTheValueIsZeroAndAbsentWithoutData) {
    struct Case {
        const char* what;
        double x;
        double e[8];
        int count;
        bool extra;
        bool written;
    } cases[] = {
        {"no root within the range", 3.0, {0, 306.15, -10, 10, 1.12, 0, 0, 0}, 7, true, true},
        {"voltage beyond 100 V", 101, {0, 306.15, -10, 10, 1.12, 0, 0, 0}, 7, true, true},
        {"temperature out of range", 0.3, {0, 0.5, -10, 10, 1.12, 0, 0, 0}, 7, true, true},
        {"range end out of range", 0.3, {0, 306.15, -10, 11, 1.12, 0, 0, 0}, 7, true, true},
        {"no extra data", 0.3, {}, 7, false, false},
        {"more than 8 parameters", 0.3, {0, 306.15, -10, 10, 1.12, 0, 0, 0}, 9, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        double p[8] = {0.7603, 58.4, 8.66e-8, 1.373, 2.16e-6, 2.0, 0.038, 0};
        double d[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        double e[8];
        std::copy(k.e, k.e + 8, e);
        ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, p, d, k.count, k.extra ? e : nullptr, k.x);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(d[i], k.written ? 0.0 : 9.0) << "entry " << i;
        EXPECT_EQ(d[7], 9.0);
    }
}

TEST(TwoDiodeAllModel, DerivativesCorrectTheParametersAsTheValueDoes) {
    double p[8] = {0.5, 100, 1e-9, 2, 5, 0.2, -1, 7};
    double d[8], e[8] = {0, 300, -10, 10, 1.12, 0, 0, 0};
    ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, p, d, 7, e, 0.1);
    const double corrected[8] = {0.5, 100, 1e-9, 2, 1, 1, 1, 7};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], corrected[i]) << "parameter " << i;
}

// A fit asks for the derivatives right after the value at the same point; the
// result must not depend on what was evaluated before.
TEST(TwoDiodeAllModel, DerivativesDoNotDependOnThePreviousEvaluation) {
    const Cell& cell = kCells[0];
    auto derivatives = [&](double x, double before, double otherRs) {
        double q[8], e[8] = {0, 306.15, -10, 10, 1.12, 0, 0, 0};
        std::copy(cell.p, cell.p + 8, q);
        q[6] = otherRs;
        ml_model_value(ML_MODEL_TWO_DIODE_ALL, q, 7, e, before);
        double p[8], d[8];
        std::copy(cell.p, cell.p + 8, p);
        ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, p, d, 7, e, x);
        return std::vector<double>(d, d + 7);
    };
    for (double x : {0.1, 0.5}) {
        const std::vector<double> afterValue = derivatives(x, x, cell.p[6]);
        EXPECT_EQ(afterValue, derivatives(x, x + 0.01, cell.p[6]));
        EXPECT_EQ(afterValue, derivatives(x, x, cell.p[6] * 1.001));
    }
    // Other threads' evaluations in between change nothing either.
    std::vector<double> fromThread;
    std::thread t([&] { fromThread = derivatives(0.5, 0.2, 0.05); });
    t.join();
    EXPECT_EQ(fromThread, derivatives(0.5, 0.5, cell.p[6]));
}

}  // namespace

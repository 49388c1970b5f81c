// Model 83: the two-diode model with all seven parameters fitted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "libmath/ml_model.h"
#include "libmath/tests/two_diode_reference.h"

namespace {

constexpr double kT306 = 306.15;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Cell {
    const char* what;
    double p[8];
};

// Parameter sets: a silicon cell near its fitted values; one with a large
// series resistance and a poor shunt, where the light current's dependence on
// the parameters (IL - ISC = ISC RS / RP + diode currents at ISC RS) is large;
// a dark diode (ISC = 0); the silicon cell as one diode with series resistance
// (IS2 = 0); and both below the former 0.01 ohm switch and at RS = 0.
const Cell kCells[] = {
    {"silicon cell", {0.7603, 58.4, 8.66e-8, 1.373, 2.16e-6, 2.0, 0.038, 0}},
    {"large RS, poor shunt", {0.5, 3.0, 1e-9, 1.2, 5e-6, 1.9, 0.8, 0}},
    {"dark diode", {0, 1e4, 1e-11, 1.05, 1e-8, 2.0, 0.5, 0}},
    {"one diode with RS", {0.7603, 58.4, 8.66e-8, 1.373, 0, 2.0, 0.038, 0}},
    {"silicon cell, RS 0.01", {0.7603, 58.4, 8.66e-8, 1.373, 2.16e-6, 2.0, 0.01, 0}},
    {"silicon cell, RS 0.005", {0.7603, 58.4, 8.66e-8, 1.373, 2.16e-6, 2.0, 0.005, 0}},
    {"silicon cell, RS 0", {0.7603, 58.4, 8.66e-8, 1.373, 2.16e-6, 2.0, 0, 0}},
    {"one diode, RS 0.005", {0.7603, 58.4, 8.66e-8, 1.373, 0, 2.0, 0.005, 0}},
    {"one diode, RS 0", {0.7603, 58.4, 8.66e-8, 1.373, 0, 2.0, 0, 0}},
};

// The current to quadruple precision, independent of the program's solvers.
double referenceCurrent(const double p[8], double x) {
    return two_diode_reference::current(p, kT306, x);
}

// The step of a one-sided difference for a parameter at 0: ISC and RS in A
// and ohm, IS2 on the scale of saturation currents.
constexpr double kZeroStep[7] = {1e-6, 1e-6, 1e-12, 1e-6, 1e-12, 1e-6, 1e-6};

// d current / d p[i] by central differences with Richardson extrapolation
// (error of order h^4), from steps of 1e-3 of the parameter; one-sided (second
// order) for a parameter at 0, whose negative values the model would correct.
// `step` receives the step.
double difference(double (*current)(const double*, double), const double p[8], int i, double x,
                  double& step) {
    auto at = [&](double offset) {
        double q[8];
        std::copy(p, p + 8, q);
        q[i] += offset;
        return current(q, x);
    };
    const double h = p[i] != 0 ? 1e-3 * std::fabs(p[i]) : kZeroStep[i];
    step = h;
    if (p[i] == 0) return (-3 * at(0) + 4 * at(h) - at(2 * h)) / (2 * h);
    const double wide = (at(h) - at(-h)) / (2 * h);
    const double narrow = (at(h / 2) - at(-h / 2)) / h;
    return (4 * narrow - wide) / 3;
}

// The same for the reference current, in quadruple precision throughout (its
// values hold about 32 digits, so the differences are free of rounding), with
// steps of 1e-4 of the parameter (error about 1e-16 relative), or of 1e-12 from
// a parameter at 0.
double referenceDerivative(const double p[8], int i, double x) {
    using two_diode_reference::quad;
    auto at = [&](quad offset) {
        quad q[8];
        std::copy(p, p + 8, q);
        q[i] += offset;
        return two_diode_reference::currentQ(two_diode_reference::equation(q, quad(kT306)), x);
    };
    if (p[i] == 0) {
        const quad h = 1e-12;
        return static_cast<double>((-3 * at(0) + 4 * at(h) - at(2 * h)) / (2 * h));
    }
    const quad h = quad(1e-4) * quad(std::fabs(p[i]));
    const quad wide = (at(h) - at(-h)) / (2 * h);
    const quad narrow = (at(h / 2) - at(-h / 2)) / h;
    return static_cast<double>((4 * narrow - wide) / 3);
}

double modelCurrent(const double p[8], double x) {
    double q[8], e[8] = {0, kT306, -10, 10, 1.12, 0, 0, 0};
    std::copy(p, p + 8, q);
    return ml_model_value(ML_MODEL_TWO_DIODE_ALL, q, 7, e, x);
}

// Cells and modules (a series string of cells is one diode with n times the
// cell count; the model keeps n within [1, 20], so a 36-cell module's n kT is
// reached with n / 3.6 at 3.6 times the temperature), from RS = 0 to 5 ohm,
// each with IS2 = 0 and IS2 > 0: from -5 V to 0.2 V beyond the open-circuit
// voltage the current agrees with the reference to a few units in the last
// place of max(|I|, ISC).
TEST(TwoDiodeAllModel, MatchesTheReferenceOnCellsAndModules) {
    struct Device {
        const char* what;
        double t;
        double p[8];  // IS2 > 0; RS from the list
        std::vector<double> rs;
    } devices[] = {
        {"silicon cell",
         306.15,
         {0.7603, 58.4, 8.66e-8, 1.373, 2.16e-6, 2, 0, 0},
         {0, 1e-6, 1e-3, 0.005, 0.01, 0.038, 0.3, 1, 5}},
        {"silicon cell, n1 = 1",
         306.15,
         {0.7603, 58.4, 2e-10, 1, 2e-6, 2, 0, 0},
         {0, 1e-6, 1e-3, 0.005, 0.01, 0.038, 0.3, 1}},
        {"large cell",
         300,
         {9.5, 20, 1e-11, 1.0, 5e-7, 2, 0, 0},
         {0, 1e-6, 1e-4, 1e-3, 0.003, 0.01, 0.05}},
        {"small lab cell", 300, {0.05, 1e4, 1e-12, 1.1, 1e-9, 2, 0, 0}, {0, 0.01, 0.5, 5}},
        {"poor cell", 300, {0.5, 3, 1e-9, 1.2, 5e-6, 1.9, 0, 0}, {0, 0.01, 0.8, 2}},
        {"hot cell", 350, {3, 100, 1e-7, 1.5, 1e-5, 2, 0, 0}, {0, 0.01, 0.1}},
        {"10-cell string", 300, {3, 500, 1e-10, 11, 1e-7, 20, 0, 0}, {0, 0.01, 0.4, 5}},
        {"36-cell module", 1080, {5.0, 300, 1e-9, 12, 1e-6, 20, 0, 0}, {0, 1e-3, 0.5, 2, 5}},
    };
    for (const Device& device : devices) {
        for (double rs : device.rs) {
            for (bool secondDiode : {false, true}) {
                double cell[8];
                std::copy(device.p, device.p + 8, cell);
                cell[6] = rs;
                if (!secondDiode) cell[4] = 0;
                const double voc = two_diode_reference::openCircuitVoltage(cell, device.t);
                for (int k = 0; k <= 100; ++k) {
                    const double x = -5 + (voc + 5.2) * k / 100;
                    double p[8], e[8] = {0, device.t, -10, 10, 1.12, 0, 0, 0};
                    std::copy(cell, cell + 8, p);
                    const double i = ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, x);
                    const double reference = two_diode_reference::current(cell, device.t, x);
                    const double scale = std::max({std::fabs(reference), cell[0], 1e-12});
                    ASSERT_NEAR(i, reference, 1e-13 * scale)
                        << device.what << ", RS " << rs << ", IS2 " << cell[4] << ", V " << x;
                }
            }
        }
    }
}

// The dark diode: near 0 V its current is far below any ISC, and stays exact.
TEST(TwoDiodeAllModel, MatchesTheReferenceOnADarkDiode) {
    for (double rs : {0.0, 1e-6, 0.5, 50.0}) {
        for (double is2 : {0.0, 1e-8}) {
            double cell[8] = {0, 1e4, 1e-11, 1.05, is2, 2.0, rs, 0};
            for (double x : {-5.0, -0.1, -1e-9, 0.0, 1e-9, 0.1, 0.5, 0.8}) {
                double p[8];
                std::copy(cell, cell + 8, p);
                const double reference = referenceCurrent(cell, x);
                EXPECT_NEAR(modelCurrent(p, x), reference,
                            1e-13 * std::max(std::fabs(reference), 1e-12))
                    << "RS " << rs << ", IS2 " << is2 << ", V " << x;
            }
        }
    }
}

// Where model 82 solves its equation (RS from 0.01 ohm, currents within its
// +-10 A range), the two agree to its tolerance, 1e-9 A.
TEST(TwoDiodeAllModel, AgreesWithModel82WhereThatSolvesItsEquation) {
    const double rsValues[] = {0.038, 0.01, 0.5, -1, 2e13};  // -1 and 2e13 are corrected to 1
    for (const Cell& cell : kCells) {
        for (double rs : rsValues) {
            for (double x : {-0.3, 0.0, 0.25, 0.55, 0.62, 0.7}) {
                SCOPED_TRACE(testing::Message() << cell.what << ", RS " << rs << ", V " << x);
                double p82[8], p83[8], e82[8] = {0, kT306, -10, 10, 1.12, 0, 0, 0}, e83[8];
                std::copy(cell.p, cell.p + 8, p82);
                p82[6] = rs;
                std::copy(p82, p82 + 8, p83);
                std::copy(e82, e82 + 8, e83);
                const double i82 = ml_model_value(ML_MODEL_TWO_DIODE, p82, 7, e82, x);
                const double i83 = ml_model_value(ML_MODEL_TWO_DIODE_ALL, p83, 7, e83, x);
                EXPECT_NEAR(i83, i82, 1e-9);
                // The same corrections, but IS2 = 0 stays 0 for model 83.
                for (int k = 0; k < 8; ++k) {
                    if (k != 4 || cell.p[4] != 0) {
                        EXPECT_EQ(p82[k], p83[k]) << "parameter " << k;
                    }
                }
                EXPECT_EQ(p83[4], cell.p[4]);
                EXPECT_EQ(e83[0], x);
            }
        }
    }
}

// The current is continuous in RS down to RS = 0, where it is the explicit
// current: no step at the former 0.01 ohm switch, none near 0.
TEST(TwoDiodeAllModel, IsContinuousInSeriesResistanceDownToZero) {
    const double kt = kT306 * ML_BOLTZMANN_EV;
    struct Case {
        const char* what;
        double rs, nearby;
        double within;  // A (the former switch jumped by up to 2.4 A here)
    } cases[] = {
        {"across 0.01 ohm", 0.01 * (1 - 1e-9), 0.01 * (1 + 1e-9), 1e-8},
        {"at 0.01 ohm", 0.01, 0.01 * (1 - 1e-15), 1e-13},
        {"next to 0", 1e-300, 0, 1e-13},
        {"1 nano-ohm from 0", 1e-9, 0, 1e-6},
    };
    for (bool secondDiode : {false, true}) {
        for (const Case& k : cases) {
            for (double x : {-0.2, 0.3, 0.55, 0.65}) {
                SCOPED_TRACE(testing::Message()
                             << k.what << ", IS2 > 0: " << secondDiode << ", V " << x);
                double p[8] = {0.7603, 58.4, 8.66e-8, 1.373, secondDiode ? 2.16e-6 : 0, 2, k.rs, 0};
                double q[8];
                std::copy(p, p + 8, q);
                q[6] = k.nearby;
                const double i = modelCurrent(p, x);
                EXPECT_NEAR(i, modelCurrent(q, x), k.within);
                EXPECT_NEAR(i, referenceCurrent(p, x), 1e-13 * std::max(std::fabs(i), 0.7603));
            }
        }
    }
    // RS = 0 is the explicit form.
    for (double x : {-0.2, 0.3, 0.55, 0.65}) {
        double p[8] = {0.7603, 58.4, 8.66e-8, 1.373, 2.16e-6, 2, 0, 0};
        const double explicitForm = 8.66e-8 * std::expm1(x / (1.373 * kt)) +
                                    2.16e-6 * std::expm1(x / (2 * kt)) + x / 58.4 - 0.7603;
        EXPECT_NEAR(modelCurrent(p, x), explicitForm,
                    4e-16 * std::max(std::fabs(explicitForm), 1.0));
    }
}

// The corrections of model 82, but IS2 clamped to [0, 1]: 0 stays 0, for the
// value and the derivatives alike.
TEST(TwoDiodeAllModel, CorrectsParametersInPlace) {
    struct Case {
        double in[8];
        double out[8];
    } cases[] = {
        {{0.5, 100, 1e-9, 2, 5, 0.2, -1, 7}, {0.5, 100, 1e-9, 2, 1, 1, 1, 7}},
        {{0.5, 100, 1e-9, 2, 0, 25, 2e13, 7}, {0.5, 100, 1e-9, 2, 0, 1, 1, 7}},
        {{0.5, 100, 1e-9, 2, -1e-9, 2, 0, 7}, {0.5, 100, 1e-9, 2, 0, 2, 0, 7}},
        {{0.5, 100, 1e-9, 2, 1e-50, 2, 0.01, 7}, {0.5, 100, 1e-9, 2, 1e-50, 2, 0.01, 7}},
        {{-1, 0.0001, 5, 0.5, kNaN, kNaN, kNaN, 7}, {0, 1e6, 1, 1, 0, 1, 1, 7}},
        {{11, 2e15, 1e-50, 21, 0, 2, 0.038, 7}, {0, 1e6, 1e-42, 1, 0, 2, 0.038, 7}},
    };
    for (const Case& k : cases) {
        for (bool derivatives : {false, true}) {
            double p[8], d[8], e[8] = {0, 300, -10, 10, 1.12, 0, 0, 0};
            std::copy(k.in, k.in + 8, p);
            if (derivatives)
                ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, p, d, 7, e, 0.1);
            else
                ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, 0.1);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(p[i], k.out[i]) << "index " << i << (derivatives ? ", derivatives" : "");
        }
    }
}

// ISC above 10 A (a module's, an array's) is the model's when the current
// range reaches it, and corrected to 0 as before when it does not, whatever
// was evaluated before on the thread (the model remembers its last junction).
TEST(TwoDiodeAllModel, CurrentRangeSetsTheLimitOfIsc) {
    struct Case {
        double low, high, limit;
    } limits[] = {
        {-10, 10, 10},   {0, 0, 10},           {-20, 20, 20},     {-1, 13.5, 13.5},
        {-50, 1, 50},    {-2e4, 2e4, 10},      {kNaN, kNaN, 10},  {-1e4, 0, 1e4},
    };
    for (const Case& c : limits) {
        const double e[8] = {0, 300, c.low, c.high, 1.12, 0, 0, 0};
        EXPECT_EQ(ml_model_current_limit(e), c.limit) << c.low << " " << c.high;
    }
    const double module[8] = {13.5, 300, 5e-10, 1.1, 0, 2, 0.3, 0};
    for (int order = 0; order < 2; ++order) {
        for (double range : order == 0 ? std::vector<double>{20, 10} : std::vector<double>{10, 20}) {
            for (bool derivatives : {false, true}) {
                double p[8], d[8], e[8] = {0, 298.15, -range, range, 1.12, 0, 0, 60};
                std::copy(module, module + 8, p);
                double current = 0;
                if (derivatives)
                    ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, p, d, 7, e, 0.0);
                else
                    current = ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, 0.0);
                EXPECT_EQ(p[0], range >= 13.5 ? 13.5 : 0.0) << range << " " << derivatives;
                if (!derivatives) {
                    EXPECT_NEAR(current, range >= 13.5 ? -13.5 : 0.0, 1e-9) << range;
                }
            }
        }
    }
}

// A quiet NaN outside the domain (x within [-100, 100] V, T within [1, 1300] K)
// and where the current overflows; the current range entries only set the
// limit of ISC (below).
TEST(TwoDiodeAllModel, IsNaNOutsideItsDomainAndWhereItOverflows) {
    struct Case {
        const char* what;
        double p[8];
        double t, x;
    } cases[] = {
        {"voltage beyond 100 V", {0.76, 50, 3e-7, 1.5, 1e-6, 2, 0.036, 0}, 306, 100.5},
        {"voltage below -100 V", {0.76, 50, 3e-7, 1.5, 1e-6, 2, 0.036, 0}, 306, -101},
        {"voltage not a number", {0.76, 50, 3e-7, 1.5, 1e-6, 2, 0.036, 0}, 306, kNaN},
        {"temperature above 1300 K", {0.76, 50, 3e-7, 1.5, 1e-6, 2, 0.036, 0}, 1301, 0.3},
        {"temperature below 1 K", {0.76, 50, 3e-7, 1.5, 1e-6, 2, 0.036, 0}, 0.5, 0.3},
        {"temperature not a number", {0.76, 50, 3e-7, 1.5, 1e-6, 2, 0.036, 0}, kNaN, 0.3},
        {"explicit current overflows", {0.76, 50, 3e-7, 1.5, 1e-6, 2, 0, 0}, 306, 100},
        {"diode current at short circuit overflows", {10, 50, 3e-7, 1, 0, 2, 100, 0}, 300, 0.3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        double p[8], e[8] = {0, k.t, -10, 10, 1.12, 0, 0, 0};
        std::copy(k.p, k.p + 8, p);
        EXPECT_TRUE(std::isnan(ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, k.x)));
    }
    // Within the domain, the range entries make no difference, and currents
    // beyond 10 A are the model's.
    for (double x : {0.3, 2.0}) {
        double p[8] = {0.76, 50, 3e-7, 1.5, 1e-6, 2, 0.036, 0};
        const double inRange = modelCurrent(p, x);
        for (double range : {0.0, 0.1, 11.0, kNaN}) {
            double e[8] = {0, kT306, -range, range, 1.12, 0, 0, 0};
            EXPECT_EQ(ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, x), inRange) << range;
        }
        EXPECT_NEAR(inRange, referenceCurrent(p, x), 1e-13 * std::max(std::fabs(inRange), 0.76));
    }
    double p[8] = {0.76, 50, 3e-7, 1.5, 1e-6, 2, 0.036, 0};
    EXPECT_GT(modelCurrent(p, 2.0), 10);
}

TEST(TwoDiodeAllModel, DerivativesMatchFiniteDifferencesOfTheImplicitCurrent) {
    for (const Cell& cell : kCells) {
        for (double x : {-0.3, 0.0, 0.3, 0.5, 0.58, 0.65}) {
            SCOPED_TRACE(testing::Message() << cell.what << ", V " << x);
            double p[8], d[8], e[8] = {0, kT306, -10, 10, 1.12, 0, 0, 0};
            std::copy(cell.p, cell.p + 8, p);
            std::fill(d, d + 8, 99.0);
            ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, p, d, 7, e, x);
            EXPECT_EQ(d[7], 99.0);  // the spare entry is not written
            EXPECT_EQ(e[0], x);
            for (int i = 0; i < 7; ++i) {
                const double numeric = referenceDerivative(p, i, x);
                const double scale = std::max(std::fabs(numeric), std::fabs(d[i]));
                EXPECT_NEAR(d[i], numeric, 1e-9 * scale + 1e-15) << "parameter " << i;
            }
        }
    }
}

// The same against the model's own values: differences of doubles, whose
// rounding (a few units in the last place of the current) limits them to about
// 1e-14 |I| / h.
TEST(TwoDiodeAllModel, DerivativesMatchFiniteDifferencesOfTheModelItself) {
    for (const Cell& cell : kCells) {
        for (double x : {0.0, 0.45, 0.6}) {
            SCOPED_TRACE(testing::Message() << cell.what << ", V " << x);
            double p[8], d[8], e[8] = {0, kT306, -10, 10, 1.12, 0, 0, 0};
            std::copy(cell.p, cell.p + 8, p);
            ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, p, d, 7, e, x);
            const double current = std::max({std::fabs(modelCurrent(p, x)), p[0], 1e-12});
            for (int i = 0; i < 7; ++i) {
                double h;
                const double numeric = difference(modelCurrent, p, i, x, h);
                const double scale = std::max(std::fabs(numeric), std::fabs(d[i]));
                EXPECT_NEAR(d[i], numeric, 1e-6 * scale + 1e-14 * current / h) << "parameter " << i;
            }
        }
    }
}

// At RS = 0 d/dRS is the slope with which the current leaves RS = 0, not 0, so
// that a fit can move RS up from there; the derivatives are continuous there.
TEST(TwoDiodeAllModel, DerivativesAreContinuousDownToZeroSeriesResistance) {
    for (double is2 : {0.0, 2.16e-6}) {
        for (double x : {-0.2, 0.3, 0.55}) {
            SCOPED_TRACE(testing::Message() << "IS2 " << is2 << ", V " << x);
            double p[8] = {0.7603, 58.4, 8.66e-8, 1.373, is2, 2.0, 0, 0};
            double near[8] = {0.7603, 58.4, 8.66e-8, 1.373, is2, 2.0, 1e-12, 0};
            double d[8], dNear[8], e[8] = {0, kT306, -10, 10, 1.12, 0, 0, 0};
            ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, p, d, 7, e, x);
            ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, near, dNear, 7, e, x);
            EXPECT_NE(d[6], 0.0);
            for (int i = 0; i < 7; ++i)
                EXPECT_NEAR(dNear[i], d[i], 1e-9 * std::fabs(d[i]) + 1e-15) << "parameter " << i;
        }
    }
}

TEST(TwoDiodeAllModel, DerivativesAreNaNWhereTheValueIsAndAbsentWithoutData) {
    struct Case {
        const char* what;
        double x;
        double e[8];
        int count;
        bool extra;
        bool written;
    } cases[] = {
        {"voltage beyond 100 V", 101, {0, 306.15, -10, 10, 1.12, 0, 0, 0}, 7, true, true},
        {"temperature out of range", 0.3, {0, 0.5, -10, 10, 1.12, 0, 0, 0}, 7, true, true},
        {"the current overflows", 100, {0, 306.15, -10, 10, 1.12, 0, 0, 0}, 7, true, true},
        {"no extra data", 0.3, {}, 7, false, false},
        {"more than 8 parameters", 0.3, {0, 306.15, -10, 10, 1.12, 0, 0, 0}, 9, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        double p[8] = {0.7603, 58.4, 8.66e-8, 1.373, 2.16e-6, 2.0, 0.038, 0};
        if (k.x == 100) p[6] = 0;
        double d[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        double e[8];
        std::copy(k.e, k.e + 8, e);
        ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, p, d, k.count, k.extra ? e : nullptr, k.x);
        for (int i = 0; i < 7; ++i) {
            if (k.written)
                EXPECT_TRUE(std::isnan(d[i])) << "entry " << i;
            else
                EXPECT_EQ(d[i], 9.0) << "entry " << i;
        }
        EXPECT_EQ(d[7], 9.0);
    }
    // The current range entries are not used: derivatives at a point that model
    // 82's range would exclude.
    double p[8] = {0.7603, 58.4, 8.66e-8, 1.373, 2.16e-6, 2.0, 0.038, 0};
    double d[8], e[8] = {0, 306.15, -0.1, 0.1, 1.12, 0, 0, 0};
    ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, p, d, 7, e, 0.3);
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(std::isfinite(d[i])) << "entry " << i;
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

// Nor does the value: the constants a sweep reuses belong to one parameter set
// and temperature.
TEST(TwoDiodeAllModel, ValueDoesNotDependOnThePreviousEvaluation) {
    auto value = [](const double(&cell)[8], double t, double x) {
        double p[8], e[8] = {0, t, -10, 10, 1.12, 0, 0, 0};
        std::copy(cell, cell + 8, p);
        return ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, x);
    };
    const double a[8] = {0.7603, 58.4, 8.66e-8, 1.373, 2.16e-6, 2, 0.038, 0};
    double others[7][8];
    for (int i = 0; i < 7; ++i) {
        std::copy(a, a + 8, others[i]);
        others[i][i] *= 1.01;  // each parameter changed in turn
    }
    for (double x : {-0.2, 0.45, 0.62}) {
        const double fresh = value(a, 306.15, x);
        for (const auto& other : others) {
            value(other, 306.15, x);
            EXPECT_EQ(value(a, 306.15, x), fresh) << x;
        }
        value(a, 300, x);
        EXPECT_EQ(value(a, 306.15, x), fresh) << x;
        double fromThread = 0;
        std::thread t([&] {
            value(others[6], 306.15, x);
            fromThread = value(a, 306.15, x);
        });
        t.join();
        EXPECT_EQ(fromThread, fresh) << x;
    }
}

}  // namespace

namespace {

// A string of Ns cells: the model at n per cell with Ns in extra 7 is the
// model at n Ns, for the value and every derivative; 0 and values below 1
// count as one cell.
TEST(TwoDiodeAllModel, CellsInSeriesScaleTheIdealityFactors) {
    // (The string's ideality factors stay within the corrections' 1..20.)
    const double cell[8] = {8.2, 300, 5e-9, 1.3, 2e-7, 1.5, 0.35, 0};
    for (double cells : {8.0, 12.0}) {
        for (double x : {-2.0, 0.0, 15.0, 0.55 * cells}) {
            double a[8], b[8], da[8], db[8];
            std::copy(cell, cell + 8, a);
            std::copy(cell, cell + 8, b);
            b[3] *= cells;
            b[5] *= cells;
            double ea[8] = {0, 318.15, -10, 10, 1.12, 0, 0, cells};
            double eb[8] = {0, 318.15, -10, 10, 1.12, 0, 0, 0};
            const double ia = ml_model_value(ML_MODEL_TWO_DIODE_ALL, a, 7, ea, x);
            const double ib = ml_model_value(ML_MODEL_TWO_DIODE_ALL, b, 7, eb, x);
            ASSERT_TRUE(std::isfinite(ia)) << cells << " " << x;
            EXPECT_NEAR(ia, ib, 1e-12 * std::fmax(1.0, std::fabs(ib)));
            ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, a, da, 7, ea, x);
            ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, b, db, 7, eb, x);
            for (int k : {0, 1, 2, 4, 6}) EXPECT_NEAR(da[k], db[k], 1e-9 * std::fabs(db[k]) + 1e-15);
            // d/dn per cell is Ns times d/dn of the string.
            EXPECT_NEAR(da[3], cells * db[3], 1e-9 * std::fabs(cells * db[3]) + 1e-15);
        }
    }
    for (double none : {0.0, 0.5, -3.0, std::nan("")}) {
        double a[8], b[8];
        std::copy(cell, cell + 8, a);
        std::copy(cell, cell + 8, b);
        double ea[8] = {0, 300, -10, 10, 1.12, 0, 0, none};
        double eb[8] = {0, 300, -10, 10, 1.12, 0, 0, 1};
        EXPECT_EQ(ml_model_value(ML_MODEL_TWO_DIODE_ALL, a, 7, ea, 0.4),
                  ml_model_value(ML_MODEL_TWO_DIODE_ALL, b, 7, eb, 0.4));
    }
}

}  // namespace

namespace {

// ml_model_value_derivatives gives what ml_model_value and then
// ml_model_derivatives give, to the last bit, for every model: id 83 from one
// solve, the others by those two calls. Cases: one and two diodes, RS = 0,
// IS2 = 0 (its slope), cells in series, a parameter corrected in place, and
// points where id 83 gives NaN.
TEST(ModelValueDerivatives, EqualsTheValueAndThenTheDerivatives) {
    struct Case {
        const char* what;
        int id;
        double p[8];
        double cells;
        double x;
    } cases[] = {
        {"two diodes", ML_MODEL_TWO_DIODE_ALL, {0.76, 60, 1e-7, 1.4, 2e-6, 2, 0.04, 0}, 0, 0.45},
        {"two diodes at 0 V", ML_MODEL_TWO_DIODE_ALL, {0.76, 60, 1e-7, 1.4, 2e-6, 2, 0.04, 0}, 0, 0},
        {"one diode, IS2 = 0", ML_MODEL_TWO_DIODE_ALL, {0.76, 60, 3e-7, 1.5, 0, 2, 0.04, 0}, 0, 0.5},
        {"RS = 0", ML_MODEL_TWO_DIODE_ALL, {0.76, 60, 3e-7, 1.5, 1e-6, 2, 0, 0}, 0, -0.1},
        {"cells in series", ML_MODEL_TWO_DIODE_ALL, {8.2, 300, 5e-9, 1.3, 2e-7, 1.5, 0.35, 0}, 12, 6.5},
        {"n1 corrected", ML_MODEL_TWO_DIODE_ALL, {0.76, 60, 3e-7, 0.5, 1e-6, 2, 0.04, 0}, 0, 0.3},
        {"x outside the domain", ML_MODEL_TWO_DIODE_ALL, {0.76, 60, 3e-7, 1.5, 1e-6, 2, 0.04, 0}, 0, 150},
        {"overflow", ML_MODEL_TWO_DIODE_ALL, {10, 60, 1, 1, 1, 1, 1e9, 0}, 0, 90},
        {"model 82", ML_MODEL_TWO_DIODE, {0.76, 50, 3e-7, 1.5, 1e-6, 2, 0.036, 0}, 0, 0.4},
        {"model 81", ML_MODEL_ONE_DIODE, {0.76, 50, 3e-7, 1.5, 0, 0, 0, 0}, 0, 0.4},
        {"model 7", ML_MODEL_EXP, {1, 2, 0.5, 0, 0, 0, 0, 0}, 0, 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double a[8], b[8], da[8], db[8];
        std::copy(c.p, c.p + 8, a);
        std::copy(c.p, c.p + 8, b);
        std::fill(da, da + 8, -1.0);
        std::fill(db, db + 8, -1.0);
        double ea[8] = {0, 306.15, -10, 10, 1.12, 0, 0, c.cells};
        double eb[8] = {0, 306.15, -10, 10, 1.12, 0, 0, c.cells};
        // Another parameter set first, so that id 83's memory holds other constants.
        double other[8] = {0.5, 100, 1e-9, 1.2, 1e-8, 2, 0.01, 0};
        double eo[8] = {0, 300, -10, 10, 1.12, 0, 0, 0};
        ml_model_value(ML_MODEL_TWO_DIODE_ALL, other, 7, eo, 0.2);
        const double both = ml_model_value_derivatives(c.id, a, da, 7, ea, c.x);
        ml_model_value(ML_MODEL_TWO_DIODE_ALL, other, 7, eo, 0.2);
        const double value = ml_model_value(c.id, b, 7, eb, c.x);
        ml_model_derivatives(c.id, b, db, 7, eb, c.x);
        auto same = [](double u, double v) {
            return std::memcmp(&u, &v, sizeof u) == 0 || (std::isnan(u) && std::isnan(v));
        };
        EXPECT_TRUE(same(both, value)) << both << " " << value;
        for (int k = 0; k < 8; ++k) {
            EXPECT_TRUE(same(da[k], db[k])) << k << ": " << da[k] << " " << db[k];
            EXPECT_TRUE(same(a[k], b[k])) << k;
            EXPECT_TRUE(same(ea[k], eb[k])) << k;
        }
    }
}

}  // namespace

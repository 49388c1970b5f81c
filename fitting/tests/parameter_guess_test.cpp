#include "fitting/parameter_guess.h"

#include <gtest/gtest.h>

#include "fitting/pv_performance.h"
#include "fitting_test_support.h"
#include "libmath/ml_fit.h"
#include "libmath/ml_linefit.h"

using fittest::Environment;

namespace {

// A new document's fit record with marks in the slots the guess must not touch.
void markUntouched(fit_t& fit) {
    fit.params[4] = 3e-9;  // IS2
    fit.params[5] = 1.8;   // n2
    fit.free_flags[4] = 1;
}

TEST(ParameterGuess, EightPointsAreTooFew) {
    Environment env;
    auto doc = env.newDocument();
    fittest::setData(*doc, {-0.1, 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6},
                     {-1, -1, -0.99, -0.9, -0.7, -0.3, 0.2, 0.9});
    const fit_t before = doc->data()->fits[0];
    const ParameterGuess g = guessParameters(*doc);
    EXPECT_FALSE(g.ran);
    EXPECT_EQ(env.messages(),
              QStringList{QStringLiteral("Cannot guess parameters: number of points too small.")});
    EXPECT_EQ(std::memcmp(&before, &doc->data()->fits[0], sizeof before), 0);
}

TEST(ParameterGuess, CharacteristicStartingAtPositiveVoltageKeepsStartValues) {
    Environment env;
    auto doc = env.newDocument();
    const std::vector<double> v = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    const std::vector<double> i = {-1, -0.99, -0.98, -0.9, -0.7, -0.3, 0.2, 0.9, 1.8};
    fittest::setData(*doc, v, i);
    fit_t& fit = doc->data()->fits[0];
    markUntouched(fit);
    const double iscBefore = fit.params[0];
    const ParameterGuess g = guessParameters(*doc);
    ASSERT_TRUE(g.ran);
    EXPECT_EQ(g.isc, 0);
    EXPECT_EQ(fit.params[0], iscBefore);
    EXPECT_EQ(fit.free_flags[0], 1);
    EXPECT_EQ(fit.params[1], 1e6);
    EXPECT_EQ(fit.free_flags[1], 1);
    EXPECT_EQ(fit.params[2], 1e-12);
    EXPECT_EQ(fit.params[3], 1);
    // The end of the curve: A = I[N-2] > 0, g = dI / dV, Rb = (A / g - Vt) / A.
    const double vt = 300 * 8.6173429e-5;
    const double a = 0.9;
    const double slope = (1.8 - 0.2) / (0.9 - 0.7);
    const double rb = (a / slope - vt) / a;
    EXPECT_EQ(g.rb, rb);
    EXPECT_EQ(fit.params[6], std::min(1.0, rb));
    EXPECT_EQ(fit.params[4], 3e-9);
    EXPECT_EQ(fit.params[5], 1.8);
    EXPECT_EQ(fit.free_flags[4], 1);
}

TEST(ParameterGuess, ExampleMeasurementFixesIscAndRp) {
    Environment env;
    auto doc = env.newDocument();
    ASSERT_TRUE(fittest::loadExample(*doc));
    fit_t& fit = doc->data()->fits[0];
    fit.extra[1] = 306.15;
    markUntouched(fit);
    const ParameterGuess g = guessParameters(*doc);
    ASSERT_TRUE(g.ran);
    EXPECT_TRUE(env.messages().isEmpty());
    // ISC from the two points around 0 V, fixed.
    EXPECT_EQ(g.scIndex, 3);
    EXPECT_EQ(fit.params[0], 0.7605);
    EXPECT_EQ(fit.free_flags[0], 0);
    // RP from the four-point line at short circuit (points 3..6), fixed.
    const double* v = doc->data()->data[0].values;
    const double* i = doc->data()->data[1].values;
    double intercept = 0, slope = 0;
    int flag = 0;
    ml_linefit4(v + 3, i + 3, intercept, slope, flag);
    ASSERT_GT(slope, 0);
    EXPECT_TRUE(g.rpFromLine);
    EXPECT_EQ(fit.params[1], 1 / slope);
    EXPECT_EQ(fit.free_flags[1], 0);
    // Open circuit at point 23 of 26: too near the end for the exponential fit.
    EXPECT_EQ(g.ocIndex, 23);
    EXPECT_FALSE(g.exponentialFit);
    EXPECT_EQ(fit.params[2], 1e-12);
    EXPECT_EQ(fit.params[3], 1);
    // RS: the smaller of the open-circuit slope and the end-of-curve estimate.
    // Here (A / g - Vt) / A is negative, so the record keeps its RS.
    EXPECT_GT(g.ra, 0.0);
    EXPECT_LT(g.rb, 0.0);
    EXPECT_EQ(g.rs, g.rb);
    EXPECT_EQ(fit.params[6], 10);
    EXPECT_EQ(fit.params[4], 3e-9);
    EXPECT_EQ(fit.params[5], 1.8);
}

TEST(ParameterGuess, ExponentialFitBeyondOpenCircuitGivesTheDiode) {
    Environment env;
    auto doc = env.newDocument();
    // A one-diode cell measured beyond VOC: IS1 and n1 come from a + b exp(c V)
    // (a = 0 fixed, b = 1e-12 and c = 1 / Vt to start, 100 iterations, damping
    // 1, tolerance 1e-9) fitted to the six points after the open-circuit point.
    const double params[7] = {0.001, 1e4, 2e-9, 1.5, 0, 2, 0};
    std::vector<double> v, i;
    fittest::modelCurve(40, -0.2, 0.9, params, 300, v, i);
    fittest::setData(*doc, v, i);
    const ParameterGuess g = guessParameters(*doc);
    ASSERT_TRUE(g.ran);
    const int m = g.ocIndex;
    ASSERT_GT(m, 3);
    ASSERT_LT(m, 40 - 7);
    EXPECT_TRUE(g.exponentialFit);

    const double vt = 300 * 8.6173429e-5;
    double a[3] = {0, 1e-12, 1 / vt};
    double s[3];
    const int free[3] = {0, 1, 1};
    const double w[6] = {1, 1, 1, 1, 1, 1};
    int iterations = 100;
    double lambda = 1;
    ml_status st;
    ml_status_reset(st);
    ml_fit_levmarq(ML_MODEL_EXP, &v[size_t(m + 1)], &i[size_t(m + 1)], w, 6, a, s, free, 3, nullptr,
                   iterations, lambda, st);
    ASSERT_EQ(st.code, 0);
    const fit_t& fit = doc->data()->fits[0];
    EXPECT_EQ(fit.params[2], a[1]);
    EXPECT_EQ(fit.params[3], 1 / (a[2] * vt));
    EXPECT_GT(fit.params[3], 1.0);
    EXPECT_LT(fit.params[3], 3.0);
    // With A = I[N-2] > 0 the end-of-curve estimate uses n1.
    EXPECT_EQ(g.rb, (g.a / g.g - vt * fit.params[3]) / g.a);
}

TEST(ParameterGuess, CollinearPointsAtOneVoltageKeepTheTwoPointShunt) {
    Environment env;
    auto doc = env.newDocument();
    const std::vector<double> v = {-0.2, -0.1, 0.0,  0.0, 0.0,  0.0, 0.1,
                                   0.2,  0.3,  0.35, 0.4, 0.45, 0.5, 0.55};
    const std::vector<double> i = {-1.0, -0.99, -0.98, -0.97, -0.96, -0.95, -0.9,
                                   -0.8, -0.6,  -0.4,  -0.1,  0.2,   0.5,   0.9};
    fittest::setData(*doc, v, i);
    const ParameterGuess g = guessParameters(*doc);
    ASSERT_EQ(g.scIndex, 2);
    EXPECT_FALSE(g.rpFromLine);
    const fit_t& fit = doc->data()->fits[0];
    EXPECT_EQ(fit.params[1], (v[3] - v[1]) / (i[3] - i[1]));
    EXPECT_EQ(fit.free_flags[1], 1);
}

TEST(ParameterGuess, FailedExponentialFitFallsBackToStartValues) {
    Environment env;
    auto doc = env.newDocument();
    // Beyond open circuit the current falls again, below zero: the best
    // exponential has b < 0.
    const std::vector<double> v = {-0.2, -0.1, 0.0, 0.1,  0.2, 0.3,  0.4, 0.45,
                                   0.5,  0.55, 0.6, 0.65, 0.7, 0.75, 0.8, 0.85};
    const std::vector<double> i = {-1.0, -0.99, -0.98, -0.97, -0.95, -0.9, -0.5, 0.3,
                                   0.28, 0.1,   -0.1,  -0.3,  -0.5,  -0.7, 0.3,  0.5};
    fittest::setData(*doc, v, i);
    fit_t& fit = doc->data()->fits[0];
    fit.params[2] = 5e-10;
    fit.params[3] = 1.7;
    const ParameterGuess g = guessParameters(*doc);
    ASSERT_EQ(g.ocIndex, 7);
    EXPECT_FALSE(g.exponentialFit);
    EXPECT_EQ(fit.params[2], 1e-12);
    EXPECT_EQ(fit.params[3], 1);
}

TEST(ParameterGuess, LeavesTheCallersStatusRecordAlone) {
    Environment env;
    auto doc = env.newDocument();
    ASSERT_TRUE(fittest::loadExample(*doc));
    ml_status& status = env.host.status();
    status.code = 1;
    ml_status_set_message(status, u"pending");
    guessParameters(*doc);
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(ml_status_message(status), u"pending");
    EXPECT_EQ(doc->data()->fits[0].params[0], 0.7605);
}

}  // namespace

// The bounded Levenberg-Marquardt fit, and the two-diode fit (model 83) that
// runs within the range check's bounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "libmath/ml_fit.h"
#include "libmath/ml_model.h"
#include "libmath/ml_number.h"

namespace {

// A model given by callables that records the range of every parameter it was
// evaluated at (values and derivatives alike), before any correction.
struct RecordingModel {
    std::function<double(double* p, double x)> f;
    std::function<void(double* p, double* d, double x)> df;
    int count = 0;
    double lowest[8], highest[8];

    RecordingModel(std::function<double(double*, double)> value,
                   std::function<void(double*, double*, double)> derivatives, int m)
        : f(std::move(value)), df(std::move(derivatives)), count(m) {
        std::fill(lowest, lowest + 8, HUGE_VAL);
        std::fill(highest, highest + 8, -HUGE_VAL);
    }
    void record(const double* p) {
        for (int i = 0; i < count; ++i) {
            lowest[i] = std::fmin(lowest[i], p[i]);
            highest[i] = std::fmax(highest[i], p[i]);
        }
    }
    ml_fit_function get() { return {&RecordingModel::value, &RecordingModel::derivatives, this}; }
    static double value(void* context, double* p, int, double x) {
        auto* self = static_cast<RecordingModel*>(context);
        self->record(p);
        return self->f(p, x);
    }
    static void derivatives(void* context, double* p, double* d, int, double x) {
        auto* self = static_cast<RecordingModel*>(context);
        self->record(p);
        self->df(p, d, x);
    }
};

struct Characteristic {
    std::vector<double> v, i;
};

Characteristic rtcFrance() {
    Characteristic c;
    std::ifstream in(std::string(JM_SHARED_DATA_DIR) + "/rtc-france-33C.txt");
    std::string titles;
    std::getline(in, titles);
    double v, i;
    while (in >> v >> i) {
        c.v.push_back(v);
        c.i.push_back(i);
    }
    return c;
}

std::string message(const ml_status& status) {
    return ml_to_utf8(ml_status_message(status));
}

// A fit of model 83 (or of a recording wrapper around it) with its in/out values.
struct DiodeFit {
    double a[8];
    double s[8] = {};
    int free[8] = {1, 1, 1, 1, 1, 1, 1, 0};
    double extra[8] = {0, 306.15, -10, 10, 1.12, 0, 0, 0};
    int iterations = 256;
    double lambda = 10;
    ml_status status;
    double chi = 0;

    explicit DiodeFit(const double (&start)[8]) {
        std::copy(start, start + 8, a);
        ml_status_reset(status);
    }
    double run(const Characteristic& c, const ml_fit_bounds* bounds = nullptr) {
        const std::vector<double> w(c.v.size(), 1.0);
        const int n = static_cast<int>(c.v.size());
        chi = bounds ? ml_fit_levmarq_bounded(ML_MODEL_TWO_DIODE_ALL, c.v.data(), c.i.data(),
                                              w.data(), n, a, s, free, 7, extra, *bounds,
                                              iterations, lambda, status)
                     : ml_fit_levmarq(ML_MODEL_TWO_DIODE_ALL, c.v.data(), c.i.data(), w.data(), n,
                                      a, s, free, 7, extra, iterations, lambda, status);
        return chi;
    }
    // Root-mean-square error of the model current against the points.
    double rmse(const Characteristic& c) {
        double sum = 0;
        for (size_t k = 0; k < c.v.size(); ++k) {
            double p[8];
            std::copy(a, a + 8, p);
            const double r = c.i[k] - ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, extra, c.v[k]);
            sum += r * r;
        }
        return std::sqrt(sum / static_cast<double>(c.v.size()));
    }
};

// ---------------------------------------------------------------------------
// Bounded steps on small models whose answers are known.

// y = a0 + a1 x on points of slope 2, with a1 limited to [-10, 1]: the fit
// stops on the bound, holds a1 there, and a0 is the best intercept for a1 = 1.
TEST(BoundedFit, StopsOnTheBoundThatTheFreeOptimumLiesBeyond) {
    const std::vector<double> x = {0, 1, 2, 3, 4, 5};
    const std::vector<double> y = {0.1, 2.0, 4.2, 5.9, 8.1, 10.0};
    RecordingModel model([](double* p, double t) { return p[0] + p[1] * t; },
                         [](double*, double* d, double t) {
                             d[0] = 1;
                             d[1] = t;
                         },
                         2);
    const double lower[2] = {-100, -10}, upper[2] = {100, 1};
    double a[2] = {0, 0}, s[2];
    const int free[2] = {1, 1};
    const std::vector<double> w(x.size(), 1.0);
    int iterations = 100;
    double lambda = 1;
    ml_status status;
    ml_status_reset(status);
    ml_fit_function fn = model.get();
    const double chi =
        ml_fit_levmarq_function_bounded(fn, x.data(), y.data(), w.data(), 6, a, s, free, 2,
                                        {lower, upper}, iterations, lambda, status);
    ASSERT_EQ(status.code, 0) << message(status);
    EXPECT_EQ(message(status), "Done.");
    EXPECT_EQ(a[1], 1.0);
    double intercept = 0, sum = 0;
    for (size_t k = 0; k < x.size(); ++k) intercept += (y[k] - x[k]) / 6;
    for (size_t k = 0; k < x.size(); ++k) sum += std::pow(y[k] - intercept - x[k], 2);
    EXPECT_NEAR(a[0], intercept, 1e-9);
    EXPECT_NEAR(chi, std::sqrt(sum / (6 - 2)), 1e-9);
    // The parameter held on its bound has no standard error; the other has one.
    EXPECT_EQ(s[1], 0.0);
    EXPECT_NEAR(s[0], chi / std::sqrt(6.0), 1e-9);
    EXPECT_LE(model.highest[1], 1.0);
}

// y = a x with a in [1e-3, 1e3] (a range above 0: a logarithmic scale) moves by
// at most a factor of 10 per step; with a range that reaches 0 it takes the
// whole step at once, as the unbounded fit does.
TEST(BoundedFit, AParameterOnALogarithmicScaleMovesAtMostTenfoldPerStep) {
    const std::vector<double> x = {1, 2, 3, 4};
    const std::vector<double> y = {500, 1000, 1500, 2000};
    struct Case {
        const char* what;
        double lower, upper;
        double afterOne;
    } cases[] = {
        {"range above 0", 1e-3, 1e3, 10},
        {"range from 0", 0, 1e3, 500},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RecordingModel model([](double* p, double t) { return p[0] * t; },
                             [](double*, double* d, double t) { d[0] = t; }, 1);
        double a[1] = {1}, s[1];
        const int free[1] = {1};
        const std::vector<double> w(x.size(), 1.0);
        int iterations = 1;
        double lambda = 1e-12;
        ml_status status;
        ml_status_reset(status);
        ml_fit_function fn = model.get();
        ml_fit_levmarq_function_bounded(fn, x.data(), y.data(), w.data(), 4, a, s, free, 1,
                                        {&k.lower, &k.upper}, iterations, lambda, status);
        EXPECT_EQ(message(status), "Too many iterations.");
        EXPECT_NEAR(a[0], k.afterOne, 1e-9 * k.afterOne);
        EXPECT_LE(model.highest[0], k.afterOne * (1 + 1e-12));
    }
}

TEST(BoundedFit, StartsOnTheNearerBoundWhenTheStartLiesOutside) {
    const std::vector<double> x = {0, 1, 2, 3};
    const std::vector<double> y = {5, 5, 5, 5};
    struct Case {
        const char* what;
        double start;
    } cases[] = {{"above", 50}, {"below", -50}, {"not a number", NAN}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RecordingModel model([](double* p, double) { return p[0]; },
                             [](double*, double* d, double) { d[0] = 1; }, 1);
        const double lower = 1, upper = 3;
        double a[1] = {k.start}, s[1];
        const int free[1] = {1};
        const std::vector<double> w(x.size(), 1.0);
        int iterations = 20;
        double lambda = 1;
        ml_status status;
        ml_status_reset(status);
        ml_fit_function fn = model.get();
        ml_fit_levmarq_function_bounded(fn, x.data(), y.data(), w.data(), 4, a, s, free, 1,
                                        {&lower, &upper}, iterations, lambda, status);
        EXPECT_EQ(status.code, 0) << message(status);
        EXPECT_EQ(a[0], 3.0);  // the data ask for 5: the fit ends on the upper bound
        EXPECT_GE(model.lowest[0], 1.0);
        EXPECT_LE(model.highest[0], 3.0);
    }
}

TEST(BoundedFit, CrossedBoundsAreAnEvaluationError) {
    const std::vector<double> x = {0, 1, 2}, y = {1, 2, 3}, w = {1, 1, 1};
    RecordingModel model([](double* p, double t) { return p[0] + t; },
                         [](double*, double* d, double) { d[0] = 1; }, 1);
    const double lower = 2, upper = 1;
    double a[1] = {1.5}, s[1];
    const int free[1] = {1};
    int iterations = 20;
    double lambda = 1;
    ml_status status;
    ml_status_reset(status);
    ml_fit_function fn = model.get();
    EXPECT_EQ(ml_fit_levmarq_function_bounded(fn, x.data(), y.data(), w.data(), 3, a, s, free, 1,
                                              {&lower, &upper}, iterations, lambda, status),
              1.0);
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(message(status), "Parameters evaluation error.");
    EXPECT_EQ(a[0], 1.5);
}

// The undamped start (free parameters set to 0) would leave the bounds; a
// bounded fit given a damping of 0 starts at the lowest damping instead.
TEST(BoundedFit, ZeroDampingStartsAtTheLowestDamping) {
    const std::vector<double> x = {1, 2, 3, 4}, y = {2.1, 3.9, 6.2, 7.8}, w = {1, 1, 1, 1};
    auto fit = [&](double startLambda, double* a) {
        RecordingModel model([](double* p, double t) { return p[0] * t; },
                             [](double*, double* d, double t) { d[0] = t; }, 1);
        const double lower = 1, upper = 10;
        double s[1];
        const int free[1] = {1};
        int iterations = 50;
        ml_status status;
        ml_status_reset(status);
        ml_fit_function fn = model.get();
        ml_fit_levmarq_function_bounded(fn, x.data(), y.data(), w.data(), 4, a, s, free, 1,
                                        {&lower, &upper}, iterations, startLambda, status);
        EXPECT_EQ(status.code, 0) << message(status);
        EXPECT_GE(model.lowest[0], 1.0);
        return iterations;
    };
    double fromZero[1] = {5}, fromLowest[1] = {5};
    EXPECT_EQ(fit(0.0, fromZero), fit(1e-12, fromLowest));
    EXPECT_EQ(fromZero[0], fromLowest[0]);
    EXPECT_NEAR(fromZero[0], (2.1 + 2 * 3.9 + 3 * 6.2 + 4 * 7.8) / 30, 1e-12);
}

// y = x / R, with R stepped as the conductance 1/R: the model is linear in it,
// so the fit gets there in fewer steps than steps of R itself, which
// overshoot. The caller gets R and its error back.
TEST(BoundedFit, AReciprocalParameterIsSteppedAsItsReciprocal) {
    const std::vector<double> x = {-0.2, -0.1, 0.1, 0.2, 0.3};
    std::vector<double> y;
    for (double t : x) y.push_back(t / 50);
    y[2] += 1e-4;
    y[3] -= 1e-4;
    const std::vector<double> w(x.size(), 1.0);
    const double lower = 0.001, upper = 1e13;
    auto fit = [&](const int* reciprocal, double& r, double& error) {
        RecordingModel model([](double* p, double t) { return t / p[0]; },
                             [](double* p, double* d, double t) { d[0] = -t / (p[0] * p[0]); }, 1);
        double a[1] = {200}, s[1];
        const int free[1] = {1};
        int iterations = 20;
        double lambda = 1;
        ml_status status;
        ml_status_reset(status);
        ml_fit_function fn = model.get();
        ml_fit_levmarq_function_bounded(fn, x.data(), y.data(), w.data(), 5, a, s, free, 1,
                                        {&lower, &upper, reciprocal}, iterations, lambda, status);
        r = a[0];
        error = s[0];
        EXPECT_GE(model.lowest[0], lower);
        return status.code == 0 && ml_status_message(status) == u"Done." ? iterations : -1;
    };
    const int reciprocal[1] = {1};
    double r = 0, error = 0;
    const int steps = fit(reciprocal, r, error);
    ASSERT_GT(steps, 0);
    // The least-squares conductance and its error, by hand.
    double sxx = 0, sxy = 0;
    for (size_t k = 0; k < x.size(); ++k) {
        sxx += x[k] * x[k];
        sxy += x[k] * y[k];
    }
    const double g = sxy / sxx;
    double chi2 = 0;
    for (size_t k = 0; k < x.size(); ++k) chi2 += std::pow(y[k] - g * x[k], 2);
    const double gError = std::sqrt(chi2 / (5 - 1) / sxx);
    EXPECT_NEAR(r, 1 / g, 1e-9 / g);
    EXPECT_NEAR(error, gError / (g * g), 1e-6 * gError / (g * g));

    double direct = 0;
    const int directSteps = fit(nullptr, direct, error);
    EXPECT_GT(directSteps, steps);
}

// A parameter that the reciprocal stepping holds (on its bound) comes back to
// the last bit.
TEST(BoundedFit, AReciprocalParameterThatDoesNotMoveKeepsItsValue) {
    const std::vector<double> x = {1, 2, 3}, y = {10, 20, 30}, w = {1, 1, 1};
    RecordingModel model([](double* p, double t) { return t / p[0]; },
                         [](double* p, double* d, double t) { d[0] = -t / (p[0] * p[0]); }, 1);
    const double lower = 0.3, upper = 7;
    const int reciprocal[1] = {1};
    double a[1] = {0.3}, s[1];  // the data ask for 0.1: below the range
    const int free[1] = {1};
    int iterations = 20;
    double lambda = 1;
    ml_status status;
    ml_status_reset(status);
    ml_fit_function fn = model.get();
    ml_fit_levmarq_function_bounded(fn, x.data(), y.data(), w.data(), 3, a, s, free, 1,
                                    {&lower, &upper, reciprocal}, iterations, lambda, status);
    EXPECT_EQ(status.code, 0) << message(status);
    EXPECT_EQ(a[0], 0.3);
    EXPECT_EQ(s[0], 0.0);
}

// ---------------------------------------------------------------------------
// The two-diode fit.

// From a poor start on the measured characteristic, the unbounded engine sends
// RP, IS1 and n1 negative; the two-diode fit never evaluates the model outside
// the range check's bounds and ends with a proper fit.
TEST(TwoDiodeFit, NeverLeavesTheRangeCheckBounds) {
    const Characteristic c = rtcFrance();
    ASSERT_EQ(c.v.size(), 26u);
    const double start[8] = {0.76, 50, 1e-12, 1, 1e-9, 2, 0.2, 0};
    auto run = [&](bool bounded, RecordingModel& model, DiodeFit& fit) {
        ml_fit_function fn = model.get();
        const std::vector<double> w(c.v.size(), 1.0);
        if (bounded)
            fit.chi = ml_fit_levmarq_function_bounded(
                fn, c.v.data(), c.i.data(), w.data(), 26, fit.a, fit.s, fit.free, 7,
                {ML_TWO_DIODE_LOWER, ML_TWO_DIODE_UPPER, ML_TWO_DIODE_STEPPING}, fit.iterations,
                fit.lambda, fit.status);
        else
            fit.chi =
                ml_fit_levmarq_function(fn, c.v.data(), c.i.data(), w.data(), 26, fit.a, fit.s,
                                        fit.free, 7, fit.iterations, fit.lambda, fit.status);
    };
    auto makeModel = [](DiodeFit& fit) {
        return RecordingModel(
            [&fit](double* p, double x) {
                return ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, fit.extra, x);
            },
            [&fit](double* p, double* d, double x) {
                ml_model_derivatives(ML_MODEL_TWO_DIODE_ALL, p, d, 7, fit.extra, x);
            },
            7);
    };

    DiodeFit unbounded(start);
    RecordingModel free = makeModel(unbounded);
    run(false, free, unbounded);
    EXPECT_LT(std::min({free.lowest[1], free.lowest[2], free.lowest[3]}), 0.0);

    DiodeFit bounded(start);
    RecordingModel kept = makeModel(bounded);
    run(true, kept, bounded);
    ASSERT_EQ(bounded.status.code, 0) << message(bounded.status);
    EXPECT_EQ(message(bounded.status), "Done.");
    for (int i = 0; i < 7; ++i) {
        EXPECT_GE(kept.lowest[i], ML_TWO_DIODE_LOWER[i]) << "parameter " << i;
        EXPECT_LE(kept.highest[i], ML_TWO_DIODE_UPPER[i]) << "parameter " << i;
        EXPECT_TRUE(std::isfinite(bounded.a[i]));
    }
    EXPECT_LT(bounded.rmse(c), 1e-3);

    // ml_fit_levmarq runs model 83 within the same bounds.
    DiodeFit byId(start);
    byId.run(c);
    EXPECT_EQ(byId.status.code, 0);
    EXPECT_EQ(byId.chi, bounded.chi);
    EXPECT_EQ(byId.iterations, bounded.iterations);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(byId.a[i], bounded.a[i]) << "parameter " << i;
}

// The stepping of the two-diode fit (1/RP, ln IS, 1/n) changes the way, not
// the goal: from the same start it reaches the optimum that the fit stepping
// only RP as a conductance reaches, on the measured cell and on 512 generated
// points with 1 mA of noise, with one diode and with two.
TEST(TwoDiodeFit, TheSteppingReachesTheSameOptimum) {
    const Characteristic measured = rtcFrance();
    Characteristic generated;
    std::mt19937 generator(3);
    auto uniform = [&] { return static_cast<double>(generator()) / 4294967295.0 - 0.5; };
    for (int j = 0; j < 512; ++j) {
        const double v = -0.2 + 0.86 * j / 511;
        double p[8] = {0.76, 60, 1e-7, 1.4, 2e-6, 2, 0.04, 0};
        double e[8] = {0, 306.15, -10, 10, 1.12, 0, 0, 0};
        generated.v.push_back(v);
        generated.i.push_back(ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, v) +
                              2e-3 * (uniform() + uniform() + uniform()));
    }
    const double start[8] = {0.76, 100, 1e-8, 1.3, 1e-6, 2, 0.01, 0};
    const int onlyRp[8] = {0, ML_STEP_RECIPROCAL, 0, 0, 0, 0, 0, 0};
    const ml_fit_bounds plain{ML_TWO_DIODE_LOWER, ML_TWO_DIODE_UPPER, onlyRp};
    for (const Characteristic* c : {&measured, static_cast<const Characteristic*>(&generated)}) {
        for (bool twoDiodes : {false, true}) {
            SCOPED_TRACE(testing::Message() << c->v.size() << " points, two diodes " << twoDiodes);
            DiodeFit stepped(start), reference(start);
            for (DiodeFit* fit : {&stepped, &reference}) {
                if (!twoDiodes) {
                    fit->a[4] = 0;
                    fit->free[4] = fit->free[5] = 0;
                }
                fit->iterations = 2000;
            }
            stepped.run(*c);
            reference.run(*c, &plain);
            ASSERT_EQ(message(stepped.status), "Done.");
            ASSERT_EQ(message(reference.status), "Done.");
            EXPECT_NEAR(stepped.chi, reference.chi, 1e-6 * reference.chi);
            for (int i = 0; i < 7; ++i) {
                if (!stepped.free[i]) continue;
                EXPECT_NEAR(stepped.a[i], reference.a[i], 0.05 * reference.s[i]) << "parameter " << i;
                EXPECT_NEAR(stepped.s[i], reference.s[i], 0.05 * reference.s[i]) << "parameter " << i;
            }
            EXPECT_LE(stepped.iterations, reference.iterations);
        }
    }
}

// The goal on the measured characteristic: the published optimum of the one
// diode with series and shunt resistance, RMSE 7.7301e-4 A at 306.15 K, and of
// two diodes with n1, n2 <= 2, 7.4194e-4 A. (The published "ISC" is the light
// current; this program's ISC is the true short-circuit current.)
TEST(TwoDiodeFit, ReachesThePublishedOptimaOnTheMeasuredCell) {
    const Characteristic c = rtcFrance();

    DiodeFit one({0.7605, 50, 1e-7, 1.5, 0, 2, 0.05, 0});
    one.free[4] = one.free[5] = 0;
    one.run(c);
    ASSERT_EQ(one.status.code, 0) << message(one.status);
    EXPECT_EQ(message(one.status), "Done.");
    EXPECT_LT(one.rmse(c), 7.73015e-4);
    EXPECT_NEAR(one.a[2], 3.106846e-7, 1e-4 * 3.106846e-7);
    EXPECT_NEAR(one.a[3], 1.477268, 1e-5);
    EXPECT_NEAR(one.a[6], 0.0365469, 1e-6);
    EXPECT_NEAR(one.a[1], 52.88979, 1e-3);
    const double kt = 306.15 * ML_BOLTZMANN_EV;
    const double light = one.a[0] + one.a[0] * one.a[6] / one.a[1] +
                         one.a[2] * std::expm1(one.a[0] * one.a[6] / (one.a[3] * kt));
    EXPECT_NEAR(light, 0.7607880, 2e-7);
    EXPECT_EQ(one.s[4], 0.0);
    for (int i : {0, 1, 2, 3, 6}) EXPECT_GT(one.s[i], 0.0) << "parameter " << i;

    DiodeFit two({0.7605, 50, 1e-7, 1.5, 1e-7, 2, 0.05, 0});
    double upper[8];
    std::copy(ML_TWO_DIODE_UPPER, ML_TWO_DIODE_UPPER + 8, upper);
    upper[3] = upper[5] = 2;
    const ml_fit_bounds bounds{ML_TWO_DIODE_LOWER, upper, ML_TWO_DIODE_STEPPING};
    two.run(c, &bounds);
    ASSERT_EQ(two.status.code, 0) << message(two.status);
    EXPECT_LE(two.rmse(c), 7.4194e-4);
    // The optimum within these bounds lies lower still, with n2 on its bound.
    EXPECT_NEAR(two.rmse(c), 7.32648e-4, 1e-9);
    EXPECT_EQ(two.a[5], 2.0);
    EXPECT_EQ(two.s[5], 0.0);
    EXPECT_LT(two.a[3], 2.0);
    EXPECT_GT(two.a[4], 1e-7);
}

// Characteristics computed by the model from known parameters, with small
// deterministic noise (a fixed-seed generator): the fit recovers every free
// parameter within three of its standard errors.
TEST(TwoDiodeFit, RecoversKnownParametersWithinTheirStandardErrors) {
    struct Case {
        const char* what;
        double truth[8];
        bool secondDiode;
        double start[8];
        int points;
        double vmax;
        double noise;  // standard deviation, A
    } cases[] = {
        {"one diode with RS and RP",
         {0.76, 60, 3e-7, 1.48, 0, 2, 0.036, 0},
         false,
         {0.75, 40, 1e-7, 1.6, 0, 2, 0.05, 0},
         40,
         0.66,
         2e-4},
        {"two diodes, 512 points",
         {0.76, 60, 1e-7, 1.4, 2e-6, 2, 0.04, 0},
         true,
         {0.75, 40, 3e-7, 1.5, 5e-7, 1.8, 0.03, 0},
         512,
         0.66,
         2e-4},
        {"two diodes, 40 points, little noise",
         {0.76, 60, 1e-7, 1.4, 2e-6, 2, 0.04, 0},
         true,
         {0.75, 40, 3e-7, 1.5, 5e-7, 1.8, 0.03, 0},
         40,
         0.66,
         2e-5},
        {"large cell, n2 = 1.8",
         {3.2, 200, 2e-10, 1.1, 5e-7, 1.8, 0.02, 0},
         true,
         {3.1, 100, 1e-9, 1.2, 1e-7, 2, 0.03, 0},
         60,
         0.62,
         5e-4},
        {"large cell, RS 5 mOhm",
         {3.2, 200, 2e-10, 1.1, 5e-7, 1.8, 0.005, 0},
         true,
         {3.1, 100, 1e-9, 1.2, 1e-7, 2, 0.03, 0},
         60,
         0.62,
         1e-4},
    };
    for (const Case& k : cases) {
        for (unsigned seed : {1u, 2u}) {
            SCOPED_TRACE(testing::Message() << k.what << ", seed " << seed);
            DiodeFit fit(k.start);
            fit.extra[1] = 300;
            if (!k.secondDiode) fit.free[4] = fit.free[5] = 0;
            Characteristic c;
            std::mt19937 generator(seed);
            auto uniform = [&] { return static_cast<double>(generator()) / 4294967295.0 - 0.5; };
            for (int j = 0; j < k.points; ++j) {
                const double v = -0.2 + (k.vmax + 0.2) * j / (k.points - 1);
                double p[8];
                std::copy(k.truth, k.truth + 8, p);
                // The sum of three uniform numbers: nearly normal, standard deviation 1/2.
                const double noise = 2 * k.noise * (uniform() + uniform() + uniform());
                c.v.push_back(v);
                c.i.push_back(ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, fit.extra, v) + noise);
            }
            fit.run(c);
            ASSERT_EQ(fit.status.code, 0) << message(fit.status);
            EXPECT_EQ(message(fit.status), "Done.");
            EXPECT_NEAR(fit.chi, k.noise, 0.25 * k.noise);
            for (int i = 0; i < 7; ++i) {
                if (!fit.free[i]) continue;
                EXPECT_GT(fit.s[i], 0.0) << "parameter " << i;
                EXPECT_LE(std::fabs(fit.a[i] - k.truth[i]), 3 * fit.s[i])
                    << "parameter " << i << ": " << fit.a[i] << " +- " << fit.s[i] << ", truth "
                    << k.truth[i];
            }
        }
    }
}

// Model 83 is NaN where it has no value (here a temperature beyond 1300 K, or a
// voltage beyond 100 V among the points): the fit fails with the evaluation
// error instead of fitting to made-up values.
TEST(TwoDiodeFit, FailsCleanlyWhereTheModelHasNoValue) {
    struct Case {
        const char* what;
        double t, lastVoltage;
    } cases[] = {{"temperature", 1400, 0.6}, {"voltage", 306.15, 120}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const double start[8] = {0.76, 60, 1e-7, 1.4, 2e-6, 2, 0.04, 0};
        DiodeFit fit(start);
        fit.extra[1] = k.t;
        Characteristic c;
        for (int j = 0; j < 20; ++j) {
            c.v.push_back(j < 19 ? -0.2 + 0.04 * j : k.lastVoltage);
            c.i.push_back(-0.76 + 0.01 * j);
        }
        fit.run(c);
        EXPECT_EQ(fit.status.code, 1);
        EXPECT_EQ(message(fit.status), "Parameters evaluation error.");
    }
}

// Without noise the fit lands on the parameters themselves.
TEST(TwoDiodeFit, RecoversExactParametersFromAnExactCurve) {
    const double truth[8] = {0.76, 60, 1e-7, 1.4, 2e-6, 2, 0.04, 0};
    DiodeFit fit({0.75, 40, 3e-7, 1.5, 5e-7, 1.8, 0.03, 0});
    fit.status.tolerance = 0;
    Characteristic c;
    for (int j = 0; j < 60; ++j) {
        double p[8];
        std::copy(truth, truth + 8, p);
        c.v.push_back(-0.2 + 0.86 * j / 59);
        c.i.push_back(ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, fit.extra, c.v.back()));
    }
    fit.run(c);
    ASSERT_EQ(fit.status.code, 0) << message(fit.status);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(fit.a[i], truth[i], 1e-4 * truth[i]) << "parameter " << i;
}

}  // namespace

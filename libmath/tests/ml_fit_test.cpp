/*
 * Tests the Levenberg-Marquardt engine through its positional entries, ml_fit_levmarq_function for
 * a model given as callbacks and ml_fit_levmarq for a built-in model, and also the matrix
 * inversion and trial-step routines it is built on. Model stores two std::function objects behind
 * the static callback pair that ml_fit_function expects, and passes itself as the context. Fit
 * owns one problem's arrays together with its in/out iteration count, damping and status, and run
 * hands all of them to the engine. Each test changes some Fit fields, runs the fit, then checks
 * the status code and message, the parameters, the errors and what was written back to iterations
 * and lambda. Expected values come from certified NIST results, from normal equations solved in
 * long double, or from a second run that must match bit for bit. The pump hook and trace mode are
 * process-wide settings, so the tests set them and clear them again right after each use.
 */
#include "libmath/ml_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "libmath/ml_model.h"
#include "libmath/ml_number.h"

namespace {

// A model given by two callables, for ml_fit_levmarq_function.
struct Model {
    // f and df receive the parameter array and a single x. df must write one derivative for each
    // parameter the engine is told about.
    std::function<double(const double* p, double x)> f;
    std::function<void(const double* p, double* d, double x)> df;

    // The returned record points at this Model, so the Model must outlive every engine call that
    // uses the record.
    ml_fit_function get() { return {&Model::value, &Model::derivatives, this}; }
    // The adapters cast the context back to Model and drop the parameter-count argument.
    static double value(void* context, double* p, int, double x) {
        return static_cast<Model*>(context)->f(p, x);
    }
    static void derivatives(void* context, double* p, double* d, int, double x) {
        static_cast<Model*>(context)->df(p, d, x);
    }
};

// One fit: its arrays and in/out values, run with a fresh status record.
struct Fit {
    std::vector<double> x, y, w;
    std::vector<double> a, s;
    std::vector<int> free;
    // iterations goes in as the limit. The tests expect the count written back on success, and the
    // limit left unchanged when the fit stops or reaches the limit.
    int iterations = 256;
    // lambda goes in as the starting damping and comes back as the damping of the last iteration.
    double lambda = 1.0;
    ml_status status{};
    double chi = 0.0;

    Fit(std::vector<double> xs, std::vector<double> ys, std::vector<double> start)
        : x(std::move(xs)),
          y(std::move(ys)),
          w(x.size(), 1.0),
          a(std::move(start)),
          s(std::max<size_t>(a.size(), 8), -7.0),
          free(a.size(), 1) {
        ml_status_reset(status);
    }
    int m() const { return static_cast<int>(a.size()); }
    // run passes m() as the parameter count, so the start must have exactly as many entries as the
    // model has parameters.
    double run(Model& model) {
        ml_fit_function fn = model.get();
        chi = ml_fit_levmarq_function(fn, x.data(), y.data(), w.data(), static_cast<int>(x.size()),
                                      a.data(), s.data(), free.data(), m(), iterations, lambda,
                                      status);
        return chi;
    }
    std::u16string message() const { return ml_status_message(status); }
};

// |actual - expected| <= rel |expected|: certified values are compared by their
// number of correct significant digits.
::testing::AssertionResult near(double actual, double expected, double rel) {
    // When the expected value is 0, only exact equality passes, because the bound rel * |expected|
    // is then 0.
    if (std::fabs(actual - expected) <= rel * std::fabs(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual << " differs from " << expected << " by "
           << std::fabs(actual - expected) / std::fabs(expected) << " (relative), over " << rel;
}

// Straight line a0 + a1 x, and the quadratic a0 + a1 x + a2 x^2.
Model lineModel() {
    return {[](const double* p, double x) { return p[0] + p[1] * x; },
            [](const double*, double* d, double x) {
                d[0] = 1;
                d[1] = x;
            }};
}
Model quadraticModel() {
    return {[](const double* p, double x) { return p[0] + p[1] * x + p[2] * x * x; },
            [](const double*, double* d, double x) {
                d[0] = 1;
                d[1] = x;
                d[2] = x * x;
            }};
}

// y = 1 + 2x - 0.3x^2 with a fixed scatter.
Fit noisyQuadratic(std::vector<double> start) {
    std::vector<double> xs, ys;
    // The fixed scatter makes every run deterministic, so two Fits built here are identical and
    // can be compared exactly.
    const double noise[] = {0.05, -0.08, 0.02, 0.07, -0.04, -0.06, 0.03, 0.01, -0.02, 0.04};
    for (int i = 0; i < 10; ++i) {
        // x runs 0, 0.5, ..., 4.5 over ten points.
        xs.push_back(i * 0.5);
        ys.push_back(1 + 2 * xs.back() - 0.3 * xs.back() * xs.back() + noise[i]);
    }
    // The start sets the parameter count: three entries for quadraticModel, two for lineModel.
    return Fit(xs, ys, std::move(start));
}

// ---------------------------------------------------------------------------
// NIST StRD nonlinear regression problems. Data, starting values and certified
// values (parameters, their standard deviations, residual sum of squares) are
// typed in from NIST's Statistical Reference Datasets pages, which are public
// domain: https://www.itl.nist.gov/div898/strd/nls/nls_main.shtml (files
// Misra1a.dat, DanWood.dat, MGH09.dat, Eckerle4.dat, Thurber.dat).
struct NistProblem {
    const char* name;
    Model model;
    std::vector<double> x, y;
    std::vector<std::vector<double>> starts;
    std::vector<double> certified, certifiedSd;
    double rss;
};

// Each entry holds a name, a model with analytic derivatives, the data, one or more starts, the
// certified parameters, their certified standard deviations and the certified residual sum of
// squares.
std::vector<NistProblem> nistProblems() {
    std::vector<NistProblem> problems;
    problems.push_back({"Misra1a",
                        {[](const double* b, double x) { return b[0] * (1 - std::exp(-b[1] * x)); },
                         [](const double* b, double* d, double x) {
                             d[0] = 1 - std::exp(-b[1] * x);
                             // The derivative of b0 (1 - e^(-b1 x)) with respect to b1 is b0 x
                             // e^(-b1 x).
                             d[1] = b[0] * x * std::exp(-b[1] * x);
                         }},
                        {77.6, 114.9, 141.1, 190.8, 239.9, 289.0, 332.8, 378.4, 434.8, 477.3, 536.8,
                         593.1, 689.1, 760.0},
                        {10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02, 44.82, 50.76, 55.05,
                         61.01, 66.40, 75.47, 81.78},
                        {{500, 1e-4}, {250, 5e-4}},
                        {2.3894212918E+02, 5.5015643181E-04},
                        {2.7070075241E+00, 7.2668688436E-06},
                        1.2455138894E-01});
    problems.push_back({"DanWood",
                        {[](const double* b, double x) { return b[0] * std::pow(x, b[1]); },
                         [](const double* b, double* d, double x) {
                             d[0] = std::pow(x, b[1]);
                             // Every DanWood x is above 1, so log(x) is defined and positive.
                             d[1] = b[0] * std::pow(x, b[1]) * std::log(x);
                         }},
                        {1.309, 1.471, 1.490, 1.565, 1.611, 1.680},
                        {2.138, 3.421, 3.597, 4.340, 4.882, 5.660},
                        {{1, 5}, {0.7, 4}},
                        {7.6886226176E-01, 3.8604055871E+00},
                        {1.8281973860E-02, 5.1726610913E-02},
                        4.3173084083E-03});
    problems.push_back(
        {"MGH09",
         {[](const double* b, double x) {
              return b[0] * (x * x + x * b[1]) / (x * x + x * b[2] + b[3]);
          },
          [](const double* b, double* d, double x) {
              // Quotient rule. b1 appears only in the numerator, and b2 and b3 only in the
              // denominator, which gives the -num/den^2 terms.
              const double num = x * x + x * b[1];
              const double den = x * x + x * b[2] + b[3];
              d[0] = num / den;
              d[1] = b[0] * x / den;
              d[2] = -b[0] * num * x / (den * den);
              d[3] = -b[0] * num / (den * den);
          }},
         {4.0, 2.0, 1.0, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625},
         {0.1957, 0.1947, 0.1735, 0.16, 0.0844, 0.0627, 0.0456, 0.0342, 0.0323, 0.0235, 0.0246},
         // Start 1 (25, 39, 41.5, 39) leads Marquardt's method into a far
         // stationary point, as it does most unconstrained solvers; start 2 only.
         {{0.25, 0.39, 0.415, 0.39}},
         {1.9280693458E-01, 1.9128232873E-01, 1.2305650693E-01, 1.3606233068E-01},
         {1.1435312227E-02, 1.9633220911E-01, 8.0842031232E-02, 9.0025542308E-02},
         3.0750560385E-04});
    problems.push_back(
        {"Eckerle4",
         {[](const double* b, double x) {
              // u is the scaled distance of x from b[2]. Differentiating through u gives the (u^2
              // - 1)/b1^2 factor in d[1].
              const double u = (x - b[2]) / b[1];
              return b[0] / b[1] * std::exp(-0.5 * u * u);
          },
          [](const double* b, double* d, double x) {
              const double u = (x - b[2]) / b[1];
              const double e = std::exp(-0.5 * u * u);
              d[0] = e / b[1];
              d[1] = b[0] * e * (u * u - 1) / (b[1] * b[1]);
              // du/db2 = -1/b1 and the exponent contributes -u, so d[2] = b0/b1 e u/b1.
              d[2] = b[0] / b[1] * e * u / b[1];
          }},
         {400.0, 405.0, 410.0, 415.0, 420.0, 425.0, 430.0, 435.0, 436.5, 438.0, 439.5, 441.0,
          442.5, 444.0, 445.5, 447.0, 448.5, 450.0, 451.5, 453.0, 454.5, 456.0, 457.5, 459.0,
          460.5, 462.0, 463.5, 465.0, 470.0, 475.0, 480.0, 485.0, 490.0, 495.0, 500.0},
         {0.0001575, 0.0001699, 0.0002350, 0.0003102, 0.0004917, 0.0008710, 0.0017418,
          0.0046400, 0.0065895, 0.0097302, 0.0149002, 0.0237310, 0.0401683, 0.0712559,
          0.1264458, 0.2073413, 0.2902366, 0.3445623, 0.3698049, 0.3668534, 0.3106727,
          0.2078154, 0.1164354, 0.0616764, 0.0337200, 0.0194023, 0.0117831, 0.0074357,
          0.0022732, 0.0008800, 0.0004579, 0.0002345, 0.0001586, 0.0001143, 0.0000710},
         {{1.5, 5, 450}},
         {1.5543827178E+00, 4.0888321754E+00, 4.5154121844E+02},
         {1.5408051163E-02, 4.6803020753E-02, 4.6800518816E-02},
         1.4635887487E-03});
    problems.push_back(
        {"Thurber",
         {[](const double* b, double x) {
              const double num = b[0] + b[1] * x + b[2] * x * x + b[3] * x * x * x;
              const double den = 1 + b[4] * x + b[5] * x * x + b[6] * x * x * x;
              return num / den;
          },
          [](const double* b, double* d, double x) {
              const double num = b[0] + b[1] * x + b[2] * x * x + b[3] * x * x * x;
              const double den = 1 + b[4] * x + b[5] * x * x + b[6] * x * x * x;
              double xp = 1;
              // The numerator derivatives x^k/den come first, for k = 0..3. xp then restarts at x
              // for the denominator terms -num x^(k-3)/den^2, for k = 4..6.
              for (int k = 0; k < 4; ++k, xp *= x) d[k] = xp / den;
              xp = x;
              for (int k = 4; k < 7; ++k, xp *= x) d[k] = -num * xp / (den * den);
          }},
         {-3.067, -2.981, -2.921, -2.912, -2.840, -2.797, -2.702, -2.699, -2.633, -2.481,
          -2.363, -2.322, -1.501, -1.460, -1.274, -1.212, -1.100, -1.046, -0.915, -0.714,
          -0.566, -0.545, -0.400, -0.309, -0.109, -0.103, 0.010,  0.119,  0.377,  0.790,
          0.963,  1.006,  1.115,  1.572,  1.841,  2.047,  2.200},
         {80.574,   84.248,   87.264,   87.195,   89.076,   89.608,   89.868,   90.101,
          92.405,   95.854,   100.696,  101.060,  401.672,  390.724,  567.534,  635.316,
          733.054,  759.087,  894.206,  990.785,  1090.109, 1080.914, 1122.643, 1178.351,
          1260.531, 1273.514, 1288.339, 1327.543, 1353.863, 1414.509, 1425.208, 1421.384,
          1442.962, 1464.350, 1468.705, 1447.894, 1457.628},
         {{1000, 1000, 400, 40, 0.7, 0.3, 0.03}, {1300, 1500, 500, 75, 1, 0.4, 0.05}},
         {1.2881396800E+03, 1.4910792535E+03, 5.8323836877E+02, 7.5416644291E+01, 9.6629502864E-01,
          3.9797285797E-01, 4.9727297349E-02},
         {4.6647963344E+00, 3.9571156086E+01, 2.8698696102E+01, 5.5675370270E+00, 3.1333340687E-02,
          1.4984928198E-02, 6.5842344623E-03},
         5.6427082397E+03});
    return problems;
}

// Certified values carry 11 significant digits. The engine stops when chi2
// changes by less than its smallest tolerance (about 2e-15 relative); chi2 is
// flat to second order at the minimum, so the parameters are then good to about
// 8 digits on these problems. NIST's own pass mark is 4 to 6 digits: ask for 6
// on parameters and standard errors (the errors also carry the curvature at the
// found point) and 9 on the residual standard deviation.
TEST(LevmarqNist, ReproducesCertifiedValues) {
    for (NistProblem& problem : nistProblems()) {
        for (size_t start = 0; start < problem.starts.size(); ++start) {
            SCOPED_TRACE(std::string(problem.name) + " start " + std::to_string(start + 1));
            Fit fit(problem.x, problem.y, problem.starts[start]);
            fit.status.tolerance = 0;  // the engine uses its smallest tolerance
            // 1000 iterations, so that a slow start is not cut off at the default limit of 256.
            fit.iterations = 1000;
            fit.run(problem.model);
            ASSERT_EQ(fit.status.code, 0) << ml_to_utf8(fit.message());
            EXPECT_EQ(fit.message(), u"Done.");
            const int n = static_cast<int>(problem.x.size());
            const int m = fit.m();
            // chi is the reduced value sqrt(rss/(n - m)). For Misra1a, n = 14 and m = 2 give
            // sqrt(0.12455/12), about 0.1019.
            EXPECT_TRUE(near(fit.chi, std::sqrt(problem.rss / (n - m)), 1e-9));
            for (int k = 0; k < m; ++k) {
                SCOPED_TRACE("b" + std::to_string(k + 1));
                EXPECT_TRUE(near(fit.a[k], problem.certified[k], 1e-6));
                EXPECT_TRUE(near(fit.s[k], problem.certifiedSd[k], 1e-6));
            }
        }
    }
}

TEST(LevmarqNist, FixedParameterKeepsItsValueAndGetsNoError) {
    // Misra1a with b1 held at its certified value: b2 alone reaches its
    // certified value too (b1 is already optimal).
    NistProblem misra = nistProblems()[0];
    Fit fit(misra.x, misra.y, {misra.certified[0], 1e-4});
    // b1 is fixed: the test expects it unchanged bit for bit and its error written as exactly 0.
    fit.free[0] = 0;
    fit.status.tolerance = 0;
    fit.run(misra.model);
    ASSERT_EQ(fit.status.code, 0);
    EXPECT_EQ(fit.a[0], misra.certified[0]);
    EXPECT_EQ(fit.s[0], 0.0);
    EXPECT_TRUE(near(fit.a[1], misra.certified[1], 1e-6));
    EXPECT_GT(fit.s[1], 0.0);
}

// ---------------------------------------------------------------------------
// Entry checks and failures.

TEST(Levmarq, PendingStatusOrStopRequestReturnsAtOnce) {
    struct Case {
        const char* name;
        int code;
        int stop;
    } cases[] = {{"pending code", 1, 0}, {"stop request", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model = lineModel();
        Fit fit({0, 1, 2, 3}, {1, 3, 5, 7}, {0, 0});
        fit.status.code = c.code;
        fit.status.stop = c.stop;
        ml_status_set_message(fit.status, u"Earlier failure.");
        fit.iterations = 17;
        fit.lambda = 3.0;
        // With either a pending code or a stop request, the call returns 1.0 at once. The earlier
        // message, the parameters, the -7 fill in s, and the iterations and lambda values all stay
        // as they were set.
        EXPECT_EQ(fit.run(model), 1.0);
        EXPECT_EQ(fit.status.code, c.code);
        EXPECT_EQ(fit.message(), u"Earlier failure.");
        EXPECT_EQ(fit.a, (std::vector<double>{0, 0}));
        EXPECT_EQ(fit.s[0], -7.0);
        EXPECT_EQ(fit.iterations, 17);
        EXPECT_EQ(fit.lambda, 3.0);
    }
}

// A stop request that arrives while the fit runs (here from the progress hook,
// in the program from a window during the message pump between iterations)
// ends it before the next iteration, with the parameters of the last accepted
// step; the pump runs before each iteration when progress is shown.
ml_status* g_stopWhenPumped = nullptr;
// These are globals because ml_set_pump_hook takes a plain function without a context. g_pumps
// counts the calls, and the third call sets stop on the status that g_stopWhenPumped points at.
int g_pumps = 0;
void stopWhenPumped() {
    ++g_pumps;
    // In the progress-hook case the pointer is null, so the pump only counts.
    if (g_stopWhenPumped && g_pumps == 3) g_stopWhenPumped->stop = 1;
}

TEST(Levmarq, AStopRequestDuringTheFitEndsItAtTheNextIteration) {
    // y = exp(k x): several iterations from k = 0.1 to k = 1.
    Model model{[](const double* p, double x) { return std::exp(p[0] * x); },
                [](const double* p, double* d, double x) { d[0] = x * std::exp(p[0] * x); }};
    std::vector<double> xs, ys;
    for (int k = 0; k <= 20; ++k) {
        xs.push_back(0.2 * k);
        ys.push_back(std::exp(0.2 * k));
    }
    struct Case {
        const char* name;
        bool byPump;  // the request comes from the pump (else from the progress hook)
    } cases[] = {{"from the progress hook", false}, {"from the message pump", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fit fit(xs, ys, {0.1});
        // Damping 10 keeps the early steps short, so after two iterations k is still away from 1,
        // which the test checks.
        fit.lambda = 10;
        int lines = 0;
        // Context for the progress hook: the Fit to stop and the count of lines seen so far.
        std::pair<Fit*, int*> hook{&fit, &lines};
        // The lambda captures nothing, so unary + below converts it to the plain function pointer
        // the engine takes.
        auto progress = [](void* context, const ml_status&) {
            auto* h = static_cast<std::pair<Fit*, int*>*>(context);
            if (++*h->second == 2) h->first->status.stop = 1;
        };
        g_pumps = 0;
        // Only the pump case arms the global. In the hook case, the pump still runs and counts.
        g_stopWhenPumped = c.byPump ? &fit.status : nullptr;
        ml_set_pump_hook(&stopWhenPumped);
        ml_fit_function fn = model.get();
        const double chi = ml_fit_levmarq_function(
            fn, fit.x.data(), fit.y.data(), fit.w.data(), static_cast<int>(fit.x.size()),
            fit.a.data(), fit.s.data(), fit.free.data(), 1, fit.iterations, fit.lambda, fit.status,
            c.byPump ? nullptr : +progress, &hook);
        // The hook and the global are cleared straight after the call, so no later fit or test
        // sees them.
        ml_set_pump_hook(nullptr);
        g_stopWhenPumped = nullptr;
        // A stop after some iterations returns 1.0 and code 1, the same as a stop before any
        // iteration.
        EXPECT_EQ(chi, 1.0);
        EXPECT_EQ(fit.status.code, 1);
        EXPECT_EQ(fit.message(), u"Fit stopped.");
        EXPECT_EQ(fit.iterations, 256);  // not written
        // Two iterations ran (the third pump, or the second progress line, asked
        // to stop): the parameter moved, but is not yet at the optimum.
        EXPECT_EQ(lines, c.byPump ? 0 : 2);
        // In both cases exactly three pumps happened before the fit ended.
        EXPECT_EQ(g_pumps, 3);
        EXPECT_GT(fit.a[0], 0.1);
        EXPECT_GT(std::fabs(fit.a[0] - 1.0), 1e-6);
    }
    // Without progress lines nothing is pumped.
    Fit quiet(xs, ys, {0.1});
    // With show_progress at 0, the pump never runs even though the hook is installed, and the fit
    // converges to k = 1.
    quiet.status.show_progress = 0;
    g_pumps = 0;
    ml_set_pump_hook(&stopWhenPumped);
    quiet.run(model);
    ml_set_pump_hook(nullptr);
    EXPECT_EQ(quiet.status.code, 0);
    EXPECT_EQ(g_pumps, 0);
    EXPECT_NEAR(quiet.a[0], 1.0, 1e-9);
}

TEST(Levmarq, RejectsProblemsItCannotFit) {
    // Model with 9 parameters: p0 + p1 x + ... (only as many as are used).
    Model poly{[](const double* p, double x) {
                   double v = 0, xp = 1;
                   for (int k = 0; k < 9; ++k, xp *= x) v += p[k] * xp;
                   return v;
               },
               [](const double*, double* d, double x) {
                   double xp = 1;
                   for (int k = 0; k < 9; ++k, xp *= x) d[k] = xp;
               }};
    // p1 has no effect on the value: a zero column in alpha.
    Model deaf{[](const double* p, double x) { return p[0] * x; },
               [](const double*, double* d, double x) {
                   d[0] = x;
                   d[1] = 0;
               }};
    std::vector<double> xs = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5};
    std::vector<double> ys = {1, 2, 1, 3, 2, 4, 3, 5, 4, 6};
    // These failures are all caught before a step is taken. The parameter count is 0, or every
    // flag is 0, or nine parameters are free against the eight accepted below, or points are too
    // few, or alpha has a zero column. In the weighted case, only three weights are positive (0,
    // -1 and NaN do not count), and three points against three free parameters are rejected.
    struct Case {
        const char* name;
        Model* model;
        int m;
        std::vector<int> free;
        std::vector<double> w;
        const char16_t* message;
    } cases[] = {
        {"no parameters", &poly, 0, {}, {}, u"All fitting parameters are fixed."},
        {"every parameter fixed", &poly, 3, {0, 0, 0}, {}, u"All fitting parameters are fixed."},
        {"nine free parameters",
         &poly,
         9,
         {1, 1, 1, 1, 1, 1, 1, 1, 1},
         {},
         u"Too many parameters."},
        {"three free, three weighted points",
         &poly,
         3,
         {1, 1, 1},
         {1, 0, 1, 0, -1, 0, 1, 0, 0, std::numeric_limits<double>::quiet_NaN()},
         u"Insufficient number of points."},
        {"a parameter without effect", &deaf, 2, {1, 1}, {}, u"Parameters evaluation error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nine start values in every case. c.m decides how many of them the engine sees.
        Fit fit(xs, ys, std::vector<double>(9, 0.5));
        // Only the first c.free.size() flags are changed. The rest stay 1 but lie beyond c.m.
        for (size_t k = 0; k < c.free.size(); ++k) fit.free[k] = c.free[k];
        // An empty weight list keeps the unit weights the Fit starts with.
        if (!c.w.empty()) fit.w = c.w;
        fit.iterations = 50;
        ml_fit_function fn = c.model->get();
        const double chi = ml_fit_levmarq_function(fn, fit.x.data(), fit.y.data(), fit.w.data(), 10,
                                                   fit.a.data(), fit.s.data(), fit.free.data(), c.m,
                                                   fit.iterations, fit.lambda, fit.status);
        EXPECT_EQ(chi, 1.0);
        EXPECT_EQ(fit.status.code, 1);
        EXPECT_EQ(fit.message(), c.message);
        // On failure, all nine parameters and the iteration count are left as given.
        EXPECT_EQ(fit.a, std::vector<double>(9, 0.5));
        EXPECT_EQ(fit.iterations, 50);
        // A pending failure makes the next call return at once.
        EXPECT_EQ(ml_fit_levmarq_function(fn, fit.x.data(), fit.y.data(), fit.w.data(), 10,
                                          fit.a.data(), fit.s.data(), fit.free.data(), c.m,
                                          fit.iterations, fit.lambda, fit.status),
                  1.0);
        EXPECT_EQ(fit.message(), c.message);
    }
}

// Eight free parameters are accepted, where the case with nine above is rejected.
TEST(Levmarq, EightFreeParametersAreAccepted) {
    Model poly{[](const double* p, double x) {
                   double v = 0, xp = 1;
                   for (int k = 0; k < 8; ++k, xp *= x) v += p[k] * xp;
                   return v;
               },
               [](const double*, double* d, double x) {
                   double xp = 1;
                   for (int k = 0; k < 8; ++k, xp *= x) d[k] = xp;
               }};
    std::vector<double> xs, ys;
    // Twelve points of cos x for x = 0..1.1, more points than the eight free parameters.
    for (int i = 0; i < 12; ++i) {
        xs.push_back(i * 0.1);
        ys.push_back(std::cos(xs.back()));
    }
    Fit fit(xs, ys, std::vector<double>(8, 0.0));
    fit.run(poly);
    EXPECT_EQ(fit.status.code, 0) << ml_to_utf8(fit.message());
    // Only the constant term is checked, against cos 0 = 1.
    EXPECT_TRUE(near(fit.a[0], 1.0, 1e-6));
}

TEST(Levmarq, IterationLimitEndsTheFitWithoutError) {
    NistProblem misra = nistProblems()[0];
    Fit one(misra.x, misra.y, misra.starts[0]);
    // With a limit of 1, one iteration runs. The fit then ends with code 0, the limit message and
    // a return of 1.0.
    one.iterations = 1;
    EXPECT_EQ(one.run(misra.model), 1.0);
    EXPECT_EQ(one.status.code, 0);
    EXPECT_EQ(one.message(), u"Too many iterations.");
    EXPECT_EQ(one.iterations, 1);  // not written back
    // One accepted step: the parameters moved and chi2 went down.
    EXPECT_NE(one.a, misra.starts[0]);
    // Unweighted chi2 at a given parameter vector, computed outside the engine.
    auto chisq = [&](const std::vector<double>& b) {
        double sum = 0;
        for (size_t i = 0; i < misra.x.size(); ++i) {
            const double r = misra.y[i] - misra.model.f(b.data(), misra.x[i]);
            sum += r * r;
        }
        return sum;
    };
    EXPECT_LT(chisq(one.a), chisq(misra.starts[0]));
    // The damping of that iteration was written back: the start's, divided by 10
    // and then raised tenfold per rejected trial.
    EXPECT_GT(one.lambda, 0.0);

    Fit none(misra.x, misra.y, misra.starts[0]);
    // A limit of 0 runs no iteration: the parameters and lambda stay exactly as given.
    none.iterations = 0;
    none.lambda = 5.0;
    EXPECT_EQ(none.run(misra.model), 1.0);
    EXPECT_EQ(none.message(), u"Too many iterations.");
    EXPECT_EQ(none.a, misra.starts[0]);
    EXPECT_EQ(none.lambda, 5.0);
}

TEST(Levmarq, StalledFitFinishesAtTheStartWithErrors) {
    // The start is the exact solution (chi2 = 0): no trial lowers chi2, lambda
    // rises past 1e12 and the fit finishes where it began.
    Model model = lineModel();
    // The points lie exactly on 1 + 2x and the start is that line, so chi2 is 0 from the start.
    Fit fit({0, 1, 2, 3, 4}, {1, 3, 5, 7, 9}, {1, 2});
    fit.lambda = 1.0;
    EXPECT_EQ(fit.run(model), 0.0);
    EXPECT_EQ(fit.status.code, 0);
    EXPECT_EQ(fit.message(), u"Done.");
    EXPECT_EQ(fit.a, (std::vector<double>{1, 2}));
    // One iteration is counted even though no trial was accepted.
    EXPECT_EQ(fit.iterations, 1);
    // The damping written back is the raised value that ended the fit.
    EXPECT_GT(fit.lambda, 1e12);
    // Zero residuals give errors of exactly 0, written over the -7 fill.
    EXPECT_EQ(fit.s[0], 0.0);
    EXPECT_EQ(fit.s[1], 0.0);
}

TEST(Levmarq, DampingAbove1e12NeverMovesTheParameters) {
    Fit fit = noisyQuadratic({0, 0, 0});
    Model model = quadraticModel();
    // 2e12 is already above 1e12, so no step is taken. One iteration is counted, the parameters
    // stay at zero and the damping is returned as given.
    fit.lambda = 2e12;
    fit.run(model);
    EXPECT_EQ(fit.status.code, 0);
    EXPECT_EQ(fit.a, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(fit.iterations, 1);
    EXPECT_EQ(fit.lambda, 2e12);
    // Positive errors show that they are still computed at the start that did not move.
    for (int k = 0; k < 3; ++k) EXPECT_GT(fit.s[k], 0.0);
}

TEST(Levmarq, NegativeDampingIsTakenByItsMagnitude) {
    Model model = quadraticModel();
    Fit plus = noisyQuadratic({0, 0, 0});
    Fit minus = noisyQuadratic({0, 0, 0});
    plus.lambda = 0.01;
    // Only the magnitude of the damping matters, so both fits are expected to give identical
    // parameters and iteration counts.
    minus.lambda = -0.01;
    plus.run(model);
    minus.run(model);
    EXPECT_EQ(plus.a, minus.a);
    EXPECT_EQ(plus.iterations, minus.iterations);
}

TEST(Levmarq, DampingWrittenBackIsTheLastIterations) {
    NistProblem misra = nistProblems()[0];
    Fit fit(misra.x, misra.y, misra.starts[1]);
    fit.lambda = 10.0;
    fit.run(misra.model);
    ASSERT_EQ(fit.status.code, 0);
    EXPECT_GT(fit.lambda, 0.0);  // never the 0 of the final estimate
    // The lower bound leaves a 1% margin below 1e-12.
    EXPECT_GE(fit.lambda, 1e-12 * 0.99);
    EXPECT_LE(fit.lambda, 10.0);
}

TEST(Levmarq, PointsWithoutPositiveWeightTakeNoPart) {
    Model model = quadraticModel();
    Fit clean = noisyQuadratic({0, 0, 0});
    Fit spoiled = noisyQuadratic({0, 0, 0});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Three extra points, far off the curve, with weights 0, -1 and NaN.
    for (double wx : {0.0, -1.0, nan}) {
        spoiled.x.push_back(1.25);
        spoiled.y.push_back(1e6);
        spoiled.w.push_back(wx);
    }
    // The NaN-weight point also gets y = NaN, so any use of that point would spoil chi.
    spoiled.y.back() = nan;
    clean.run(model);
    spoiled.run(model);
    EXPECT_EQ(clean.status.code, 0);
    EXPECT_EQ(spoiled.status.code, 0);
    // Bitwise equality: the excluded points must not change even the rounding.
    EXPECT_EQ(clean.a, spoiled.a);
    EXPECT_EQ(clean.chi, spoiled.chi);
    EXPECT_EQ(clean.iterations, spoiled.iterations);
}

TEST(Levmarq, WeightsScaleTheResiduals) {
    // Weights 4 on every point: the same parameters, chi doubled.
    Model model = quadraticModel();
    Fit plain = noisyQuadratic({0, 0, 0});
    Fit weighted = noisyQuadratic({0, 0, 0});
    std::fill(weighted.w.begin(), weighted.w.end(), 4.0);
    plain.status.tolerance = 0;
    weighted.status.tolerance = 0;
    plain.run(model);
    weighted.run(model);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(near(weighted.a[k], plain.a[k], 1e-9));
    EXPECT_TRUE(near(weighted.chi, 2 * plain.chi, 1e-9));
    // Weights of 4 make alpha four times larger and chi twice as large. The test expects the scale
    // of the weights to drop out of the errors.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(near(weighted.s[k], plain.s[k], 1e-6));
}

// ---------------------------------------------------------------------------
// The undamped start (lambda = 0).

// Least squares of the quadratic by its normal equations, in long double.
std::vector<double> normalEquations(const Fit& fit) {
    // An augmented 3x4 normal-equation matrix with g = (1, x, x^2). Columns 0 to 2 accumulate g_r
    // g_c, and column 3 accumulates g_r y.
    long double n[3][4] = {};
    for (size_t i = 0; i < fit.x.size(); ++i) {
        // Casting before the product keeps x^2 in long double.
        const long double g[3] = {1.0L, fit.x[i], static_cast<long double>(fit.x[i]) * fit.x[i]};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) n[r][c] += g[r] * g[c];
            n[r][3] += g[r] * fit.y[i];
        }
    }
    // Gauss-Jordan without pivoting: each pivot column is cleared from the other two rows, leaving
    // a diagonal system. The ten distinct x values keep each pivot nonzero.
    for (int p = 0; p < 3; ++p) {
        for (int r = 0; r < 3; ++r) {
            if (r == p) continue;
            const long double f = n[r][p] / n[p][p];
            for (int c = 0; c < 4; ++c) n[r][c] -= f * n[p][c];
        }
    }
    // Each parameter is the right side of its row divided by the diagonal entry.
    return {static_cast<double>(n[0][3] / n[0][0]), static_cast<double>(n[1][3] / n[1][1]),
            static_cast<double>(n[2][3] / n[2][2])};
}

TEST(LevmarqUndamped, SolvesALinearModelInOneStep) {
    Model model = quadraticModel();
    Fit fit = noisyQuadratic({123, -45, 6});  // free parameters are reset to 0 first
    fit.lambda = 0.0;
    fit.iterations = 256;
    const double chi = fit.run(model);
    EXPECT_EQ(fit.status.code, 0);
    EXPECT_EQ(fit.message(), u"Done.");
    // The undamped path reports 0 iterations and keeps lambda at 0.
    EXPECT_EQ(fit.iterations, 0);
    EXPECT_EQ(fit.lambda, 0.0);
    const std::vector<double> expected = normalEquations(fit);
    // A relative agreement of 1e-12 between the engine's double solution and the long-double
    // normal equations.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(near(fit.a[k], expected[k], 1e-12));
    // chi from the residuals of that solution.
    double sum = 0;
    for (size_t i = 0; i < fit.x.size(); ++i) {
        const double r = fit.y[i] - model.f(fit.a.data(), fit.x[i]);
        sum += r * r;
    }
    // There are n - m = 10 - 3 = 7 degrees of freedom.
    EXPECT_TRUE(near(chi, std::sqrt(sum / (10 - 3)), 1e-9));
    // The same errors as a damped fit that converges to the same solution.
    Fit damped = noisyQuadratic({0, 0, 0});
    // The damped fit runs to the smallest tolerance, so its errors agree with the undamped ones to
    // 1e-9.
    damped.status.tolerance = 0;
    damped.run(model);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(near(fit.s[k], damped.s[k], 1e-9));
}

TEST(LevmarqUndamped, KeepsFixedParametersAndIgnoresTheIterationLimit) {
    Model model = quadraticModel();
    Fit fit = noisyQuadratic({9, 9, -0.3});
    fit.free[2] = 0;
    fit.lambda = 0.0;
    // The undamped fit ends with code 0 even though the iteration limit is 0.
    fit.iterations = 0;
    fit.run(model);
    EXPECT_EQ(fit.status.code, 0);
    // The fixed quadratic term stays at -0.3, and its error is exactly 0.
    EXPECT_EQ(fit.a[2], -0.3);
    EXPECT_EQ(fit.s[2], 0.0);
    // The line through y + 0.3 x^2.
    Fit line = noisyQuadratic({0, 0});
    // Adding 0.3 x^2 back cancels the fixed term, so a free line fitted to this data must match
    // the first two parameters above.
    for (size_t i = 0; i < line.x.size(); ++i) line.y[i] += 0.3 * line.x[i] * line.x[i];
    line.lambda = 0.0;
    Model straight = lineModel();
    line.run(straight);
    EXPECT_TRUE(near(fit.a[0], line.a[0], 1e-12));
    EXPECT_TRUE(near(fit.a[1], line.a[1], 1e-12));
}

TEST(LevmarqUndamped, ReportsASingularSystem) {
    // Two free parameters with the same derivative column.
    Model twin{[](const double* p, double x) { return (p[0] + p[1]) * x; },
               [](const double*, double* d, double x) { d[0] = d[1] = x; }};
    // Three points and two free parameters pass the point check. Only the identical derivative
    // columns make alpha singular.
    Fit fit({1, 2, 3}, {1, 2, 3}, {0, 0});
    fit.lambda = 0.0;
    // The singular system gives a return of 1.0, code 1 and the evaluation-error message.
    EXPECT_EQ(fit.run(twin), 1.0);
    EXPECT_EQ(fit.status.code, 1);
    EXPECT_EQ(fit.message(), u"Parameters evaluation error.");
}

// ---------------------------------------------------------------------------
// Non-finite chi2.

// Regression: a trial step whose chi2 is NaN was accepted, because NaN is not
// greater than or equal to anything; every parameter became NaN and the fit
// reported success. f = sqrt(b) x from b = 4 on data of slope 0.5: the first
// Gauss-Newton step lands on b = -2, where f is NaN.
TEST(LevmarqNonFinite, NeverAcceptsATrialWithNaNChiSquare) {
    Model root{[](const double* b, double x) { return std::sqrt(b[0]) * x; },
               [](const double* b, double* d, double x) { d[0] = x / (2 * std::sqrt(b[0])); }};
    // The start is b = 4. The answer is b = 0.25, because sqrt(0.25) = 0.5 matches the slope.
    Fit fit({1, 2, 3, 4}, {0.5, 1.0, 1.5, 2.0}, {4});
    // A small damping keeps the first trial close to the Gauss-Newton step that lands on b = -2.
    fit.lambda = 1e-6;
    fit.status.tolerance = 0;
    fit.run(root);
    EXPECT_EQ(fit.status.code, 0) << ml_to_utf8(fit.message());
    ASSERT_TRUE(std::isfinite(fit.a[0]));
    EXPECT_TRUE(near(fit.a[0], 0.25, 1e-9));
    EXPECT_TRUE(std::isfinite(fit.s[0]));
}

// Regression: a module's characteristic (tens of volts) with a cell's ideality
// factor overflows exp(V / (n1 kT)); chi2 is infinite at the start and every
// later value was NaN. The fit now ends with the engine's error and leaves the
// start values alone.
TEST(LevmarqNonFinite, InfiniteChiSquareAtTheStartIsAnError) {
    // v runs from 0 to 22 in steps of 1.1. i is -5 up to k = 18 and 1 after that.
    std::vector<double> v, i;
    for (int k = 0; k <= 20; ++k) {
        v.push_back(k * 1.1);
        i.push_back(k < 19 ? -5.0 : 1.0);
    }
    double extra[8] = {0, 300, -10, 10, 1.12, 1e-12, 1e-12, 0};
    double a[8] = {5, 1000, 1e-9, 1, 0, 0, 0, 0};
    double s[8] = {};
    // All four parameters passed (m = 4) are free. The other four slots are not used.
    int free[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    std::vector<double> w(v.size(), 1.0);
    int iterations = 256;
    double lambda = 10;
    ml_status status;
    ml_status_reset(status);
    const double chi =
        ml_fit_levmarq(ML_MODEL_ONE_DIODE, v.data(), i.data(), w.data(), static_cast<int>(v.size()),
                       a, s, free, 4, extra, iterations, lambda, status);
    EXPECT_EQ(chi, 1.0);
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(ml_status_message(status), u"Parameters evaluation error.");
    const double start[4] = {5, 1000, 1e-9, 1};
    // The start values are left exactly as given.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a[k], start[k]);
}

TEST(LevmarqNonFinite, BadDataEndInAnErrorNeverAHang) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<double> x, y;
    } cases[] = {
        {"NaN current", {0, 1, 2, 3}, {1, nan, 5, 7}},
        {"infinite current", {0, 1, 2, 3}, {1, 3, inf, 7}},
        {"NaN voltage", {0, nan, 2, 3}, {1, 3, 5, 7}},
        {"infinite voltage", {0, 1, -inf, 3}, {1, 3, 5, 7}},
    };
    Model model = lineModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fit fit(c.x, c.y, {0.5, 0.5});
        EXPECT_EQ(fit.run(model), 1.0);
        EXPECT_EQ(fit.status.code, 1);
        EXPECT_EQ(fit.message(), u"Parameters evaluation error.");
        EXPECT_EQ(fit.a, (std::vector<double>{0.5, 0.5}));
    }
}

TEST(LevmarqNonFinite, NaNDampingEndsTheFitAtTheStart) {
    Model model = quadraticModel();
    Fit fit = noisyQuadratic({0, 0, 0});
    // With NaN damping, the fit ends at once with code 0, one iteration counted and the start
    // unchanged.
    fit.lambda = std::numeric_limits<double>::quiet_NaN();
    fit.run(model);
    EXPECT_EQ(fit.status.code, 0);
    EXPECT_EQ(fit.a, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(fit.iterations, 1);
}

// ---------------------------------------------------------------------------
// Progress lines.

struct ProgressLog {
    // Records, at each call of the hook, the status message and the status.progress value.
    std::vector<std::u16string> lines;
    std::vector<int> progress;
    static void record(void* context, const ml_status& status) {
        auto* log = static_cast<ProgressLog*>(context);
        log->lines.push_back(ml_status_message(status));
        log->progress.push_back(status.progress);
    }
};

// Formats a value the way the expected progress lines show chi2: %4.4e into a 32-character buffer,
// then tidied in place.
std::u16string tidied(double value) {
    char16_t text[32];
    ml_format_number(u"%4.4e", value, text, 32);
    ml_tidy_number(text);
    return text;
}

TEST(LevmarqProgress, WritesOneLinePerIteration) {
    // f = a x from a = 0.5, on data of slope about 1 with a little scatter.
    Model slope{[](const double* p, double x) { return p[0] * x; },
                [](const double*, double* d, double x) { d[0] = x; }};
    Fit fit({1, 2, 3, 4}, {1, 2, 3, 4.2}, {0.5});
    double start = 0;
    // Unweighted chi2 at the start a = 0.5. The residuals 0.5, 1, 1.5 and 2.2 give 0.25 + 1 + 2.25
    // + 4.84 = 8.34.
    for (size_t i = 0; i < 4; ++i) start += std::pow(fit.y[i] - 0.5 * fit.x[i], 2);
    ProgressLog log;
    ml_fit_function fn = slope.get();
    const double chi = ml_fit_levmarq_function(
        fn, fit.x.data(), fit.y.data(), fit.w.data(), 4, fit.a.data(), fit.s.data(),
        fit.free.data(), 1, fit.iterations, fit.lambda, fit.status, &ProgressLog::record, &log);
    ASSERT_EQ(fit.status.code, 0);
    // One line per iteration: the count written back equals the number of lines recorded.
    ASSERT_EQ(static_cast<int>(log.lines.size()), fit.iterations);
    // The first line shows the raw chi2 at the start, 8.34 here, not the reduced chi.
    EXPECT_EQ(log.lines.front(), u"Fit: Iteration = 1 ; Chi\u00b2 = " + tidied(start));
    // The finishing line shows the reduced chi.
    EXPECT_EQ(log.lines.back(), u"Fit: Iteration = " +
                                    ml_from_utf8(std::to_string(fit.iterations)) +
                                    u" ; Chi\u00b2 = " + tidied(chi));
    // Every line reports a progress of 100.
    for (int p : log.progress) EXPECT_EQ(p, 100);
    EXPECT_EQ(fit.message(), u"Done.");
}

TEST(LevmarqProgress, ShowProgressOffWritesNothing) {
    Fit fit = noisyQuadratic({0, 0, 0});
    fit.status.show_progress = 0;
    Model model = quadraticModel();
    ProgressLog log;
    ml_fit_function fn = model.get();
    ml_fit_levmarq_function(fn, fit.x.data(), fit.y.data(), fit.w.data(), 10, fit.a.data(),
                            fit.s.data(), fit.free.data(), 3, fit.iterations, fit.lambda,
                            fit.status, &ProgressLog::record, &log);
    EXPECT_EQ(fit.status.code, 0);
    EXPECT_TRUE(log.lines.empty());
    // status.progress stays 0 when nothing is shown.
    EXPECT_EQ(fit.status.progress, 0);
}

TEST(LevmarqProgress, TraceModeTagsTheLinesAndEchoPrintsThem) {
    Fit fit = noisyQuadratic({0, 0, 0});
    fit.status.echo = 1;
    Model model = quadraticModel();
    ProgressLog log;
    ml_fit_function fn = model.get();
    // Trace mode is process-wide. It is cleared right after the call, before any assertion that
    // could leave the test early.
    ml_set_trace(1);
    ::testing::internal::CaptureStdout();
    ml_fit_levmarq_function(fn, fit.x.data(), fit.y.data(), fit.w.data(), 10, fit.a.data(),
                            fit.s.data(), fit.free.data(), 3, fit.iterations, fit.lambda,
                            fit.status, &ProgressLog::record, &log);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ml_set_trace(0);
    ASSERT_EQ(fit.status.code, 0);
    // Trace mode also appends the engine's tag to the final message.
    EXPECT_EQ(fit.message(), u"Done.   [ml_fit_levmarq]");
    ASSERT_FALSE(log.lines.empty());
    std::string expected;
    for (const std::u16string& line : log.lines) {
        // 19 characters: three spaces plus the 16-character bracketed tag.
        EXPECT_EQ(line.substr(line.size() - 19), u"   [ml_fit_levmarq]");
        // With echo on, stdout must hold exactly the progress lines, each in UTF-8 and followed by
        // a newline.
        expected += ml_to_utf8(line) + "\n";
    }
    EXPECT_EQ(out, expected);
}

// ---------------------------------------------------------------------------
// The diode model through ml_fit_levmarq.

struct Characteristic {
    std::vector<double> v, i;
};

Characteristic readExample(const std::string& name) {
    Characteristic c;
    // A missing file leaves both vectors empty. FitsAMeasuredCharacteristic catches that with its
    // size check.
    std::ifstream in(std::string(JM_SHARED_DATA_DIR) + "/" + name);
    std::string line;
    std::getline(in, line);  // titles
    double v, i;
    // Reads whitespace-separated v i pairs until the first value that fails to parse.
    while (in >> v >> i) {
        c.v.push_back(v);
        c.i.push_back(i);
    }
    return c;
}

TEST(LevmarqDiode, RecoversTheParametersOfItsOwnCurve) {
    // The data is generated by the model itself, so an exact fit exists.
    double truth[8] = {0.76, 50, 3e-7, 1.5, 0, 0, 0, 0};
    double extra[8] = {0, 306.15, -10, 10, 1.12, 0, 0, 0};
    std::vector<double> v, i;
    for (int k = 0; k < 40; ++k) {
        v.push_back(-0.2 + k * 0.02);
        i.push_back(ml_model_value(ML_MODEL_ONE_DIODE, truth, 4, extra, v.back()));
    }
    std::vector<double> w(v.size(), 1.0);
    // The start is close to the truth in all four free parameters.
    double a[8] = {0.75, 60, 2e-7, 1.45, 0, 0, 0, 0};
    double s[8] = {};
    int free[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    int iterations = 256;
    double lambda = 10;
    ml_status status;
    ml_status_reset(status);
    status.tolerance = 0;
    ml_fit_levmarq(ML_MODEL_ONE_DIODE, v.data(), i.data(), w.data(), 40, a, s, free, 4, extra,
                   iterations, lambda, status);
    ASSERT_EQ(status.code, 0) << ml_to_utf8(ml_status_message(status));
    EXPECT_EQ(ml_status_message(status), u"Done.");
    // Six digits on each of the four fitted parameters.
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(near(a[k], truth[k], 1e-6)) << "parameter " << k;
    // extra is only read: its second entry comes back unchanged.
    EXPECT_EQ(extra[1], 306.15);
}

// The session's usual case: the guess has fixed ISC and RP, the fit moves the
// first diode.
TEST(LevmarqDiode, FitsAMeasuredCharacteristic) {
    const Characteristic c = readExample("rtc-france-33C.txt");
    ASSERT_EQ(c.v.size(), 26u);
    double extra[8] = {0, 306.15, -10, 10, 1.12, 0, 0, 0};
    double a[8] = {0.7605, 200, 1e-7, 1.5, 0, 0, 0, 0};
    double s[8] = {};
    // Only a[2] and a[3] are free, though m = 4.
    int free[8] = {0, 0, 1, 1, 0, 0, 0, 0};
    std::vector<double> w(c.v.size(), 1.0);
    auto chisq = [&](double* p) {
        double sum = 0;
        for (size_t k = 0; k < c.v.size(); ++k) {
            const double r = c.i[k] - ml_model_value(ML_MODEL_ONE_DIODE, p, 4, extra, c.v[k]);
            sum += r * r;
        }
        return sum;
    };
    const double before = chisq(a);
    int iterations = 256;
    double lambda = 10;
    ml_status status;
    ml_status_reset(status);
    const double chi = ml_fit_levmarq(ML_MODEL_ONE_DIODE, c.v.data(), c.i.data(), w.data(), 26, a,
                                      s, free, 4, extra, iterations, lambda, status);
    ASSERT_EQ(status.code, 0) << ml_to_utf8(ml_status_message(status));
    EXPECT_EQ(ml_status_message(status), u"Done.");
    EXPECT_LT(iterations, 256);
    // The reduced chi uses 26 - 2 degrees of freedom, so the two fixed parameters do not count.
    EXPECT_TRUE(near(chi, std::sqrt(chisq(a) / (26 - 2)), 1e-12));
    // chi2 must drop at least a hundredfold from the start.
    EXPECT_LT(chisq(a), before / 100);
    EXPECT_EQ(a[0], 0.7605);
    EXPECT_EQ(a[1], 200.0);
    EXPECT_EQ(s[0], 0.0);
    EXPECT_EQ(s[1], 0.0);
    EXPECT_GT(s[2], 0.0);
    EXPECT_GT(s[3], 0.0);
    EXPECT_GT(a[3], 1.0);
    EXPECT_LT(a[3], 20.0);
}

TEST(LevmarqDiode, FitsOnSeveralThreadsAtOnceAlikeOneByOne) {
    const Characteristic c = readExample("rtc-france-33C.txt");
    struct Result {
        double a[8] = {0.7605, 200, 1e-7, 1.5, 0, 0, 0, 0};
        double s[8] = {};
        double chi = 0;
        int code = -1;
        int iterations = 256;
        double lambda = 10;
    };
    // Each run keeps its own extra, free flags, weights and status on its own stack. Only the
    // characteristic c is shared, and it is only read.
    auto run = [&](Result& r) {
        double extra[8] = {0, 306.15, -10, 10, 1.12, 0, 0, 0};
        int free[8] = {0, 0, 1, 1, 0, 0, 0, 0};
        std::vector<double> w(c.v.size(), 1.0);
        ml_status status;
        ml_status_reset(status);
        r.chi = ml_fit_levmarq(ML_MODEL_ONE_DIODE, c.v.data(), c.i.data(), w.data(), 26, r.a, r.s,
                               free, 4, extra, r.iterations, r.lambda, status);
        r.code = status.code;
    };
    Result serial;
    run(serial);
    ASSERT_EQ(serial.code, 0);
    std::vector<Result> parallel(4);
    std::vector<std::thread> threads;
    for (Result& r : parallel)
        threads.emplace_back([&run, &r] {
            // Five repeats per thread, each from a fresh Result, give the concurrent calls more
            // chances to overlap.
            for (int repeat = 0; repeat < 5; ++repeat) {
                r = Result();
                run(r);
            }
        });
    for (std::thread& t : threads) t.join();
    for (const Result& r : parallel) {
        EXPECT_EQ(r.code, 0);
        // Exact equality: every concurrent fit must reproduce the serial result bit for bit.
        EXPECT_EQ(r.chi, serial.chi);
        EXPECT_EQ(r.iterations, serial.iterations);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(r.a[k], serial.a[k]);
            EXPECT_EQ(r.s[k], serial.s[k]);
        }
    }
}

// ---------------------------------------------------------------------------
// The routines under the engine.

TEST(MatrixInvert, InvertsWithRowExchanges) {
    // Each needs row exchanges, one a cyclic permutation of the rows.
    const std::vector<std::vector<double>> matrices[] = {
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}},
        {{0.001, 2, 1}, {3, 0.002, 1}, {1, 1, 4}},
        {{2, -1, 0, 0}, {-1, 2, -1, 0}, {0, -1, 2, -1}, {0, 0, -1, 2}},
        {{5}},
    };
    for (const auto& m : matrices) {
        const int size = static_cast<int>(m.size());
        SCOPED_TRACE("size " + std::to_string(size) + ", first " + std::to_string(m[0][0]));
        // ml_matrix_invert works on a fixed ML_FIT_MAX_FREE square array. Only the top-left size x
        // size block is filled, and it is inverted in place.
        double c[ML_FIT_MAX_FREE][ML_FIT_MAX_FREE] = {};
        for (int r = 0; r < size; ++r)
            for (int k = 0; k < size; ++k) c[r][k] = m[r][k];
        // A return of 0 means success.
        ASSERT_EQ(ml_matrix_invert(c, size), 0);
        for (int r = 0; r < size; ++r) {
            for (int k = 0; k < size; ++k) {
                double sum = 0;
                for (int j = 0; j < size; ++j) sum += m[r][j] * c[j][k];
                // Checks the product of the matrix and its inverse against the identity, entry by
                // entry.
                EXPECT_NEAR(sum, r == k ? 1.0 : 0.0, 1e-12) << r << "," << k;
            }
        }
    }
}

TEST(MatrixInvert, ReportsSingularMatrices) {
    const std::vector<std::vector<double>> matrices[] = {
        {{1, 1}, {1, 1}},
        {{0, 0}, {0, 3}},
        {{1, 2, 3}, {2, 4, 6}, {0, 1, 1}},
    };
    for (const auto& m : matrices) {
        double c[ML_FIT_MAX_FREE][ML_FIT_MAX_FREE] = {};
        for (size_t r = 0; r < m.size(); ++r)
            for (size_t k = 0; k < m.size(); ++k) c[r][k] = m[r][k];
        // The singular cases are two equal rows, a zero first column, and a row that doubles
        // another.
        EXPECT_EQ(ml_matrix_invert(c, static_cast<int>(m.size())), ML_FIT_SINGULAR);
    }
    double c[ML_FIT_MAX_FREE][ML_FIT_MAX_FREE] = {};
    c[0][0] = 1;
    // Sizes 0 and 9 are both reported as singular, even though c[0][0] is 1.
    EXPECT_EQ(ml_matrix_invert(c, 0), ML_FIT_SINGULAR);
    EXPECT_EQ(ml_matrix_invert(c, 9), ML_FIT_SINGULAR);
}

TEST(MatrixInvert, TiesInThePivotSearchKeepTheUpperRow) {
    // |c00| = |c10|: the upper row stays the pivot. The two choices round
    // differently for these values, so the result tells which was taken.
    const double a = 3.9403163285795548, b = 6.7304858004257664, d = 9.3618368197763342;
    // eliminate inverts a 2x2 matrix by in-place Gauss-Jordan with row 0 as the pivot. out
    // receives c00, c01, c10 and c11 in that order.
    auto eliminate = [](double a00, double a01, double a10, double a11, double out[4]) {
        const double q = 1 / a00;
        double c10 = a10 * q, c00 = q, c01 = -a01 * q;
        double c11 = a11 - c10 * a01;
        const double q2 = 1 / c11;
        c01 *= q2;
        c11 = q2;
        c00 = c00 - c01 * c10;
        c10 = -c10 * q2;
        out[0] = c00, out[1] = c01, out[2] = c10, out[3] = c11;
    };
    double upper[4], lower[4];
    eliminate(a, b, -a, d, upper);
    eliminate(-a, d, a, b, lower);  // rows exchanged, columns put back below
    std::swap(lower[0], lower[1]);
    std::swap(lower[2], lower[3]);
    ASSERT_FALSE(upper[0] == lower[0] && upper[1] == lower[1] && upper[2] == lower[2] &&
                 upper[3] == lower[3]);
    // c10 = -a makes |c00| = |c10|, a tie in the pivot search.
    double c[ML_FIT_MAX_FREE][ML_FIT_MAX_FREE] = {{a, b}, {-a, d}};
    ASSERT_EQ(ml_matrix_invert(c, 2), 0);
    // The inverse must equal the upper-row elimination bit for bit.
    EXPECT_EQ(c[0][0], upper[0]);
    EXPECT_EQ(c[0][1], upper[1]);
    EXPECT_EQ(c[1][0], upper[2]);
    EXPECT_EQ(c[1][1], upper[3]);
}

TEST(LevmarqTrial, ReportsANonPositiveDiagonal) {
    Model model = lineModel();
    const double x[3] = {1, 2, 3}, y[3] = {1, 2, 3}, w[3] = {1, 1, 1};
    double a[2] = {0, 0}, s[2] = {};
    const int free[2] = {1, 1};
    // Brace order of ml_levmarq_problem: function, x, y, w, point count, a, s, free flags and
    // parameter count.
    const ml_levmarq_problem problem{model.get(), x, y, w, 3, a, s, free, 2};
    // work starts zero-initialized. Only free_count and the map from free slot to parameter are
    // set before ml_levmarq_coef.
    ml_levmarq_work work{};
    work.free_count = 2;
    work.index[0] = 0;
    work.index[1] = 1;
    ml_levmarq_coef(work, problem, a);
    // For a0 + a1 x at x = 1, 2, 3 with unit weights: alpha00 = 3, alpha11 = 1 + 4 + 9 = 14 and
    // alpha10 = 1 + 2 + 3 = 6. At a = 0 the residuals equal y, so beta1 = sum x y = 14 and chisq =
    // 1 + 4 + 9 = 14.
    EXPECT_EQ(work.alpha[0][0], 3.0);
    EXPECT_EQ(work.alpha[1][1], 14.0);
    EXPECT_EQ(work.alpha[1][0], 6.0);
    EXPECT_EQ(work.beta[1], 14.0);
    EXPECT_EQ(work.chisq, 14.0);
    // A trial with positive diagonal entries succeeds.
    EXPECT_EQ(ml_levmarq_trial(work, problem), 0);
    // A diagonal entry of zero, and then one of NaN, both give ML_FIT_BAD_DIAGONAL.
    work.alpha[1][1] = 0;
    EXPECT_EQ(ml_levmarq_trial(work, problem), ML_FIT_BAD_DIAGONAL);
    work.alpha[1][1] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ml_levmarq_trial(work, problem), ML_FIT_BAD_DIAGONAL);
}

}  // namespace

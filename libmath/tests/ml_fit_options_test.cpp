// The fit engine's options and summary records (ml_fit_solve), and the
// positional entries that wrap them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "libmath/ml_fit.h"
#include "libmath/ml_model.h"

namespace {

// y = p0 + p1 x on six points (exact line 1 + 2x with a little scatter).
struct Line {
    // Six points scattered about 1 + 2x. The x values are exact integers, so the fitted slope has
    // to land near 2 within 0.01.
    std::vector<double> x{0, 1, 2, 3, 4, 5};
    std::vector<double> y{1.01, 2.98, 5.02, 7.0, 8.97, 11.03};
    std::vector<double> w = std::vector<double>(6, 1.0);
    // The start (10, -3) is far from the line, so a converged fit has to move both parameters.
    // Only the first two of the eight slots take part, because data() passes a parameter count of
    // 2.
    double a[8] = {10, -3, 0, 0, 0, 0, 0, 0};
    // The errors start at zero, so the positive s[1] that the converged case checks can only come
    // from the fit.
    double s[8] = {};
    int free[2] = {1, 1};
    ml_status status{};

    Line() { ml_status_reset(status); }
    // The brace order of ml_fit_data is x, y, weights, 6 points, parameters, errors and 2
    // parameters. The record points into this object, so the Line must outlive the solve call.
    ml_fit_data data() { return {x.data(), y.data(), w.data(), 6, a, s, 2}; }
    // The context and the parameter count are ignored. derivatives also ignores the parameters,
    // because the model is linear in them.
    static double value(void*, double* p, int, double x) { return p[0] + p[1] * x; }
    static void derivatives(void*, double*, double* d, int, double x) {
        d[0] = 1;
        d[1] = x;
    }
};

// There is no context pointer, since both static callbacks use none.
const ml_fit_function kLine{Line::value, Line::derivatives, nullptr};

// The progress hook receives the status as const. Casting that away lets it set stop, and the
// "stopped" case expects this to end the fit with 0 iterations counted.
void stopAtOnce(void*, const ml_status& status) {
    const_cast<ml_status&>(status).stop = 1;
}

TEST(FitSummary, TellsHowTheFitEnded) {
    // In the converged row, iterations -1 is never read: that branch only checks that more than
    // one iteration ran.
    struct Case {
        const char* name;
        int maxIterations;
        bool pending, allFixed, stopInProgress;
        ml_fit_outcome outcome;
        std::u16string message;
        int iterations;
    } const cases[] = {
        {"converged", 256, false, false, false, ml_fit_outcome::converged, u"Done.", -1},
        {"iteration limit", 1, false, false, false, ml_fit_outcome::iteration_limit,
         u"Too many iterations.", 1},
        {"stopped", 256, false, false, true, ml_fit_outcome::stopped, u"Fit stopped.", 0},
        {"all fixed", 256, false, true, false, ml_fit_outcome::failed,
         u"All fitting parameters are fixed.", 0},
        {"pending code", 256, true, false, false, ml_fit_outcome::not_run, u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Line line;
        // A nonzero code before the call stands for an earlier failure. The expected outcome is
        // not_run, and no message is set by the solve.
        if (c.pending) line.status.code = 1;
        if (c.allFixed) line.free[0] = line.free[1] = 0;
        ml_fit_options options;
        options.max_iterations = c.maxIterations;
        // Damping 0.5 is compared with summary.damping below for the cases where no iteration
        // ended.
        options.damping = 0.5;
        options.free_flags = line.free;
        if (c.stopInProgress) options.progress = stopAtOnce;
        // ml_fit_solve writes parameters and errors through the pointers in line.data(). It
        // reports through both the returned summary and line.status.
        const ml_fit_summary summary = ml_fit_solve(kLine, line.data(), options, line.status);
        EXPECT_EQ(summary.outcome, c.outcome);
        EXPECT_EQ(ml_status_message(line.status), c.message);
        // Only a converged fit is checked for a small chi and a slope near 2. The slope started at
        // -3.
        if (c.outcome == ml_fit_outcome::converged) {
            EXPECT_GT(summary.iterations, 1);
            EXPECT_LT(summary.chi, 0.05);
            EXPECT_NEAR(line.a[1], 2, 0.01);
            EXPECT_GT(line.s[1], 0);
        } else {
            EXPECT_EQ(summary.iterations, c.iterations);
            // Every case that does not converge is expected to report chi as exactly 1.0.
            EXPECT_EQ(summary.chi, 1.0);
        }
        if (c.pending || c.allFixed) {
            EXPECT_EQ(summary.damping, 0.5);  // no iteration ended
        }
    }
}

// The positional entry gives what the summary says, to the last bit: the
// damping always, the iterations only when the fit converged.
TEST(FitSummary, ThePositionalEntryIsTheSameFit) {
    // A limit of 256 lets the fit converge. A limit of 2 ends it at the iteration limit; there the
    // positional iteration count keeps the limit, while the summary reports its own count.
    for (int limit : {256, 2}) {
        SCOPED_TRACE(limit);
        Line byOptions, positional;
        ml_fit_options options;
        options.max_iterations = limit;
        options.damping = 0.5;
        // The options record takes the tolerance the status already carries, so both runs start
        // from the same tolerance value.
        options.tolerance = byOptions.status.tolerance;
        options.free_flags = byOptions.free;
        const ml_fit_summary summary =
            ml_fit_solve(kLine, byOptions.data(), options, byOptions.status);
        // iterations and lambda are in/out. They go in as the limit and the starting damping, and
        // afterwards are compared with the summary.
        int iterations = limit;
        double lambda = 0.5;
        const double chi = ml_fit_levmarq_function(
            kLine, positional.x.data(), positional.y.data(), positional.w.data(), 6, positional.a,
            positional.s, positional.free, 2, iterations, lambda, positional.status);
        // Exact comparisons, not NEAR: both entries must give bit-identical results.
        EXPECT_EQ(chi, summary.chi);
        EXPECT_EQ(lambda, summary.damping);
        EXPECT_EQ(iterations, limit == 256 ? summary.iterations : limit);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(positional.a[i], byOptions.a[i]);
            EXPECT_EQ(positional.s[i], byOptions.s[i]);
        }
    }
}

// Model 83 is fitted within the two-diode bounds only when the options ask
// for it: a start above RP's bound moves onto it before the first iteration
// (no iteration is allowed here), and stays where it is without bounds. The
// positional entry asks for them for model 83.
TEST(FitSummary, TheBoundedVariantIsTheOptionsChoice) {
    std::vector<double> v, i;
    for (int k = 0; k < 20; ++k) {
        // p generates the data. The start in Run differs from it only in a[1], which is 1e14
        // instead of 50.
        double p[8] = {0.76, 50, 3e-7, 1.5, 0, 2, 0.04, 0};
        double e[8] = {0, 300, -10, 10, 1.12, 0, 0, 0};
        v.push_back(-0.2 + 0.04 * k);
        i.push_back(ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, v.back()));
    }
    const std::vector<double> w(v.size(), 1.0);
    // Parameters 4 and 5 are fixed. Seven slots take part, matching the parameter count of 7
    // passed below.
    const int free[7] = {1, 1, 1, 1, 0, 0, 1};
    struct Run {
        double a[8] = {0.76, 1e14, 3e-7, 1.5, 0, 2, 0.04, 0};
        double s[8] = {};
        double extra[8] = {0, 300, -10, 10, 1.12, 0, 0, 0};
        ml_status status{};
    };
    for (bool bounded : {false, true}) {
        SCOPED_TRACE(bounded);
        Run run;
        ml_status_reset(run.status);
        ml_fit_options options;
        // No iteration may run, so a[1] can change only through the bounds placed on the start.
        // The status still ends with the iteration-limit message.
        options.max_iterations = 0;
        options.free_flags = free;
        // Storage for the bounds, which ml_fit_use_two_diode_bounds fills only in the bounded run.
        double lower[8], upper[8];
        if (bounded) ml_fit_use_two_diode_bounds(options, 10, lower, upper);
        ml_fit_solve_model(ML_MODEL_TWO_DIODE_ALL, run.extra, {v.data(), i.data(), w.data(), 20,
                                                               run.a, run.s, 7},
                           options, run.status);
        EXPECT_EQ(ml_status_message(run.status), u"Too many iterations.");
        // Exact comparison: with bounds, a[1] sits at 1e13. Without bounds, the 1e14 start is left
        // as it was.
        EXPECT_EQ(run.a[1], bounded ? 1e13 : 1e14);
    }
    Run positional;
    ml_status_reset(positional.status);
    int iterations = 0;
    // The positional entry, also given zero iterations, moves a[1] to 1e13 without any options
    // record.
    double lambda = 1;
    ml_fit_levmarq(ML_MODEL_TWO_DIODE_ALL, v.data(), i.data(), w.data(), 20, positional.a,
                   positional.s, free, 7, positional.extra, iterations, lambda, positional.status);
    EXPECT_EQ(positional.a[1], 1e13);
}

}  // namespace

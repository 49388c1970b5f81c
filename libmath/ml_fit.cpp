#include "libmath/ml_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "libmath/ml_model.h"
#include "libmath/ml_number.h"

namespace {

constexpr char16_t kTag[] = u"ml_fit_levmarq";
constexpr char16_t kTraceSuffix[] = u"   [ml_fit_levmarq]";

constexpr char16_t kAllFixed[] = u"All fitting parameters are fixed.";
constexpr char16_t kTooManyParameters[] = u"Too many parameters.";
constexpr char16_t kTooFewPoints[] = u"Insufficient number of points.";
constexpr char16_t kEvaluationError[] = u"Parameters evaluation error.";
constexpr char16_t kTooManyIterations[] = u"Too many iterations.";
constexpr char16_t kStoppedMessage[] = u"Fit stopped.";

// A message of the engine's own (not a failure), with the tag in trace mode 1.
void setMessage(ml_status& status, std::u16string text) {
    if (ml_trace() == 1) text += kTraceSuffix;
    ml_status_set_message(status, text);
}

// "Fit: Iteration = %d ; Chi² = " and the value printed with "%4.4e" into at most
// 31 characters and tidied; then the caller's hook.
void writeProgress(ml_status& status, int iteration, double value, ml_fit_progress progress,
                   void* progress_context) {
    if (!status.show_progress) return;
    status.progress = 100;
    char16_t number[32];
    ml_format_number(u"%4.4e", value, number, 32);
    ml_tidy_number(number);
    const std::string count = std::to_string(iteration);
    std::u16string line = u"Fit: Iteration = ";
    line.append(count.begin(), count.end());
    line += u" ; Chi\u00b2 = ";
    line += number;
    setMessage(status, std::move(line));
    if (status.echo) {
        const std::string text = ml_to_utf8(ml_status_message(status));
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    if (progress) progress(progress_context, status);
}

// A trial step is an improvement only when its chi2 is a finite number below
// the current one. (A NaN chi2 compares false with everything: taken as an
// improvement by a bare "not >=" test, it would carry NaN parameters into a
// successful fit.)
bool improves(const ml_levmarq_work& work) {
    return std::isfinite(work.trial_chisq) && work.trial_chisq < work.chisq;
}

// The model's value at x and its derivatives into derivs, in one call where
// the model has one for both.
double valueAndDerivatives(const ml_fit_function& model, double* params, double* derivs, int m,
                           double x) {
    if (model.value_and_derivatives)
        return model.value_and_derivatives(model.context, params, derivs, m, x);
    const double f = model.value(model.context, params, m, x);
    model.derivatives(model.context, params, derivs, m, x);
    return f;
}

// The finishing step at the parameters in problem.a: chi2 and the inverse of the
// normalised alpha without damping, then the standard errors
//     s_k = sqrt((C^-1)_kk) chi / sqrt(alpha_kk) = sqrt((alpha^-1)_kk) chi.
// Returns false (message set) on a failure.
bool finish(ml_levmarq_work& work, const ml_levmarq_problem& problem, ml_status& status,
            double& chi) {
    work.lambda = 0.0;
    ml_levmarq_coef(work, problem, problem.a);
    if (!std::isfinite(work.chisq) || ml_levmarq_trial(work, problem) < 0) {
        ml_status_fail(status, kEvaluationError, kTag);
        return false;
    }
    for (int i = 0; i < problem.m; ++i) problem.s[i] = 0.0;
    chi = std::sqrt(work.chisq / (work.points - work.free_count));
    for (int k = 0; k < work.free_count; ++k) {
        const double akk = work.alpha[k][k];
        const double ckk = work.c[k][k];
        if (!(akk > 0.0) || !(ckk > 0.0)) {
            ml_status_fail(status, kEvaluationError, kTag);
            return false;
        }
        problem.s[work.index[k]] = std::sqrt(ckk) * chi / std::sqrt(akk);
    }
    return true;
}

// The free parameters (as positions in the free list) that take part in a step
// of a bounded fit: all but those that lie on a bound while beta, the descent
// direction of chi2, points out of the range. Returns their count.
int movableParameters(const ml_levmarq_work& work, const double* a, const ml_fit_bounds& bounds,
                      int movable[ML_FIT_MAX_FREE]) {
    int count = 0;
    for (int j = 0; j < work.free_count; ++j) {
        const int i = work.index[j];
        const bool heldLow = a[i] <= bounds.lower[i] && work.beta[j] <= 0.0;
        const bool heldHigh = a[i] >= bounds.upper[i] && work.beta[j] >= 0.0;
        if (!heldLow && !heldHigh) movable[count++] = j;
    }
    return count;
}

// The damped normalised system of the movable parameters (work.lambda on the
// diagonal), inverted into the upper-left count x count block of work.c; d
// receives sqrt(alpha_jj) of each. Returns 0 or a negative code.
int invertMovable(ml_levmarq_work& work, const int* movable, int count, double* d) {
    for (int r = 0; r < count; ++r) {
        const int j = movable[r];
        if (!(work.alpha[j][j] > 0.0)) return ML_FIT_BAD_DIAGONAL;
        d[r] = std::sqrt(work.alpha[j][j]);
        for (int q = 0; q < r; ++q) {
            // movable is in list order, so alpha[j][k] with k < j is filled.
            work.c[r][q] = work.alpha[j][movable[q]] / (d[r] * d[q]);
            work.c[q][r] = work.c[r][q];
        }
        work.c[r][r] = 1.0 + work.lambda;
    }
    return count > 0 ? ml_matrix_invert(work.c, count) : 0;
}

// The solution of the inverted system (work.c, scaled by d) for a right side
// given per movable parameter.
void solveMovable(const ml_levmarq_work& work, int count, const double* d, const double* rhs,
                  double* out) {
    for (int r = 0; r < count; ++r) {
        out[r] = 0.0;
        for (int q = 0; q < count; ++q) out[r] += work.c[r][q] * rhs[q] / (d[r] * d[q]);
    }
}

// chi2 at a parameter vector, over the points of positive weight.
double chiSquare(const ml_levmarq_problem& problem, double* params) {
    double chisq = 0.0;
    for (int i = 0; i < problem.n; ++i) {
        const double wi = problem.w[i];
        if (!(wi > 0.0)) continue;
        const double r = problem.y[i] - problem.model.value(problem.model.context, params,
                                                            problem.m, problem.x[i]);
        chisq += wi * (r * r);
    }
    return chisq;
}

// What a bounded fit keeps of the last ml_levmarq_coef sweep for its
// acceleration: the model value of each point and its derivatives with respect
// to the free parameters (list order), n x (1 + free count) doubles. Without
// this storage (it could not be allocated) the fit runs without acceleration.
struct BoundedFit {
    const ml_fit_bounds* bounds;
    double* sweep;  //!< per point: f, then df/da_j for each free j; null: no acceleration
};

// alpha, beta and chi2 as ml_levmarq_coef, keeping the values and derivatives.
void boundedCoef(ml_levmarq_work& work, const ml_levmarq_problem& problem, const BoundedFit& fit) {
    if (!fit.sweep) {
        ml_levmarq_coef(work, problem, problem.a);
        return;
    }
    const int count = work.free_count;
    for (int j = 0; j < count; ++j) {
        for (int k = 0; k <= j; ++k) work.alpha[j][k] = 0.0;
        work.beta[j] = 0.0;
    }
    double chisq = 0.0;
    double* derivs = problem.s;
    for (int i = 0; i < problem.n; ++i) {
        const double wi = problem.w[i];
        if (!(wi > 0.0)) continue;
        double* kept = fit.sweep + static_cast<long>(i) * (count + 1);
        const double f =
            valueAndDerivatives(problem.model, problem.a, derivs, problem.m, problem.x[i]);
        kept[0] = f;
        const double r = problem.y[i] - f;
        for (int j = 0; j < count; ++j) {
            kept[1 + j] = derivs[work.index[j]];
            const double wd = wi * kept[1 + j];
            for (int k = 0; k <= j; ++k) work.alpha[j][k] += wd * kept[1 + k];
            work.beta[j] += wi * r * kept[1 + j];
        }
        chisq += wi * (r * r);
    }
    work.chisq = chisq;
}

// alpha_jk from the lower triangle.
double alphaAt(const ml_levmarq_work& work, int j, int k) {
    return k <= j ? work.alpha[j][k] : work.alpha[k][j];
}

// The largest factor by which a parameter with a positive lower bound changes
// in one step of a bounded fit.
constexpr double kLargestFactor = 10.0;
constexpr double kLnLargestFactor = 2.302585092994046;  // ln 10

// How far a free parameter (position j of the free list) may move in one step
// of a bounded fit: to its bounds, and, when its range lies above 0 (a
// saturation current or a resistance, which live on a logarithmic scale), by
// no more than a factor of 10.
void stepLimits(const ml_levmarq_work& work, const ml_levmarq_problem& problem,
                const ml_fit_bounds& bounds, int j, double& lo, double& hi) {
    const int i = work.index[j];
    lo = bounds.lower[i];
    hi = bounds.upper[i];
    if (bounds.stepping && bounds.stepping[i] == ML_STEP_LOGARITHM) {
        // A logarithm (the fit's own stepping of a saturation current).
        lo = std::fmax(lo, problem.a[i] - kLnLargestFactor);
        hi = std::fmin(hi, problem.a[i] + kLnLargestFactor);
    } else if (lo > 0.0) {
        lo = std::fmax(lo, problem.a[i] / kLargestFactor);
        hi = std::fmin(hi, problem.a[i] * kLargestFactor);
    }
}

// The geodesic acceleration of a step (M. K. Transtrum and J. P. Sethna,
// "Improvements to the Levenberg-Marquardt algorithm for nonlinear
// least-squares minimization", arXiv:1201.5885): the second directional
// derivative of the model along the step v, by finite differences over a tenth
// of it, f_vv = (2/h) ((f(a + h v) - f(a)) / h - J v), gives the correction
// -(J'WJ + lambda D)^-1 J'W f_vv of the solved parameters; half of it is added
// to their step when it is small beside the whole step (at most 0.75 of it, in
// the scaled norm). It follows the curved valleys of the diode model (IS1
// against n1 and IS2) in far fewer iterations than the plain step.
// `step` holds the step of every free parameter (list order); `solved` lists
// the `count` parameters whose step was solved, with the scales d of the
// inverted system in work.c.
void accelerate(ml_levmarq_work& work, const ml_levmarq_problem& problem, const BoundedFit& fit,
                const int* solved, int count, const double* d, double* step) {
    constexpr double h = 0.1;
    constexpr double largest = 0.75;
    double* probe = problem.s;
    for (int i = 0; i < problem.m; ++i) probe[i] = problem.a[i];
    for (int j = 0; j < work.free_count; ++j)
        probe[work.index[j]] = problem.a[work.index[j]] + h * step[j];
    const int stride = work.free_count + 1;
    double rhs[ML_FIT_MAX_FREE] = {};
    for (int i = 0; i < problem.n; ++i) {
        const double wi = problem.w[i];
        if (!(wi > 0.0)) continue;
        const double* kept = fit.sweep + static_cast<long>(i) * stride;
        double jv = 0.0;
        for (int j = 0; j < work.free_count; ++j) jv += kept[1 + j] * step[j];
        const double fh =
            problem.model.value(problem.model.context, probe, problem.m, problem.x[i]);
        const double fvv = 2.0 / h * ((fh - kept[0]) / h - jv);
        for (int r = 0; r < count; ++r) rhs[r] -= wi * fvv * kept[1 + solved[r]];
    }
    double accel[ML_FIT_MAX_FREE];
    solveMovable(work, count, d, rhs, accel);
    double stepNorm = 0.0, accelNorm = 0.0;
    for (int j = 0; j < work.free_count; ++j) stepNorm += work.alpha[j][j] * step[j] * step[j];
    for (int r = 0; r < count; ++r) accelNorm += (d[r] * accel[r]) * (d[r] * accel[r]);
    if (!(std::sqrt(accelNorm) <= largest * std::sqrt(stepNorm))) return;
    for (int r = 0; r < count; ++r) step[solved[r]] += 0.5 * accel[r];
}

// The trial step of a bounded fit, formed in rounds:
//  - a parameter on a bound whose descent direction (beta) or step points out
//    of the range is held: it keeps its value;
//  - a parameter whose step would carry it past its limit (stepLimits) is
//    stopped there: its step is shortened to reach the limit exactly;
//  - the step of the others is solved again with those two kinds taken as
//    given, until no parameter is held or stopped anew.
// So no trial vector ever leaves the bounds, and the parameters that are not
// stopped take the best step that the stopped ones allow. Then the geodesic
// acceleration (when the sweep was kept) and, as it may carry a parameter past
// its limit, the limits once more. A step that is not a number makes the trial
// chi2 infinite (never accepted).
int boundedTrial(ml_levmarq_work& work, const ml_levmarq_problem& problem, const BoundedFit& fit) {
    enum : char { kSolved, kHeld, kStopped };
    const ml_fit_bounds& bounds = *fit.bounds;
    const int total = work.free_count;
    char state[ML_FIT_MAX_FREE];
    double step[ML_FIT_MAX_FREE];
    double lo[ML_FIT_MAX_FREE], hi[ML_FIT_MAX_FREE];
    {
        int movable[ML_FIT_MAX_FREE];
        const int count = movableParameters(work, problem.a, bounds, movable);
        for (int j = 0; j < total; ++j) {
            state[j] = kHeld;
            step[j] = 0.0;
            stepLimits(work, problem, bounds, j, lo[j], hi[j]);
        }
        for (int r = 0; r < count; ++r) state[movable[r]] = kSolved;
    }
    int solved[ML_FIT_MAX_FREE];
    int count = 0;
    double d[ML_FIT_MAX_FREE];
    for (;;) {
        count = 0;
        for (int j = 0; j < total; ++j)
            if (state[j] == kSolved) solved[count++] = j;
        if (count == 0) break;
        const int inverted = invertMovable(work, solved, count, d);
        if (inverted != 0) return inverted;
        double rhs[ML_FIT_MAX_FREE];
        for (int r = 0; r < count; ++r) {
            rhs[r] = work.beta[solved[r]];
            for (int j = 0; j < total; ++j)
                if (state[j] == kStopped) rhs[r] -= alphaAt(work, solved[r], j) * step[j];
        }
        double delta[ML_FIT_MAX_FREE];
        solveMovable(work, count, d, rhs, delta);
        bool changed = false;
        for (int r = 0; r < count; ++r) {
            const int i = work.index[solved[r]];
            if ((problem.a[i] <= bounds.lower[i] && delta[r] < 0.0) ||
                (problem.a[i] >= bounds.upper[i] && delta[r] > 0.0)) {
                state[solved[r]] = kHeld;
                changed = true;
            }
        }
        if (changed) continue;
        for (int r = 0; r < count; ++r) {
            const int j = solved[r];
            const double a = problem.a[work.index[j]];
            if (a + delta[r] < lo[j]) {
                state[j] = kStopped;
                step[j] = lo[j] - a;
                changed = true;
            } else if (a + delta[r] > hi[j]) {
                state[j] = kStopped;
                step[j] = hi[j] - a;
                changed = true;
            }
        }
        if (changed) continue;
        for (int r = 0; r < count; ++r) step[solved[r]] = delta[r];
        break;
    }

    bool finite = true;
    bool moves = false;
    for (int j = 0; j < total; ++j) {
        finite = finite && std::isfinite(step[j]);
        moves = moves || step[j] != 0.0;
    }
    if (!moves) {
        // Every free parameter is held: no step can lower chi2.
        for (int i = 0; i < problem.m; ++i) problem.s[i] = problem.a[i];
        work.trial_chisq = work.chisq;
        return 0;
    }
    if (finite && fit.sweep && count > 0) accelerate(work, problem, fit, solved, count, d, step);

    double* trial = problem.s;
    for (int i = 0; i < problem.m; ++i) trial[i] = problem.a[i];
    for (int j = 0; j < total; ++j) {
        const int i = work.index[j];
        double value = problem.a[i] + step[j];
        if (!std::isfinite(value)) finite = false;
        if (value < lo[j]) value = lo[j];
        if (value > hi[j]) value = hi[j];
        trial[i] = value;
    }
    work.trial_chisq = finite ? chiSquare(problem, trial) : HUGE_VAL;
    return 0;
}

// The finishing step of a bounded fit: chi2, alpha and beta at problem.a, and
// the standard errors of the free parameters that are not held at a bound, from
// the undamped system of those alone; held ones get 0.
bool boundedFinish(ml_levmarq_work& work, const ml_levmarq_problem& problem,
                   const ml_fit_bounds& bounds, ml_status& status, double& chi) {
    work.lambda = 0.0;
    ml_levmarq_coef(work, problem, problem.a);
    int movable[ML_FIT_MAX_FREE];
    const int count = movableParameters(work, problem.a, bounds, movable);
    double d[ML_FIT_MAX_FREE];
    if (!std::isfinite(work.chisq) || invertMovable(work, movable, count, d) != 0) {
        ml_status_fail(status, kEvaluationError, kTag);
        return false;
    }
    for (int i = 0; i < problem.m; ++i) problem.s[i] = 0.0;
    chi = std::sqrt(work.chisq / (work.points - work.free_count));
    for (int r = 0; r < count; ++r) {
        const double ckk = work.c[r][r];
        if (!(ckk > 0.0)) {
            ml_status_fail(status, kEvaluationError, kTag);
            return false;
        }
        problem.s[work.index[movable[r]]] = std::sqrt(ckk) * chi / d[r];
    }
    return true;
}

// The model of ml_fit_levmarq: an id and its extra data.
struct ModelById {
    int id;
    double* extra;
};

double modelByIdValue(void* context, double* params, int param_count, double x) {
    const auto* model = static_cast<const ModelById*>(context);
    return ml_model_value(model->id, params, param_count, model->extra, x);
}

void modelByIdDerivatives(void* context, double* params, double* derivs, int param_count,
                          double x) {
    const auto* model = static_cast<const ModelById*>(context);
    ml_model_derivatives(model->id, params, derivs, param_count, model->extra, x);
}

double modelByIdBoth(void* context, double* params, double* derivs, int param_count, double x) {
    const auto* model = static_cast<const ModelById*>(context);
    return ml_model_value_derivatives(model->id, params, derivs, param_count, model->extra, x);
}

}  // namespace

int ml_matrix_invert(double c[ML_FIT_MAX_FREE][ML_FIT_MAX_FREE], int size) {
    if (size < 1 || size > ML_FIT_MAX_FREE) return ML_FIT_SINGULAR;
    int permutation[ML_FIT_MAX_FREE];
    for (int i = 0; i < size; ++i) permutation[i] = i;

    for (int p = 0; p < size; ++p) {
        // Partial pivoting: the largest magnitude in column p from row p down; a
        // later row replaces the choice only when strictly larger.
        int pivot = p;
        double largest = std::fabs(c[p][p]);
        for (int r = p + 1; r < size; ++r) {
            if (std::fabs(c[r][p]) > largest) {
                largest = std::fabs(c[r][p]);
                pivot = r;
            }
        }
        if (c[pivot][p] == 0.0) return ML_FIT_SINGULAR;
        if (pivot != p) {
            for (int col = 0; col < size; ++col) std::swap(c[p][col], c[pivot][col]);
            std::swap(permutation[p], permutation[pivot]);
        }
        const double q = 1.0 / c[p][p];
        for (int r = 0; r < size; ++r) c[r][p] *= q;
        c[p][p] = q;
        for (int col = 0; col < size; ++col) {
            if (col == p) continue;
            const double t = c[p][col];
            for (int r = 0; r < size; ++r) {
                if (r != p) c[r][col] = c[r][col] - c[r][p] * t;
            }
            c[p][col] = -t * q;
        }
    }

    // The rows were exchanged, so the result is the inverse of the permuted
    // matrix; entry j of each row belongs in column permutation[j].
    for (int r = 0; r < size; ++r) {
        double row[ML_FIT_MAX_FREE];
        for (int j = 0; j < size; ++j) row[permutation[j]] = c[r][j];
        for (int j = 0; j < size; ++j) c[r][j] = row[j];
    }
    return 0;
}

void ml_levmarq_coef(ml_levmarq_work& work, const ml_levmarq_problem& problem, double* params) {
    const int count = work.free_count;
    for (int j = 0; j < count; ++j) {
        for (int k = 0; k <= j; ++k) work.alpha[j][k] = 0.0;
        work.beta[j] = 0.0;
    }
    double chisq = 0.0;
    double* derivs = problem.s;
    for (int i = 0; i < problem.n; ++i) {
        const double wi = problem.w[i];
        if (!(wi > 0.0)) continue;
        const double f = valueAndDerivatives(problem.model, params, derivs, problem.m, problem.x[i]);
        const double r = problem.y[i] - f;
        for (int j = 0; j < count; ++j) {
            const double wd = wi * derivs[work.index[j]];
            for (int k = 0; k <= j; ++k) work.alpha[j][k] += wd * derivs[work.index[k]];
            work.beta[j] += wi * r * derivs[work.index[j]];
        }
        chisq += wi * (r * r);
    }
    work.chisq = chisq;
}

int ml_levmarq_trial(ml_levmarq_work& work, const ml_levmarq_problem& problem) {
    const int count = work.free_count;
    double d[ML_FIT_MAX_FREE];
    for (int j = 0; j < count; ++j) {
        if (!(work.alpha[j][j] > 0.0)) return ML_FIT_BAD_DIAGONAL;
        d[j] = std::sqrt(work.alpha[j][j]);
        for (int k = 0; k < j; ++k) {
            work.c[j][k] = work.alpha[j][k] / (d[j] * d[k]);
            work.c[k][j] = work.c[j][k];
        }
        work.c[j][j] = 1.0 + work.lambda;
    }
    const int inverted = ml_matrix_invert(work.c, count);
    if (inverted != 0) return inverted;

    double* trial = problem.s;
    for (int i = 0; i < problem.m; ++i) trial[i] = problem.a[i];
    for (int j = 0; j < count; ++j) {
        if (!(work.alpha[j][j] > 0.0)) return ML_FIT_BAD_STEP_DIAGONAL;
        double delta = 0.0;
        for (int k = 0; k < count; ++k) {
            if (!(work.alpha[k][k] > 0.0)) return ML_FIT_BAD_STEP_DIAGONAL;
            delta += work.c[j][k] * work.beta[k] / (d[j] * d[k]);
        }
        trial[work.index[j]] += delta;
    }

    double chisq = 0.0;
    for (int i = 0; i < problem.n; ++i) {
        const double wi = problem.w[i];
        if (!(wi > 0.0)) continue;
        const double r = problem.y[i] -
                         problem.model.value(problem.model.context, trial, problem.m, problem.x[i]);
        chisq += wi * (r * r);
    }
    work.trial_chisq = chisq;
    return 0;
}

namespace {

// The engine, plain or bounded (options.bounded) without stepping.
ml_fit_summary runFit(const ml_fit_function& model, const ml_fit_data& data,
                      const ml_fit_options& options, ml_status& status) {
    const double* x = data.x;
    const double* y = data.y;
    const double* w = data.w;
    const int n = data.n;
    double* a = data.a;
    double* s = data.s;
    const int m = data.m;
    const int* free_flags = options.free_flags;
    const ml_fit_bounds* bounds = options.bounded ? &options.bounds : nullptr;
    const double lambda = options.damping;
    ml_fit_summary summary;
    summary.damping = lambda;
    auto ended = [&](ml_fit_outcome outcome) {
        summary.outcome = outcome;
        return summary;
    };
    if (status.code != 0 || status.stop == 1) return summary;
    status.code = 1;
    ml_status_set_message(status, u"Fitting...");

    ml_levmarq_work work{};
    work.iteration = 0;
    work.finished = 0;
    work.free_count = 0;
    work.points = 0;
    work.tolerance =
        options.tolerance < ML_FIT_MIN_TOLERANCE ? ML_FIT_MIN_TOLERANCE : options.tolerance;
    const bool undamped = lambda == 0.0 && bounds == nullptr;
    // A bounded fit cannot take the undamped start: it starts at the lowest damping.
    work.lambda = (lambda == 0.0 && bounds ? ML_FIT_LAMBDA_LOW : std::fabs(lambda)) * 10.0;

    if (m <= 0) {
        ml_status_fail(status, kAllFixed, kTag);
        return ended(ml_fit_outcome::failed);
    }
    for (int i = 0; i < m; ++i) {
        if (!free_flags[i]) continue;
        if (work.free_count == ML_FIT_MAX_FREE) {
            ml_status_fail(status, kTooManyParameters, kTag);
            return ended(ml_fit_outcome::failed);
        }
        work.index[work.free_count++] = i;
    }
    if (work.free_count == 0) {
        ml_status_fail(status, kAllFixed, kTag);
        return ended(ml_fit_outcome::failed);
    }
    for (int i = 0; i < n; ++i) {
        if (w[i] > 0.0) ++work.points;
    }
    if (work.free_count >= work.points) {
        ml_status_fail(status, kTooFewPoints, kTag);
        return ended(ml_fit_outcome::failed);
    }

    if (bounds) {
        // Start inside the range: a free parameter outside it moves onto the
        // nearer bound.
        for (int k = 0; k < work.free_count; ++k) {
            const int i = work.index[k];
            const double lo = bounds->lower[i], hi = bounds->upper[i];
            if (!(lo <= hi)) {
                ml_status_fail(status, kEvaluationError, kTag);
                return ended(ml_fit_outcome::failed);
            }
            if (!(a[i] >= lo))
                a[i] = lo;
            else if (a[i] > hi)
                a[i] = hi;
        }
    }

    const ml_levmarq_problem problem{model, x, y, w, n, a, s, free_flags, m};
    // A bounded fit keeps the values and derivatives of each sweep for its
    // acceleration (without the storage it runs without acceleration).
    std::unique_ptr<double[]> sweep;
    if (bounds) {
        sweep.reset(new (std::nothrow) double[static_cast<size_t>(n) * (work.free_count + 1)]);
    }
    const BoundedFit bounded{bounds, sweep.get()};
    auto coef = [&]() {
        if (bounds)
            boundedCoef(work, problem, bounded);
        else
            ml_levmarq_coef(work, problem, a);
    };
    auto trialStep = [&]() {
        return bounds ? boundedTrial(work, problem, bounded) : ml_levmarq_trial(work, problem);
    };
    double chi = 1.0;

    if (undamped) {
        // Undamped start: from zero free parameters, one Gauss-Newton step, which
        // solves the normal equations exactly when f is linear in its parameters.
        for (int k = 0; k < work.free_count; ++k) a[work.index[k]] = 0.0;
        work.lambda = 0.0;
        ml_levmarq_coef(work, problem, a);
        if (!std::isfinite(work.chisq) || ml_levmarq_trial(work, problem) < 0 ||
            !std::isfinite(work.trial_chisq)) {
            ml_status_fail(status, kEvaluationError, kTag);
            return ended(ml_fit_outcome::failed);
        }
        for (int i = 0; i < m; ++i) a[i] = s[i];
        if (!finish(work, problem, status, chi)) return ended(ml_fit_outcome::failed);
        work.finished = 1;
        status.code = 0;
        writeProgress(status, 0, chi, options.progress, options.progress_context);
        setMessage(status, u"Done.");
        summary.iterations = 0;
        summary.chi = chi;
        return ended(ml_fit_outcome::converged);
    }

    while (!work.finished) {
        // Before each iteration the windows get their messages (a stop
        // request among them), and a stop request ends the fit.
        if (status.show_progress) ml_pump_messages();
        if (status.stop == 1) {
            ml_status_fail(status, kStoppedMessage, kTag);
            return ended(ml_fit_outcome::stopped);
        }
        const int taken = work.iteration++;
        if (taken >= options.max_iterations) {
            ml_status_fail(status, kTooManyIterations, kTag);
            status.code = 0;
            summary.iterations = taken;
            return ended(ml_fit_outcome::iteration_limit);
        }
        coef();
        if (!std::isfinite(work.chisq)) {
            ml_status_fail(status, kEvaluationError, kTag);
            return ended(ml_fit_outcome::failed);
        }
        if (work.lambda > ML_FIT_LAMBDA_LOW) work.lambda /= 10.0;
        if (trialStep() < 0) {
            ml_status_fail(status, kEvaluationError, kTag);
            return ended(ml_fit_outcome::failed);
        }
        // Raise the damping until a step improves chi2 or lambda passes the top.
        // (A NaN lambda counts as past the top, so this loop always ends.)
        while (!improves(work)) {
            if (!(work.lambda <= ML_FIT_LAMBDA_HIGH)) break;
            work.lambda *= 10.0;
            if (trialStep() < 0) {
                ml_status_fail(status, kEvaluationError, kTag);
                return ended(ml_fit_outcome::failed);
            }
        }
        const bool stalled = !(work.lambda <= ML_FIT_LAMBDA_HIGH);
        if (!stalled) {
            for (int i = 0; i < m; ++i) a[i] = s[i];
        }
        summary.damping = work.lambda;

        double shown = work.chisq;
        if (std::fabs(work.chisq - work.trial_chisq) <= work.tolerance * work.trial_chisq ||
            stalled) {
            const bool finished = bounds ? boundedFinish(work, problem, *bounds, status, chi)
                                         : finish(work, problem, status, chi);
            if (!finished) return ended(ml_fit_outcome::failed);
            shown = chi;
            work.finished = 1;
            status.code = 0;
        }
        writeProgress(status, work.iteration, shown, options.progress, options.progress_context);
    }

    setMessage(status, u"Done.");
    summary.iterations = work.iteration;
    summary.chi = chi;
    return ended(ml_fit_outcome::converged);
}

// A bounded fit in which some parameters are stepped as their reciprocals
// (a resistance as a conductance) or their logarithms (a saturation current):
// the engine works on u = 1/a or u = ln a for those, with the bounds carried
// over, and the model is called with a = 1/u or a = e^u.
struct Stepped {
    const ml_fit_function* model;
    int index[ML_FIT_MAX_FREE];  //!< the parameters stepped so
    int kind[ML_FIT_MAX_FREE];   //!< ML_STEP_RECIPROCAL or ML_STEP_LOGARITHM
    int count;
    // The last u of each and its a: a sweep calls the model with one u per
    // point, and the conversion (an exponential) is done once for all.
    mutable double lastU[ML_FIT_MAX_FREE];
    mutable double lastA[ML_FIT_MAX_FREE];
    mutable bool haveLast;

    double toModel(int k, double u) const {
        return kind[k] == ML_STEP_RECIPROCAL ? 1.0 / u : std::exp(u);
    }
    double toStep(int k, double a) const {
        return kind[k] == ML_STEP_RECIPROCAL ? 1.0 / a : std::log(a);
    }
    // da/du at a.
    double slope(int k, double a) const { return kind[k] == ML_STEP_RECIPROCAL ? -(a * a) : a; }
};

// Puts the model's parameters in place of the stepped values (remembering
// those); back() restores them, or steps a parameter that the model corrected
// in place.
struct ModelParameters {
    const Stepped& r;
    double* p;
    double kept[ML_FIT_MAX_FREE];
    double given[ML_FIT_MAX_FREE];
    ModelParameters(const Stepped& stepped, double* params) : r(stepped), p(params) {
        bool same = r.haveLast;
        for (int k = 0; k < r.count && same; ++k) same = p[r.index[k]] == r.lastU[k];
        for (int k = 0; k < r.count; ++k) {
            kept[k] = p[r.index[k]];
            if (!same) {
                r.lastU[k] = kept[k];
                r.lastA[k] = r.toModel(k, kept[k]);
            }
            p[r.index[k]] = r.lastA[k];
            given[k] = r.lastA[k];
        }
        r.haveLast = true;
    }
    void back() {
        for (int k = 0; k < r.count; ++k) {
            double& v = p[r.index[k]];
            v = v == given[k] ? kept[k] : r.toStep(k, v);
        }
    }
};

double steppedValue(void* context, double* params, int m, double x) {
    const auto& r = *static_cast<const Stepped*>(context);
    ModelParameters p(r, params);
    const double f = r.model->value(r.model->context, params, m, x);
    p.back();
    return f;
}

// df/du = df/da da/du.
void steppedSlopes(const Stepped& r, const double* params, double* derivs) {
    for (int k = 0; k < r.count; ++k) derivs[r.index[k]] *= r.slope(k, params[r.index[k]]);
}

void steppedDerivatives(void* context, double* params, double* derivs, int m, double x) {
    const auto& r = *static_cast<const Stepped*>(context);
    ModelParameters p(r, params);
    r.model->derivatives(r.model->context, params, derivs, m, x);
    steppedSlopes(r, params, derivs);
    p.back();
}

double steppedBoth(void* context, double* params, double* derivs, int m, double x) {
    const auto& r = *static_cast<const Stepped*>(context);
    ModelParameters p(r, params);
    const double f = r.model->value_and_derivatives(r.model->context, params, derivs, m, x);
    steppedSlopes(r, params, derivs);
    p.back();
    return f;
}

// The bounded fit, with the stepping that the bounds ask for.
ml_fit_summary runBounded(const ml_fit_function& model, const ml_fit_data& data,
                          const ml_fit_options& options, ml_status& status) {
    const ml_fit_bounds& bounds = options.bounds;
    const int* free_flags = options.free_flags;
    double* a = data.a;
    double* s = data.s;
    const int m = data.m;
    Stepped r{&model, {}, {}, 0, {}, {}, false};
    if (status.code == 0 && status.stop != 1 && bounds.stepping) {
        for (int i = 0; i < m && r.count < ML_FIT_MAX_FREE; ++i) {
            const int kind = bounds.stepping[i];
            if (free_flags[i] && (kind == ML_STEP_RECIPROCAL || kind == ML_STEP_LOGARITHM) &&
                bounds.lower[i] > 0.0 && bounds.lower[i] <= bounds.upper[i]) {
                r.index[r.count] = i;
                r.kind[r.count++] = kind;
            }
        }
    }
    std::vector<double> lower, upper;
    std::vector<int> innerStepping;
    if (r.count > 0) {
        try {
            lower.assign(bounds.lower, bounds.lower + m);
            upper.assign(bounds.upper, bounds.upper + m);
            innerStepping.assign(static_cast<size_t>(m), ML_STEP_PLAIN);
        } catch (const std::bad_alloc&) {
            r.count = 0;  // without the memory, the parameters are stepped as they are
        }
    }
    if (r.count == 0)
        return runFit(model, data, options, status);

    double original[ML_FIT_MAX_FREE], start[ML_FIT_MAX_FREE];
    for (int k = 0; k < r.count; ++k) {
        const int i = r.index[k];
        // Onto the range first, as the fit would put a parameter (NaN onto the
        // lower bound).
        if (!(a[i] >= bounds.lower[i]))
            a[i] = bounds.lower[i];
        else if (a[i] > bounds.upper[i])
            a[i] = bounds.upper[i];
        original[k] = a[i];
        a[i] = r.toStep(k, a[i]);
        start[k] = a[i];
        const double ends[2] = {r.toStep(k, bounds.lower[i]), r.toStep(k, bounds.upper[i])};
        lower[i] = std::fmin(ends[0], ends[1]);
        upper[i] = std::fmax(ends[0], ends[1]);
    }
    const ml_fit_function stepped{steppedValue, steppedDerivatives, &r,
                                  model.value_and_derivatives ? steppedBoth : nullptr};
    // The inner fit knows the logarithms apart, for their step limit.
    for (int k = 0; k < r.count; ++k)
        if (r.kind[k] == ML_STEP_LOGARITHM) innerStepping[r.index[k]] = ML_STEP_LOGARITHM;
    ml_fit_options inner = options;
    inner.bounds = {lower.data(), upper.data(), innerStepping.data()};
    const ml_fit_summary summary = runFit(stepped, data, inner, status);
    for (int k = 0; k < r.count; ++k) {
        const int i = r.index[k];
        // A parameter that did not move keeps its value to the last bit.
        const double u = a[i];
        a[i] = u == start[k] ? original[k] : r.toModel(k, u);
        // The error of a from that of u: |da/du| s_u.
        s[i] *= std::fabs(r.slope(k, a[i]));
    }
    return summary;
}

// The engine over a model given by its id.
struct ModelFunction {
    ModelById byId;
    ml_fit_function model;
    ModelFunction(int model_id, double* extra)
        : byId{model_id, extra},
          model{modelByIdValue, modelByIdDerivatives, &byId, modelByIdBoth} {}
    ModelFunction(const ModelFunction&) = delete;
    ModelFunction& operator=(const ModelFunction&) = delete;
};

// The positional form's results: the damping always, the iterations only
// after a fit that converged; the reduced chi returned.
double positional(const ml_fit_summary& summary, int& iterations, double& lambda) {
    lambda = summary.damping;
    if (summary.outcome == ml_fit_outcome::converged) iterations = summary.iterations;
    return summary.chi;
}

ml_fit_options positionalOptions(const int* free_flags, int iterations, double lambda,
                                 const ml_status& status, ml_fit_progress progress,
                                 void* progress_context) {
    ml_fit_options options;
    options.max_iterations = iterations;
    options.damping = lambda;
    options.tolerance = status.tolerance;
    options.free_flags = free_flags;
    options.progress = progress;
    options.progress_context = progress_context;
    return options;
}

}  // namespace

ml_fit_summary ml_fit_solve(const ml_fit_function& model, const ml_fit_data& data,
                            const ml_fit_options& options, ml_status& status) {
    return options.bounded ? runBounded(model, data, options, status)
                           : runFit(model, data, options, status);
}

ml_fit_summary ml_fit_solve_model(int model_id, double* extra, const ml_fit_data& data,
                                  const ml_fit_options& options, ml_status& status) {
    const ModelFunction byId(model_id, extra);
    return ml_fit_solve(byId.model, data, options, status);
}

void ml_fit_use_two_diode_bounds(ml_fit_options& options, double current_limit, double lower[8],
                                 double upper[8]) {
    ml_two_diode_bounds(current_limit, lower, upper);
    options.bounded = true;
    options.bounds = {lower, upper, ML_TWO_DIODE_STEPPING};
}

double ml_fit_levmarq_function(const ml_fit_function& model, const double* x, const double* y,
                               const double* w, int n, double* a, double* s, const int* free_flags,
                               int m, int& iterations, double& lambda, ml_status& status,
                               ml_fit_progress progress, void* progress_context) {
    const ml_fit_options options =
        positionalOptions(free_flags, iterations, lambda, status, progress, progress_context);
    return positional(ml_fit_solve(model, {x, y, w, n, a, s, m}, options, status), iterations,
                      lambda);
}

double ml_fit_levmarq_function_bounded(const ml_fit_function& model, const double* x,
                                       const double* y, const double* w, int n, double* a,
                                       double* s, const int* free_flags, int m,
                                       const ml_fit_bounds& bounds, int& iterations, double& lambda,
                                       ml_status& status, ml_fit_progress progress,
                                       void* progress_context) {
    ml_fit_options options =
        positionalOptions(free_flags, iterations, lambda, status, progress, progress_context);
    options.bounded = true;
    options.bounds = bounds;
    return positional(ml_fit_solve(model, {x, y, w, n, a, s, m}, options, status), iterations,
                      lambda);
}

double ml_fit_levmarq_bounded(int model_id, const double* x, const double* y, const double* w,
                              int n, double* a, double* s, const int* free_flags, int m,
                              double* extra, const ml_fit_bounds& bounds, int& iterations,
                              double& lambda, ml_status& status, ml_fit_progress progress,
                              void* progress_context) {
    const ModelFunction byId(model_id, extra);
    return ml_fit_levmarq_function_bounded(byId.model, x, y, w, n, a, s, free_flags, m, bounds,
                                           iterations, lambda, status, progress, progress_context);
}

double ml_fit_levmarq(int model_id, const double* x, const double* y, const double* w, int n,
                      double* a, double* s, const int* free_flags, int m, double* extra,
                      int& iterations, double& lambda, ml_status& status, ml_fit_progress progress,
                      void* progress_context) {
    ml_fit_options options =
        positionalOptions(free_flags, iterations, lambda, status, progress, progress_context);
    double lower[8], upper[8];
    if (model_id == ML_MODEL_TWO_DIODE_ALL)
        ml_fit_use_two_diode_bounds(
            options, extra ? ml_model_current_limit(extra) : ML_CLASSIC_CURRENT_LIMIT, lower, upper);
    return positional(ml_fit_solve_model(model_id, extra, {x, y, w, n, a, s, m}, options, status),
                      iterations, lambda);
}

#include "libmath/ml_fit.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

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
        const double f =
            problem.model.value(problem.model.context, params, problem.m, problem.x[i]);
        problem.model.derivatives(problem.model.context, params, derivs, problem.m, problem.x[i]);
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

double ml_fit_levmarq_function(const ml_fit_function& model, const double* x, const double* y,
                               const double* w, int n, double* a, double* s, const int* free_flags,
                               int m, int& iterations, double& lambda, ml_status& status,
                               ml_fit_progress progress, void* progress_context) {
    if (status.code != 0 || status.stop == 1) return 1.0;
    status.code = 1;
    ml_status_set_message(status, u"Fitting...");

    ml_levmarq_work work{};
    work.iteration = 0;
    work.finished = 0;
    work.free_count = 0;
    work.points = 0;
    work.tolerance =
        status.tolerance < ML_FIT_MIN_TOLERANCE ? ML_FIT_MIN_TOLERANCE : status.tolerance;
    const bool undamped = lambda == 0.0;
    work.lambda = std::fabs(lambda) * 10.0;

    if (m <= 0) {
        ml_status_fail(status, kAllFixed, kTag);
        return 1.0;
    }
    for (int i = 0; i < m; ++i) {
        if (!free_flags[i]) continue;
        if (work.free_count == ML_FIT_MAX_FREE) {
            ml_status_fail(status, kTooManyParameters, kTag);
            return 1.0;
        }
        work.index[work.free_count++] = i;
    }
    if (work.free_count == 0) {
        ml_status_fail(status, kAllFixed, kTag);
        return 1.0;
    }
    for (int i = 0; i < n; ++i) {
        if (w[i] > 0.0) ++work.points;
    }
    if (work.free_count >= work.points) {
        ml_status_fail(status, kTooFewPoints, kTag);
        return 1.0;
    }

    const ml_levmarq_problem problem{model, x, y, w, n, a, s, free_flags, m};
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
            return 1.0;
        }
        for (int i = 0; i < m; ++i) a[i] = s[i];
        if (!finish(work, problem, status, chi)) return 1.0;
        work.finished = 1;
        status.code = 0;
        writeProgress(status, 0, chi, progress, progress_context);
        setMessage(status, u"Done.");
        iterations = 0;
        return chi;
    }

    while (!work.finished) {
        const int taken = work.iteration++;
        if (taken >= iterations) {
            ml_status_fail(status, kTooManyIterations, kTag);
            status.code = 0;
            return 1.0;
        }
        ml_levmarq_coef(work, problem, a);
        if (!std::isfinite(work.chisq)) {
            ml_status_fail(status, kEvaluationError, kTag);
            return 1.0;
        }
        if (work.lambda > ML_FIT_LAMBDA_LOW) work.lambda /= 10.0;
        if (ml_levmarq_trial(work, problem) < 0) {
            ml_status_fail(status, kEvaluationError, kTag);
            return 1.0;
        }
        // Raise the damping until a step improves chi2 or lambda passes the top.
        // (A NaN lambda counts as past the top, so this loop always ends.)
        while (!improves(work)) {
            if (!(work.lambda <= ML_FIT_LAMBDA_HIGH)) break;
            work.lambda *= 10.0;
            if (ml_levmarq_trial(work, problem) < 0) {
                ml_status_fail(status, kEvaluationError, kTag);
                return 1.0;
            }
        }
        const bool stalled = !(work.lambda <= ML_FIT_LAMBDA_HIGH);
        if (!stalled) {
            for (int i = 0; i < m; ++i) a[i] = s[i];
        }
        lambda = work.lambda;

        double shown = work.chisq;
        if (std::fabs(work.chisq - work.trial_chisq) <= work.tolerance * work.trial_chisq ||
            stalled) {
            if (!finish(work, problem, status, chi)) return 1.0;
            shown = chi;
            work.finished = 1;
            status.code = 0;
        }
        writeProgress(status, work.iteration, shown, progress, progress_context);
    }

    setMessage(status, u"Done.");
    iterations = work.iteration;
    return chi;
}

double ml_fit_levmarq(int model_id, const double* x, const double* y, const double* w, int n,
                      double* a, double* s, const int* free_flags, int m, double* extra,
                      int& iterations, double& lambda, ml_status& status, ml_fit_progress progress,
                      void* progress_context) {
    ModelById byId{model_id, extra};
    const ml_fit_function model{modelByIdValue, modelByIdDerivatives, &byId};
    return ml_fit_levmarq_function(model, x, y, w, n, a, s, free_flags, m, iterations, lambda,
                                   status, progress, progress_context);
}

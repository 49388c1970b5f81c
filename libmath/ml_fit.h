#pragma once
// Non-linear least squares: the Levenberg-Marquardt engine.
//
// ml_fit_levmarq adjusts the free parameters of a model, chosen by its model id
// (ml_model.h), until the weighted sum of squared residuals
//     chi2(a) = sum over points with w_i > 0 of  w_i (y_i - f(x_i; a))^2
// stops improving, and returns the reduced chi sqrt(chi2 / (N - M)) with a
// standard error for each free parameter (N points of positive weight, M free
// parameters, at most ML_FIT_MAX_FREE).
//
// Method: Marquardt's variant of the Levenberg-Marquardt method (D. W.
// Marquardt, J. SIAM 11 (1963) 431; as in Press et al., Numerical Recipes,
// section 15.5): the curvature matrix alpha and the gradient beta,
//     alpha_jk = sum w_i df/da_j df/da_k,   beta_j = sum w_i (y_i - f) df/da_j,
// are normalised by the diagonal of alpha, C_jk = alpha_jk / (d_j d_k) with
// d_j = sqrt(alpha_jj), the damping lambda is added to the unit diagonal, and the
// step is delta_j = sum_k (C^-1)_jk beta_k / (d_j d_k). A step is accepted only
// when it lowers chi2 (to a finite value); otherwise lambda rises tenfold.
//
// Working storage is per call (ml_levmarq_work on the caller's stack), so fits
// on different threads share nothing. Failures are reported through the status
// record only (ml_status.h); the routines never print, except the progress
// echo that a caller asks for with status.echo.

#include "libmath/ml_limits.h"
#include "libmath/ml_status.h"

inline constexpr int ML_FIT_MAX_FREE = 8;  //!< most free parameters of one fit
//! The smallest convergence tolerance in force (ten times the machine epsilon).
inline constexpr double ML_FIT_MIN_TOLERANCE = 2.220446049250313e-15;
inline constexpr double ML_FIT_LAMBDA_LOW = 1e-12;  //!< lambda is divided by 10 only above this
inline constexpr double ML_FIT_LAMBDA_HIGH = 1e12;  //!< above this no step is tried any more

// Return codes of ml_levmarq_trial and ml_matrix_invert.
inline constexpr int ML_FIT_BAD_DIAGONAL = -5;  //!< a diagonal element of alpha is not positive
inline constexpr int ML_FIT_SINGULAR = -6;      //!< the normalised system is singular
inline constexpr int ML_FIT_BAD_STEP_DIAGONAL = -7;  //!< the same, found while forming the step

// A model as a function, for ml_fit_levmarq_function. `params` points to the
// parameter vector (the engine passes the caller's `a`, or the trial vector kept
// in the caller's `s`); the model may correct entries in place, and the
// corrections stay. `derivatives` writes df/da_k for the parameters it knows into
// `derivs` (the engine passes the caller's `s` as scratch). `context` is passed
// through unchanged. `value_and_derivatives` (may be null) gives both at once,
// the value returned and the derivatives as `derivatives` writes them, for
// models that get the derivatives cheaply from the work of the value; the
// engine then calls it instead of the other two where it needs both.
struct ml_fit_function {
    double (*value)(void* context, double* params, int param_count, double x);
    void (*derivatives)(void* context, double* params, double* derivs, int param_count, double x);
    void* context;
    double (*value_and_derivatives)(void* context, double* params, double* derivs,
                                    int param_count, double x) = nullptr;
};

// Called after each progress line has been written into status.message (only
// when status.show_progress is set); status.progress is 100 at that moment.
using ml_fit_progress = void (*)(void* context, const ml_status& status);

// The working block of one fit (free parameters in list order j, k).
struct ml_levmarq_work {
    double alpha[ML_FIT_MAX_FREE][ML_FIT_MAX_FREE];  //!< curvature, lower triangle (k <= j)
    double c[ML_FIT_MAX_FREE][ML_FIT_MAX_FREE];      //!< normalised damped system, then its inverse
    double beta[ML_FIT_MAX_FREE];                    //!< gradient
    int index[ML_FIT_MAX_FREE];  //!< parameter index of each free parameter, ascending
    double lambda;               //!< damping in force
    double chisq;                //!< chi2 at the parameters of the last ml_levmarq_coef
    double trial_chisq;          //!< chi2 at the last trial vector
    int points;                  //!< points with positive weight (N)
    int free_count;              //!< free parameters (M)
    int iteration;               //!< iterations started
    double tolerance;            //!< relative chi2 tolerance in force
    int finished;                //!< 1 once the fit has converged
};

// The data of one fit, as the caller passed them to the engine.
struct ml_levmarq_problem {
    ml_fit_function model;
    const double* x;  //!< n abscissae
    const double* y;  //!< n ordinates
    const double* w;  //!< n weights; a point takes part only when w > 0
    int n;
    double* a;              //!< m parameters
    double* s;              //!< m entries: scratch (derivatives, trial vector), then errors
    const int* free_flags;  //!< m flags, nonzero = fitted
    int m;
};

// Computes alpha, beta and chi2 at `params` over the points of positive weight:
// per point one call of the model's value and one of its derivatives (written
// into problem.s). Uses work.free_count and work.index.
void ml_levmarq_coef(ml_levmarq_work& work, const ml_levmarq_problem& problem, double* params);

// Builds the damped normalised system for work.lambda, inverts it into work.c,
// forms the trial vector in problem.s (the m parameters of problem.a plus the
// step) and its chi2 in work.trial_chisq. Returns 0, ML_FIT_BAD_DIAGONAL or
// ML_FIT_BAD_STEP_DIAGONAL when a diagonal element of alpha is not positive
// (NaN included), or ML_FIT_SINGULAR.
int ml_levmarq_trial(ml_levmarq_work& work, const ml_levmarq_problem& problem);

// Inverts the size x size upper-left block of c in place by Gauss-Jordan
// elimination with partial pivoting (ties keep the upper row). Returns 0, or
// ML_FIT_SINGULAR when a pivot is exactly 0 or size is outside 1..ML_FIT_MAX_FREE.
int ml_matrix_invert(double c[ML_FIT_MAX_FREE][ML_FIT_MAX_FREE], int size);

// The engine over a model given by its id (ml_model_value and
// ml_model_derivatives with `extra`, which may be null), with positional
// arguments: a thin wrapper over ml_fit_solve_model. Model 83 is fitted with
// the options of ml_fit_use_two_diode_bounds (at ml_model_current_limit of
// `extra`, 10 A without extra data), as ml_fit_levmarq_bounded does (below);
// every other model without bounds.
//
//  model_id    passed unchanged to the model functions
//  x, y, w, n  the points; a point takes part only when its weight is > 0
//  a           m parameters: in start values, out fitted values (fixed ones
//              never change except by the model's own in-place corrections)
//  s           m entries, out: standard error of each free parameter, 0 for each
//              fixed one; scratch during the fit, so on a failure it holds
//              working values. `a` and `s` must hold as many entries as the model
//              reads and writes (8 for ids 81 to 83, 3 for id 7), however small m.
//  free_flags  m flags: nonzero = fitted, 0 = fixed
//  extra       the model's extra data (may be null)
//  iterations  in: the maximum number of iterations; out, on success: the
//              iterations performed
//  lambda      in: the starting damping (its magnitude is used); out: the damping
//              of the last iteration, written at the end of each iteration.
//              A starting damping of exactly 0 asks for the undamped start: the
//              free parameters are set to 0 and one undamped step is taken from
//              there (the exact solution of a model linear in its parameters);
//              it reports "Done." with 0 iterations, status code 0 and the
//              reduced chi of that solution, and leaves lambda 0.
//  status      code, stop request, message, progress, show-progress and echo
//              flags, tolerance (not less than ML_FIT_MIN_TOLERANCE is used)
//
// Returns the reduced chi on success (status code 0, message "Done."), else 1.0.
// Entry with a pending status code, or with status.stop == 1, returns 1.0 and
// changes nothing. Before each iteration the engine calls ml_pump_messages
// (when show_progress is set) and then reads status.stop: a stop request set
// meanwhile (by a window, or by the progress hook) ends the fit with code 1,
// the message "Fit stopped." and the parameters of the last accepted step.
// Failures leave the code at 1 and the message:
//  "All fitting parameters are fixed."  m <= 0 or no free parameter
//  "Too many parameters."               more than ML_FIT_MAX_FREE free parameters
//  "Insufficient number of points."     M >= N
//  "Parameters evaluation error."       a diagonal element of alpha or of the
//                                       inverted system not positive, a singular
//                                       system, or chi2 not finite at the current
//                                       parameters
// "Too many iterations." ends a fit at the iteration limit with code 0 and 1.0
// returned; the parameters hold the last accepted step and `iterations` is not
// written. Each iteration writes a progress line "Fit: Iteration = %d ; Chi² = ..."
// into the message when show_progress is set, prints it to standard output when
// echo is set, and calls `progress` (may be null) with `progress_context`.
// "   [ml_fit_levmarq]" is appended to the messages when the trace switch is 1.
double ml_fit_levmarq(int model_id, const double* x, const double* y, const double* w, int n,
                      double* a, double* s, const int* free_flags, int m, double* extra,
                      int& iterations, double& lambda, ml_status& status,
                      ml_fit_progress progress = nullptr, void* progress_context = nullptr);

// The bounds of the two-diode fit (ml_two_diode_bounds at 10 A; the fit of
// model 83 raises ISC's upper end to the current limit of its extra data).
inline constexpr double ML_TWO_DIODE_LOWER[8] = {
    ML_PARAM_LIMITS[0].fit_low, ML_PARAM_LIMITS[1].fit_low, ML_PARAM_LIMITS[2].fit_low,
    ML_PARAM_LIMITS[3].fit_low, ML_PARAM_LIMITS[4].fit_low, ML_PARAM_LIMITS[5].fit_low,
    ML_PARAM_LIMITS[6].fit_low, -1e308};
inline constexpr double ML_TWO_DIODE_UPPER[8] = {
    ML_PARAM_LIMITS[0].high, ML_PARAM_LIMITS[1].high, ML_PARAM_LIMITS[2].high,
    ML_PARAM_LIMITS[3].high, ML_PARAM_LIMITS[4].high, ML_PARAM_LIMITS[5].high,
    ML_PARAM_LIMITS[6].high, 1e308};

// How a bounded fit steps a free parameter (ml_fit_bounds::stepping).
inline constexpr int ML_STEP_PLAIN = 0;       //!< the parameter itself
inline constexpr int ML_STEP_RECIPROCAL = 1;  //!< its reciprocal 1/a
inline constexpr int ML_STEP_LOGARITHM = 2;   //!< its logarithm ln a
// The two-diode fit steps RP as the shunt conductance 1/RP, in which the
// current is linear (a resistance step overshoots to the plateau of huge RP),
// the saturation currents by their logarithms and the ideality factors as
// their reciprocals: ln of a diode current is ln IS + V / (n kT), linear in
// ln IS and 1/n, so the long valley of chi2 along which IS and n trade
// against each other (IS2 and n2 above all) is nearly straight in these
// terms, and a step may span decades (at most a factor of 10 in IS).
inline constexpr int ML_TWO_DIODE_STEPPING[8] = {0, 1, 2, 1, 2, 1, 0, 0};

// Bounds of a bounded fit: lower[i] <= a[i] <= upper[i] for each free
// parameter i < m (fixed parameters are not looked at). `stepping` (may be
// null): m entries; a free parameter whose lower bound is above 0 and whose
// entry is ML_STEP_RECIPROCAL is stepped as its reciprocal 1/a[i], within
// [1/upper, 1/lower], one whose entry is ML_STEP_LOGARITHM as ln a[i], within
// [ln lower, ln upper] (during the fit `a` holds that value; the caller's
// value, and the standard error of a[i], come back at the end).
struct ml_fit_bounds {
    const double* lower;
    const double* upper;
    const int* stepping = nullptr;
};

// The data of one fit: the points, and the parameters with their errors.
//  x, y, w, n  the points; a point takes part only when its weight is > 0
//              (w is the weighting: 1 for every point, or relative weights)
//  a           m parameters: in start values, out fitted values (fixed ones
//              never change except by the model's own in-place corrections)
//  s           m entries, out: standard error of each free parameter, 0 for each
//              fixed one; scratch during the fit, so on a failure it holds
//              working values. `a` and `s` must hold as many entries as the model
//              reads and writes (8 for ids 81 to 83, 3 for id 7), however small m.
struct ml_fit_data {
    const double* x;
    const double* y;
    const double* w;
    int n;
    double* a;
    double* s;
    int m;
};

// How a fit runs (ml_fit_solve). The stop request, the progress switches and
// the message stay in the status record.
struct ml_fit_options {
    int max_iterations = 256;  //!< iteration limit
    //! Starting damping (its magnitude is used). Exactly 0 asks a plain fit for
    //! the undamped start (see ml_fit_levmarq); a bounded one starts at
    //! ML_FIT_LAMBDA_LOW instead.
    double damping = 0.001;
    double tolerance = 1e-9;  //!< relative chi2 tolerance (not less than ML_FIT_MIN_TOLERANCE is used)
    const int* free_flags = nullptr;  //!< m flags: nonzero = fitted, 0 = fixed
    //! The bounded variant (ml_fit_levmarq_bounded) within `bounds`; else no bounds.
    bool bounded = false;
    ml_fit_bounds bounds{nullptr, nullptr, nullptr};
    ml_fit_progress progress = nullptr;  //!< called after each progress line (may be null)
    void* progress_context = nullptr;
};

enum class ml_fit_outcome {
    not_run,          //!< a status code or stop request was pending on entry
    converged,        //!< "Done."
    iteration_limit,  //!< "Too many iterations." (status code 0)
    stopped,          //!< "Fit stopped."
    failed,           //!< any other failure; the message says which
};

// What a fit reached. The standard errors are in data.s, the message in the
// status record.
struct ml_fit_summary {
    ml_fit_outcome outcome = ml_fit_outcome::not_run;
    //! Iterations performed (0 for the undamped start; at the iteration limit
    //! the limit itself).
    int iterations = 0;
    //! Damping of the last iteration; the starting damping (as given) when no
    //! iteration ended; 0 after the undamped start.
    double damping = 0;
    double chi = 1.0;  //!< reduced chi when converged, else 1.0
};

// The engine over a model given as a function, plain or bounded as the
// options say. Messages, failures and the returned chi as ml_fit_levmarq
// (plain) and ml_fit_levmarq_bounded (bounded) describe them.
ml_fit_summary ml_fit_solve(const ml_fit_function& model, const ml_fit_data& data,
                            const ml_fit_options& options, ml_status& status);

// The same over a model given by its id (ml_model_value and
// ml_model_derivatives with `extra`, which may be null).
ml_fit_summary ml_fit_solve_model(int model_id, double* extra, const ml_fit_data& data,
                                  const ml_fit_options& options, ml_status& status);

// The options of a fit of model 83 (ML_MODEL_TWO_DIODE_ALL): the bounded
// variant within ml_two_diode_bounds at `current_limit`, with
// ML_TWO_DIODE_STEPPING; `lower` and `upper` (8 entries each) receive the
// bounds that the options point to.
void ml_fit_use_two_diode_bounds(ml_fit_options& options, double current_limit, double lower[8],
                                 double upper[8]);

// The engine with bounds on the free parameters. As ml_fit_levmarq (the same
// damping rules, convergence test, messages and returned values), except:
//  - free parameters that start outside their bounds (or are not numbers) are
//    first moved onto the nearer bound (NaN onto the lower one);
//  - each trial step is formed in rounds: a parameter that lies on a bound
//    while the descent direction of chi2, or its step, points out of the range
//    is held where it is; a parameter whose step would carry it past its bound
//    is stopped on the bound; and the step of the others is solved again with
//    those taken as given. So the model is never evaluated outside the bounds;
//  - a parameter whose range lies above 0 (lower bound > 0: saturation
//    currents, resistances, ideality factors) moves by at most a factor of 10
//    per step, as a parameter on a logarithmic scale should (one stepped as
//    its logarithm by at most ln 10; one stepped as its reciprocal within a
//    factor of 10 of that);
//  - parameters flagged in bounds.stepping are stepped as their reciprocals
//    or logarithms (see ml_fit_bounds);
//  - the step gets the geodesic acceleration (Transtrum and Sethna, 2012): a
//    second-order correction along the curved valleys of the diode model, from
//    one more sweep of model values per trial. For it the fit keeps the values
//    and derivatives of one sweep (n x (1 + free parameters) doubles, allocated
//    per call; without that memory it runs without acceleration);
//  - a starting damping of 0 starts at ML_FIT_LAMBDA_LOW (the undamped start
//    would set the parameters to 0, outside the bounds);
//  - the standard errors are those of the free parameters that are not held at
//    a bound at the end, from the curvature of those alone; a parameter held at
//    its bound gets the error 0. The reduced chi still counts every free
//    parameter.
// Bounds with lower > upper for a free parameter fail with "Parameters
// evaluation error." before the first iteration.
double ml_fit_levmarq_bounded(int model_id, const double* x, const double* y, const double* w,
                              int n, double* a, double* s, const int* free_flags, int m,
                              double* extra, const ml_fit_bounds& bounds, int& iterations,
                              double& lambda, ml_status& status, ml_fit_progress progress = nullptr,
                              void* progress_context = nullptr);

// The same engine over a model given as a function (ml_fit_levmarq is a thin
// wrapper over it). Everything else as ml_fit_levmarq.
double ml_fit_levmarq_function(const ml_fit_function& model, const double* x, const double* y,
                               const double* w, int n, double* a, double* s, const int* free_flags,
                               int m, int& iterations, double& lambda, ml_status& status,
                               ml_fit_progress progress = nullptr,
                               void* progress_context = nullptr);

// The bounded engine over a model given as a function.
double ml_fit_levmarq_function_bounded(const ml_fit_function& model, const double* x,
                                       const double* y, const double* w, int n, double* a,
                                       double* s, const int* free_flags, int m,
                                       const ml_fit_bounds& bounds, int& iterations, double& lambda,
                                       ml_status& status, ml_fit_progress progress = nullptr,
                                       void* progress_context = nullptr);

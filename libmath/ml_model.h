#pragma once
// The two-diode model of a solar cell or diode and the bracketing root finder.
//
// Sign convention: the current is positive into the device (a dark,
// forward-biased diode) and negative while the illuminated device delivers
// power; at V = 0 an illuminated cell gives I = -ISC.
//
// Parameters (8 doubles): 0 ISC (A), 1 RP (ohm), 2 IS1 (A), 3 n1, 4 IS2 (A),
// 5 n2, 6 RS (ohm), 7 spare.
// Extra data (8 doubles): 0 voltage of the last evaluation (written), 1 T (K),
// 2 and 3 current range min and max (A; the bracket of id 82's implicit solve;
// for id 83 the limit of ISC, ml_model_current_limit), 4 band gap Eg (eV),
// 5 IS1 at 300 K, 6 IS2 at 300 K, 7 cells in series Ns for id 83 (0 or below
// 1: one; ids 81 and 82 do not read it).
//
// Each call keeps its working values on its own stack, so models may be
// evaluated on several threads at once. (Id 83 also remembers, per thread, the
// constants of its last parameter set, for the further points of a sweep, and
// its last solve, for the derivatives that a fit asks for next at the same
// point; results do not depend on either.)

#include <type_traits>

#include "libmath/ml_status.h"

inline constexpr double ML_BOLTZMANN_EV = 8.6173429e-5;  //!< k in eV/K
inline constexpr double ML_KT300 = 0.0258520287;         //!< kT at 300 K (V)
inline constexpr double ML_T300_CUBED = 2.7e7;           //!< 300^3, for (T/300)^3

inline constexpr int ML_MODEL_EXP = 7;         //!< a + b*exp(c*x), 3 parameters
inline constexpr int ML_MODEL_ONE_DIODE = 81;  //!< one diode, no series resistance, 4 parameters
inline constexpr int ML_MODEL_TWO_DIODE = 82;  //!< two diodes with series resistance, 7 parameters
//! Two diodes with series resistance, all parameters fitted: id 82's equation
//! solved to full precision, with the exact derivatives with respect to all
//! seven parameters.
inline constexpr int ML_MODEL_TWO_DIODE_ALL = 83;
//! Most cells in series that id 83 takes (extra entry 7).
inline constexpr double ML_MAX_CELLS = 10000;
//! Largest current range end (A) that id 83 takes as its limit of ISC (modules
//! and arrays).
inline constexpr double ML_MAX_CURRENT = 1e4;

// The model current at voltage x. Parameters are corrected in place (ranges
// below); `extra` is required for ids 81 to 83 (null gives 0) and receives x
// in entry 0. A parameter count above 8 or an unknown id gives 0.
//  id 81: ISC outside [0,10] -> 0; RP outside [0.001,1e15] -> 1e6; IS1 clamped to
//         [1e-42,1]; n1 outside [1,20] -> 1; |x| > 100 gives 0;
//         I = IS1 (exp(x / (n1 kT)) - 1) + x / RP - ISC.
//  id 82: as 81, and IS2 clamped to [1e-42,1], n2 outside [1,20] -> 1, RS outside
//         [0,1e13] -> 1; 0 when T is outside [1,1300] or a range end outside
//         [-10,10]; explicit two-diode form when RS < 0.01, else the implicit
//         equation solved for the delivered current (0 when the range holds no root).
//  id 83: the corrections of id 82, except that ISC may reach the current limit
//         of the range entries (ml_model_current_limit: 10 A for the range
//         -10..10 of a new document, more for a module's or an array's range)
//         and IS2 is clamped to [0,1], so that IS2 = 0 (one diode with series
//         resistance) stays 0; NaN when x is outside [-100,100] or T outside
//         [1,1300] (the range does not bound the solve). The current solves id 82's implicit equation to a few units in
//         the last place of max(|I|, ISC), continuous in RS down to RS = 0, where
//         it is the explicit form: with IS2 = 0 in closed form (Lambert's W),
//         else by Halley's and Chebyshev's steps from the larger of the two
//         one-diode solutions. NaN where it cannot be solved (the current, or a
//         diode current at short circuit IS exp(ISC RS / (n kT)), overflows).
//         With Ns cells in series (extra 7) each diode's thermal voltage is
//         n Ns kT: n is per cell, RS and RP are those of the string.
// The largest ISC that id 83 takes with these extra data: the larger magnitude
// of the current range ends (entries 2 and 3), at least 10 A; an end that is no
// number or above ML_MAX_CURRENT counts as 10 A.
double ml_model_current_limit(const double extra[8]);

double ml_model_value(int model_id, double params[8], int param_count, double extra[8], double x);

// Partial derivatives of the model at x into `derivs`. Id 7: the three
// derivatives of a + b exp(c x). Ids 81 and 82: the one-diode form's derivatives
// with respect to ISC, RP, IS1 and n1 (entries 0..3; 4..7 untouched), after id
// 81's corrections; nothing when `extra` is null or |x| > 100. A parameter count
// above 8 writes nothing.
// Id 83: after id 83's corrections, the partial derivatives of its current with
// respect to all seven parameters (entries 0..6; 7 untouched), by implicit
// differentiation of the diode equation, the light current's dependence on ISC,
// RP, IS1, n1, IS2, n2 and RS included. At RS = 0 d/dRS is the slope with which
// the current leaves RS = 0, and at IS2 = 0 d/dIS2 the slope with which it
// leaves IS2 = 0, so that a fit can move them up from there. Where the value is
// NaN, all seven are NaN.
void ml_model_derivatives(int model_id, double params[8], double derivs[8], int param_count,
                          double extra[8], double x);

// ml_model_value and then ml_model_derivatives at the same point, in one call:
// the value is returned, the derivatives written as ml_model_derivatives
// writes them. Id 83 takes both from one solve of its equation.
double ml_model_value_derivatives(int model_id, double params[8], double derivs[8],
                                  int param_count, double extra[8], double x);

// A function of one variable for the root finder; `context` is passed through.
using ml_root_function = double (*)(double x, void* context);

// Finds a root of f inside [a, b] by inverse quadratic interpolation safeguarded
// by bisection, with status.tolerance and status.iteration_limit (rounds). When
// the rounds run out before the bracket is narrower than the tolerance, the
// bracket still held is bisected until it is (a 20-wide bracket takes about 35
// halvings at 1e-9), or until its midpoint equals an end (a tolerance below the
// spacing of the doubles, or none that is positive), and its midpoint is
// returned: the result is within the tolerance of a sign change of f either way.
// Returns 0 with status.code left 1 when f(a) and f(b) have the same sign (no
// message is set; callers report their own). Returns 0 at once when a status
// code is pending.
double ml_find_root(ml_root_function f, void* context, ml_status& status, double a, double b);

// Convenience for any callable `double(double)`.
template <class F>
double ml_find_root(F&& f, ml_status& status, double a, double b) {
    using Fn = std::remove_reference_t<F>;
    auto thunk = [](double x, void* ctx) -> double { return (*static_cast<Fn*>(ctx))(x); };
    return ml_find_root(+thunk, const_cast<void*>(static_cast<const void*>(&f)), status, a, b);
}

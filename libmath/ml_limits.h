#pragma once
// The limits of the two-diode model's parameters (ISC, RP, IS1, n1, IS2, n2,
// RS; indices as in the fit record), in one table that every check reads.
//
// Every window is closed: a value passes when low <= value <= high, and a NaN
// never passes (ml_within). The columns:
//  - check: the range check of a fit's result; a guess also takes a value only
//    inside it. ISC's high end is the record's current limit (ml_current_limit:
//    10 A for the classic models and a new document's range).
//  - entry: the values the I(V) calculation takes as typed: ISC up to
//    ML_MAX_CURRENT (a module's or an array's current), IS1 down to the
//    smallest saturation current the model keeps.
//  - fit_low: the lower bound of the two-diode fit (model 83); its upper
//    bounds are the check's high ends. IS2 stays above 0 while it is fitted (a
//    fitted second diode stays a diode, and the steps of its logarithm need it
//    above 0).
//  - model: the corrections of models 81 and 82 (ml_model_value): a value
//    outside [model_low, model_high] is clamped onto it when model_clamps is
//    set, else replaced by model_fallback. Model 83 takes ISC up to its
//    current limit and IS2 down to 0.

#include "libmath/ml_model.h"

inline constexpr int ML_PARAM_ISC = 0;
inline constexpr int ML_PARAM_RP = 1;
inline constexpr int ML_PARAM_IS1 = 2;
inline constexpr int ML_PARAM_N1 = 3;
inline constexpr int ML_PARAM_IS2 = 4;
inline constexpr int ML_PARAM_N2 = 5;
inline constexpr int ML_PARAM_RS = 6;
inline constexpr int ML_LIMITED_PARAMS = 7;  //!< parameters with limits (entry 7 is spare)

//! The smallest saturation current (A) that the model keeps.
inline constexpr double ML_SATURATION_FLOOR = 1e-42;
//! ISC's limit (A) of the classic models and of a new document's current range.
inline constexpr double ML_CLASSIC_CURRENT_LIMIT = 10;
//! The temperatures (K) at which the model has a value.
inline constexpr double ML_TEMPERATURE_LOW = 1;
inline constexpr double ML_TEMPERATURE_HIGH = 1300;
//! The band gaps (eV) that the rescaling of the saturation currents takes.
inline constexpr double ML_BANDGAP_LOW = 0.01;
inline constexpr double ML_BANDGAP_HIGH = 20;

struct ml_param_limit {
    const char* name;  //!< "ISC", "RP", "IS1", "n1", "IS2", "n2", "RS"
    double low;        //!< range check
    double high;       //!< range check (ISC: replaced by the current limit)
    double entry_low;  //!< I(V) calculation
    double entry_high;
    double fit_low;  //!< lower bound of the two-diode fit
    double model_low;  //!< corrections of models 81 and 82
    double model_high;
    bool model_clamps;      //!< clamp onto the window (else replace by the fallback)
    double model_fallback;  //!< the value that replaces one outside the window
};

inline constexpr ml_param_limit ML_PARAM_LIMITS[ML_LIMITED_PARAMS] = {
    //  name   check              entry                    fit_low  model
    {"ISC", 0, ML_CLASSIC_CURRENT_LIMIT, 0, ML_MAX_CURRENT, 0, 0, ML_CLASSIC_CURRENT_LIMIT, false,
     0},
    {"RP", 0.001, 1e13, 0.001, 1e13, 0.001, 0.001, 1e15, false, 1e6},
    {"IS1", 1e-21, 1, ML_SATURATION_FLOOR, 1, 1e-21, ML_SATURATION_FLOOR, 1, true, 0},
    {"n1", 1, 20, 1, 20, 1, 1, 20, false, 1},
    {"IS2", 0, 1, 0, 1, ML_SATURATION_FLOOR, ML_SATURATION_FLOOR, 1, true, 0},
    {"n2", 1, 20, 1, 20, 1, 1, 20, false, 1},
    {"RS", 0, 1e9, 0, 1e9, 0, 0, 1e13, false, 1},
};

//! lo <= value <= hi; false for a NaN.
constexpr bool ml_within(double value, double lo, double hi) {
    return value >= lo && value <= hi;
}

// The largest ISC (A) that a fit of model `model_id` and the range check take:
// with model 83 ml_model_current_limit(extra) (extra may not be null), else
// ML_CLASSIC_CURRENT_LIMIT.
double ml_current_limit(int model_id, const double extra[8]);

// The range check of parameter p (0..ML_LIMITED_PARAMS-1) at `value`, with ISC's
// high end at `current_limit` (10 A unless given). False for any other p.
bool ml_param_in_range(int p, double value,
                       double current_limit = ML_CLASSIC_CURRENT_LIMIT);

// The range check of a parameter set (the first ML_LIMITED_PARAMS entries):
// a bit (1 << p) for each parameter p that fails it; 0 when all pass.
unsigned ml_params_out_of_range(const double params[8], double current_limit);

// The I(V) calculation's check of a typed value of parameter p. False for any
// other p.
bool ml_param_entry_ok(int p, double value);

// The bounds of the two-diode fit (model 83): lower from fit_low and upper
// from the check's high ends, ISC's at `current_limit`; entry 7 unbounded.
void ml_two_diode_bounds(double current_limit, double lower[8], double upper[8]);

/*
 * Answers the range check, the entry check and the two-diode fit's bounds from the one
 * ML_PARAM_LIMITS table. ISC's upper end is replaced by a current limit that the caller gets from
 * ml_current_limit and passes in.
 */
#include "libmath/ml_limits.h"

double ml_current_limit(int model_id, const double extra[8]) {
    return model_id == ML_MODEL_TWO_DIODE_ALL ? ml_model_current_limit(extra)
                                              : ML_CLASSIC_CURRENT_LIMIT;
}

bool ml_param_in_range(int p, double value, double current_limit) {
    if (p < 0 || p >= ML_LIMITED_PARAMS) return false;
    const ml_param_limit& l = ML_PARAM_LIMITS[p];
    return ml_within(value, l.low, p == ML_PARAM_ISC ? current_limit : l.high);
}

unsigned ml_params_out_of_range(const double params[8], double current_limit) {
    unsigned failed = 0;
    // Bit p stands for parameter p, so only bits 0 to 6 can be set. For example, RP = 0 and RS =
    // -1 give 2 + 64 = 66.
    for (int p = 0; p < ML_LIMITED_PARAMS; ++p)
        if (!ml_param_in_range(p, params[p], current_limit)) failed |= 1u << p;
    return failed;
}

bool ml_param_entry_ok(int p, double value) {
    if (p < 0 || p >= ML_LIMITED_PARAMS) return false;
    return ml_within(value, ML_PARAM_LIMITS[p].entry_low, ML_PARAM_LIMITS[p].entry_high);
}

void ml_two_diode_bounds(double current_limit, double lower[8], double upper[8]) {
    for (int p = 0; p < ML_LIMITED_PARAMS; ++p) {
        lower[p] = ML_PARAM_LIMITS[p].fit_low;
        upper[p] = ML_PARAM_LIMITS[p].high;
    }
    // This overrides the table's high end, which the loop has just written.
    upper[ML_PARAM_ISC] = current_limit;
    lower[7] = -1e308;
    upper[7] = 1e308;
}

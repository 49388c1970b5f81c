#pragma once
// Masking a voltage range and smoothing the currents of a measured
// characteristic, in place, before a fit.

#include <cstdint>

#include "libmath/ml_status.h"
#include "libmath/ml_vector.h"

inline constexpr int ML_MASK_SMOOTH_MIN_POINTS = 12;  //!< fewest points ml_mask_smooth takes

// A point's mask byte: the lower four bits hold its state (ML_MASK_NONE,
// ML_MASK_MASKED or ML_MASK_EMPTY), the upper four are carried along untouched.
inline constexpr uint8_t ML_MASK_STATE_BITS = 0x0F;
inline constexpr uint8_t ML_MASK_CARRIED_BITS = 0xF0;

inline constexpr uint8_t ml_mask_state(uint8_t mask) {
    return static_cast<uint8_t>(mask & ML_MASK_STATE_BITS);
}
inline constexpr bool ml_mask_is_masked(uint8_t mask) {
    return ml_mask_state(mask) == ML_MASK_MASKED;
}
inline constexpr bool ml_mask_is_empty(uint8_t mask) {
    return ml_mask_state(mask) == ML_MASK_EMPTY;
}
// A masked or empty point: left out of fits, curves and axis ranges.
inline constexpr bool ml_mask_is_skipped(uint8_t mask) {
    return ml_mask_is_masked(mask) || ml_mask_is_empty(mask);
}
// `mask` with its state replaced by `state`, the carried bits kept.
inline constexpr uint8_t ml_mask_with_state(uint8_t mask, uint8_t state) {
    return static_cast<uint8_t>((mask & ML_MASK_CARRIED_BITS) | state);
}

// A column's status byte takes the same states in its lower four bits: empty
// while the column has never held data, none once it has.
inline constexpr bool ml_column_never_held_data(const vector_t& column) {
    return ml_mask_is_empty(column.status);
}
inline constexpr bool ml_column_held_data(const vector_t& column) {
    return ml_mask_state(column.status) == ML_MASK_NONE;
}

// Masks the points outside [from, to] and/or smooths the currents with a moving
// average of 2k + 1 points. `voltage` (X) and `current` (Y) are the measured
// columns, n = voltage->count points each.
//
// Masking (mask flag set): skipped silently when from >= to, X[0] > from,
// to > X[n-1], to - from < 1 % of X[n-1] - X[0], or the range covers every point.
// Otherwise each point outside [from, to] gets the low four bits of its current
// mask byte set to 1, every other point gets them cleared (upper four bits kept;
// the voltage masks are not touched). The voltage column's range first becomes
// the index of the first point inside; at the first point above `to`, i - 1
// becomes its range last when it is greater than the range first.
//
// Smoothing (smooth flag set): skipped silently when k < 1 or k > n / 5.
// Otherwise, left to right and in place, Y[k + j] = (Y[j] + ... + Y[j + 2k]) /
// (2k + 1) for j = 0 while k + j < n - k: each window already holds the values
// smoothed before it; the first and last k points keep theirs; masks are ignored.
//
// Follows the status convention of ml_status.h. Returns 0 with "Done.", or -1:
// "Parameters not valid." (neither flag, a column or its arrays missing),
// no message for n < 12 or n >= 8192, "Invalid column dimension." (the current
// column's count differs).
int ml_mask_smooth(uint8_t mask, uint8_t smooth, int k, ml_status& status, double from, double to,
                   vector_t* voltage, vector_t* current);

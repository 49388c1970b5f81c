#pragma once
// Masking a voltage range and smoothing the currents of a measured
// characteristic, in place, before a fit.

#include <cstdint>

#include "libmath/ml_status.h"
#include "libmath/ml_vector.h"

inline constexpr int ML_MASK_SMOOTH_MIN_POINTS = 12;  //!< fewest points ml_mask_smooth takes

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

#pragma once
// Array routines on the values of a column: ascending sort, reversal and
// descriptive statistics, and the statistics record that documents store.

#include <cstddef>
#include <cstdint>

#include "libmath/ml_status.h"

inline constexpr int ML_STATS_MAX = 8192;  //!< most values the routines take
inline constexpr int ML_STATS_SIZE = 104;  //!< stored size of stats_t

// The statistics record of one column (zero-filled while a column has none).
// Stored byte for byte in document files, in this layout (little-endian).
struct stats_t {
    int32_t reserved;  //!< not used by the statistics
    uint8_t computed;  //!< 1 once ml_stats filled it for one or two values
    uint8_t sorted;    //!< when set, ml_stats takes the values as sorted ascending
    uint8_t pad0[2];   //!< zero
    int32_t points;    //!< number of values
    uint8_t pad1[4];   //!< zero
    double minimum;
    double maximum;
    double sum;
    double mean;
    double median;
    double rms;        //!< sqrt(sum x^2 / n)
    double variance;   //!< sample variance sum (x - mean)^2 / (n - 1)
    double std_dev;    //!< sqrt(variance)
    double var_coeff;  //!< std_dev / mean, 0 when the mean is 0
    double skewness;   //!< sqrt(n) S3 / S2^1.5
    double kurtosis;   //!< excess kurtosis n S4 / S2^2 - 3
};

static_assert(sizeof(stats_t) == ML_STATS_SIZE);
static_assert(offsetof(stats_t, computed) == 4);
static_assert(offsetof(stats_t, sorted) == 5);
static_assert(offsetof(stats_t, points) == 8);
static_assert(offsetof(stats_t, minimum) == 16);
static_assert(offsetof(stats_t, median) == 48);
static_assert(offsetof(stats_t, rms) == 56);
static_assert(offsetof(stats_t, variance) == 64);
static_assert(offsetof(stats_t, std_dev) == 72);
static_assert(offsetof(stats_t, var_coeff) == 80);
static_assert(offsetof(stats_t, skewness) == 88);
static_assert(offsetof(stats_t, kurtosis) == 96);

// All three follow the status convention of ml_status.h (a pending code makes
// them do nothing and return null).

// Sorts n values (1..8192) ascending in place: straight insertion for stretches
// of fewer than 8 values, else quicksort with a median-of-three pivot and an
// explicit stack of 50 entries (the larger part is pushed, so the stack never
// holds more than about 2 log2(n) entries). Sets "Done." for n >= 2. Returns
// `values`, or null on failure: "Parameters not valid." (no array, n outside
// 1..8192), "Vector sorting limit reached." (stack exhausted).
double* ml_sort(double* values, int n, ml_status& status);

// Reverses n values (1..8192) in place and sets "Done.". Returns `values`, or
// null with "Parameters not valid." (no array, n outside 1..8192).
double* ml_reverse(int n, double* values, ml_status& status);

// Fills `stats` from n values (1..8192):
//  n = 1: points 1; minimum, maximum, sum, mean, median = the value; rms,
//         variance, std_dev, var_coeff = 0; computed = 1.
//  n = 2: points 2; minimum, maximum, sum; mean = median = (x1 + x2) / 2;
//         rms = sqrt((x1^2 + x2^2) / 2); variance = (x1 - mean)^2 + (x2 - mean)^2;
//         std_dev, var_coeff; computed = 1.
//  n >= 3: minimum, maximum, sum, mean, rms, median (of a sorted copy, or of the
//         values as given when stats->sorted is set), variance, std_dev,
//         var_coeff, skewness and kurtosis (both 0 when S2 = 0). `points` and
//         `computed` are left as the caller set them.
// Skewness and kurtosis are not touched for one or two values. Sums run over the
// values in the order given. Returns `stats`, or null on failure:
// "Parameters not valid." (no array or record, n outside 1..8192),
// "Insufficient memory".
stats_t* ml_stats(const double* values, int n, stats_t* stats, ml_status& status);

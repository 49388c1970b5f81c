/*
 * Sorts, reverses and summarises arrays of doubles. ml_sort passes arrays of three or more values
 * to a local quicksort, which keeps its pending ranges on a fixed stack. ml_stats works in stages:
 * one pass over the caller's values gives the extremes and sums, a copy sorted through ml_sort
 * under a private status gives the median, and a second pass gives the central moments. Each
 * public routine follows the ml_status convention: it does nothing while a code is pending, holds
 * code 1 while working and clears the code on success.
 */
#include "libmath/ml_stats.h"

#include <cmath>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char16_t kInvalid[] = u"Parameters not valid.";
constexpr int kStackSize = 50;    // integers of the pending-range stack (two per range)
constexpr int kInsertionMax = 7;  // stretches with r - l < 7 are sorted by insertion

// Builds the success message the same way ml_status_fail builds errors: "Done." alone, or "Done.
// [tag]" when the trace switch is on.
void setDone(ml_status& status, std::u16string_view tag) {
    std::u16string text = u"Done.";
    if (ml_trace()) {
        text += u"   [";
        text += tag;
        text += u"]";
    }
    ml_status_set_message(status, text);
}

// Ascending sort of values[0..n-1], n >= 3. Returns false when the stack of
// pending ranges would overflow.
bool quicksort(double* a, int n) {
    // Holds 25 pending ranges, each stored as the pair l, r.
    int stack[kStackSize];
    int top = 0;  // integers on the stack
    int l = 0;
    int r = n - 1;
    // Each round either finishes a short stretch by insertion and pops the next range, or
    // partitions a long stretch and pushes one part.
    for (;;) {
        if (r - l < kInsertionMax) {
            // Straight insertion: each value moves left past the greater values.
            for (int j = l + 1; j <= r; ++j) {
                const double v = a[j];
                int i = j - 1;
                while (i >= l && a[i] > v) {
                    a[i + 1] = a[i];
                    --i;
                }
                a[i + 1] = v;
            }
            // An empty stack means every range has been sorted.
            if (top == 0) return true;
            r = stack[--top];
            l = stack[--top];
            continue;
        }
        // Median of three: the middle value goes to l + 1, then a[l] <= a[l+1] <= a[r]
        // and a[l + 1] is the pivot; a[l] and a[r] stop the scans.
        const int k = (l + r + 1) / 2;
        // The middle element is parked at l + 1 before the three-way compare. For example, with l
        // = 0 and r = 10, k = 5.
        std::swap(a[k], a[l + 1]);
        if (a[l] > a[r]) std::swap(a[l], a[r]);
        if (a[l + 1] > a[r]) std::swap(a[l + 1], a[r]);
        if (a[l] > a[l + 1]) std::swap(a[l], a[l + 1]);
        // After the three compares, a[l] <= pivot <= a[r], so neither scan below can leave [l, r].
        const double pivot = a[l + 1];
        int i = l + 1;
        int j = r;
        // Partitions a[l+2 .. r-1]. Values equal to the pivot stop both scans, so runs of equal
        // values are split rather than all pushed to one side.
        for (;;) {
            do ++i;
            while (a[i] < pivot);
            do --j;
            while (a[j] > pivot);
            // The scans have crossed, so j is the last slot of the lower part and the place of the
            // pivot.
            if (j < i) break;
            std::swap(a[i], a[j]);
        }
        // Puts the pivot between the parts: a[l..j-1] <= pivot <= a[i..r].
        a[l + 1] = a[j];
        a[j] = pivot;
        // The overflow check comes before the push, so a full stack ends the sort with false
        // instead of writing past the array.
        if (top + 2 > kStackSize) return false;
        // Push the larger part, go on with the smaller one.
        if (r - i + 1 >= j - l) {
            // Parts are [l, j-1] of size j - l and [i, r] of size r - i + 1. Keeping the smaller
            // part in hand bounds the stack depth.
            stack[top++] = i;
            stack[top++] = r;
            r = j - 1;
        } else {
            stack[top++] = l;
            stack[top++] = j - 1;
            l = i;
        }
    }
}

}  // namespace

// Sorts in place and returns the same pointer. The caller's array is the result.
double* ml_sort(double* values, int n, ml_status& status) {
    if (status.code != 0) return nullptr;
    status.code = 1;
    // Code stays at 1 on this path, as the convention requires.
    if (!values || n < 1 || n > ML_STATS_MAX) {
        ml_status_fail(status, kInvalid, u"ml_sort");
        return nullptr;
    }
    // One value is already sorted. It returns without setting "Done.", unlike the other paths.
    if (n == 1) {
        status.code = 0;
        return values;
    }
    // Two values need one compare, so the stack is never used.
    if (n == 2) {
        if (values[0] > values[1]) std::swap(values[0], values[1]);
    } else if (!quicksort(values, n)) {
        // On this failure the array is left partly sorted.
        ml_status_fail(status, u"Vector sorting limit reached.", u"ml_sort");
        return nullptr;
    }
    // The message is set before the code is cleared.
    setDone(status, u"ml_sort");
    status.code = 0;
    return values;
}

// Reverses in place and returns the same pointer.
double* ml_reverse(int n, double* values, ml_status& status) {
    if (status.code != 0) return nullptr;
    status.code = 1;
    if (!values || n < 1 || n > ML_STATS_MAX) {
        ml_status_fail(status, kInvalid, u"ml_reverse");
        return nullptr;
    }
    // Swaps mirror pairs until the indices meet. With n = 5 it swaps (0,4) and (1,3) and leaves 2
    // in place. With n = 1 the loop does not run.
    for (int i = 0; i < n - 1 - i; ++i) std::swap(values[i], values[n - 1 - i]);
    setDone(status, u"ml_reverse");
    status.code = 0;
    return values;
}

// The caller's values are never modified; the sorting happens on a private copy.
stats_t* ml_stats(const double* values, int n, stats_t* stats, ml_status& status) {
    if (status.code != 0) return nullptr;
    status.code = 1;
    if (!values || !stats || n < 1 || n > ML_STATS_MAX) {
        ml_status_fail(status, kInvalid, u"ml_stats");
        return nullptr;
    }
    stats_t& st = *stats;

    // A single value gets closed-form results, and skewness and kurtosis keep whatever the record
    // held.
    if (n == 1) {
        const double v = values[0];
        st.points = 1;
        st.minimum = st.maximum = st.sum = st.mean = st.median = v;
        st.rms = st.variance = st.std_dev = st.var_coeff = 0.0;
        st.computed = 1;
        status.code = 0;
        return stats;
    }

    // Two values get closed forms. The variance divides by n - 1 = 1, so it equals the plain sum
    // of squared deviations.
    if (n == 2) {
        const double x1 = values[0];
        const double x2 = values[1];
        st.points = 2;
        st.minimum = x2 < x1 ? x2 : x1;
        st.maximum = x2 > x1 ? x2 : x1;
        st.sum = x1 + x2;
        st.mean = st.median = (x1 + x2) / 2.0;
        st.rms = std::sqrt((x1 * x1 + x2 * x2) / 2.0);
        const double d1 = x1 - st.mean;
        const double d2 = x2 - st.mean;
        st.variance = d1 * d1 + d2 * d2;
        st.std_dev = std::sqrt(st.variance);
        // A zero mean gives var_coeff 0 instead of a division by zero.
        st.var_coeff = st.mean == 0.0 ? 0.0 : st.std_dev / st.mean;
        st.computed = 1;
        status.code = 0;
        return stats;
    }

    // The copy is made even when stats->sorted is set, because the median is always read from it.
    std::vector<double> copy;
    try {
        copy.assign(values, values + n);
    } catch (const std::bad_alloc&) {
        ml_status_fail(status, u"Insufficient memory", u"ml_stats");
        return nullptr;
    }

    // Minimum and maximum start from the first value, so the extremes are always actual elements.
    double minimum = values[0];
    double maximum = values[0];
    double sum = 0.0;
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
        const double v = values[i];
        if (v < minimum) minimum = v;
        if (v > maximum) maximum = v;
        sum += v;
        squares += v * v;
    }
    // The mean comes from the plain sum of the values in the given order.
    const double count = n;
    const double mean = sum / count;

    // With sorted set, the copy stays in the caller's order, and the median is only right if that
    // order really is ascending.
    if (!st.sorted) {
        // The library's own sort, run under a status of its own so that the
        // caller's message is not replaced by the sort's "Done.".
        ml_status sortStatus;
        ml_status_reset(sortStatus);
        // Only the stack-exhaustion failure is possible here, because n has already been checked
        // to lie in 3..8192.
        if (!ml_sort(copy.data(), n, sortStatus)) {
            // The sort's text, with its own tag when tracing, is passed on under the ml_stats tag.
            ml_status_fail(status, ml_status_message(sortStatus), u"ml_stats");
            return nullptr;
        }
    }
    // Example: for sorted 1, 2, 4, 8 (n = 4) the median is (2 + 4) / 2 = 3. For 1, 2, 3 it is
    // copy[1] = 2.
    const double median = n % 2 == 1 ? copy[n / 2] : (copy[n / 2 - 1] + copy[n / 2]) / 2.0;

    // S2, S3 and S4 are sums of the second, third and fourth powers of the deviations, built by
    // repeated multiplication of p.
    double s2 = 0.0;
    double s3 = 0.0;
    double s4 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = values[i] - mean;
        double p = d * d;
        s2 += p;
        p *= d;
        s3 += p;
        p *= d;
        s4 += p;
    }

    st.minimum = minimum;
    st.maximum = maximum;
    st.sum = sum;
    st.mean = mean;
    st.median = median;
    st.rms = std::sqrt(squares / count);
    // Sample variance. For 1, 2, 3: mean 2, deviations -1, 0, 1, S2 = 2, variance 2 / 2 = 1.
    st.variance = s2 / (count - 1.0);
    st.std_dev = std::sqrt(st.variance);
    st.var_coeff = mean == 0.0 ? 0.0 : st.std_dev / mean;
    // All values equal make S2 zero. Both shape measures are then set to 0 to avoid dividing by
    // zero.
    if (s2 == 0.0) {
        st.skewness = 0.0;
        st.kurtosis = 0.0;
    } else {
        // For 1, 2, 3: S3 = 0, so the skewness is 0.
        st.skewness = std::sqrt(count) * s3 / std::pow(s2, 1.5);
        // For 1, 2, 3: S4 = 2, so the kurtosis is 3 * 2 / 4 - 3 = -1.5.
        st.kurtosis = count * s4 / (s2 * s2) - 3.0;
    }
    status.code = 0;
    return stats;
}

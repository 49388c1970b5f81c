/*
 * Edits the measured current column in place. It first rejects bad input through the status
 * record, then drops each flag whose inputs cannot be used, masks current points by voltage, and
 * smooths the currents with a running window. The voltage column only receives the index range of
 * the points that are kept.
 */
#include "libmath/ml_mask.h"

namespace {
constexpr char16_t kTag[] = u"ml_mask_smooth";
}  // namespace

int ml_mask_smooth(uint8_t mask, uint8_t smooth, int k, ml_status& status, double from, double to,
                   vector_t* voltage, vector_t* current) {
    if (status.code != 0) return -1;
    status.code = 1;
    if ((!mask && !smooth) || !voltage || !current || !voltage->values || !voltage->masks ||
        !current->values || !current->masks) {
        ml_status_fail(status, u"Parameters not valid.", kTag);
        return -1;
    }
    const int n = voltage->count;
    // Unlike the other failures, this one leaves status.code at 1.
    if (n < ML_MASK_SMOOTH_MIN_POINTS || n >= ML_VECTOR_MAX) return -1;
    if (current->count != n) {
        ml_status_fail(status, u"Invalid column dimension.", kTag);
        return -1;
    }
    const double* x = voltage->values;
    double* y = current->values;

    if (mask) {
        const double first = x[0];
        const double last = x[n - 1];
        if (from >= to || first > from || to > last || (last - first) * 0.01 > to - from ||
            (first >= from && to >= last)) {
            mask = 0;
        }
    }
    // Example: n = 12 allows k up to 2, which gives a window of five points.
    if (smooth && (k < 1 || k > n / 5)) smooth = 0;

    if (mask) {
        bool firstInside = false;
        bool firstAbove = false;
        for (int i = 0; i < n; ++i) {
            uint8_t& m = current->masks[i];
            if (x[i] < from || x[i] > to) {
                m = ml_mask_with_state(m, ML_MASK_MASKED);
            } else {
                m = ml_mask_with_state(m, ML_MASK_NONE);
                if (!firstInside) {
                    voltage->range_first = i;
                    firstInside = true;
                }
            }
            if (!firstAbove && x[i] > to) {
                firstAbove = true;
                // When no point lies above `to`, range_last keeps its previous value.
                if (i - 1 > voltage->range_first && i - 1 >= 0) voltage->range_last = i - 1;
            }
        }
    }

    if (smooth) {
        const int width = 2 * k + 1;
        // The loop ends at j = n - 2k - 1, so the window's last index, j + 2k, is at most n - 1.
        for (int j = 0; k + j < n - k; ++j) {
            double sum = 0.0;
            for (int t = 0; t < width; ++t) sum += y[j + t];
            y[k + j] = sum / width;
        }
    }

    ml_status_set_message(status, ml_trace() ? u"Done.   [ml_mask_smooth]" : u"Done.");
    status.code = 0;
    return 0;
}

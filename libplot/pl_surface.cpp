#include "libplot/pl_surface.h"

#include <limits>

int32_t pl_mul_div(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    int64_t num = static_cast<int64_t>(a) * b;
    int64_t den = c;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Round half away from zero: bias the numerator by half the divisor
    // towards the sign of the result, then truncate.
    const int64_t result = num >= 0 ? (num + den / 2) / den : (num - den / 2) / den;
    if (result > std::numeric_limits<int32_t>::max() ||
        result < -std::numeric_limits<int32_t>::max()) {
        return -1;
    }
    return static_cast<int32_t>(result);
}

int32_t pl_font_height(int32_t size_points, int32_t pixels_per_inch) {
    const int32_t h = pl_mul_div(size_points, pixels_per_inch, 72);
    return -h;
}

int32_t pl_escapement(int32_t orientation) {
    if (orientation == 0) return 0;
    return orientation == 9 ? 900 : 2700;
}

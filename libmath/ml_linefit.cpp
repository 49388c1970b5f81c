/*
 * Fits a line to four points from sums centred on their mean and returns the correlation
 * coefficient, with a flag held by the caller that both gates the call and reports the result.
 */
#include "libmath/ml_linefit.h"

#include <cmath>

double ml_linefit4(const double x[4], const double y[4], double& intercept, double& slope,
                   int& flag) {
    if (flag != 0) return 0.0;
    flag = 1;
    intercept = 0.0;
    slope = 0.0;
    double sx = 0.0;
    double sy = 0.0;
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    for (int i = 0; i < 4; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        syy += y[i] * y[i];
        sxy += x[i] * y[i];
    }
    sxx -= sx * sx / 4.0;
    syy -= sy * sy / 4.0;
    sxy -= sx * sy / 4.0;
    // All x equal, e.g. x = 2,2,2,2, gives sxx = 16 - 64/4 = 0.
    if (sxx == 0.0) return 0.0;
    slope = sxy / sxx;
    intercept = sy / 4.0 - slope * sx / 4.0;
    flag = 0;
    return syy == 0.0 ? 1.0 : sxy / std::sqrt(syy * sxx);
}

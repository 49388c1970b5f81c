#pragma once
// The least-squares line through exactly four points.

// Fits y = intercept + slope x to (x[0], y[0]) ... (x[3], y[3]) with
//     Sx = sum x, Sy = sum y, Sxx = sum x^2 - Sx^2 / 4, Syy = sum y^2 - Sy^2 / 4,
//     Sxy = sum xy - Sx Sy / 4, slope = Sxy / Sxx, intercept = Sy/4 - slope Sx/4.
// `flag` works like a status code: when it is nonzero on entry nothing is done
// and 0 is returned; otherwise it is set to 1 and both outputs to 0, and it is
// cleared again once the line is formed. Sxx = 0 (all x equal) leaves it at 1
// and returns 0. Returns the correlation coefficient Sxy / sqrt(Syy Sxx), or 1.0
// when Syy = 0.
double ml_linefit4(const double x[4], const double y[4], double& intercept, double& slope,
                   int& flag);

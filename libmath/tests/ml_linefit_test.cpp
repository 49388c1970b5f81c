/*
 * Checks ml_linefit4, which fits a least-squares line through four points, writes intercept and
 * slope, and returns the correlation r. Its int flag is both a guard and an error output. A flag
 * already set on entry makes the call return 0 and leaves the outputs alone. Four equal abscissae
 * set the flag to 1 and zero the outputs.
 */
#include "libmath/ml_linefit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(LineFit4, FitsTheLeastSquaresLine) {
    struct Case {
        const char* name;
        double x[4], y[4];
        double intercept, slope, r;
    } cases[] = {
        {"exact rising line", {0, 1, 2, 3}, {1, 3, 5, 7}, 1, 2, 1},
        {"exact falling line", {-1, 0, 1, 2}, {2, 1, 0, -1}, 1, -1, -1},
        // Sx = 6, Sy = 8, Sxx = 14 - 9 = 5, Syy = 20 - 16 = 4, Sxy = 14 - 12 = 2.
        {"scattered", {0, 1, 2, 3}, {1, 3, 1, 3}, 2 - 0.4 * 1.5, 0.4, 2 / std::sqrt(20.0)},
        {"horizontal: Syy = 0", {0, 1, 2, 5}, {4, 4, 4, 4}, 4, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Outputs start at 99, so a pass shows they were written and not left over.
        double intercept = 99, slope = 99;
        int flag = 0;
        const double r = ml_linefit4(c.x, c.y, intercept, slope, flag);
        EXPECT_EQ(flag, 0);
        EXPECT_DOUBLE_EQ(slope, c.slope);
        EXPECT_DOUBLE_EQ(intercept, c.intercept);
        // In the scattered case r = Sxy / sqrt(Sxx·Syy) = 2 / sqrt(5·4). The horizontal case
        // expects r = 1 even though Syy = 0 leaves that quotient undefined.
        EXPECT_DOUBLE_EQ(r, c.r);
    }
}

TEST(LineFit4, RefusesEqualAbscissae) {
    const double x[4] = {0.5, 0.5, 0.5, 0.5}, y[4] = {1, 2, 3, 4};
    double intercept = 99, slope = 99;
    int flag = 0;
    EXPECT_EQ(ml_linefit4(x, y, intercept, slope, flag), 0.0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(intercept, 0.0);
    EXPECT_EQ(slope, 0.0);
}

TEST(LineFit4, DoesNothingWhileTheFlagIsSet) {
    const double x[4] = {0, 1, 2, 3}, y[4] = {1, 3, 5, 7};
    double intercept = 99, slope = 99;
    int flag = 1;
    EXPECT_EQ(ml_linefit4(x, y, intercept, slope, flag), 0.0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(intercept, 99);
    EXPECT_EQ(slope, 99);
}

}  // namespace

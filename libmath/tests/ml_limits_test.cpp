// The table of parameter limits: every check at its ends and just beyond
// them, and the model's corrections that read the same table.

#include "libmath/ml_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "libmath/ml_fit.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One window of one parameter: the check, its ends and what the program
// expects there (written out, not read from the table).
struct Window {
    const char* check;  // "range" ("module": with a module's current limit), "entry"
    int param;
    double low, high;
    double currentLimit;  // ISC's high end of the range check
};

std::string caseName(const testing::TestParamInfo<Window>& info) {
    return std::string(info.param.check) + "_" + ML_PARAM_LIMITS[info.param.param].name;
}

bool passes(const Window& w, double value) {
    return std::string(w.check) == "entry" ? ml_param_entry_ok(w.param, value)
                                           : ml_param_in_range(w.param, value, w.currentLimit);
}

class LimitWindow : public testing::TestWithParam<Window> {};

TEST_P(LimitWindow, TakesBothEndsAndNothingBeyondThem) {
    const Window& w = GetParam();
    EXPECT_TRUE(passes(w, w.low));
    EXPECT_TRUE(passes(w, w.high));
    EXPECT_TRUE(passes(w, (w.low + w.high) / 2));
    EXPECT_FALSE(passes(w, std::nextafter(w.low, -HUGE_VAL)));
    EXPECT_FALSE(passes(w, std::nextafter(w.high, HUGE_VAL)));
    EXPECT_FALSE(passes(w, kNaN));
    EXPECT_FALSE(passes(w, HUGE_VAL));
    EXPECT_FALSE(passes(w, -HUGE_VAL));
}

// The range check of a fit's result (and of what a guess takes), ISC with the
// classic limit and with a module's; the I(V) calculation's typed values.
INSTANTIATE_TEST_SUITE_P(
    AllChecks, LimitWindow,
    testing::Values(Window{"range", ML_PARAM_ISC, 0, 10, 10},
                    Window{"range", ML_PARAM_RP, 0.001, 1e13, 10},
                    Window{"range", ML_PARAM_IS1, 1e-21, 1, 10},
                    Window{"range", ML_PARAM_N1, 1, 20, 10},
                    Window{"range", ML_PARAM_IS2, 0, 1, 10},
                    Window{"range", ML_PARAM_N2, 1, 20, 10},
                    Window{"range", ML_PARAM_RS, 0, 1e9, 10},
                    Window{"module", ML_PARAM_ISC, 0, 250, 250},
                    Window{"entry", ML_PARAM_ISC, 0, 1e4, 0},
                    Window{"entry", ML_PARAM_RP, 0.001, 1e13, 0},
                    Window{"entry", ML_PARAM_IS1, 1e-42, 1, 0},
                    Window{"entry", ML_PARAM_N1, 1, 20, 0},
                    Window{"entry", ML_PARAM_IS2, 0, 1, 0},
                    Window{"entry", ML_PARAM_N2, 1, 20, 0},
                    Window{"entry", ML_PARAM_RS, 0, 1e9, 0}),
    caseName);

TEST(Limits, IndicesOutsideTheTableNeverPass) {
    for (int p : {-1, ML_LIMITED_PARAMS, 7}) {
        EXPECT_FALSE(ml_param_in_range(p, 1, 10)) << p;
        EXPECT_FALSE(ml_param_entry_ok(p, 1)) << p;
    }
}

TEST(Limits, ASetReportsEachParameterOutOfRange) {
    const double good[8] = {0.76, 50, 3e-7, 1.5, 0, 2, 0.04, -5};
    EXPECT_EQ(ml_params_out_of_range(good, 10), 0u);  // the spare entry 7 is not checked
    const double bad[8] = {11, 50, 1e-22, 1.5, kNaN, 2, 2e9, 0};
    EXPECT_EQ(ml_params_out_of_range(bad, 10), (1u << 0) | (1u << 2) | (1u << 4) | (1u << 6));
    EXPECT_EQ(ml_params_out_of_range(bad, 20), (1u << 2) | (1u << 4) | (1u << 6));
}

TEST(Limits, TheCurrentLimitDependsOnTheModel) {
    const double module[8] = {0, 300, -50, 250, 1.12, 0, 0, 0};
    EXPECT_EQ(ml_current_limit(ML_MODEL_TWO_DIODE_ALL, module), 250);
    EXPECT_EQ(ml_current_limit(ML_MODEL_TWO_DIODE, module), 10);
    EXPECT_EQ(ml_current_limit(ML_MODEL_ONE_DIODE, module), 10);
    const double cell[8] = {0, 300, -10, 10, 1.12, 0, 0, 0};
    EXPECT_EQ(ml_current_limit(ML_MODEL_TWO_DIODE_ALL, cell), 10);
}

TEST(Limits, TheTwoDiodeBoundsAreTheRangeCheckWithASecondDiodeAboveZero) {
    double lower[8], upper[8];
    ml_two_diode_bounds(40, lower, upper);
    const double expectedLower[8] = {0, 0.001, 1e-21, 1, 1e-42, 1, 0, -1e308};
    const double expectedUpper[8] = {40, 1e13, 1, 20, 1, 20, 1e9, 1e308};
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(lower[p], expectedLower[p]) << p;
        EXPECT_EQ(upper[p], expectedUpper[p]) << p;
        EXPECT_EQ(ML_TWO_DIODE_LOWER[p], expectedLower[p]) << p;
        EXPECT_EQ(ML_TWO_DIODE_UPPER[p], p == 0 ? 10 : expectedUpper[p]) << p;
    }
}

// The model's corrections of ids 81 and 82, one parameter at a time just
// inside and just outside its window.
TEST(Limits, TheModelCorrectsAValueJustOutsideItsWindow) {
    struct Case {
        int param;
        double inside, outside, corrected;
    } const cases[] = {
        {ML_PARAM_ISC, 10, std::nextafter(10.0, 11.0), 0},
        {ML_PARAM_ISC, 0, -1e-300, 0},
        {ML_PARAM_RP, 1e15, std::nextafter(1e15, 2e15), 1e6},
        {ML_PARAM_RP, 0.001, std::nextafter(0.001, 0.0), 1e6},
        {ML_PARAM_IS1, 1e-42, 1e-43, 1e-42},
        {ML_PARAM_IS1, 1, 2, 1},
        {ML_PARAM_N1, 20, std::nextafter(20.0, 21.0), 1},
        {ML_PARAM_N1, 1, kNaN, 1},
        {ML_PARAM_IS2, 1e-42, 0, 1e-42},
        {ML_PARAM_N2, 1, std::nextafter(1.0, 0.0), 1},
        {ML_PARAM_RS, 1e13, std::nextafter(1e13, 2e13), 1},
        {ML_PARAM_RS, 0, -1e-300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << ML_PARAM_LIMITS[c.param].name << " " << c.outside);
        for (bool outside : {false, true}) {
            double p[8] = {0.5, 100, 1e-9, 1.5, 1e-6, 2, 0.5, 0};
            double extra[8] = {0, 300, -10, 10, 1.12, 0, 0, 0};
            p[c.param] = outside ? c.outside : c.inside;
            ml_model_value(ML_MODEL_TWO_DIODE, p, 7, extra, 0.1);
            EXPECT_EQ(p[c.param], outside ? c.corrected : c.inside);
        }
    }
}

}  // namespace

// Axis rules: check, decades, divisions, automatic scaling, zoom, labels.

#include "libplot/pl_axis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "libplot/tests/pl_test_support.h"

using pltest::Column;
using pltest::defaultGraph;

namespace {

// Keeps only the text of each tick label, in order, so a whole label sequence can be compared with
// one EXPECT_EQ against a vector of strings.
std::vector<std::u16string> texts(const std::vector<pl_tick_label>& labels) {
    std::vector<std::u16string> out;
    for (const pl_tick_label& l : labels) out.push_back(l.text);
    return out;
}

// ---------------------------------------------------------------------------

TEST(AxisCheck, RepairsDivisionsAndSwitches) {
    // The state pl_axis_check should leave on the bottom axis: its return value (0 usable, 1
    // refused), then the major and minor division counts and the major grid, minor grid and minor
    // tick switches.
    struct Expect {
        int result, major, minor, major_grid, minor_grid, minor_ticks;
    };
    // One row: a name for SCOPED_TRACE, a change applied to the default bottom axis, and the
    // expected state after the check. The defaults row shows the baseline of 5 and 5 divisions,
    // major grid on, minor grid and minor ticks off. The preferred step rows work on the default
    // span of 1: step 0.25 gives 4 divisions and 0.1 gives 10, while 0.6 (above half) and 0.05
    // (not above 5 %) leave 5.
    struct Case {
        const char* what;
        std::function<void(pl_axis&)> setup;
        Expect expect;
    } cases[] = {
        {"defaults", [](pl_axis&) {}, {0, 5, 5, 1, 0, 0}},
        {"25 major divisions",
         [](pl_axis& a) { a.major_divisions = 25, a.minor_grid = 1; },
         {0, 20, 5, 1, 0, 0}},
        {"7 major divisions with minor grid",
         [](pl_axis& a) { a.major_divisions = 7, a.minor_grid = 1; },
         {0, 7, 5, 1, 0, 0}},
        {"3 major divisions with minor grid",
         [](pl_axis& a) { a.major_divisions = 3, a.minor_grid = 1; },
         {0, 3, 5, 1, 1, 0}},
        {"no major division",
         [](pl_axis& a) { a.major_divisions = 0, a.minor_grid = 1; },
         {0, 0, 5, 0, 0, 0}},
        {"no minor division",
         [](pl_axis& a) { a.minor_divisions = 0, a.minor_grid = 1; },
         {0, 5, 0, 1, 0, 0}},
        {"12 minor divisions",
         [](pl_axis& a) { a.minor_divisions = 12, a.minor_grid = 1, a.major_divisions = 4; },
         {0, 4, 10, 1, 1, 0}},
        {"preferred step 0.25", [](pl_axis& a) { a.major_step = 0.25; }, {0, 4, 5, 1, 0, 0}},
        {"preferred step 0.6 (above half)",
         [](pl_axis& a) { a.major_step = 0.6; },
         {0, 5, 5, 1, 0, 0}},
        {"preferred step 0.05 (not above 5 %)",
         [](pl_axis& a) { a.major_step = 0.05; },
         {0, 5, 5, 1, 0, 0}},
        {"preferred step 0.1",
         [](pl_axis& a) { a.major_step = 0.1, a.minor_grid = 1; },
         {0, 10, 5, 1, 0, 0}},
        {"preferred step NaN", [](pl_axis& a) { a.major_step = NAN; }, {0, 5, 5, 1, 0, 0}},
        {"logarithmic 0.003 to 250",
         [](pl_axis& a) { a.scale = PL_SCALE_LOG, a.min = 0.003, a.max = 250; },
         {0, 6, 9, 1, 0, 0}},
        {"no major ticks",
         [](pl_axis& a) { a.major_ticks = 0, a.minor_ticks = 1; },
         {0, 5, 5, 1, 0, 0}},
        {"major ticks keep minor ticks", [](pl_axis& a) { a.minor_ticks = 1; }, {0, 5, 5, 1, 0, 1}},
        {"no major grid",
         [](pl_axis& a) { a.major_grid = 0, a.minor_grid = 1; },
         {0, 5, 5, 0, 0, 0}},
        {"minimum equals maximum",
         [](pl_axis& a) { a.max = a.min, a.major_divisions = 25; },
         {1, 25, 5, 1, 0, 0}},
        {"inverted range", [](pl_axis& a) { a.min = 2; }, {1, 5, 5, 1, 0, 0}},
        {"NaN minimum", [](pl_axis& a) { a.min = NAN; }, {1, 5, 5, 1, 0, 0}},
        {"infinite maximum", [](pl_axis& a) { a.max = INFINITY; }, {1, 5, 5, 1, 0, 0}},
        {"infinite span",
         [](pl_axis& a) { a.min = -1.5e308, a.max = 1.5e308; },
         {1, 5, 5, 1, 0, 0}},
    };
    // Each row starts from a fresh default graph, so no repair from an earlier row carries over.
    // The setup lambdas use the comma operator to set several fields in one statement.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = defaultGraph();
        pl_axis& a = g->image.axes[PL_AXIS_BOTTOM];
        c.setup(a);
        // Rows with an empty, reversed, NaN, infinite or overflowing range expect 1. Their
        // division counts are still compared: 25 major divisions stay 25 when minimum equals
        // maximum, while on a usable range 25 becomes 20.
        EXPECT_EQ(pl_axis_check(g->image, PL_AXIS_BOTTOM), c.expect.result);
        EXPECT_EQ(a.major_divisions, c.expect.major);
        EXPECT_EQ(a.minor_divisions, c.expect.minor);
        EXPECT_EQ(a.major_grid, c.expect.major_grid);
        EXPECT_EQ(a.minor_grid, c.expect.minor_grid);
        EXPECT_EQ(a.minor_ticks, c.expect.minor_ticks);
    }
}

// An empty format field is replaced by the default "%.3f", and the axis still passes.
TEST(AxisCheck, EmptyFormatBecomesTheDefault) {
    auto g = defaultGraph();
    g->image.axes[PL_AXIS_LEFT].format[0] = u'\0';
    EXPECT_EQ(pl_axis_check(g->image, PL_AXIS_LEFT), 0);
    EXPECT_EQ(pl_field_text(g->image.axes[PL_AXIS_LEFT].format, PL_FORMAT_LEN), u"%.3f");
}

// The rebuilt boxes are 0.02 long along the axis, centred on the plot area's midpoint 0.5, and
// 0.04 deep, lying 0.02..0.06 or 0.94..0.98 from the frame edge depending on the axis.
TEST(AxisCheck, UnusableTitleBoxesAreRebuiltBesideTheFrame) {
    // Frame 0..1; plot area centred at 0.5 in both directions.
    const pl_box rebuilt[4] = {{0.49, 0.94, 0.51, 0.98},
                               {0.02, 0.49, 0.06, 0.51},
                               {0.49, 0.02, 0.51, 0.06},
                               {0.94, 0.49, 0.98, 0.51}};
    // Per axis, whether the given title box is expected to be replaced. Zero, edge-touching, NaN
    // and inverted boxes are replaced on every axis. A box only 0.005 wide is replaced on the
    // bottom and top axes but kept on the left and right, and a box only 0.005 high the other way
    // round.
    struct Case {
        const char* what;
        pl_box box;
        bool rebuilt[4];  // per axis: bottom, left, top, right
    } cases[] = {
        {"zero box", {0, 0, 0, 0}, {true, true, true, true}},
        {"touching the edge", {0, 0.5, 0.1, 0.6}, {true, true, true, true}},
        {"NaN", {NAN, 0.5, 0.6, 0.6}, {true, true, true, true}},
        {"inverted", {0.6, 0.6, 0.5, 0.5}, {true, true, true, true}},
        {"narrow and tall", {0.5, 0.4, 0.505, 0.6}, {true, false, true, false}},
        {"wide and flat", {0.4, 0.5, 0.6, 0.505}, {false, true, false, true}},
        {"usable everywhere", {0.3, 0.3, 0.4, 0.4}, {false, false, false, false}},
    };
    // Each box is tried on all four axes, each time on a fresh graph, so one axis's repair cannot
    // affect the next.
    for (const Case& c : cases) {
        for (int axis = 0; axis < 4; ++axis) {
            SCOPED_TRACE(testing::Message() << c.what << ", axis " << axis);
            auto g = defaultGraph();
            g->image.axes[axis].title_box = c.box;
            pl_axis_check(g->image, axis);
            const pl_box& b = g->image.axes[axis].title_box;
            const pl_box want = c.rebuilt[axis] ? rebuilt[axis] : c.box;
            EXPECT_NEAR(b.x0, want.x0, 1e-12);
            EXPECT_NEAR(b.y0, want.y0, 1e-12);
            EXPECT_NEAR(b.x1, want.x1, 1e-12);
            EXPECT_NEAR(b.y1, want.y1, 1e-12);
        }
    }
    // Centred on the plot area along the axis.
    auto g = defaultGraph();
    // With the area at 0.2..0.6 in x, its centre is 0.4, so the rebuilt bottom box starts at 0.39.
    // With 0.1..0.5 in y the centre is 0.3, so the rebuilt right box ends at 0.31.
    g->image.area = {0.2, 0.1, 0.6, 0.5};
    g->image.axes[PL_AXIS_BOTTOM].title_box = {};
    g->image.axes[PL_AXIS_RIGHT].title_box = {};
    pl_axis_check(g->image, PL_AXIS_BOTTOM);
    pl_axis_check(g->image, PL_AXIS_RIGHT);
    EXPECT_NEAR(g->image.axes[PL_AXIS_BOTTOM].title_box.x0, 0.39, 1e-12);
    EXPECT_NEAR(g->image.axes[PL_AXIS_RIGHT].title_box.y1, 0.31, 1e-12);
    // Axis indices outside 0..3, here 4 and -1, are refused with 1.
    EXPECT_EQ(pl_axis_check(g->image, 4), 1);
    EXPECT_EQ(pl_axis_check(g->image, -1), 1);
}

// pl_log_decades turns a range into whole decade exponents low..high with count high - low.
// Example: 0.003..250 gives -3..3, because log10 0.003 is -2.52 and rounds down, and log10 250 is
// 2.40 and rounds up. NaN, zero or negative ranges fall back to -14..-13. 100..100 gives 2..3, so
// the count does not drop to zero. A reversed 1000..10 still gives 1..3.
TEST(AxisRules, LogDecades) {
    struct Case {
        double min, max;
        int low, high;
    } cases[] = {
        {0.003, 250, -3, 3},
        {0, 0.5, -2, 0},
        {0, 0, -14, -13},
        {-5, -1, -14, -13},
        {100, 100, 2, 3},
        {1000, 10, 1, 3},
        {1, 10, 0, 1},
        {0.5, 0.5, -1, 0},
        {NAN, NAN, -14, -13},
        {1e-5, INFINITY, -5, 400},
        {1e-300, 1e300, -300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        pl_axis a{};
        const pl_decades d = pl_log_decades(c.min, c.max, &a);
        EXPECT_EQ(d.low, c.low);
        EXPECT_EQ(d.high, c.high);
        EXPECT_EQ(d.count, c.high - c.low);
        // The count is also written to major_divisions, capped at 255. For example, 1e-5..infinity
        // gives 405 decades but 255 divisions.
        EXPECT_EQ(a.major_divisions, std::min(d.count, 255));
    }
}

TEST(AxisRules, DivisionsForWholeRanges) {
    struct Case {
        double min, max;
        int exact, divisions;
        double new_max;
    } cases[] = {
        {0, 1, 0, 4, 1},      {0, 1, 1, 1, 1},    {0, 2, 0, 4, 2},   {0, 2, 1, 2, 2},
        {0, 3, 0, 6, 3},      {0, 3, 1, 3, 3},    {0, 4, 0, 8, 4},   {0, 4, 1, 4, 4},
        {2, 9, 0, 7, 9},      {0, 5, 0, 5, 5},    {0, 17, 0, 9, 18}, {0, 34, 0, 9, 36},
        {0, 13, 0, 7, 14},    {0, 26, 0, 7, 28},  {0, 11, 0, 6, 12}, {0, 44, 0, 6, 48},
        {-10, 10, 0, 10, 10}, {0, 18, 0, 9, 18},  {0, 32, 0, 8, 32}, {0, 14, 0, 7, 14},
        {0, 12, 0, 6, 12},    {0, 15, 0, 10, 15}, {0, 15, 1, 5, 15}, {0, 28, 0, 7, 28},
        {0, 19, 0, 1, 19},    {0, 23, 0, 1, 23},
    };
    // The expected max is compared exactly; the function only moves it to whole numbers such as 17
    // to 18 or 34 to 36.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " exact " << c.exact);
        pl_axis a{};
        a.min = c.min;
        a.max = c.max;
        EXPECT_EQ(pl_choose_divisions(a, c.exact != 0), c.divisions);
        EXPECT_EQ(a.major_divisions, c.divisions);
        EXPECT_EQ(a.max, c.new_max);
    }
    // Not whole, shorter than one, logarithmic, not finite: nothing changes.
    const pl_range untouched[] = {{0, 0.5}, {0.5, 3}, {1, 1}, {3, 1}, {NAN, 4}, {0, INFINITY}};
    // A non-whole limit, an empty or reversed span, or a NaN or infinite limit makes the function
    // return 0 and leave the preset 3 divisions alone.
    for (const pl_range& r : untouched) {
        pl_axis a{};
        a.min = r.min;
        a.max = r.max;
        a.major_divisions = 3;
        EXPECT_EQ(pl_choose_divisions(a, false), 0);
        EXPECT_EQ(a.major_divisions, 3);
    }
    // A logarithmic scale returns 0 even for the whole range 0..10.
    pl_axis a{};
    a.scale = PL_SCALE_LOG;
    a.max = 10;
    EXPECT_EQ(pl_choose_divisions(a, false), 0);
}

// pl_symmetric_range makes a mixed-sign range symmetric about zero using the larger magnitude, but
// only when the smaller side is large enough. For -0.2..0.6 the span is 0.8 and 0.3 of it is 0.24;
// 0.2 is below that, so the range stays. For -0.8..0.7, 0.7 is above 0.45, so the range becomes
// -0.8..0.8.
TEST(AxisRules, SymmetricRangeUsesTheLargerSide) {
    struct Case {
        double lo, hi, want_lo, want_hi;
    } cases[] = {
        {-0.8, 0.7, -0.8, 0.8},  // the larger side is below zero: nothing is cut off
        {-0.7, 0.8, -0.8, 0.8},  // the larger side above zero: as before
        {-0.2, 0.6, -0.2, 0.6},  // 0.2 is below 0.3 of the span: no symmetry
        {0.1, 0.6, 0.1, 0.6},    // all positive
        {-3, -1, -3, -1},        // all negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        double lo = c.lo, hi = c.hi;
        pl_symmetric_range(lo, hi);
        EXPECT_EQ(lo, c.want_lo);
        EXPECT_EQ(hi, c.want_hi);
    }
}

// ---------------------------------------------------------------------------

class AutoScaleTest : public ::testing::Test {
protected:
    // Every test gets a freshly initialised status; the fixture is rebuilt per test, so graph and
    // columns start over too.
    void SetUp() override { ml_status_init(st); }
    // Adds a curve; its columns live as long as the test.
    int curve(const std::vector<double>& xs, const std::vector<double>& ys, uint8_t axes = 0,
              const std::vector<uint8_t>& ymasks = {}) {
        // Column ids are k + 1 and k + 2, where k is the number of columns already held, so
        // successive curves get ids 1,2 then 3,4. Each Column sits in its own heap block, so the
        // vector_t pointers passed to pl_curve_add stay valid while the vector grows.
        const int k = static_cast<int>(columns.size());
        columns.push_back(std::make_unique<Column>(k + 1, ML_ROLE_X, xs));
        vector_t* x = &columns.back()->v;
        columns.push_back(std::make_unique<Column>(k + 2, ML_ROLE_Y, ys, ymasks));
        const int slot = pl_curve_add(g.get(), x, &columns.back()->v);
        EXPECT_GE(slot, 0);
        // The axes byte is read by pl_validate as two nibbles: the high nibble picks the X axis (0
        // bottom, 1 top) and the low nibble the Y axis (0 left, 1 right). So 0x11 means top and
        // right.
        g->image.curves[slot].axes = axes;
        return slot;
    }
    pl_axis& axis(int i) { return g->image.axes[i]; }

    ml_status st;
    std::vector<std::unique_ptr<Column>> columns;
    // Declared after columns, so it is destroyed first, and the graph goes away while the columns
    // it points to are still alive.
    std::unique_ptr<pl_graph> g = defaultGraph();
};

// X data -0.2..0.6 keeps its limits and is expected to get the format "%.9f". Y data 2..9 keeps 2
// as the minimum, because 2 is above 0.1 of the span 7. It then gets seven whole steps, as
// pl_choose_divisions gives for 2..9.
TEST_F(AutoScaleTest, VoltagesAndCurrentsOfACell) {
    curve({-0.2, 0.0, 0.2, 0.4, 0.6}, {2, 3.75, 5.5, 7.25, 9});
    pl_auto_scale(g.get(), &st);
    EXPECT_EQ(g->image.invalid, 0);
    // -0.2..0.6: the negative side is below 0.3 of the span, no symmetry.
    EXPECT_DOUBLE_EQ(axis(PL_AXIS_BOTTOM).min, -0.2);
    EXPECT_DOUBLE_EQ(axis(PL_AXIS_BOTTOM).max, 0.6);
    EXPECT_EQ(pl_field_text(axis(PL_AXIS_BOTTOM).format, PL_FORMAT_LEN), u"%.9f");
    // 2..9: 2 stays (not below 0.1 of the span), seven whole steps.
    EXPECT_EQ(axis(PL_AXIS_LEFT).min, 2);
    EXPECT_EQ(axis(PL_AXIS_LEFT).max, 9);
    EXPECT_EQ(axis(PL_AXIS_LEFT).major_divisions, 7);
    // Axes without curves keep their ranges.
    EXPECT_EQ(axis(PL_AXIS_TOP).max, 1);
    EXPECT_EQ(axis(PL_AXIS_RIGHT).max, 1);
}

// Regression: the symmetry rule set the lower limit to -hi also when -lo > hi,
// so data from -0.8 to 0.7 got the axis -0.7..0.7 and the points below -0.7
// were not drawn.
TEST_F(AutoScaleTest, SymmetryKeepsTheLargerNegativeSide) {
    // The positive limit is raised to the magnitude of the larger negative side, so -0.8 stays and
    // the maximum becomes 0.8.
    curve({-0.8, -0.4, 0.0, 0.35, 0.7}, {1, 2, 3, 4, 5});
    pl_auto_scale(g.get());
    EXPECT_DOUBLE_EQ(axis(PL_AXIS_BOTTOM).min, -0.8);
    EXPECT_DOUBLE_EQ(axis(PL_AXIS_BOTTOM).max, 0.8);
}

TEST_F(AutoScaleTest, SymmetryWithTheLargerPositiveSideIsUnchanged) {
    curve({-0.7, -0.35, 0.0, 0.4, 0.8}, {1, 2, 3, 4, 5});
    pl_auto_scale(g.get());
    EXPECT_DOUBLE_EQ(axis(PL_AXIS_BOTTOM).min, -0.8);
    EXPECT_DOUBLE_EQ(axis(PL_AXIS_BOTTOM).max, 0.8);
}

// 0.05 is below 0.1 of the span 0.95, so the minimum snaps to 0. The resulting 0..1 gets 4
// divisions, the same as pl_choose_divisions gives for 0..1.
TEST_F(AutoScaleTest, SmallPositiveMinimumSnapsToZero) {
    curve({0.05, 0.5, 1.0}, {1, 2, 3});
    pl_auto_scale(g.get());
    EXPECT_EQ(axis(PL_AXIS_BOTTOM).min, 0);
    EXPECT_EQ(axis(PL_AXIS_BOTTOM).max, 1);
    EXPECT_EQ(axis(PL_AXIS_BOTTOM).major_divisions, 4);
    // 0 is not a moderate limit: the format stays.
    EXPECT_EQ(pl_field_text(axis(PL_AXIS_BOTTOM).format, PL_FORMAT_LEN), u"%.3f");
}

// Regression: rounding a positive lower limit to the next whole number away
// from zero moved it above the data; data from 5.55 to 5.6 got the range 6..6,
// which then failed validation with "Invalid axis properties.".
TEST_F(AutoScaleTest, RoundingNeverCutsOffData) {
    // The second curve mirrors the first on the right axis, so rounding is tested on both signs.
    // Both ranges must enclose the data, and every axis must pass pl_axis_check afterwards.
    curve({5.55, 5.58, 5.6}, {1, 2, 3});
    curve({1, 2, 3}, {-5.6, -5.58, -5.55}, 0x11);  // the mirror image, on the right axis
    pl_auto_scale(g.get());
    EXPECT_LE(axis(PL_AXIS_BOTTOM).min, 5.55);
    EXPECT_GE(axis(PL_AXIS_BOTTOM).max, 5.6);
    EXPECT_LE(axis(PL_AXIS_RIGHT).min, -5.6);
    EXPECT_GE(axis(PL_AXIS_RIGHT).max, -5.55);
    for (int a = 0; a < 4; ++a) EXPECT_EQ(pl_axis_check(g->image, a), 0);
}

TEST_F(AutoScaleTest, UsesTheCurrentFixedFormat) {
    // The fixed format set through the library is expected to end up as the bottom axis's format
    // instead of the "%.3f" default.
    ml_set_fixed_format(u"%.4f");
    curve({0.5, 1.5, 2.5}, {1, 2, 3});
    pl_auto_scale(g.get());
    EXPECT_EQ(pl_field_text(axis(PL_AXIS_BOTTOM).format, PL_FORMAT_LEN), u"%.4f");
    ml_status_init(st);
}

TEST_F(AutoScaleTest, MaskedAndEmptyPointsAndNonFiniteValuesAreLeftOut) {
    // Left out of the Y range: the point marked ML_MASK_MASKED (100), the one marked ML_MASK_EMPTY
    // with extra high bits set (-50, which shows the empty flag is still seen) and the NaN. That
    // leaves 1..3.
    curve({0, 1, 2, 3, 4, 5}, {1, 100, 2, -50, NAN, 3}, 0,
          {0, ML_MASK_MASKED, 0, ML_MASK_EMPTY | 0xF0, 0, 0});
    pl_auto_scale(g.get());
    EXPECT_EQ(axis(PL_AXIS_LEFT).min, 1);
    EXPECT_EQ(axis(PL_AXIS_LEFT).max, 3);
    EXPECT_EQ(axis(PL_AXIS_BOTTOM).min, 0);
    EXPECT_EQ(axis(PL_AXIS_BOTTOM).max, 5);
}

TEST_F(AutoScaleTest, AbsoluteValuesOnTheirAxis) {
    // With absolute on, -3..-1 is scaled as 1..3, and the span 2 gets 4 divisions.
    axis(PL_AXIS_LEFT).absolute = 1;
    curve({1, 2, 3}, {-3, -2, -1});
    pl_auto_scale(g.get());
    EXPECT_EQ(axis(PL_AXIS_LEFT).min, 1);
    EXPECT_EQ(axis(PL_AXIS_LEFT).max, 3);
    EXPECT_EQ(axis(PL_AXIS_LEFT).major_divisions, 4);
}

TEST_F(AutoScaleTest, LogarithmicAxisTakesOnlyPositiveValues) {
    axis(PL_AXIS_LEFT).scale = PL_SCALE_LOG;
    // -1 cannot start the range; 5e-8 lowers it (above a thousandth of 3e-6);
    // 1e-12 is below a thousandth of 5e-8 and is left out.
    curve({1, 2, 3, 4, 5, 6}, {-1, 3e-6, 1e-3, 5e-8, 0.5, 1e-12});
    // The upper limit follows the largest value, 0.5, and the format keeps its default.
    pl_auto_scale(g.get());
    EXPECT_GE(axis(PL_AXIS_LEFT).min, 4e-8);
    EXPECT_LE(axis(PL_AXIS_LEFT).min, 5e-8);
    EXPECT_NEAR(axis(PL_AXIS_LEFT).max, 0.5, 1e-12);
    EXPECT_EQ(pl_field_text(axis(PL_AXIS_LEFT).format, PL_FORMAT_LEN), u"%.3f");
}

TEST_F(AutoScaleTest, LogarithmicLowerLimitIgnoresAFirstPoint) {
    axis(PL_AXIS_LEFT).scale = PL_SCALE_LOG;
    curve({1, 2, 3}, {2.5e-3, 5e-3, 8e-3});
    // Only the second curve's first point reaches 1e-3; the minimum is expected to stay at or
    // above 1.5e-3, so that point is not used for it.
    curve({1, 2, 3}, {1e-3, 5e-3, 8e-3});  // its first point may not lower the minimum
    pl_auto_scale(g.get());
    EXPECT_GE(axis(PL_AXIS_LEFT).min, 1.5e-3);
}

// The top axis's X values are all 4. Scaling is expected to stop there: the bottom axis is already
// done, but top, left and right keep the default maximum 1, and the record is not marked invalid.
TEST_F(AutoScaleTest, StopsAtTheFirstAxisWithoutSpread) {
    curve({0, 5, 10}, {1, 2, 3});          // bottom, left
    curve({4, 4, 4}, {10, 20, 30}, 0x11);  // top (no spread), right
    pl_auto_scale(g.get());
    EXPECT_EQ(axis(PL_AXIS_BOTTOM).max, 10);  // scaled before the stop
    EXPECT_EQ(axis(PL_AXIS_TOP).max, 1);
    EXPECT_EQ(axis(PL_AXIS_LEFT).max, 1);
    EXPECT_EQ(axis(PL_AXIS_RIGHT).max, 1);
    EXPECT_EQ(g->image.invalid, 0);
}

TEST_F(AutoScaleTest, HiddenAndSinglePointCurvesTakeNoPart) {
    // The hidden curve and the single-point curve are expected not to widen the ranges, so only
    // 0..2 and 0..4 remain.
    const int hidden = curve({100, 200}, {100, 200});
    g->image.curves[hidden].flags = PL_HIDDEN;
    curve({50}, {50});
    curve({0, 2}, {0, 4});
    pl_auto_scale(g.get());
    EXPECT_EQ(axis(PL_AXIS_BOTTOM).max, 2);
    EXPECT_EQ(axis(PL_AXIS_LEFT).max, 4);
}

TEST_F(AutoScaleTest, NothingHappensWithoutCurves) {
    // A byte copy of the whole record before the call; without curves, not one byte may change.
    const std::vector<uint8_t> before(pl_image_bytes(g->image),
                                      pl_image_bytes(g->image) + PL_PLOT_SIZE);
    pl_auto_scale(g.get());
    EXPECT_EQ(std::memcmp(before.data(), pl_image_bytes(g->image), PL_PLOT_SIZE), 0);
}

// ---------------------------------------------------------------------------

TEST(ZoomOut, WidensByAFifthUntilTenTimesTheReference) {
    // Each call widens a linear range by a fifth of its span on each side, so 0..10 becomes
    // -2..12. The loop then zooms until a span exceeds ten times its reference span. From that
    // point a call must change nothing, and it must get there within 50 calls.
    auto g = defaultGraph();
    pl_axis& x = g->image.axes[PL_AXIS_BOTTOM];
    pl_axis& y = g->image.axes[PL_AXIS_LEFT];
    x.min = 0;
    x.max = 10;
    const pl_range xref{0, 10}, yref{0, 1};
    pl_zoom_out(g.get(), xref, yref);
    EXPECT_EQ(x.min, -2);
    EXPECT_EQ(x.max, 12);
    EXPECT_EQ(g->image.invalid, 0);
    int zooms = 1;
    for (; zooms < 50; ++zooms) {
        const double x0 = x.min, x1 = x.max, y0 = y.min, y1 = y.max;
        const bool wide =
            x1 - x0 > 10 * (xref.max - xref.min) || y1 - y0 > 10 * (yref.max - yref.min);
        pl_zoom_out(g.get(), xref, yref);
        const bool changed = x.min != x0 || x.max != x1 || y.min != y0 || y.max != y1;
        EXPECT_EQ(changed, !wide);
        if (!changed) break;
    }
    EXPECT_LT(zooms, 50);
}

TEST(ZoomOut, RoundsAndOrdersTheLimits) {
    // Span 14, a fifth is 2.8. The raw limits -4.8 and 14.8 become -4 and 15. For y, 0..1 widens
    // to -0.2..1.2, and 1.2 is rounded up to 2.
    auto g = defaultGraph();
    pl_axis& x = g->image.axes[PL_AXIS_BOTTOM];
    pl_axis& y = g->image.axes[PL_AXIS_LEFT];
    x.min = -2;
    x.max = 12;
    y.min = 0;
    y.max = 1;
    pl_zoom_out(g.get(), {0, 10}, {0, 1});
    // -4.8 rounds towards zero (signed rounding), 14.8 up.
    EXPECT_EQ(x.min, -4);
    EXPECT_EQ(x.max, 15);
    // -0.2 .. 1.2 rounds to -0.2 .. 2.
    EXPECT_DOUBLE_EQ(y.min, -0.2);
    EXPECT_EQ(y.max, 2);
}

// Regression: after zooming out, the symmetry rule cut off the larger
// negative side (-11..10 became -10..10).
TEST(ZoomOut, SymmetryKeepsTheLargerSide) {
    // Span 15, a fifth is 3, so -8..7 widens to -11..10. The symmetry rule then raises the upper
    // limit to 11.
    auto g = defaultGraph();
    pl_axis& x = g->image.axes[PL_AXIS_BOTTOM];
    x.min = -8;
    x.max = 7;
    pl_zoom_out(g.get(), {-8, 7}, {0, 1});
    EXPECT_EQ(x.min, -11);
    EXPECT_EQ(x.max, 11);
}

TEST(ZoomOut, LogarithmicAxisWidensByDecades) {
    // The second part starts from a range already far wider than the reference 1..100 and expects
    // the maximum to stay.
    auto g = defaultGraph();
    pl_axis& x = g->image.axes[PL_AXIS_BOTTOM];
    x.scale = PL_SCALE_LOG;
    x.min = 1;
    x.max = 100;
    pl_zoom_out(g.get(), {1, 100}, {0, 1});
    // Decades 0..2, widened by 0.4 decade: 10^-0.4 = 0.398 and 10^2.4 = 251.2.
    EXPECT_NEAR(x.min, 0.3, 1e-12);
    EXPECT_EQ(x.max, 252);
    // Far beyond 1000 times the reference span: nothing more.
    x.min = 1;
    x.max = 2e5;
    pl_zoom_out(g.get(), {1, 100}, {0, 1});
    EXPECT_EQ(x.max, 2e5);
}

TEST(ZoomOut, TinySpans) {
    // Three cases in sequence on one graph. A zero-span bottom axis stops the whole zoom. A
    // zero-span left axis is skipped. A NaN bottom minimum stays NaN without marking the record
    // invalid.
    auto g = defaultGraph();
    pl_axis& x = g->image.axes[PL_AXIS_BOTTOM];
    pl_axis& y = g->image.axes[PL_AXIS_LEFT];
    // A bottom axis without span ends the operation: the left axis stays too.
    x.min = x.max = 3;
    y.min = 0;
    y.max = 10;
    pl_zoom_out(g.get(), {0, 10}, {0, 10});
    EXPECT_EQ(x.min, 3);
    EXPECT_EQ(y.min, 0);
    EXPECT_EQ(y.max, 10);
    // A left axis without span is left alone; the bottom axis zooms.
    x.min = 0;
    x.max = 10;
    y.min = y.max = 0.55;
    pl_zoom_out(g.get(), {0, 10}, {0, 10});
    EXPECT_EQ(x.min, -2);
    EXPECT_EQ(y.min, 0.55);
    EXPECT_EQ(y.max, 0.55);
    // A NaN range cannot be widened.
    x.min = NAN;
    pl_zoom_out(g.get(), {0, 10}, {0, 10});
    EXPECT_TRUE(std::isnan(x.min));
    EXPECT_EQ(g->image.invalid, 0);
}

// ---------------------------------------------------------------------------

TEST(TickLabels, Tidying) {
    // Tidying removes trailing fraction zeros and a bare point. It strips leading exponent zeros
    // (e+005 to e+5) and drops an exponent of zero entirely. Infinities of any sign or spelling
    // become the infinity sign, NaN forms become "?", and zero of either sign becomes "0".
    // Three-digit exponents and the four-digit "e+0001" are kept as given.
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"0.500", u"0.5"},
        {u"2.000", u"2"},
        {u"12.50", u"12.5"},
        {u"1.50e+005", u"1.5e+5"},
        {u"2.50e-012", u"2.5e-12"},
        {u"3.00e+000", u"3"},
        {u"1.50e+05", u"1.5e+5"},
        {u"1.0e-05", u"1e-5"},
        {u"-2.50e+10", u"-2.5e+10"},
        {u"1.20E+10", u"1.2E+10"},
        {u"2.5e+123", u"2.5e+123"},
        {u"5.0e+0001", u"5.0e+0001"},
        {u"100", u"100"},
        {u"1e+3", u"1e+3"},
        {u"1e00", u"1e00"},
        {u"inf", u"\u221E"},
        {u"-inf", u"\u221E"},
        {u"INF", u"\u221E"},
        {u"-1.#INF", u"\u221E"},
        {u"nan", u"?"},
        {u"-nan", u"?"},
        {u"1.#IND", u"?"},
        {u"0.000", u"0"},
        {u"-0.000", u"0"},
        {u"0.00e+00", u"0"},
        {u"1e+999", u"1e+999"},
        {u"5", u"5"},
        {u"", u""},
    };
    // Both forms are checked. The string form returns the tidied text, and the buffer form
    // rewrites in place and returns the new length. The buffer is zero-filled and at most 79
    // characters are copied, so it always stays terminated.
    for (const Case& c : cases) {
        SCOPED_TRACE(ml_to_utf8(c.in));
        EXPECT_EQ(pl_tidy_label(std::u16string(c.in)), c.out);
        char16_t buf[80] = {};
        std::u16string(c.in).copy(buf, 79);
        const int n = pl_tidy_label(buf);
        EXPECT_EQ(std::u16string(buf), c.out);
        EXPECT_EQ(n, static_cast<int>(std::u16string(c.out).size()));
    }
    // One followed by a point and 63 zeros is 65 characters; at that length the text is expected
    // back unchanged, zeros and all.
    const std::u16string longText = u"1." + std::u16string(63, u'0');  // 65 characters
    EXPECT_EQ(pl_tidy_label(longText), longText);
}

// Exponent 0 gives "1e00". Exponents with magnitude up to 8 get no padding, while 9 to 99 get two
// digits and 100 gets three, so 9 and -9 become "1e+09" and "1e-09".
TEST(TickLabels, LogarithmicLabelTexts) {
    struct Case {
        int e;
        const char16_t* text;
    } cases[] = {
        {0, u"1e00"},  {1, u"1e+1"},   {3, u"1e+3"},     {8, u"1e+8"},
        {9, u"1e+09"}, {12, u"1e+12"}, {100, u"1e+100"}, {-1, u"1e-1"},
        {-8, u"1e-8"}, {-9, u"1e-09"}, {-13, u"1e-13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.e);
        EXPECT_EQ(pl_log_label(c.e), c.text);
    }
}

// The default bottom axis runs 0..1 with 5 divisions, giving six labels with indices 0..5. The
// last value is exactly the maximum, not 5 × 0.2.
TEST(TickLabels, LinearAxisZeroToOne) {
    auto g = defaultGraph();
    const auto labels = pl_axis_tick_labels(g->image.axes[PL_AXIS_BOTTOM]);
    EXPECT_EQ(texts(labels),
              (std::vector<std::u16string>{u"0", u"0.2", u"0.4", u"0.6", u"0.8", u"1"}));
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels[5].index, 5);
    EXPECT_EQ(labels[5].value, 1);  // the maximum itself
}

// "%s%s%n" is refused and the default "%.3f" is used. "%d" and "%.2e" are still expected to give
// readable labels after tidying.
TEST(TickLabels, FormatsComeThroughTheSafeFormatter) {
    struct Case {
        const char16_t* format;
        std::vector<std::u16string> labels;
    } cases[] = {
        {u"%.2e", {u"0", u"2e-1", u"4e-1", u"6e-1", u"8e-1", u"1"}},
        {u"%.1f", {u"0", u"0.2", u"0.4", u"0.6", u"0.8", u"1"}},
        {u"%s%s%n", {u"0", u"0.2", u"0.4", u"0.6", u"0.8", u"1"}},  // refused: "%.3f"
        {u"%d", {u"0", u"0.2", u"0.4", u"0.6", u"0.8", u"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ml_to_utf8(c.format));
        auto g = defaultGraph();
        pl_axis& a = g->image.axes[PL_AXIS_BOTTOM];
        ml_u16_copy(a.format, PL_FORMAT_LEN, c.format);
        EXPECT_EQ(texts(pl_axis_tick_labels(a)), c.labels);
    }
    // An unterminated format field is read up to its capacity only.
    auto g = defaultGraph();
    pl_axis& a = g->image.axes[PL_AXIS_BOTTOM];
    // Every character of the format field is '%' with no terminator; the labels must still come
    // out, all six.
    for (char16_t& ch : a.format) ch = u'%';
    EXPECT_EQ(pl_axis_tick_labels(a).size(), 6u);
}

// Five divisions over -0.6..0.4 give a step of 0.2. In floating point, -0.6 + 3 × 0.2 leaves about
// 5.6e-17, and the label value is expected to be exactly 0 and its text "0".
TEST(TickLabels, ValuesNearZeroShowAsZero) {
    pl_axis a{};
    a.min = -0.6;
    a.max = 0.4;
    a.major_divisions = 5;
    ml_u16_copy(a.format, PL_FORMAT_LEN, u"%g");
    const auto labels = pl_axis_tick_labels(a);
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels[3].value, 0.0);  // -0.6 + 3 * 0.2 leaves 5.6e-17
    EXPECT_EQ(labels[3].text, u"0");
    EXPECT_EQ(labels[5].text, u"0.4");
}

// One label per decade from 1e-3 to 1e+3. The effective range is given in decade exponents, -3..3,
// not in data units.
TEST(TickLabels, LogarithmicAxis) {
    auto g = defaultGraph();
    pl_axis& a = g->image.axes[PL_AXIS_LEFT];
    a.scale = PL_SCALE_LOG;
    a.min = 0.003;
    a.max = 250;
    ASSERT_EQ(pl_axis_check(g->image, PL_AXIS_LEFT), 0);
    EXPECT_EQ(texts(pl_axis_tick_labels(a)),
              (std::vector<std::u16string>{u"1e-3", u"1e-2", u"1e-1", u"1e00", u"1e+1", u"1e+2",
                                           u"1e+3"}));
    const pl_range r = pl_axis_effective_range(a);
    EXPECT_EQ(r.min, -3);
    EXPECT_EQ(r.max, 3);
}

// Beyond 20 decades only every other label is kept, counting from the lowest. So 24 decades give
// 13 labels ending at 1e+12, while 25 decades also give 13 and drop 1e+13. 20 decades keep all 21.
TEST(TickLabels, ManyDecadesShowEveryOtherLabel) {
    struct Case {
        double min, max;
        size_t count;
        const char16_t* last;
    } cases[] = {
        {1e-12, 1e12, 13, u"1e+12"},  // 24 decades: the last one shown
        {1e-12, 1e13, 13, u"1e+12"},  // 25 decades: the last one left out
        {1e-10, 1e10, 21, u"1e+10"},  // 20 decades: all shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        auto g = defaultGraph();
        pl_axis& a = g->image.axes[PL_AXIS_LEFT];
        a.scale = PL_SCALE_LOG;
        a.min = c.min;
        a.max = c.max;
        ASSERT_EQ(pl_axis_check(g->image, PL_AXIS_LEFT), 0);
        const auto labels = pl_axis_tick_labels(a);
        ASSERT_EQ(labels.size(), c.count);
        EXPECT_EQ(labels.back().text, c.last);
    }
}

// A value-initialised axis has zero major divisions, so it yields no labels even with a span of 1.
TEST(TickLabels, NoLabelsWithoutADivision) {
    pl_axis a{};
    a.max = 1;
    EXPECT_TRUE(pl_axis_tick_labels(a).empty());
}

}  // namespace

// ---------------------------------------------------------------------------
// Round limits: the range goes out to whole multiples of a 1-2-5 step.

TEST(RoundToTickStepTest, WidensToRoundSteps) {
    // The step is a 1-2-5 value, and the limits go out to whole multiples of it. Example:
    // -0.2057..0.7431 spans 0.9488, so the step is 0.2 and the limits widen to -0.4 and 0.8,
    // making 6 divisions. For 5.55..5.6 the step 0.01 already fits the limits, giving 5 divisions.
    struct Case {
        double lo, hi;
        double want_lo, want_hi;
        int divisions;
    } cases[] = {
        {-0.2057, 0.7431, -0.4, 0.8, 6},     // step 0.2
        {-0.2057, 0.11658, -0.3, 0.2, 5},    // step 0.1
        {0.0, 1.0, 0.0, 1.0, 5},             // already round: unchanged, step 0.2
        {3.2e-9, 8.7e-9, 3e-9, 9e-9, 6},     // step 1e-9
        {-1234.5, 5678.9, -2000, 6000, 4},   // step 2000
        {5.55, 5.6, 5.55, 5.6, 5},           // step 0.01 keeps the data inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        pl_axis a{};
        a.scale = PL_SCALE_LINEAR;
        a.min = c.lo;
        a.max = c.hi;
        ASSERT_TRUE(pl_round_to_tick_step(a));
        EXPECT_DOUBLE_EQ(a.min, c.want_lo);
        EXPECT_DOUBLE_EQ(a.max, c.want_hi);
        EXPECT_LE(a.min, c.lo);
        EXPECT_GE(a.max, c.hi);
        EXPECT_EQ(a.major_divisions, c.divisions);
    }
}

// The function returns false for a logarithmic axis and leaves its minimum untouched. It also
// returns false for an empty, reversed, infinite or NaN linear range.
TEST(RoundToTickStepTest, LeavesLogarithmicAndBrokenRangesAlone) {
    pl_axis a{};
    a.scale = PL_SCALE_LOG;
    a.min = 0.013;
    a.max = 7.1;
    EXPECT_FALSE(pl_round_to_tick_step(a));
    EXPECT_EQ(a.min, 0.013);
    a.scale = PL_SCALE_LINEAR;
    for (auto [lo, hi] : {std::pair{1.0, 1.0}, {2.0, 1.0}, {0.0, HUGE_VAL}, {NAN, 1.0}}) {
        a.min = lo;
        a.max = hi;
        EXPECT_FALSE(pl_round_to_tick_step(a));
    }
}

// The first run records the limits without rounding; the second, with round_limits on, must
// enclose them. Every label position min + k × step must lie on a whole number of steps, and the
// axis must still pass its check.
TEST_F(AutoScaleTest, RoundLimitsSwitchGivesRoundLabels) {
    const std::vector<double> v{-0.2057, -0.1, 0.0, 0.05, 0.11658};
    const std::vector<double> i{-1.7e-3, -0.4e-3, 0.0, 0.9e-3, 3.3e-3};
    curve(v, i);
    pl_auto_scale(g.get());
    const pl_axis before[2] = {axis(PL_AXIS_BOTTOM), axis(PL_AXIS_LEFT)};
    g->image.round_limits = 1;
    pl_auto_scale(g.get());
    EXPECT_DOUBLE_EQ(axis(PL_AXIS_BOTTOM).min, -0.3);
    EXPECT_DOUBLE_EQ(axis(PL_AXIS_BOTTOM).max, 0.2);
    for (int a : {PL_AXIS_BOTTOM, PL_AXIS_LEFT}) {
        SCOPED_TRACE(a);
        const pl_axis& x = axis(a);
        const pl_axis& old = before[a == PL_AXIS_BOTTOM ? 0 : 1];
        EXPECT_LE(x.min, old.min);
        EXPECT_GE(x.max, old.max);
        // Every label position min + k × step is a whole number of steps.
        const double step = (x.max - x.min) / x.major_divisions;
        for (int k = 0; k <= x.major_divisions; ++k) {
            const double label = x.min + k * step;
            EXPECT_NEAR(label / step, std::round(label / step), 1e-9) << k;
        }
        EXPECT_EQ(pl_axis_check(g->image, a), 0);
    }
}

// pl_copy_format carries the round_limits switch from the source graph to the destination.
TEST(RoundLimitsFormatTest, CopiedWithTheFormat) {
    auto source = defaultGraph();
    auto destination = defaultGraph();
    source->image.round_limits = 1;
    pl_copy_format(destination.get(), source.get());
    EXPECT_EQ(destination->image.round_limits, 1);
}

// Validation before drawing (mode 0) and after reading or copying (mode 1).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "libplot/pl_plot.h"
#include "libplot/tests/pl_test_support.h"

using pltest::Column;
using pltest::defaultGraph;
using pltest::FakeSurface;

namespace {

// Tests pl_validate in its drawing mode and its reset mode, on a graph drawn to an 800 by 600
// recording surface. Before each test the fixture gives the graph that surface, builds its fonts
// and adds one curve made from two three-point columns. Each test spoils or sets one part of the
// record and then checks three things: the return value, the invalid mark, and either the text
// from pl_message or the repaired fields. validate() clears the mark before each drawing-mode
// call, because a record that is already marked is returned unchanged. Reset-mode tests check that
// run-time links and fonts are dropped, stored counts are forced into range, and axes are checked.
class ValidateTest : public ::testing::Test {
protected:
    void SetUp() override {
        g->run.window = &window;
        pl_build_fonts(g.get());
        // pl_curve_add returns the index of the new curve: 0 here, and 1 for the second curve
        // added in the box test.
        ASSERT_EQ(pl_curve_add(g.get(), &x.v, &y.v), 0);
    }
    plot_t& p() { return g->image; }
    int validate() {
        // Without this reset, a mark left by an earlier call would be returned as is and nothing
        // would be checked.
        p().invalid = 0;
        return pl_validate(g.get(), PL_VALIDATE_DRAW);
    }

    // Members are built in the order declared and destroyed in reverse, so the graph, which holds
    // fonts counted by this surface, goes before the columns and the window it points to.
    FakeSurface window{800, 600};
    Column x{1, ML_ROLE_X, {0.0, 0.5, 1.0}};
    Column y{2, ML_ROLE_Y, {1.0, 2.0, 3.0}, {}, u"I (A)"};
    std::unique_ptr<pl_graph> g = defaultGraph();
};

TEST_F(ValidateTest, AValidGraphIsPreparedForDrawing) {
    pl_curve& c = p().curves[0];
    c.symbol = 0;
    c.x_drop_style = 0x10;
    c.y_drop_style = 0x20;
    // The stale count of 99 must be replaced by the 3 values of the Y column.
    c.count = 99;
    EXPECT_EQ(validate(), 0);
    EXPECT_EQ(p().invalid, 0);
    EXPECT_EQ(p().width_px, 800);
    EXPECT_EQ(p().height_px, 600);
    EXPECT_EQ(p().frame_px, (pl_rect{0, 0, 800, 600}));
    EXPECT_EQ(c.count, 3);  // from the Y column
    // The legend is the Y column's label followed by a space.
    EXPECT_EQ(pl_field_text(c.legend.text, PL_TEXT_LEN), u"I (A) ");
    EXPECT_EQ(c.x_drop_style, 0);  // no symbol, no drop lines
    EXPECT_EQ(c.y_drop_style, 0);
    // Tick steps in frame units: 0.72 / 5 major, then / 5 minor.
    EXPECT_DOUBLE_EQ(p().tick_steps[pl_tick_step_index(PL_AXIS_BOTTOM)], 0.72 / 5);
    EXPECT_DOUBLE_EQ(p().tick_steps[pl_tick_step_index(PL_AXIS_BOTTOM) + 1], 0.72 / 5 / 5);
    // Each axis counts the curves drawn against it: the one curve uses bottom and left, so top and
    // right stay at 0.
    EXPECT_EQ(g->run.axis_curves[PL_AXIS_BOTTOM], 1);
    EXPECT_EQ(g->run.axis_curves[PL_AXIS_LEFT], 1);
    EXPECT_EQ(g->run.axis_curves[PL_AXIS_TOP], 0);
    EXPECT_EQ(g->run.axis_curves[PL_AXIS_RIGHT], 0);
}

TEST_F(ValidateTest, LegendShowsTheNameWhenTheColumnShowsItsName) {
    y.v.heading_mode = ML_HEADING_NAME | 0x03;
    EXPECT_EQ(validate(), 0);
    // With the name shown, the legend takes the column name "A" given when the column was created,
    // instead of the label "I (A)".
    EXPECT_EQ(pl_field_text(p().curves[0].legend.text, PL_TEXT_LEN), u"A ");
}

TEST_F(ValidateTest, FailuresBeforeTheCurvesDrawNothing) {
    struct Case {
        const char* what;
        void (*spoil)(pl_graph&);
        const char16_t* message;
    } cases[] = {
        {"no window and no surface", [](pl_graph& g) { g.run.window = g.run.surface = nullptr; },
         u"Invalid plot frame."},
        {"no title font", [](pl_graph& g) { g.run.title_font.reset(); }, u"Invalid font."},
        {"an axis without range",
         [](pl_graph& g) { g.image.axes[PL_AXIS_RIGHT].max = g.image.axes[PL_AXIS_RIGHT].min; },
         u"Invalid axis properties."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils its own fresh graph, so no case can see another's damage.
        auto graph = defaultGraph();
        graph->run.window = &window;
        pl_build_fonts(graph.get());
        ASSERT_EQ(pl_curve_add(graph.get(), &x.v, &y.v), 0);
        c.spoil(*graph);
        EXPECT_NE(pl_validate(graph.get(), PL_VALIDATE_DRAW), 0);
        EXPECT_NE(graph->image.invalid, 0);
        EXPECT_EQ(pl_message(graph->image), c.message);
    }
}

TEST_F(ValidateTest, CurveFailuresLeaveTheMarkAndTheReason) {
    // An X column shorter than its Y column (99 points against 100) is the mismatch under test.
    Column shortX(5, ML_ROLE_X, pltest::ramp(99, 0, 1));
    Column longY(6, ML_ROLE_Y, pltest::ramp(100, 0, 1));
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char16_t* message;
    } cases[] = {
        {"no curves", [&] { p().curve_count = 0; }, u"Invalid number of curves."},
        {"17 curves", [&] { p().curve_count = 17; }, u"Invalid number of curves."},
        {"Y of 100 points, X of 99",
         [&] {
             g->run.curves[0].x = &shortX.v;
             g->run.curves[0].y = &longY.v;
         },
         u"Invalid curve data."},
        {"a column without values", [&] { g->run.curves[0].x = nullptr; }, u"Invalid curve data."},
        {"only hidden curves", [&] { p().curves[0].flags = PL_HIDDEN; }, u"Nothing to plot."},
    };
    // Cases share the fixture graph, so the links, the curve count and the flags are put back
    // before each spoil.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g->run.curves[0].x = &x.v;
        g->run.curves[0].y = &y.v;
        p().curve_count = 1;
        p().curves[0].flags = 0;
        c.spoil();
        // A curve failure returns 1 and leaves the same 1 as the mark.
        EXPECT_EQ(validate(), 1);
        EXPECT_EQ(p().invalid, 1);
        EXPECT_EQ(pl_message(p()), c.message);
    }
}

TEST_F(ValidateTest, AMissingColumnZeroesTheCurvesCount) {
    g->run.curves[0].y = nullptr;
    // Only the side effect matters here: the curve's count falls to 0 along with the message.
    validate();
    EXPECT_EQ(p().curves[0].count, 0);
    EXPECT_EQ(pl_message(p()), u"Invalid curve data.");
}

TEST_F(ValidateTest, AZeroSizedWindowDrawsOnlyTheFrame) {
    window.width = 0;
    EXPECT_EQ(validate(), 1);
    // The frame keeps the zero width; validation still reports the graph as unfit to plot.
    EXPECT_EQ(p().width_px, 0);
}

TEST_F(ValidateTest, ASurfaceWithoutAWindowUsesTheStoredSize) {
    FakeSurface bitmap(300, 200);
    g->run.window = nullptr;
    g->run.surface = &bitmap;
    p().width_px = 1200;
    p().height_px = 900;
    // With no window, the stored 1200 by 900 size is kept as the frame, not the bitmap's 300 by
    // 200.
    EXPECT_EQ(validate(), 0);
    EXPECT_EQ(p().frame_px, (pl_rect{0, 0, 1200, 900}));
}

TEST_F(ValidateTest, MaximumPointsAreKeptWithinLimits) {
    struct Case {
        int32_t stored, kept;
    } cases[] = {{0, 128}, {20, 32}, {-5, 32}, {32, 32}, {500, 500}, {1024, 1024}, {5000, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        p().max_points = c.stored;
        validate();
        EXPECT_EQ(p().max_points, c.kept);
        p().max_points = c.stored;
        p().invalid = 0;
        // Reset mode must clamp the same way from the same stored value.
        pl_validate(g.get(), PL_VALIDATE_RESET);
        EXPECT_EQ(p().max_points, c.kept);
        // Reset drops the window, the fonts and the curve links, so they are rebuilt for the next
        // case.
        g->run.window = &window;
        pl_build_fonts(g.get());
        p().curve_count = 1;
        g->run.curves[0].x = &x.v;
        g->run.curves[0].y = &y.v;
    }
}

TEST_F(ValidateTest, ReferenceLineCountsOutsideTheirRangeHideAllLines) {
    struct Case {
        int32_t count, kept;
        bool hidden;
    } cases[] = {{0, 0, true}, {-3, 0, true}, {17, 0, true}, {1, 1, false}, {16, 16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        for (pl_refline& r : p().vlines) r.flags = 0;
        for (pl_refline& r : p().hlines) r.flags = 0;
        p().vline_count = c.count;
        p().hline_count = c.count;
        EXPECT_EQ(validate(), 0);
        EXPECT_EQ(p().vline_count, c.kept);
        EXPECT_EQ(p().hline_count, c.kept);
        EXPECT_EQ(pl_is_hidden(p().vlines[5].flags), c.hidden);
        EXPECT_EQ(pl_is_hidden(p().hlines[0].flags), c.hidden);
    }
}

TEST_F(ValidateTest, AnnotationCountsThatAreNoCountsBecomeZero) {
    p().text_count = 1000;
    p().line_count = -1;
    p().rect_count = 17;
    // 16 is the largest count kept; 17, 1000 and -1 become 0.
    p().ellipse_count = 16;
    EXPECT_EQ(validate(), 0);
    EXPECT_EQ(p().text_count, 0);
    EXPECT_EQ(p().line_count, 0);
    EXPECT_EQ(p().rect_count, 0);
    EXPECT_EQ(p().ellipse_count, 16);
}

TEST_F(ValidateTest, BoxesAreNormalisedAndLegendsAligned) {
    Column x2(3, ML_ROLE_X, {0.0, 1.0});
    Column y2(4, ML_ROLE_Y, {0.0, 1.0});
    ASSERT_EQ(pl_curve_add(g.get(), &x2.v, &y2.v), 1);
    p().text_count = 2;
    // A box that sticks out of the range 0 to 1 is shifted back inside and keeps its size: here
    // -0.2..0.1 becomes 0..0.3.
    p().texts[0].box = {-0.2, 0.5, 0.1, 0.6};
    p().texts[1].box = {0.5, 0.5, 0.5, 0.5};
    p().texts[2].box = {-0.2, 0.5, 0.1, 0.6};  // beyond the count: left alone
    p().line_count = 1;
    p().lines[0].ends = {1.2, 0.5, 1.1, 0.6};
    p().rect_count = 1;
    p().rects[0].box = {0.2, -0.5, 0.3, -0.4};
    // The right edge past 1 pulls this box left: 0.9..1.3 becomes 0.6..1.
    p().spare = {0.9, 0.1, 1.3, 0.2};
    p().curves[0].legend_box = {-0.1, 0.2, 0.05, 0.25};
    // Only the vertical position of the second legend box survives; its horizontal edges are
    // copied from slot 0.
    p().curves[1].legend_box = {0.7, 0.3, 0.8, 0.35};
    EXPECT_EQ(validate(), 0);
    EXPECT_NEAR(p().texts[0].box.x0, 0, 1e-12);
    EXPECT_NEAR(p().texts[0].box.x1, 0.3, 1e-12);
    EXPECT_EQ(p().texts[1].box, (pl_box{0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(p().texts[2].box.x0, -0.2);
    EXPECT_NEAR(p().lines[0].ends.x0, 0.95, 1e-12);
    EXPECT_NEAR(p().lines[0].ends.x1, 1, 1e-12);
    EXPECT_NEAR(p().rects[0].box.y0, 0, 1e-12);
    EXPECT_NEAR(p().rects[0].box.y1, 0.1, 1e-12);
    EXPECT_NEAR(p().spare.x0, 0.6, 1e-12);
    EXPECT_NEAR(p().spare.x1, 1, 1e-12);
    EXPECT_NEAR(p().curves[0].legend_box.x0, 0, 1e-12);
    EXPECT_NEAR(p().curves[0].legend_box.x1, 0.15, 1e-12);
    // Every legend entry stands at slot 0's horizontal position.
    EXPECT_EQ(p().curves[1].legend_box.x0, p().curves[0].legend_box.x0);
    EXPECT_EQ(p().curves[1].legend_box.x1, p().curves[0].legend_box.x1);
    EXPECT_EQ(p().curves[1].legend_box.y0, 0.3);
}

TEST_F(ValidateTest, ALegendWithoutFontBorrowsTheTitleFont) {
    p().title.font.size = 11;
    p().title.font.color = {9, 9, 9};
    pl_font_rebuild(g.get(), pl_font_kind::title, 0);
    // With its font gone, the legend must share the very title font object and copy the title's
    // size and colour.
    g->run.curves[0].legend_font.reset();
    EXPECT_EQ(validate(), 0);
    EXPECT_EQ(g->run.curves[0].legend_font, g->run.title_font);
    EXPECT_EQ(p().curves[0].legend.font.size, 11);
    EXPECT_EQ(p().curves[0].legend.font.color, (pl_rgb{9, 9, 9}));
}

TEST_F(ValidateTest, AxisRepairsPersist) {
    p().axes[PL_AXIS_LEFT].major_divisions = 25;
    p().axes[PL_AXIS_LEFT].minor_grid = 1;
    EXPECT_EQ(validate(), 0);
    // Divisions above 20 are cut to 20, and the step follows the repaired value: 0.72 / 20.
    EXPECT_EQ(p().axes[PL_AXIS_LEFT].major_divisions, 20);
    EXPECT_EQ(p().axes[PL_AXIS_LEFT].minor_grid, 0);
    EXPECT_DOUBLE_EQ(p().tick_steps[pl_tick_step_index(PL_AXIS_LEFT)], 0.72 / 20);
}

TEST_F(ValidateTest, AMarkedRecordIsLeftAlone) {
    p().invalid = 7;
    p().max_points = 0;
    // A mark that is already set is returned by both modes, and nothing is repaired or dropped.
    EXPECT_EQ(pl_validate(g.get(), PL_VALIDATE_DRAW), 7);
    EXPECT_EQ(pl_validate(g.get(), PL_VALIDATE_RESET), 7);
    EXPECT_EQ(p().max_points, 0);
    EXPECT_EQ(g->run.curves[0].y, &y.v);
}

TEST_F(ValidateTest, ResetModePreparesARecordJustRead) {
    p().active_curve = 3;
    p().text_count = 1;
    pl_font_rebuild(g.get(), pl_font_kind::text, 0);
    pl_point hits[3];
    g->run.curves[0].hit_upper = hits;
    // The title fills every slot with no terminator; afterwards it reads back as 255 characters,
    // and the filled axis format reads back as 31.
    for (char16_t& ch : p().title.text) ch = u't';  // no terminator
    for (char16_t& ch : p().axes[2].format) ch = u'%';
    EXPECT_EQ(pl_validate(g.get(), PL_VALIDATE_RESET), 0);
    EXPECT_EQ(p().invalid, 0);
    EXPECT_EQ(p().curve_count, 0);
    EXPECT_EQ(p().active_curve, 0);
    EXPECT_EQ(p().curves[0].count, 0);
    EXPECT_EQ(p().curves[0].x_id, 0);
    EXPECT_EQ(p().curves[0].y_id, 0);
    EXPECT_EQ(g->run.window, nullptr);
    EXPECT_EQ(g->run.title_font, nullptr);
    EXPECT_EQ(g->run.text_font[0], nullptr);
    EXPECT_EQ(g->run.curves[0].y, nullptr);
    EXPECT_EQ(g->run.curves[0].hit_upper, nullptr);
    // alive at 0 shows that every font object built on this surface has been deleted.
    EXPECT_EQ(window.alive, 0);
    EXPECT_EQ(pl_field_text(p().title.text, PL_TEXT_LEN), std::u16string(255, u't'));
    EXPECT_EQ(pl_field_text(p().axes[2].format, PL_FORMAT_LEN).size(), 31u);
}

TEST_F(ValidateTest, ResetModeChecksTheAxes) {
    struct Case {
        const char* what;
        double min, max;
    } cases[] = {
        {"equal", 1, 1},
        {"inverted", 2, 1},
        {"NaN", NAN, 1},
        {"infinite", 0, INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case clears the mark left by the one before it; otherwise the early return for
        // marked records would hide the check.
        p().invalid = 0;
        p().axes[PL_AXIS_TOP].min = c.min;
        p().axes[PL_AXIS_TOP].max = c.max;
        EXPECT_EQ(pl_validate(g.get(), PL_VALIDATE_RESET), 1);
        EXPECT_EQ(pl_message(p()), u"Invalid axis properties.");
    }
}

}  // namespace

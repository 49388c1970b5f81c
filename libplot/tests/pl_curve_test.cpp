// Curve slots: add, remove, move, reset.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "libplot/pl_plot.h"
#include "libplot/tests/pl_test_support.h"

using pltest::Column;
using pltest::defaultGraph;
using pltest::FakeSurface;

namespace {

// Fixture giving each test a default graph on a fake surface, a status record, and helpers that
// make X/Y column pairs and add them as curves.
class CurveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The graph reaches the surface through this pointer; members are destroyed in reverse
        // order, so g goes before the surface it points at.
        g->run.surface = &surface;
        ml_status_init(st);
    }
    // An X/Y pair with ids 2k+1 and 2k+2.
    std::pair<vector_t*, vector_t*> pair(int k, int points = 3) {
        // Each Column lives in its own heap object, so the vector_t pointers handed out stay valid
        // when the vector grows. For k = 1 the ids are 3 and 4 and the Y values start at 1.
        columns.push_back(
            std::make_unique<Column>(2 * k + 1, ML_ROLE_X, pltest::ramp(points, 0, 1)));
        vector_t* x = &columns.back()->v;
        columns.push_back(
            std::make_unique<Column>(2 * k + 2, ML_ROLE_Y, pltest::ramp(points, k, 1)));
        return {x, &columns.back()->v};
    }
    // Adds pair k with three points and returns the slot pl_curve_add chose, or -1 when it
    // refused.
    int add(int k) {
        auto [x, y] = pair(k);
        return pl_curve_add(g.get(), x, y, &st);
    }
    plot_t& p() { return g->image; }

    FakeSurface surface;
    // Owns every column made by pair(); it lives as long as the fixture, so the curves' column
    // pointers never dangle during a test.
    std::vector<std::unique_ptr<Column>> columns;
    std::unique_ptr<pl_graph> g = defaultGraph();
    ml_status st;
};

TEST_F(CurveTest, AddTakesTheNextSlotAndLinksTheColumns) {
    // Slot 1 is styled while empty; the checks below require adding a curve there to keep the line
    // colour and legend box instead of overwriting them.
    p().curves[1].line_color = {1, 2, 3};  // a stored style that survives adding
    p().curves[1].legend.font.size = 12;
    p().curves[1].legend_box = {0.5, 0.5, 0.6, 0.6};
    ASSERT_EQ(add(0), 0);
    auto [x, y] = pair(1, 5);
    // The link is cleared first, so the check below shows pl_curve_add writes the X column's id
    // (3) into the Y column.
    y->x_id = 0;
    ASSERT_EQ(pl_curve_add(g.get(), x, y, &st), 1);
    EXPECT_EQ(p().curve_count, 2);
    EXPECT_EQ(p().invalid, 0);
    EXPECT_EQ(y->x_id, x->id);
    EXPECT_EQ(y->status, 0);
    const pl_curve& c = p().curves[1];
    // The count comes from the columns: pair(1, 5) made five points.
    EXPECT_EQ(c.count, 5);
    EXPECT_EQ(c.x_id, 3);
    EXPECT_EQ(c.y_id, 4);
    EXPECT_EQ(c.axes, 0);
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.line_color, (pl_rgb{1, 2, 3}));
    EXPECT_EQ(c.legend_box, (pl_box{0.5, 0.5, 0.6, 0.6}));
    EXPECT_EQ(g->run.curves[1].x, x);
    EXPECT_EQ(g->run.curves[1].y, y);
    EXPECT_EQ(g->run.curves[1].x_errors, nullptr);
    ASSERT_NE(g->run.curves[1].legend_font, nullptr);
    // 12 pt at 96 pixels per inch is 12 × 96 / 72 = 16 pixels, requested as a negative height.
    EXPECT_EQ(g->run.curves[1].legend_font->request().height, -16);  // 12 pt at 96 ppi
}

// Each case must return -1 and leave the count, the invalid mark and the message untouched, unlike
// the curve limit, which marks the record.
TEST_F(CurveTest, AddRefusesUnusableColumnsQuietly) {
    Column x(1, ML_ROLE_X, {1.0, 2.0, 3.0});
    Column y(2, ML_ROLE_Y, {1.0, 2.0, 3.0});
    Column xAsY(3, ML_ROLE_Y, {1.0, 2.0, 3.0});
    Column yAsX(4, ML_ROLE_X, {1.0, 2.0, 3.0});
    Column shortY(5, ML_ROLE_Y, {1.0, 2.0});
    Column companion(6, ML_ROLE_Y_COMPANION, {1.0, 2.0, 3.0});
    // The count says 3 but no values are attached, so this Y is unusable although its count
    // matches x.
    vector_t empty{};
    empty.role = ML_ROLE_Y;
    empty.count = 3;
    struct Case {
        const char* what;
        vector_t* x;
        vector_t* y;
    } cases[] = {
        {"no X", nullptr, &y.v},
        {"no Y", &x.v, nullptr},
        {"X of role Y", &xAsY.v, &y.v},
        {"Y of role X", &x.v, &yAsX.v},
        {"counts differ", &x.v, &shortY.v},
        {"companion column", &x.v, &companion.v},
        {"Y without values", &x.v, &empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pl_curve_add(g.get(), c.x, c.y, &st), -1);
        EXPECT_EQ(p().curve_count, 0);
        EXPECT_EQ(p().invalid, 0);
        EXPECT_EQ(pl_message(p()), u"");
    }
}

// Adding the Y column of an existing curve returns that curve's slot instead of taking a new one.
TEST_F(CurveTest, AddingTheSameYColumnAgainShowsTheExistingCurve) {
    auto [x, y] = pair(0);
    ASSERT_EQ(pl_curve_add(g.get(), x, y), 0);
    ASSERT_EQ(add(1), 1);
    p().curves[0].flags = 0x5F;  // hidden, upper bits kept
    EXPECT_EQ(pl_curve_add(g.get(), x, y), 0);
    EXPECT_EQ(p().curve_count, 2);
    // 0x5F becomes 0x50: the low four bits are cleared and the upper ones kept, so the curve is
    // shown again.
    EXPECT_EQ(p().curves[0].flags, 0x50);
    EXPECT_EQ(p().invalid, 0);
}

TEST_F(CurveTest, SeventeenthCurveLocksTheRecord) {
    for (int k = 0; k < 16; ++k) ASSERT_EQ(add(k), k);
    // All 16 slots are taken, so the 17th add fails, writes the message and sets the mark.
    EXPECT_EQ(add(16), -1);
    EXPECT_EQ(pl_message(p()), u"Maximum number of curves reached.");
    EXPECT_NE(p().invalid, 0);
    EXPECT_EQ(p().curve_count, 16);
    // Locked until the caller clears the mark.
    pl_curve_remove(g.get(), 0);
    EXPECT_EQ(p().curve_count, 16);
    p().invalid = 0;
    pl_curve_remove(g.get(), 0);
    EXPECT_EQ(p().curve_count, 15);
}

TEST_F(CurveTest, AddWithACountThatIsNoCountLeavesTheMarkSet) {
    // Counts below zero or above sixteen: add refuses, sets the mark and leaves the bad count as
    // it was rather than repairing it.
    for (int32_t bad : {-1, 17, 1 << 30}) {
        SCOPED_TRACE(bad);
        p().invalid = 0;
        p().curve_count = bad;
        EXPECT_EQ(add(0), -1);
        EXPECT_NE(p().invalid, 0);
        EXPECT_EQ(p().curve_count, bad);
    }
}

TEST_F(CurveTest, RemovingTheFirstOfThreeMovesTheOthersDown) {
    for (int k = 0; k < 3; ++k) ASSERT_EQ(add(k), k);
    // Distinct styles on slots 1 and 2 show below which slot ended where after the removal.
    p().curves[1].symbol = 0x21;
    p().curves[2].line = 0x32;
    p().curves[2].axes = 0x11;
    ml_u16_copy(p().curves[2].legend.text, PL_TEXT_LEN, u"kept in place");
    vector_t* y2 = g->run.curves[2].y;
    pl_point hits[4];
    // Hit arrays are run-time state; the checks require them to move with their curve.
    g->run.curves[2].hit_upper = hits;
    g->run.curves[2].hit_capacity = 4;

    pl_curve_remove(g.get(), 0, &st);
    EXPECT_EQ(p().invalid, 0);
    EXPECT_EQ(p().curve_count, 2);
    // Slot 0 now holds the old slot 1 (Y id 4), slot 1 the old slot 2 (Y id 6).
    EXPECT_EQ(p().curves[0].y_id, 4);
    EXPECT_EQ(p().curves[0].symbol, 0x21);
    EXPECT_EQ(p().curves[1].y_id, 6);
    EXPECT_EQ(p().curves[1].line, 0x32);
    EXPECT_EQ(p().curves[1].axes, 0x11);
    EXPECT_EQ(g->run.curves[1].y, y2);
    EXPECT_EQ(g->run.curves[1].hit_upper, hits);
    EXPECT_EQ(g->run.curves[1].hit_capacity, 4);
    ASSERT_NE(g->run.curves[1].legend_font, nullptr);
    // The legend text is not moved: validation rebuilds it.
    EXPECT_NE(pl_field_text(p().curves[1].legend.text, PL_TEXT_LEN), u"kept in place");
    // The freed slot is cleared without defaults: no curve, its style stays.
    const pl_curve& freed = p().curves[2];
    EXPECT_EQ(freed.count, 0);
    EXPECT_EQ(freed.x_id, 0);
    EXPECT_EQ(freed.y_id, 0);
    EXPECT_EQ(freed.axes, 0);
    // The style 0x32 copied down to slot 1 is still in the freed slot.
    EXPECT_EQ(freed.line, 0x32);
    // The run-time pointers are cleared, so the freed slot no longer refers to the moved columns,
    // hit arrays or font.
    EXPECT_EQ(g->run.curves[2].x, nullptr);
    EXPECT_EQ(g->run.curves[2].y, nullptr);
    EXPECT_EQ(g->run.curves[2].hit_upper, nullptr);
    EXPECT_EQ(g->run.curves[2].legend_font, nullptr);
}

TEST_F(CurveTest, RemoveIgnoresIndicesOutsideTheCurves) {
    for (int k = 0; k < 2; ++k) ASSERT_EQ(add(k), k);
    // Index 2 equals the count and is already outside; 15, 16 and 1000 reach or pass the last
    // slot; -1 is before the first.
    for (int index : {-1, 2, 15, 16, 1000}) {
        SCOPED_TRACE(index);
        pl_curve_remove(g.get(), index);
        EXPECT_EQ(p().curve_count, 2);
        EXPECT_EQ(p().invalid, 0);
    }
    p().curve_count = 40;  // a count that is no count: nothing to remove safely
    pl_curve_remove(g.get(), 3);
    EXPECT_EQ(p().curve_count, 40);
}

TEST_F(CurveTest, RemoveColumnRemovesTheCurveOfThatYColumn) {
    for (int k = 0; k < 3; ++k) ASSERT_EQ(add(k), k);
    // 99 matches no Y column, so nothing changes.
    pl_curve_remove_column(g.get(), 99);
    EXPECT_EQ(p().curve_count, 3);
    // 4 is the Y id of slot 1 (pair(1) made ids 3 and 4); the curve after it moves down into its
    // place.
    pl_curve_remove_column(g.get(), 4);
    EXPECT_EQ(p().curve_count, 2);
    EXPECT_EQ(p().curves[0].y_id, 2);
    EXPECT_EQ(p().curves[1].y_id, 6);
}

TEST_F(CurveTest, MoveCopiesTheSlotAndRebuildsTheFont) {
    for (int k = 0; k < 2; ++k) ASSERT_EQ(add(k), k);
    pl_curve& b = p().curves[1];
    b.legend.font.size = 20;
    b.legend.font.style = 0x10;
    b.legend.font.color = {5, 6, 7};
    b.legend_box = {0.3, 0.3, 0.4, 0.4};
    b.x_drop_style = 0x20;
    b.show_legend = 0;
    ml_u16_copy(b.legend.text, PL_TEXT_LEN, u"B ");
    ml_u16_copy(p().curves[0].legend.text, PL_TEXT_LEN, u"A ");
    // A weak pointer shows whether the destination's old font object is freed once the move
    // rebuilds the font.
    const std::weak_ptr<pl_font_object> oldFont = g->run.curves[0].legend_font;

    // Copies slot 1 into slot 0.
    pl_curve_move(g.get(), 0, 1);
    const pl_curve& a = p().curves[0];
    EXPECT_EQ(a.y_id, 4);
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.legend.font.size, 20);
    EXPECT_EQ(a.legend.font.color, (pl_rgb{5, 6, 7}));
    EXPECT_EQ(a.legend_box, (pl_box{0.3, 0.3, 0.4, 0.4}));
    EXPECT_EQ(a.x_drop_style, 0x20);
    EXPECT_EQ(a.show_legend, 0);
    // The destination keeps its own legend text; only the other fields are copied.
    EXPECT_EQ(pl_field_text(a.legend.text, PL_TEXT_LEN), u"A ");
    // The run-time column pointers are copied too, so both slots now point at the same Y column.
    EXPECT_EQ(g->run.curves[0].y, g->run.curves[1].y);
    ASSERT_NE(g->run.curves[0].legend_font, nullptr);
    EXPECT_TRUE(oldFont.expired());
    EXPECT_EQ(g->run.curves[0].legend_font->request().weight, 700);
    // 20 pt at 96 ppi is 26.67 pixels, requested as -27.
    EXPECT_EQ(g->run.curves[0].legend_font->request().height, -27);

    // Slots at or beyond the count are not touched.
    pl_curve_move(g.get(), 0, 2);
    EXPECT_EQ(p().curves[0].y_id, 4);
    // Destination 5 is beyond the count and stays empty.
    pl_curve_move(g.get(), 5, 1);
    EXPECT_EQ(p().curves[5].y_id, 0);
}

TEST_F(CurveTest, ResetWithAndWithoutDefaults) {
    ASSERT_EQ(add(0), 0);
    pl_curve& c = p().curves[0];
    c.line = 0x45;
    c.symbol = 0x31;
    c.legend.font.size = 30;
    c.axes = 0x10;
    // Without defaults only the curve's identity (count, ids, axes) and its run-time pointers are
    // cleared; the style fields keep their values.
    pl_curve_reset(g.get(), 0, false);
    EXPECT_EQ(c.count, 0);
    EXPECT_EQ(c.y_id, 0);
    EXPECT_EQ(c.axes, 0);
    EXPECT_EQ(c.line, 0x45);
    EXPECT_EQ(c.legend.font.size, 30);
    EXPECT_EQ(g->run.curves[0].legend_font, nullptr);
    EXPECT_EQ(g->run.curves[0].y, nullptr);

    p().curve_count = 4;  // legend boxes share the plot area among the curves
    pl_curve_reset(g.get(), 1, true);
    pl_curve_reset(g.get(), 2, true);
    EXPECT_EQ(p().curves[2].line, 0x11);
    EXPECT_EQ(p().curves[2].symbol, 0);
    EXPECT_EQ(p().curves[2].symbol_size, 3);
    EXPECT_EQ(p().curves[2].legend.font.size, 8);
    EXPECT_EQ(p().curves[2].show_legend, 1);
    const pl_box& b1 = p().curves[1].legend_box;
    const pl_box& b2 = p().curves[2].legend_box;
    // Default boxes span x 0.16..0.26 and stack: slot 2's top is slot 1's bottom, each 0.72 / 4 =
    // 0.18 high for four curves.
    EXPECT_DOUBLE_EQ(b2.x0, 0.16);
    EXPECT_DOUBLE_EQ(b2.x1, 0.26);
    EXPECT_DOUBLE_EQ(b2.y0, b1.y1);
    EXPECT_DOUBLE_EQ(b2.y1 - b2.y0, 0.72 / 4);

    // Index 16 is past the last slot and -1 before the first; neither resets anything nor marks
    // the record.
    pl_curve_reset(g.get(), 16, true);  // ignored
    pl_curve_reset(g.get(), -1, true);
    EXPECT_EQ(p().invalid, 0);
}

}  // namespace

// Drawing a graph through a recording surface: the curve rules (decimation,
// clipping, gaps, connections, symbols, drop lines, hit points), the legend,
// reference lines, axes and tick labels, annotations and their normalisation,
// the text renderer, and records of any bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "libplot/pl_draw.h"
#include "libplot/pl_plot.h"
#include "libplot/tests/pl_test_support.h"

using pltest::Call;
using pltest::Column;
using pltest::defaultGraph;
using pltest::ramp;
using pltest::RecordingSurface;
using Op = pltest::Call::Op;

namespace {

// Distinct pen colours let the helpers pick the calls of one feature out of the recording.
constexpr pl_rgb kRed{255, 0, 0};
constexpr pl_rgb kBlue{0, 0, 255};
constexpr pl_rgb kGreen{0, 160, 0};

// Converts a stored colour to the colour type the recorded pens and brushes carry.
pl_color col(pl_rgb c) {
    return {c.r, c.g, c.b};
}

// A graph on an 800 × 600 recording surface whose plot area is 100..700 ×
// 75..525 pixels (left 100, width 600, top 75, height 450).
class DrawTest : public ::testing::Test {
protected:
    // Pixel geometry that follows from area 0.125..0.875 on 800 × 600: 0.125 × 800 = 100, 0.875 ×
    // 800 = 700, 0.125 × 600 = 75, 0.875 × 600 = 525.
    static constexpr int kLeft = 100, kTop = 75, kWidth = 600, kHeight = 450;
    static constexpr int kRight = kLeft + kWidth, kBottom = kTop + kHeight;

    void SetUp() override {
        g->run.surface = &s;
        p().width_px = 800;
        p().height_px = 600;
        p().area = {0.125, 0.125, 0.875, 0.875};
        // Builds the font objects of the default record; curves added later rebuild their own
        // legend font in add().
        pl_build_fonts(g.get());
    }
    plot_t& p() { return g->image; }
    pl_axis& axis(int a) { return p().axes[a]; }

    // Adds a curve; its line red, its symbols blue.
    int add(Column& x, Column& y, uint8_t line = 0x11, uint8_t symbol = 0) {
        const int slot = pl_curve_add(g.get(), &x.v, &y.v);
        EXPECT_GE(slot, 0);
        pl_curve& c = p().curves[slot];
        c.line = line;
        c.line_color = kRed;
        c.symbol = symbol;
        c.symbol_size = 2;
        c.symbol_color = kBlue;
        pl_font_rebuild(g.get(), pl_font_kind::legend, slot);
        return slot;
    }
    // Gives a curve hit-point arrays of `n` points.
    void hits(int slot, int n) {
        // Unused entries hold -1, which drawnPoints() reads as not drawn.
        upper.assign(static_cast<size_t>(n), {-1, -1});
        lower.assign(static_cast<size_t>(n), {-1, -1});
        g->run.curves[slot].hit_upper = upper.data();
        g->run.curves[slot].hit_lower = lower.data();
        g->run.curves[slot].hit_capacity = n;
    }
    // Validation then drawing, as the graph view does; the invalid mark.
    int draw() {
        s.clear();
        p().invalid = 0;
        if (pl_validate(g.get(), PL_VALIDATE_DRAW) == 0) pl_draw(g.get());
        return p().invalid;
    }
    void setX(double min, double max) {
        axis(PL_AXIS_BOTTOM).min = min;
        axis(PL_AXIS_BOTTOM).max = max;
    }
    void setY(double min, double max) {
        axis(PL_AXIS_LEFT).min = min;
        axis(PL_AXIS_LEFT).max = max;
    }
    // Mirrors the expected mapping with a ceiling: x = 1 on 0..4 gives 100 + ceil(1 × 600 / 4) =
    // 250.
    int xPx(double x) const {
        const pl_axis& a = g->image.axes[PL_AXIS_BOTTOM];
        return kLeft + static_cast<int>(std::ceil((x - a.min) * kWidth / (a.max - a.min)));
    }
    // Pixel rows grow downwards: y = 0.2 on 0..1 gives 525 − ceil(0.2 × 450) = 435.
    int yPx(double y) const {
        const pl_axis& a = g->image.axes[PL_AXIS_LEFT];
        return kBottom - static_cast<int>(std::ceil((y - a.min) * kHeight / (a.max - a.min)));
    }

    // The line segments drawn in a pen of this colour.
    std::vector<std::pair<pl_ipoint, pl_ipoint>> segments(pl_rgb color) const {
        std::vector<std::pair<pl_ipoint, pl_ipoint>> out;
        for (const Call* c : s.all(Op::line))
            if (c->pen.color == col(color)) out.push_back({c->points[0], c->points[1]});
        return out;
    }
    // Calls of a kind made with a pen of this colour.
    std::vector<const Call*> calls(Op op, pl_rgb color) const {
        std::vector<const Call*> out;
        for (const Call* c : s.all(op))
            if (c->pen.color == col(color)) out.push_back(c);
        return out;
    }
    // A point counts as drawn when its hit position has a non-negative x.
    int drawnPoints() const {
        return static_cast<int>(
            std::count_if(upper.begin(), upper.end(), [](const pl_point& q) { return q.x >= 0; }));
    }

    RecordingSurface s{800, 600};
    std::unique_ptr<pl_graph> g = defaultGraph();
    std::vector<pl_point> upper, lower;
};

// ---------------------------------------------------------------------------
// Decimation

TEST(DecimationStep, FollowsTheIntervalCountAndParityRule) {
    // Inputs are the point count n, the limit m, the first two X values x0 and x1, the axis span
    // and whether the axis is logarithmic.
    struct Case {
        const char* what;
        int n, m;
        double x0, x1, span;
        bool log;
        int step;
    };
    const Case cases[] = {
        {"4000 points, 31 raised to even", 4000, 128, 0, 1, 4000, false, 32},
        {"1001 points, 7 keeps odd parity", 1001, 128, 0, 1, 1000, false, 7},
        {"no more points than the limit", 128, 128, 0, 1, 1e6, false, 1},
        {"intervals fit fewer times than the limit", 4000, 128, 0, 100, 4000, false, 1},
        {"x1 <= x0 counts the points", 4000, 128, 5, 5, 4000, false, 32},
        {"step 1 raised to 2 for an even count", 300, 128, 0, 1, 200, false, 2},
        {"step 1 stays 1 for an odd count", 301, 128, 0, 1, 200, false, 1},
        {"limited to 256", 8192, 32, 0, 1e-6, 1, false, 256},
        {"huge interval count", 8192, 32, 0, 1e-300, 1e300, false, 256},
        {"log axis: decades per interval", 2000, 32, 1, 1.01, 6, true, 44},
        {"log axis: x0 not positive", 2000, 32, 0, 1, 6, true, 62},
        {"NaN values count the points", 2000, 128, NAN, NAN, 1, false, 16},
    };
    // As the case names state, a step of 31 is raised to 32 for 4000 points but 7 stays for 1001;
    // the step never exceeds 256; equal, reversed or NaN X values fall back to counting points.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pl_decimation_step(c.n, c.m, c.x0, c.x1, c.span, c.log), c.step);
    }
}

TEST_F(DrawTest, DrawsEveryStepThPointOfALongCurve) {
    struct Case {
        int n;
        double axisMax;
        int step;
    };
    // Steps 32 and 7 match the first two decimation cases.
    for (const Case c : {Case{4000, 4000, 32}, Case{1001, 1000, 7}}) {
        SCOPED_TRACE(c.n);
        Column x(1, ML_ROLE_X, ramp(c.n, 0, 1));
        Column y(2, ML_ROLE_Y, std::vector<double>(static_cast<size_t>(c.n), 0.5));
        // A fresh graph per case, so hit arrays and curves of the previous case do not carry over;
        // SetUp is rerun to attach the surface and build fonts.
        g = defaultGraph();
        SetUp();
        setX(0, c.axisMax);
        const int slot = add(x, y, 0x00, 0x21);
        p().curves[slot].show_legend = 0;
        hits(slot, c.n);
        ASSERT_EQ(draw(), 0) << ml_to_utf8(pl_message(p()));
        // Points 0, step, 2·step, …: 4000 points at step 32 give 3999 / 32 + 1 = 125, 1001 points
        // at step 7 give 1000 / 7 + 1 = 143.
        const int expected = (c.n - 1) / c.step + 1;
        EXPECT_EQ(drawnPoints(), expected);
        for (int k = 0; k < expected; ++k) {
            ASSERT_EQ(upper[k].x, xPx(k * c.step)) << k;
            // Hit boxes of size-2 symbols reach 4 pixels above and below the point.
            ASSERT_EQ(upper[k].y, yPx(0.5) - 4);
            ASSERT_EQ(lower[k].y, yPx(0.5) + 4);
        }
        // One filled square per drawn point, in the symbol colour.
        EXPECT_EQ(static_cast<int>(calls(Op::rect, kBlue).size()), expected);
    }
}

// ---------------------------------------------------------------------------
// Clipping, gaps, connections

TEST_F(DrawTest, PointsWithinTwoPercentBeyondTheRangeSitOnTheEdge) {
    // On X 0..10 the tolerance is 0.2; on Y 0..1 it is 0.02, so y = 1.03 falls outside.
    Column x(1, ML_ROLE_X, {5, 10.1, 10.3, -0.1, -0.3});
    Column y(2, ML_ROLE_Y, {0.5, 0.5, 0.5, 1.03, 0.5});
    setX(0, 10);
    setY(0, 1);
    const int slot = add(x, y, 0x00, 0x21);
    hits(slot, 5);
    ASSERT_EQ(draw(), 0);
    ASSERT_EQ(drawnPoints(), 2);  // 10.1 on the right edge; the 3 % points and -0.1 with 1.03 not
    EXPECT_EQ(upper[0].x, xPx(5));
    // 10.1 lies within the tolerance and is placed on the right edge, x = 700.
    EXPECT_EQ(upper[1].x, kRight);
}

TEST_F(DrawTest, AMaskedPointLeavesAGap) {
    Column x(1, ML_ROLE_X, {0, 1, 2, 3, 4});
    Column y(2, ML_ROLE_Y, {0.1, 0.2, 0.3, 0.4, 0.5}, {0, 0, ML_MASK_MASKED, 0, 0});
    setX(0, 4);
    add(x, y);
    ASSERT_EQ(draw(), 0);
    const auto seg = segments(kRed);
    // Legend sample first or last; the curve's segments: 0-1 and 3-4 only.
    std::vector<std::pair<pl_ipoint, pl_ipoint>> curve;
    for (const auto& sg : seg)
        if (sg.first.x >= kLeft && sg.first.y >= kTop + 20) curve.push_back(sg);
    ASSERT_EQ(curve.size(), 2u);
    EXPECT_EQ(curve[0].first, (pl_ipoint{xPx(0), yPx(0.1)}));
    EXPECT_EQ(curve[0].second, (pl_ipoint{xPx(1), yPx(0.2)}));
    EXPECT_EQ(curve[1].first, (pl_ipoint{xPx(3), yPx(0.4)}));
    EXPECT_EQ(curve[1].second, (pl_ipoint{xPx(4), yPx(0.5)}));
}

TEST_F(DrawTest, APointOutsideTheYRangeBreaksTheLineAfterIt) {
    Column x(1, ML_ROLE_X, {0, 1, 2, 3});
    Column y(2, ML_ROLE_Y, {0.5, 1.01, 0.5, 0.5});  // the second just above the range
    setX(0, 3);
    add(x, y);
    p().curves[0].show_legend = 0;
    ASSERT_EQ(draw(), 0);
    const auto seg = segments(kRed);
    ASSERT_EQ(seg.size(), 2u);  // 0-1 drawn (to the edge), 1-2 not, 2-3 drawn
    // The first segment is cut where it meets the top edge, y = 75.
    EXPECT_EQ(seg[0].second, (pl_ipoint{xPx(1), kTop}));
    EXPECT_EQ(seg[1].first, (pl_ipoint{xPx(2), yPx(0.5)}));
}

TEST_F(DrawTest, ConnectionModesShapeTheSegments) {
    struct Case {
        uint8_t connection;
        std::vector<pl_ipoint> path;  // relative to previous (a) and this point (b)
    };
    Column x(1, ML_ROLE_X, {1, 3});
    Column y(2, ML_ROLE_Y, {0.2, 0.8});
    setX(0, 4);
    // a is xPx(1) = 250, yPx(0.2) = 435; b is xPx(3) = 100 + 450 = 550, yPx(0.8) = 525 − 360 =
    // 165.
    const pl_ipoint a{250, 435};  // xPx(1), yPx(0.2)
    const pl_ipoint b{550, 165};
    // Midpoints used by modes 4 and 5: xm = 400, ym = 300.
    const int xm = (a.x + b.x) / 2, ym = (a.y + b.y) / 2;
    // Mode 1 is one straight segment; modes 2 and 3 make a single step, 4 and 5 route through a
    // midpoint. Several end points lie one pixel off a or b, as the expected paths show.
    const Case cases[] = {
        {1, {a, b}},
        {2, {a, {b.x, a.y}, b}},
        {3, {a, {a.x, b.y}, {b.x + 1, b.y}}},
        {4, {a, {xm, a.y}, {xm, b.y}, {b.x + 1, b.y}}},
        {5, {a, {a.x, ym + 1}, {b.x, ym + 1}, {b.x, b.y - 1}}},
    };
    add(x, y);
    p().curves[0].show_legend = 0;
    ASSERT_EQ(xPx(1), a.x);
    ASSERT_EQ(yPx(0.2), a.y);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.connection));
        // The low bits of line select the connection mode; 0x10 is kept set in every case.
        p().curves[0].line = static_cast<uint8_t>(0x10 | c.connection);
        ASSERT_EQ(draw(), 0);
        const auto seg = segments(kRed);
        ASSERT_EQ(seg.size(), c.path.size() - 1);
        for (size_t k = 0; k < seg.size(); ++k) {
            EXPECT_EQ(seg[k].first, c.path[k]) << k;
            EXPECT_EQ(seg[k].second, c.path[k + 1]) << k;
        }
    }
}

TEST_F(DrawTest, NonPositiveValuesAreSkippedOnALogAxisWithoutABreak) {
    Column x(1, ML_ROLE_X, {0, 1, 2, 3});
    Column y(2, ML_ROLE_Y, {0.1, -0.01, 0.01, 0.1});
    setX(0, 3);
    // Three decades, 1e-3..1, over 450 pixels: 150 pixels a decade.
    setY(1e-3, 1);
    axis(PL_AXIS_LEFT).scale = PL_SCALE_LOG;
    add(x, y);
    p().curves[0].show_legend = 0;
    hits(0, 4);
    ASSERT_EQ(draw(), 0);
    // -0.01 has no logarithm and is left out; the other three are drawn.
    EXPECT_EQ(drawnPoints(), 3);
    EXPECT_EQ(segments(kRed).size(), 2u);  // 0-2 and 2-3: the skipped point breaks nothing

    // With the absolute-value switch the negative current is drawn as 0.01.
    axis(PL_AXIS_LEFT).absolute = 1;
    hits(0, 4);
    ASSERT_EQ(draw(), 0);
    ASSERT_EQ(drawnPoints(), 4);
    // Decades -3..0 over 450 pixels: 0.01 lies 150 pixels above the bottom.
    EXPECT_NEAR(upper[1].y + 4, kBottom - 150, 1);
    // 0.01 and the absolute value of -0.01 land on the same row.
    EXPECT_EQ(upper[1].y, upper[2].y);
}

// ---------------------------------------------------------------------------
// Symbols and drop lines

TEST_F(DrawTest, SymbolsHaveTheirShapes) {
    struct Case {
        uint8_t code;
        Op op;
        std::vector<pl_ipoint> points;  // relative to the point; lines: pairs
    };
    // k is the symbol size; offsets below are relative to the point, and the cross and square end
    // one pixel past k.
    const int k = 3;
    const Case cases[] = {
        {0x02, Op::ellipse, {{-1, -1}, {1, 1}}},
        {0x04, Op::line, {{-k, 0}, {k + 1, 0}, {0, -k}, {0, k + 1}}},
        {0x06, Op::line, {{-k, 0}, {k, 0}}},
        {0x08, Op::line, {{0, -k}, {0, k}}},
        {0x10, Op::ellipse, {{-k, -k}, {k, k}}},
        {0x21, Op::rect, {{-k, -k}, {k + 1, k + 1}}},
        {0x30, Op::polygon, {{-k, 0}, {0, k}, {k, 0}, {0, -k}}},
        {0x40, Op::polygon, {{-k, k}, {k, k}, {0, -k}}},
        {0x50, Op::polygon, {{-k, -k}, {k, -k}, {0, k}}},
        {0x60, Op::polygon, {{-k, 0}, {k, k}, {k, -k}}},
        {0x71, Op::polygon, {{-k, -k}, {-k, k}, {k, 0}}},
    };
    Column x(1, ML_ROLE_X, {1});
    Column y(2, ML_ROLE_Y, {0.5});
    setX(0, 2);
    add(x, y, 0x00, 0x02);
    p().curves[0].show_legend = 0;
    p().curves[0].symbol_size = k;
    const pl_ipoint at{xPx(1), yPx(0.5)};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        p().curves[0].symbol = c.code;
        ASSERT_EQ(draw(), 0);
        const auto drawn = calls(c.op, kBlue);
        std::vector<pl_ipoint> got;
        for (const Call* call : drawn)
            for (const pl_ipoint& q : call->points) got.push_back({q.x - at.x, q.y - at.y});
        EXPECT_EQ(got, c.points);
        ASSERT_FALSE(drawn.empty());
        // Filled symbols (odd codes) are filled in their colour, hollow ones in
        // the plot-area colour; the pen is half the size wide.
        const pl_color fill = (c.code & 1) ? col(kBlue) : col(p().area_color);
        EXPECT_EQ(drawn[0]->brush.color, fill);
        EXPECT_FALSE(drawn[0]->brush.hollow);
        // Size 3 halved with integer division gives a pen 1 pixel wide.
        EXPECT_EQ(drawn[0]->pen.width, 1);
    }
}

TEST_F(DrawTest, DropLinesRunToTheAxesOfTheCurve) {
    Column x(1, ML_ROLE_X, {1});
    Column y(2, ML_ROLE_Y, {0.5});
    setX(0, 2);
    add(x, y, 0x00, 0x21);
    pl_curve& c = p().curves[0];
    c.show_legend = 0;
    c.x_drop_style = 0x30;  // dotted, to the X axis
    c.x_drop_color = kGreen;
    c.y_drop_style = 0x10;
    c.y_drop_color = kRed;
    // The Y drop line is 3 pixels wide and solid; the X drop line is dotted.
    c.y_drop_width = 3;
    ASSERT_EQ(draw(), 0);
    const pl_ipoint at{xPx(1), yPx(0.5)};
    auto toY = calls(Op::line, kRed);
    auto toX = calls(Op::line, kGreen);
    ASSERT_EQ(toY.size(), 1u);
    ASSERT_EQ(toX.size(), 1u);
    // The Y drop line ends on the left edge at the point's height, the X drop line on the bottom
    // edge below the point.
    EXPECT_EQ(toY[0]->points[1], (pl_ipoint{kLeft, at.y}));
    EXPECT_EQ(toY[0]->pen.width, 3);
    EXPECT_EQ(toX[0]->points[1], (pl_ipoint{at.x, kBottom}));
    EXPECT_EQ(toX[0]->pen.dash, pl_dash::dot);

    // On the top and right axes the lines run to the top and right edges.
    c.axes = 0x11;
    axis(PL_AXIS_TOP).min = 0;
    axis(PL_AXIS_TOP).max = 2;
    ASSERT_EQ(draw(), 0);
    EXPECT_EQ(calls(Op::line, kRed)[0]->points[1].x, kRight);
    EXPECT_EQ(calls(Op::line, kGreen)[0]->points[1].y, kTop);
}

// ---------------------------------------------------------------------------
// Legend

TEST_F(DrawTest, LegendEntriesStackBelowTheFirst) {
    Column x(1, ML_ROLE_X, {0, 1});
    // The expected legend texts below are these column names followed by a space.
    Column y1(2, ML_ROLE_Y, {0.1, 0.2}, {}, u"Ia");
    Column y2(3, ML_ROLE_Y, {0.3, 0.4}, {}, u"Ib");
    Column y3(4, ML_ROLE_Y, {0.5, 0.6}, {}, u"Ic");
    add(x, y1);
    add(x, y2, 0x00, 0x21);
    add(x, y3);
    // Stored positions of the later entries are ignored.
    p().curves[0].legend_box = {0.2, 0.3, 0.3, 0.35};
    p().curves[1].legend_box = {0.6, 0.9, 0.7, 0.95};
    p().curves[2].legend_box = {0.1, 0.1, 0.2, 0.15};
    // The active curve gets a triangle marker beside its entry.
    p().active_curve = 1;
    ASSERT_EQ(draw(), 0);

    const double w = 800, h = 600;
    const int lineH = 11;        // Tahoma 8 pt at 96 pixels per inch
    // Three characters at 6 pixels each: 18.
    const double textW = 3 * 6;  // "Ia " at 6 pixels a character
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const pl_box& b = p().curves[i].legend_box;
        EXPECT_DOUBLE_EQ(b.x0, 0.2);
        EXPECT_DOUBLE_EQ(b.y0, 0.3 + i * lineH / h);
        // The box is text plus 16 pixels wide, in fractions of 800: 0.2 + 34 / 800.
        EXPECT_DOUBLE_EQ(b.x1, 0.2 + textW / w + 16 / w);
        EXPECT_DOUBLE_EQ(b.y1, b.y0 + lineH / h);
        const pl_rect& e = p().legend_entry_px[i];
        // 0.2 × 800 = 160; the entry's pixel rectangle starts 3 pixels in.
        EXPECT_EQ(e.left, 160 + 3);
        // The text starts at 180 and ends 18 pixels later.
        EXPECT_EQ(e.right, 180 + 18 + 1);
        // For i = 1: b.y0 = 0.3 + 11 / 600, ceil(191) + 2 = 193.
        EXPECT_EQ(e.top, static_cast<int>(std::ceil(b.y0 * h)) + 2);
    }
    // The texts in the legend font, vertically centred from left + 20.
    std::vector<std::u16string> texts;
    for (const Call* c : s.all(Op::text_box)) {
        if (c->points[0].x == 180) {
            texts.push_back(c->text);
            EXPECT_EQ(c->align, PL_ALIGN_LEFT | PL_ALIGN_VCENTER);
        }
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Ia ", u"Ib ", u"Ic "}));
    // Legend colours follow the curves: line colour, else symbol colour.
    EXPECT_EQ(p().curves[0].legend.font.color, kRed);
    // Curve 1 has no line (0x00) but symbols, so its legend takes the symbol colour.
    EXPECT_EQ(p().curves[1].legend.font.color, kBlue);
    // The active curve's triangle right of its entry, and the legend widened.
    const auto tri = s.all(Op::polygon);
    ASSERT_FALSE(tri.empty());
    const Call* marker = tri.back();
    EXPECT_TRUE(marker->brush.hollow);
    EXPECT_EQ(marker->pen.color, col(kBlue));
    EXPECT_GT(marker->points[0].x, p().legend_entry_px[1].right);
    EXPECT_EQ(p().legend_px.left, p().legend_entry_px[0].left);
    EXPECT_EQ(p().legend_px.top, p().legend_entry_px[0].top);
    EXPECT_EQ(p().legend_px.bottom, p().legend_entry_px[2].bottom);
    // The legend reaches more than 7 pixels past the widest entry to hold the marker.
    EXPECT_GT(p().legend_px.right, p().legend_entry_px[1].right + 7);
    // All curves on the same axes: no axis marks.
    for (const Call* c : s.all(Op::line)) EXPECT_NE(c->points[0].x, p().legend_px.right + 2);
}

TEST_F(DrawTest, LegendShowsAxisMarksWhenCurvesUseDifferentAxes) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y1(2, ML_ROLE_Y, {0.1, 0.2});
    Column y2(3, ML_ROLE_Y, {0.3, 0.4});
    add(x, y1);
    add(x, y2);
    p().curves[1].axes = 0x01;  // bottom, right
    axis(PL_AXIS_BOTTOM).line_color = kGreen;
    axis(PL_AXIS_LEFT).line_color = {1, 1, 1};
    axis(PL_AXIS_RIGHT).line_color = {2, 2, 2};
    ASSERT_EQ(draw(), 0);
    // Axis marks start two pixels right of the legend.
    const int markLeft = p().legend_px.right + 2;
    auto marks = [&](pl_rgb color) {
        std::vector<const Call*> out;
        for (const Call* c : calls(Op::line, color))
            if (c->points[0].x >= markLeft && c->points[0].x < kRight) out.push_back(c);
        return out;
    };
    const auto bottom = marks(kGreen);
    ASSERT_EQ(bottom.size(), 2u);  // a bottom stroke per curve
    const auto left = marks({1, 1, 1});
    const auto right = marks({2, 2, 2});
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    const pl_rect& e0 = p().legend_entry_px[0];
    // Each mark is a square as tall as an entry.
    const int size = e0.bottom - e0.top;
    // The left-axis stroke is vertical on the mark's left side, the right-axis stroke on its right
    // side at markLeft + size, and the bottom stroke runs along its lower edge.
    EXPECT_EQ(left[0]->points[0], (pl_ipoint{markLeft, e0.top + 2}));
    EXPECT_EQ(left[0]->points[1], (pl_ipoint{markLeft, e0.top + 2 + size}));
    EXPECT_EQ(right[0]->points[0].x, markLeft + size);
    EXPECT_EQ(bottom[0]->points[0].y, e0.top + 2 + size);
}

// ---------------------------------------------------------------------------
// Reference lines

TEST_F(DrawTest, ReferenceLinesFollowTheirRules) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    p().curves[0].show_legend = 0;
    setX(-1, 1);
    setY(-2, 2);
    p().vline_count = 3;
    p().hline_count = 1;
    // Flags cleared so every reference line is shown.
    for (pl_refline& r : p().vlines) r.flags = 0;
    p().vlines[0].ends = {0.5, 1.0, 0.5, 1.0};  // equal ends: the whole Y range
    p().vlines[0].color = kGreen;
    p().vlines[1].ends = {1.5, -1, 1.5, 1};  // outside the X range: not drawn
    p().vlines[1].color = kGreen;
    p().vlines[2].ends = {-1, 1, -1, -1};  // on the edge, ends reversed
    p().vlines[2].color = kBlue;
    p().vlines[2].style = 0x32;
    p().hlines[0].flags = 0;
    p().hlines[0].ends = {-0.5, 1, 5, 1};  // one end beyond the range: full width
    p().hlines[0].color = kRed;
    ASSERT_EQ(draw(), 0);

    EXPECT_EQ(p().vlines[0].ends.y0, -2);  // stored: the axis range
    EXPECT_EQ(p().vlines[0].ends.y1, 2);
    EXPECT_EQ(p().vlines[2].ends.y0, -1);  // put in order
    EXPECT_EQ(p().vlines[2].ends.y1, 1);
    const auto green = calls(Op::line, kGreen);
    ASSERT_EQ(green.size(), 1u);
    // Clamped one pixel inside the plot area.
    EXPECT_EQ(green[0]->points[0], (pl_ipoint{xPx(0.5), kBottom - 1}));
    // 525 − 1 = 524 and 75 + 1 = 76.
    EXPECT_EQ(green[0]->points[1], (pl_ipoint{xPx(0.5), kTop + 1}));
    EXPECT_EQ(green[0]->pen.width, 1);
    const auto blue = calls(Op::line, kBlue);
    ASSERT_EQ(blue.size(), 1u);
    // x = -1 is the left edge, pulled one pixel in to 101.
    EXPECT_EQ(blue[0]->points[0], (pl_ipoint{kLeft + 1, yPx(-1)}));
    EXPECT_EQ(blue[0]->points[1], (pl_ipoint{kLeft + 1, yPx(1)}));
    EXPECT_EQ(blue[0]->pen.dash, pl_dash::dot);
    const auto red = calls(Op::line, kRed);
    ASSERT_GE(red.size(), 1u);
    // The horizontal line at y = 1 spans 101..699.
    EXPECT_EQ(red[0]->points[0], (pl_ipoint{kLeft + 1, yPx(1)}));
    EXPECT_EQ(red[0]->points[1], (pl_ipoint{kRight - 1, yPx(1)}));
    EXPECT_EQ(red[0]->pen.dash, pl_dash::solid);  // style 0x02: solid
}

TEST_F(DrawTest, ReferenceLinesUseTheTopAndRightAxesWhenNoCurveIsOnTheOthers) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    // The curve uses only the top and right axes.
    p().curves[0].axes = 0x11;
    p().curves[0].show_legend = 0;
    axis(PL_AXIS_TOP).min = 0;
    axis(PL_AXIS_TOP).max = 100;  // the bottom axis stays 0..1
    // Log top axis 1..100: two decades over 600 pixels.
    axis(PL_AXIS_TOP).scale = PL_SCALE_LOG;
    axis(PL_AXIS_TOP).min = 1;
    p().vline_count = 2;
    p().vlines[0].flags = 0;
    p().vlines[0].ends = {10, 0, 10, 0};
    p().vlines[0].color = kGreen;
    p().vlines[1].flags = 0;
    p().vlines[1].ends = {0.5, 0, 0.5, 0};  // inside the bottom range, outside the top one
    p().vlines[1].color = kBlue;
    ASSERT_EQ(draw(), 0);
    const auto green = calls(Op::line, kGreen);
    ASSERT_EQ(green.size(), 1u);
    // 10 is one decade of two: 100 + 300 = 400.
    EXPECT_EQ(green[0]->points[0].x, kLeft + kWidth / 2);  // decade 1 of 0..2
    // 0.5 lies below the top axis minimum of 1, so that line is dropped.
    EXPECT_TRUE(calls(Op::line, kBlue).empty());
}

// ---------------------------------------------------------------------------
// Axes

TEST_F(DrawTest, BottomAxisLabelsAreTidiedAndCentredUnderTheirTicks) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    ASSERT_EQ(draw(), 0);
    std::vector<std::u16string> labels;
    std::vector<int> centres;
    for (const Call* c : s.all(Op::text_box)) {
        // Tick labels are the text boxes in the 11-pixel font within 30 pixels below the plot
        // area.
        if (c->points[0].y > kBottom && c->points[1].y <= kBottom + 30 && c->font.height == -11) {
            labels.push_back(c->text);
            centres.push_back((c->points[0].x + c->points[1].x) / 2);
            EXPECT_EQ(c->align, PL_ALIGN_CENTER | PL_ALIGN_TOP);
        }
    }
    // The range 0..1 is labelled every 0.2: five divisions of 120 pixels.
    EXPECT_EQ(labels, (std::vector<std::u16string>{u"0", u"0.2", u"0.4", u"0.6", u"0.8", u"1"}));
    ASSERT_EQ(centres.size(), 6u);
    EXPECT_NEAR(centres[0], kLeft, 1);
    // 0.6 × 600 = 360 pixels from the left edge.
    EXPECT_NEAR(centres[3], kLeft + 360, 1);
    // The label row's extent is kept for hit-testing.
    const pl_rect& row = p().tick_label_px[PL_AXIS_BOTTOM];
    EXPECT_GT(row.top, kBottom);
    EXPECT_LT(row.left, kLeft);
    EXPECT_GT(row.right, kRight);
}

TEST_F(DrawTest, GridTicksAndAxisLinesFollowTheSwitches) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    pl_axis& b = axis(PL_AXIS_BOTTOM);
    b.major_grid_color = {10, 0, 0};
    b.minor_grid_color = {20, 0, 0};
    b.major_tick_color = {30, 0, 0};
    b.minor_tick_color = {40, 0, 0};
    b.line_color = {50, 0, 0};
    b.line_width = 3;
    // Four major divisions over 600 pixels put major positions every 150 pixels; two minor
    // divisions add one every 75 pixels.
    b.major_divisions = 4;
    b.minor_divisions = 2;
    b.minor_grid = 1;
    b.minor_ticks = 1;
    b.minor_tick_side = 0;  // away from the plot area
    ASSERT_EQ(draw(), 0);
    EXPECT_EQ(calls(Op::line, {10, 0, 0}).size(), 3u);  // interior major positions
    EXPECT_EQ(calls(Op::line, {20, 0, 0}).size(), 4u);  // one between each pair
    const auto major = calls(Op::line, {30, 0, 0});
    ASSERT_EQ(major.size(), 3u);
    // Major ticks are 8 pixels long, drawn below the plot area here.
    EXPECT_EQ(major[0]->points[0], (pl_ipoint{kLeft + 150, kBottom}));
    EXPECT_EQ(major[0]->points[1], (pl_ipoint{kLeft + 150, kBottom + 8}));
    const auto minor = calls(Op::line, {40, 0, 0});
    ASSERT_EQ(minor.size(), 4u);
    // Minor ticks are 4 pixels long, away from the plot area as side 0 asks.
    EXPECT_EQ(minor[0]->points[1], (pl_ipoint{kLeft + 75, kBottom + 4}));
    const auto line = calls(Op::line, {50, 0, 0});
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0]->points[0], (pl_ipoint{kLeft, kBottom}));
    EXPECT_EQ(line[0]->points[1], (pl_ipoint{kRight, kBottom}));
    EXPECT_EQ(line[0]->pen.width, 3);
    // At least two backgrounds and five square corners are filled.
    EXPECT_EQ(s.all(Op::fill).size() >= 2u + 5u, true);  // backgrounds and square corners

    // Major grid without minor grid: ticks at the bottom edge, side A+772.
    b.minor_grid = 0;
    // Side 1 turns major ticks into the plot area.
    b.major_tick_side = 1;
    ASSERT_EQ(draw(), 0);
    const auto inward = calls(Op::line, {30, 0, 0});
    ASSERT_EQ(inward.size(), 3u);
    EXPECT_EQ(inward[0]->points[1], (pl_ipoint{kLeft + 150, kBottom - 8}));
    // Minor ticks go with the minor grid, although minor_ticks is still 1.
    EXPECT_TRUE(calls(Op::line, {40, 0, 0}).empty());

    // No grid at all: ticks alone; a hidden axis draws nothing of its own.
    b.major_grid = 0;
    ASSERT_EQ(draw(), 0);
    EXPECT_TRUE(calls(Op::line, {10, 0, 0}).empty());
    EXPECT_EQ(calls(Op::line, {30, 0, 0}).size(), 3u);
    b.flags = PL_HIDDEN;
    ASSERT_EQ(draw(), 0);
    EXPECT_TRUE(calls(Op::line, {30, 0, 0}).empty());
    EXPECT_TRUE(calls(Op::line, {50, 0, 0}).empty());
}

TEST_F(DrawTest, AxesWithoutCurvesDrawTheirLinesOnly) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    pl_axis& top = axis(PL_AXIS_TOP);
    top.line_color = {60, 0, 0};
    top.major_grid_color = {61, 0, 0};
    top.major_tick_color = {62, 0, 0};
    top.major_grid = 1;
    ASSERT_EQ(draw(), 0);
    EXPECT_EQ(calls(Op::line, {60, 0, 0}).size(), 1u);
    EXPECT_TRUE(calls(Op::line, {61, 0, 0}).empty());
    EXPECT_TRUE(calls(Op::line, {62, 0, 0}).empty());
    // The upper four bits of an axis without curves hold PL_AXIS_UNUSED.
    EXPECT_EQ(top.flags & 0xF0, PL_AXIS_UNUSED);
    EXPECT_EQ(axis(PL_AXIS_BOTTOM).flags & 0xF0, 0);
    EXPECT_EQ(top.major_grid, 0);  // switched off: curves use the bottom axis
}

TEST_F(DrawTest, LogAxisLabelsAreDecades) {
    Column x(1, ML_ROLE_X, {0.01, 100});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    // 0.003..250 lies within the decades 1e-3..1e+3.
    setX(0.003, 250);
    axis(PL_AXIS_BOTTOM).scale = PL_SCALE_LOG;
    ASSERT_EQ(draw(), 0);
    std::vector<std::u16string> labels;
    for (const Call* c : s.all(Op::text_box))
        if (c->points[0].y > kBottom && c->font.height == -11) labels.push_back(c->text);
    EXPECT_EQ(labels, (std::vector<std::u16string>{u"1e-3", u"1e-2", u"1e-1", u"1e00", u"1e+1",
                                                   u"1e+2", u"1e+3"}));
    // Six decades between the first and last label.
    EXPECT_EQ(axis(PL_AXIS_BOTTOM).major_divisions, 6);
}

TEST_F(DrawTest, ASmallPlotAreaStopsTheDrawing) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    p().area = {0.125, 0.125, 0.28, 0.875};  // 124 pixels wide
    p().text_count = 1;
    ml_u16_copy(p().texts[0].text, PL_TEXT_LEN, u"note");
    p().texts[0].box = {0.5, 0.5, 0.6, 0.6};
    pl_font_rebuild(g.get(), pl_font_kind::text, 0);
    EXPECT_NE(draw(), 0);
    EXPECT_EQ(pl_message(p()), u"Invalid plot frame.");
    EXPECT_TRUE(s.texts().empty());  // nothing after the backgrounds
    EXPECT_TRUE(s.all(Op::line).empty());
}

TEST_F(DrawTest, AxisTitlesAreCentredAndTheSideTitlesTurned) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    ml_u16_copy(axis(PL_AXIS_BOTTOM).title.text, PL_TEXT_LEN, u"V");
    ml_u16_copy(axis(PL_AXIS_LEFT).title.text, PL_TEXT_LEN, u"I (A)");
    ASSERT_EQ(draw(), 0);
    // Bottom: one character centred in its box (0.49..0.51 × 0.94..0.98).
    const pl_rect& bt = p().axis_title_px[PL_AXIS_BOTTOM];
    const int em = 7;  // "W" of the 10-point title font (13 pixels high)
    // One 7-pixel character plus an em on each side: 21 pixels, centred at 400.
    EXPECT_EQ(bt.right - bt.left, 7 + 2 * em);
    EXPECT_NEAR((bt.left + bt.right) / 2.0, 400, 1);
    // Left: turned upwards, one character at a time at points going up.
    std::vector<const Call*> turned;
    for (const Call* c : s.all(Op::text_at))
        if (c->font.escapement == 900) turned.push_back(c);
    // "I (A)" has five characters, each drawn on its own.
    ASSERT_EQ(turned.size(), 5u);
    EXPECT_EQ(turned[0]->text, u"I");
    for (size_t k = 1; k < turned.size(); ++k)
        EXPECT_EQ(turned[k]->points[0].y, turned[k - 1]->points[0].y - 7);
    const pl_rect& lt = p().axis_title_px[PL_AXIS_LEFT];
    // 5 × 7 + 14 = 49 pixels tall and one 13-pixel line wide.
    EXPECT_EQ(lt.bottom - lt.top, 5 * 7 + 2 * em);
    EXPECT_EQ(lt.right - lt.left, 13);
}

// ---------------------------------------------------------------------------
// Title and annotations

TEST_F(DrawTest, TitleBoxIsNarrowedToTheText) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    p().show_title = 1;
    ml_u16_copy(p().title.text, PL_TEXT_LEN, u"Cell 7");
    ASSERT_EQ(draw(), 0);
    // "Cell 7" is 6 × 6 pixels in the 8-point font; one "W" on each side.
    EXPECT_EQ(p().title_px, (pl_rect{400 - 18 - 6, 0, 400 - 18 - 6 + 36 + 12, 11}));
    const auto texts = s.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Cell 7"), texts.end());
}

TEST_F(DrawTest, ShapesAreOrderedMovedInsideAndStored) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    p().rect_count = 2;
    p().rects[0] = {};
    // x0 > x1 and y0 > y1.
    p().rects[0].box = {0.5, 0.5, 0.25, 0.25};  // inverted
    p().rects[0].line_color = kGreen;
    p().rects[0].fill_color = kBlue;
    p().rects[0].style = 0x21;  // dashed, filled
    p().rects[0].width = 2;
    p().rects[1].box = {0.5, 0.5, 0.5, 0.5};  // no extent: skipped
    p().rects[1].line_color = kRed;
    p().ellipse_count = 1;
    p().ellipses[0].box = {0.9, 0.25, 1.05, 0.5};  // partly outside: shifted
    p().ellipses[0].line_color = kRed;
    ASSERT_EQ(draw(), 0);
    // The stored box is put in order.
    EXPECT_EQ(p().rects[0].box, (pl_box{0.25, 0.25, 0.5, 0.5}));
    const auto rects = calls(Op::rect, kGreen);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0]->points[0], (pl_ipoint{200, 150}));
    // The drawn rectangle reaches one pixel past the stored pixel rectangle 200..400 × 150..300.
    EXPECT_EQ(rects[0]->points[1], (pl_ipoint{401, 301}));
    EXPECT_EQ(rects[0]->pen.dash, pl_dash::dash);
    EXPECT_EQ(rects[0]->brush, (pl_brush{false, col(kBlue)}));
    EXPECT_EQ(p().rect_px[0], (pl_rect{200, 150, 400, 300}));
    EXPECT_TRUE(calls(Op::rect, kRed).empty());
    const auto ellipses = calls(Op::ellipse, kRed);
    ASSERT_EQ(ellipses.size(), 1u);
    // The 0.15-wide box is moved left until it ends at 1.0, so it starts at 0.85.
    EXPECT_NEAR(p().ellipses[0].box.x0, 0.85, 1e-12);
    EXPECT_EQ(p().ellipses[0].box.x1, 1);
    EXPECT_TRUE(ellipses[0]->brush.hollow);
    // x 1.0 maps to 800; y 0.5 to 300.
    EXPECT_EQ(ellipses[0]->points[1], (pl_ipoint{800, 300}));
}

TEST_F(DrawTest, LinesRunLeftToRightWithTheirArrowHeads) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    p().line_count = 1;
    pl_line& l = p().lines[0];
    l.ends = {0.5, 0.25, 0.25, 0.5};  // drawn right to left, end below the start
    l.color = kGreen;
    l.width = 2;
    l.arrows = 0x21;  // a filled head at the end
    ASSERT_EQ(draw(), 0);
    // The ends are swapped so the start is on the left.
    EXPECT_EQ(l.ends, (pl_box{0.25, 0.5, 0.5, 0.25}));
    EXPECT_EQ(l.arrows, 0x11);  // the head went with its end
    EXPECT_EQ(l.direction, 1);  // the end now lies above the start
    EXPECT_EQ(p().line_px[0], (pl_rect{200, 150, 400, 300}));
    const auto segs = calls(Op::line, kGreen);
    ASSERT_EQ(segs.size(), 1u);
    // The segment runs from (200, 300) up to (400, 150).
    EXPECT_EQ(segs[0]->points[0], (pl_ipoint{200, 300}));
    EXPECT_EQ(segs[0]->points[1], (pl_ipoint{400, 150}));
    const auto heads = calls(Op::polygon, kGreen);
    ASSERT_EQ(heads.size(), 1u);
    // The head now points at the start, where its end went.
    EXPECT_EQ(heads[0]->points[0], (pl_ipoint{200, 300}));  // the tip at the start
    EXPECT_EQ(heads[0]->brush, (pl_brush{false, col(kGreen)}));

    // Open heads at both ends are two strokes each.
    l.arrows = 0x32;
    ASSERT_EQ(draw(), 0);
    // One line plus two strokes for each of the two heads.
    EXPECT_EQ(calls(Op::line, kGreen).size(), 1u + 4u);
    EXPECT_TRUE(calls(Op::polygon, kGreen).empty());
}

TEST(ArrowHead, IsAsLongAndWideAsSixLineWidths) {
    pl_ipoint head[3];
    // Width 2: the base is 12 pixels behind the tip and 12 wide, at x 88, y ±6.
    ASSERT_TRUE(pl_arrow_head({0, 0}, {100, 0}, 2, head));
    EXPECT_EQ(head[0], (pl_ipoint{100, 0}));
    EXPECT_EQ(head[1], (pl_ipoint{88, -6}));
    EXPECT_EQ(head[2], (pl_ipoint{88, 6}));
    ASSERT_TRUE(pl_arrow_head({0, 100}, {0, 0}, 9, head));  // 54 limited to 24
    EXPECT_EQ(head[1].y, 24);
    EXPECT_EQ(std::abs(head[1].x - head[2].x), 24);
    // A line of zero length has no direction, so no head is made.
    EXPECT_FALSE(pl_arrow_head({5, 5}, {5, 5}, 1, head));
}

// ---------------------------------------------------------------------------
// Text annotations and superscripts

TEST(SuperscriptSize, ShrinksByTheTable) {
    // Sizes of zero or less give 1; INT_MAX gives INT_MAX − 6, with no overflow.
    const std::pair<int, int> cases[] = {{1, 1},   {8, 7},   {9, 7},   {11, 9},  {12, 9},
                                         {15, 12}, {16, 12}, {19, 15}, {20, 15}, {31, 26},
                                         {32, 26}, {72, 66}, {0, 1},   {-5, 1},
                                         // Regression: sizes read from files overflowed.
                                         {INT_MIN, 1}, {INT_MAX, INT_MAX - 6}};
    for (const auto& [size, smaller] : cases) EXPECT_EQ(pl_superscript_size(size), smaller) << size;
}

TEST(SplitText, CaretRaisesDigitsAndSignsUntilAnotherCharacter) {
    // A caret raises the digits and signs after it: "-3" until the space, "2" until x, "+" at the
    // end; the carriage return is dropped.
    const auto parts = pl_split_text(u"10^-3 A^2x\r\n^+");
    std::u16string normal, super;
    for (const pl_text_char& c : parts) (c.super ? super : normal) += c.ch;
    EXPECT_EQ(normal, u"10 Ax\n");
    EXPECT_EQ(super, u"-32+");
    // A surrogate pair stays one entry of two code units.
    const auto pair = pl_split_text(u"a\U0001D400b");
    ASSERT_EQ(pair.size(), 3u);
    EXPECT_EQ(pair[1].ch.size(), 2u);
}

class TextTest : public DrawTest {
protected:
    // The text box corner 0.25, 0.5 maps to pixel 200, 300.
    void SetUp() override {
        DrawTest::SetUp();
        add(x, y);
        p().curves[0].show_legend = 0;
        p().text_count = 1;
        pl_text& t = p().texts[0];
        t.box = {0.25, 0.5, 0.3, 0.55};
        t.font.color = kGreen;
        pl_font_rebuild(g.get(), pl_font_kind::text, 0);
    }
    void setText(const char16_t* text) { ml_u16_copy(p().texts[0].text, PL_TEXT_LEN, text); }
    // The characters drawn in the annotation's colour.
    std::vector<const Call*> chars() const {
        std::vector<const Call*> out;
        // Characters in green ink belong to the annotation; other texts are drawn in other
        // colours.
        for (const Call& c : s.calls)
            if ((c.op == Op::text_box || c.op == Op::text_at) && c.ink == col(kGreen))
                out.push_back(&c);
        return out;
    }
    Column x{1, ML_ROLE_X, {0, 1}};
    Column y{2, ML_ROLE_Y, {0.1, 0.2}};
};

TEST_F(TextTest, SuperscriptsAreRaisedInTheSmallerFont) {
    setText(u"10^-3 A");
    ASSERT_EQ(draw(), 0);
    const auto c = chars();
    ASSERT_EQ(c.size(), 6u);
    const int left = 200, top = 300, h = 13;  // 10 pt: 13 pixels; 8 pt: 11 pixels
    const char16_t* expected[] = {u"1", u"0", u"-", u"3", u" ", u"A"};
    const bool super[] = {false, false, true, true, false, false};
    int x = left;
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(c[k]->text, expected[k]);
        EXPECT_EQ(c[k]->font.height, super[k] ? -11 : -13);
        EXPECT_EQ(c[k]->align, PL_ALIGN_CENTER | PL_ALIGN_BOTTOM);
        const int w = super[k] ? 6 : 7;
        // Superscripts sit higher: 296..307 for a 13-pixel line.
        EXPECT_EQ(c[k]->points[0], (pl_ipoint{x, super[k] ? top + h - h / 2 - 11 : top}));
        EXPECT_EQ(c[k]->points[1], (pl_ipoint{x + w, super[k] ? top + h - h / 2 : top + h}));
        x += w;
    }
    // The drawn extent becomes the box; pixel box and length are stored.
    EXPECT_DOUBLE_EQ(p().texts[0].box.x1, 0.25 + (x - left) / 800.0);
    EXPECT_DOUBLE_EQ(p().texts[0].box.y1, 0.5 + 13 / 600.0);
    EXPECT_EQ(p().text_px[0], (pl_rect{left, top, x, top + h}));
    // The length counts the stored characters, caret included: 7.
    EXPECT_EQ(p().texts[0].length, 7);
}

TEST_F(TextTest, LineFeedsStartNewLinesAndItalicCellsAddTheOverhang) {
    setText(u"ab\r\ncde");
    p().texts[0].font.style = 0x01;  // italic
    pl_font_rebuild(g.get(), pl_font_kind::text, 0);
    ASSERT_EQ(draw(), 0);
    const auto c = chars();
    ASSERT_EQ(c.size(), 5u);
    const int w = 7 + 2;  // advance and overhang of the 13-pixel italic font
    EXPECT_EQ(c[2]->text, u"c");
    // The second line starts 13 pixels below the first; the carriage return and line feed make one
    // break.
    EXPECT_EQ(c[2]->points[0], (pl_ipoint{200, 313}));
    EXPECT_EQ(c[1]->points[0].x, 200 + w);
    // The widest line "cde" is 27 pixels; two lines are 26 tall.
    EXPECT_EQ(p().text_px[0], (pl_rect{200, 300, 200 + 3 * w, 326}));
}

TEST_F(TextTest, RotatedTextFollowsTheTurnedBaseline) {
    struct Case {
        int32_t orientation;
        int escapement;
    };
    setText(u"x^2");
    // Each case pairs a stored orientation with the escapement the font must carry.
    for (const Case cs : {Case{9, 900}, Case{39, 2700}}) {
        SCOPED_TRACE(cs.orientation);
        p().texts[0].font.orientation = cs.orientation;
        p().texts[0].box = {0.25, 0.5, 0.3, 0.55};
        pl_font_rebuild(g.get(), pl_font_kind::text, 0);
        ASSERT_EQ(draw(), 0);
        const auto c = chars();
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(c[0]->op, Op::text_at);
        EXPECT_EQ(c[0]->font.escapement, cs.escapement);
        EXPECT_EQ(c[1]->font.escapement, cs.escapement);
        EXPECT_EQ(c[1]->font.height, -11);
        // Extent: one line (13 pixels) across, 7 + 6 pixels along.
        EXPECT_EQ(p().text_px[0], (pl_rect{200, 300, 213, 313}));
        if (cs.escapement == 900) {
            EXPECT_EQ(c[0]->points[0], (pl_ipoint{200, 313}));
            // The superscript moves 13 / 4 = 3 pixels across the baseline and 7 along it, from 313
            // to 306.
            EXPECT_EQ(c[1]->points[0], (pl_ipoint{200 - 13 / 4, 306}));
        } else {
            EXPECT_EQ(c[0]->points[0], (pl_ipoint{213, 300}));
            EXPECT_EQ(c[1]->points[0], (pl_ipoint{213 + 13 / 4, 307}));
        }
    }
}

TEST_F(TextTest, ReportFrameMarksTwoCorners) {
    setText(u"chi = 1\nn = 2");
    p().texts[0].report_frame = 1;
    ASSERT_EQ(draw(), 0);
    const auto marks = calls(Op::line, {120, 140, 180});
    ASSERT_EQ(marks.size(), 4u);
    // The longest line has 7 characters: 49 pixels plus a 4-pixel margin each side; two lines are
    // 26 tall.
    const int l = 200 - 4, r = 200 + 7 * 7 + 4, bottom = 300 + 26;
    // Two 14-pixel strokes mark each of the top-left and bottom-right corners.
    EXPECT_EQ(marks[0]->points[0], (pl_ipoint{l + 14, 300}));
    EXPECT_EQ(marks[0]->points[1], (pl_ipoint{l, 300}));
    EXPECT_EQ(marks[1]->points[1], (pl_ipoint{l, 314}));
    EXPECT_EQ(marks[2]->points[0], (pl_ipoint{r - 14, bottom}));
    EXPECT_EQ(marks[3]->points[1], (pl_ipoint{r, bottom - 14}));
}

TEST_F(TextTest, TextsThatCannotBeDrawnAreSkipped) {
    struct Case {
        const char* what;
        std::function<void(pl_graph&)> change;
    };
    const Case cases[] = {
        {"hidden", [](pl_graph& gr) { gr.image.texts[0].flags = PL_HIDDEN; }},
        {"empty", [](pl_graph& gr) { gr.image.texts[0].text[0] = 0; }},
        {"no font object", [](pl_graph& gr) { gr.run.text_font[0].reset(); }},
        {"beyond the count", [](pl_graph& gr) { gr.image.text_count = 0; }},
    };
    // Each case starts from a drawable text and then breaks one condition.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setText(u"note");
        p().texts[0].flags = 0;
        p().text_count = 1;
        pl_font_rebuild(g.get(), pl_font_kind::text, 0);
        c.change(*g);
        ASSERT_EQ(draw(), 0);
        EXPECT_TRUE(chars().empty());
    }
}

// ---------------------------------------------------------------------------
// Conventions

TEST_F(DrawTest, APenFailureEndsTheFamilyButNotTheDrawing) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    p().text_count = 1;
    ml_u16_copy(p().texts[0].text, PL_TEXT_LEN, u"T");
    p().texts[0].box = {0.5, 0.5, 0.6, 0.6};
    pl_font_rebuild(g.get(), pl_font_kind::text, 0);
    // Every pen request fails.
    s.fail_pens = true;
    EXPECT_EQ(draw(), 0);
    // Lines need pens and are missing; text needs none and is still drawn, with the mark left at
    // 0.
    EXPECT_TRUE(s.all(Op::line).empty());
    const auto texts = s.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"T"), texts.end());
}

TEST_F(DrawTest, TheDrawingGuardKeepsANestedDrawingOut) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    p().invalid = 0;
    ASSERT_EQ(pl_validate(g.get(), PL_VALIDATE_DRAW), 0);
    s.clear();
    // A set guard means a drawing is in progress.
    p().drawing_guard = 1;
    pl_draw(g.get());
    // The nested call only sets the mark to 1 and returns.
    EXPECT_EQ(p().invalid, 1);
    EXPECT_TRUE(s.calls.empty());
    p().drawing_guard = 0;
    pl_draw(g.get());  // the mark is set: nothing happens
    EXPECT_TRUE(s.calls.empty());
}

TEST_F(DrawTest, ValidationFailuresDrawTheFrameWithoutCurves) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    p().curves[0].flags = PL_HIDDEN;
    p().vline_count = 1;
    p().vlines[0].flags = 0;
    p().vlines[0].ends = {0.5, 0, 0.5, 0};
    p().vlines[0].color = kGreen;
    // Hiding the only curve makes validation fail, yet the backgrounds and the reference line are
    // recorded.
    EXPECT_NE(draw(), 0);
    EXPECT_EQ(pl_message(p()), u"Nothing to plot.");
    EXPECT_FALSE(s.all(Op::fill).empty());          // backgrounds
    EXPECT_EQ(calls(Op::line, kGreen).size(), 1u);  // reference line
    EXPECT_TRUE(calls(Op::line, kRed).empty());     // no curve
    // No legend entry is laid out.
    EXPECT_EQ(p().legend_entry_px[0], (pl_rect{0, 0, 0, 0}));
}

TEST_F(DrawTest, BackgroundsFillTheFrameBandsAndThePlotArea) {
    Column x(1, ML_ROLE_X, {0, 1});
    Column y(2, ML_ROLE_Y, {0.1, 0.2});
    add(x, y);
    p().frame_color = kBlue;
    p().area_color = kGreen;
    ASSERT_EQ(draw(), 0);
    const auto fills = s.all(Op::fill);
    ASSERT_GE(fills.size(), 5u);
    // The fifth fill is the plot area.
    EXPECT_EQ(fills[4]->color, col(kGreen));
    EXPECT_EQ(fills[4]->points[0], (pl_ipoint{kLeft, kTop}));
    EXPECT_EQ(fills[4]->points[1], (pl_ipoint{kRight, kBottom}));
    long long area = 0;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(fills[k]->color, col(kBlue));
        area += static_cast<long long>(fills[k]->points[1].x - fills[k]->points[0].x) *
                (fills[k]->points[1].y - fills[k]->points[0].y);
    }
    // 480000 − 270000 = 210000: the four bands cover the frame around the plot area.
    EXPECT_EQ(area, 800LL * 600 - kWidth * kHeight);
    EXPECT_EQ(p().area_px, (pl_rect{kLeft, kTop, kRight, kBottom}));
}

// A record of random bytes (with a surface, font objects and curves whose
// counts disagree with their columns) is drawn without reading or drawing
// outside the record, the columns or the coordinate limit.
TEST(DrawAnyRecord, RandomRecordsDrawSafely) {
    // A fixed seed makes every run the same.
    std::mt19937 rng(7);
    Column x(1, ML_ROLE_X, ramp(50, -1, 0.04));
    Column y(2, ML_ROLE_Y, ramp(50, -2, 0.1));
    int drawn = 0;    // rounds that reached pl_draw
    int painted = 0;  // rounds that drew anything (pl_draw or the frame)
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        auto g = defaultGraph();
        RecordingSurface s(640, 480);
        g->run.surface = &s;
        uint8_t* bytes = pl_image_bytes(g->image);
        // Scramble a share of the bytes, more in later rounds.
        const int changes = 50 + round * 40;
        for (int k = 0; k < changes; ++k) bytes[rng() % PL_PLOT_SIZE] = static_cast<uint8_t>(rng());
        if (round % 3 == 0) {
            // Huge or odd numbers where sizes and positions live.
            const double odd[] = {1e300, -1e300, NAN, INFINITY, 0, -0.5, 2e9};
            // Every third round uses a huge, negative, zero, infinite or NaN width and random font
            // sizes and line widths.
            g->image.width_px = odd[rng() % 7];
            g->image.height_px = 480;
            g->image.texts[rng() % 16].font.size = static_cast<int32_t>(rng());
            g->image.lines[rng() % 16].width = static_cast<int32_t>(rng());
        } else {
            g->image.width_px = 640;
            g->image.height_px = 480;
        }
        // 0..16 curves.
        const int curves = static_cast<int>(rng() % 17);
        g->image.curve_count = curves;
        for (int i = 0; i < curves; ++i) {
            // Each used slot gets real columns, while the counts and ids in the record stay
            // random.
            g->run.curves[i].x = &x.v;
            g->run.curves[i].y = &y.v;
        }
        pl_build_fonts(g.get());
        g->image.invalid = 0;
        g->image.drawing_guard = 0;
        if (pl_validate(g.get(), PL_VALIDATE_DRAW) == 0) {
            // After validation the first curve claims 2^30 points while its columns hold 50.
            g->image.curves[0].count = 1 << 30;  // a count the columns do not have
            pl_draw(g.get());
            ++drawn;
        }
        if (!s.calls.empty()) ++painted;
        for (const Call& c : s.calls) {
            for (const pl_ipoint& q : c.points) {
                // Every recorded coordinate stays within the pixel limit.
                ASSERT_LE(std::abs(q.x), PL_PIXEL_LIMIT);
                ASSERT_LE(std::abs(q.y), PL_PIXEL_LIMIT);
            }
            if (c.op == Op::pen) {
                ASSERT_LE(c.pen.width, 255);
                ASSERT_GE(c.pen.width, 1);
            }
        }
        // The guard is released after every round, whether drawing happened or not.
        EXPECT_EQ(g->image.drawing_guard, 0);
    }
    // Enough rounds reached the drawing for the test to mean something.
    EXPECT_GT(drawn, 60);
    EXPECT_GT(painted, 60);
}

}  // namespace

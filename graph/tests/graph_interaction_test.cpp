/*
 * Tests the graph interaction helpers on a record laid out as if it had been rendered. Covered are
 * hit testing, dragging, nudging, resizing the plot area, band, wheel and pan zooms, adding and
 * removing annotations, and tab order. DrawnGraph keeps frame units and pixels consistent (a pixel
 * divided by 600 across or 400 down), so every expected frame coordinate below is a pixel position
 * over those sizes. GraphHitBoxes is taken from the record once, while hitTestGraph and commitDrag
 * also read the record itself, so some tests change counts, flags or switches after taking the
 * boxes.
 */
#include "graph/graph_interaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A graph at its defaults, "drawn" on a 600 x 400 surface: frame 0..600 x
// 0..400, plot area 100..500 x 50..250 over 0..10 (bottom) and -1..1 (left).
struct DrawnGraph {
    // Both graphs start from pl_set_defaults; `defaults` supplies the settings that
    // removeAnnotation copies into a freed slot.
    std::unique_ptr<pl_graph> graph = std::make_unique<pl_graph>();
    std::unique_ptr<pl_graph> defaults = std::make_unique<pl_graph>();

    DrawnGraph() {
        pl_set_defaults(graph.get());
        pl_set_defaults(defaults.get());
        plot_t& p = graph->image;
        p.width_px = 600;
        p.height_px = 400;
        p.frame_px = {0, 0, 600, 400};
        p.area_px = {100, 50, 500, 250};
        // The plot area is given twice, in pixels and as frame fractions, and the two must agree
        // for the drag and zoom expectations to hold.
        p.area = {100 / 600.0, 50 / 400.0, 500 / 600.0, 250 / 400.0};
        p.axes[PL_AXIS_BOTTOM].min = 0;
        p.axes[PL_AXIS_BOTTOM].max = 10;
        p.axes[PL_AXIS_LEFT].min = -1;
        p.axes[PL_AXIS_LEFT].max = 1;
    }
    plot_t& p() { return graph->image; }
    // Builds the hit boxes from the pixel boxes currently in the record, so items added afterwards
    // are not in them.
    GraphHitBoxes boxes() const { return GraphHitBoxes::fromPlot(graph->image); }

    // Annotations placed as the renderer would leave them (frame units and
    // pixel boxes agree).
    int addText(QRect px) {
        // Each add helper takes the next slot by post-incrementing the count and fills both the
        // frame box and the pixel box, as a render pass would.
        plot_t& pl = p();
        const int i = pl.text_count++;
        setAnnotationText(pl.texts[i], u"text");
        pl.texts[i].box = frameBox(px);
        pl.text_px[i] = pixelBox(px);
        return i;
    }
    int addLine(QPoint from, QPoint to) {
        plot_t& pl = p();
        const int i = pl.line_count++;
        pl.lines[i].ends = {from.x() / 600.0, from.y() / 400.0, to.x() / 600.0, to.y() / 400.0};
        // Direction 1 marks a line whose end is higher on screen than its start (a rising line).
        // The pixel box is the bounding box of the two points.
        pl.lines[i].direction = to.y() < from.y() ? 1 : 0;
        pl.line_px[i] = {std::min(from.x(), to.x()), std::min(from.y(), to.y()),
                         std::max(from.x(), to.x()), std::max(from.y(), to.y())};
        return i;
    }
    int addShape(bool ellipse, QRect px) {
        plot_t& pl = p();
        // The flag chooses the ellipse arrays or the rectangle arrays, both for the count and for
        // the box arrays.
        const int i = ellipse ? pl.ellipse_count++ : pl.rect_count++;
        (ellipse ? pl.ellipses : pl.rects)[i].box = frameBox(px);
        (ellipse ? pl.ellipse_px : pl.rect_px)[i] = pixelBox(px);
        return i;
    }
    // QRect::right() and bottom() are inclusive, so 1 is added to get the exclusive edge:
    // QRect(300, 100, 60, 20) spans 300/600..360/600 = 0.5..0.6 across.
    static pl_box frameBox(QRect px) {
        return {px.left() / 600.0, px.top() / 400.0, (px.right() + 1) / 600.0,
                (px.bottom() + 1) / 400.0};
    }
    static pl_rect pixelBox(QRect px) {
        return {px.left(), px.top(), px.right() + 1, px.bottom() + 1};
    }
};

// Compares each corner within 1e-12, since frame units come from divisions.
void expectBox(const pl_box& b, double x0, double y0, double x1, double y1) {
    EXPECT_NEAR(b.x0, x0, 1e-12);
    EXPECT_NEAR(b.y0, y0, 1e-12);
    EXPECT_NEAR(b.x1, x1, 1e-12);
    EXPECT_NEAR(b.y1, y1, 1e-12);
}

// A line hits within a band of about 4 px on either side (4 px beside hits, 5 px misses), and
// nothing past its ends hits. A slanted line counts only near its diagonal: top-left to
// bottom-right when not rising, bottom-left to top-right when rising.
TEST(lineAnnotationHit, FollowsTheBandAroundTheLine) {
    const struct {
        const char* name;
        pl_rect box;
        bool upward;
        QPoint p;
        bool hit;
    } cases[] = {
        {"vertical line, 4 px beside", {100, 50, 102, 150}, false, {104, 100}, true},
        {"vertical line, 5 px beside", {100, 50, 102, 150}, false, {105, 100}, false},
        {"vertical line, above its top", {100, 50, 102, 150}, false, {100, 49}, false},
        {"horizontal line, 4 px below", {50, 100, 250, 102}, false, {150, 104}, true},
        {"horizontal line, 5 px above", {50, 100, 250, 102}, false, {150, 95}, false},
        {"horizontal line, right of its end", {50, 100, 250, 102}, false, {251, 100}, false},
        {"falling line, on it", {0, 0, 90, 90}, false, {45, 45}, true},
        {"falling line, near its start", {0, 0, 90, 90}, false, {2, 3}, true},
        {"falling line, the empty corner", {0, 0, 90, 90}, false, {80, 10}, false},
        {"rising line, on it", {0, 0, 90, 90}, true, {45, 45}, true},
        {"rising line, near its upper end", {0, 0, 90, 90}, true, {88, 2}, true},
        {"rising line, the falling diagonal's corner", {0, 0, 90, 90}, true, {5, 5}, false},
        {"slanted line, outside its box", {0, 0, 90, 90}, false, {95, 95}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lineAnnotationHit(c.box, c.upward, c.p), c.hit);
    }
}

// Near a line's start or end, or a rectangle's top-left or bottom-right pixel corner, the grab is
// First or Second; elsewhere on the item it is Whole. Area handles sit on the edge midpoints and
// at the centre, reaching a pixel or so outside the area (251, 99). The handles take precedence
// over the plot area itself.
TEST(hitTestGraph, SelectsTheFirstItemInItsOrder) {
    DrawnGraph g;
    g.addText(QRect(300, 100, 60, 20));
    g.addLine(QPoint(150, 200), QPoint(250, 100));
    g.addShape(false, QRect(320, 150, 100, 60));
    g.addShape(true, QRect(120, 60, 40, 30));
    g.p().legend_px = {110, 220, 180, 245};
    g.p().axis_title_px[0] = {280, 370, 320, 390};
    g.p().axis_title_px[1] = {5, 140, 25, 160};
    const GraphHitBoxes boxes = g.boxes();
    const struct {
        const char* name;
        QPoint p;
        GraphSelection expected;
    } cases[] = {
        {"text over the rectangle's corner", {320, 110}, {GraphItem::Text, 0}},
        {"line start", {152, 198}, {GraphItem::Line, 0, GraphGrab::First}},
        {"line end", {249, 102}, {GraphItem::Line, 0, GraphGrab::Second}},
        {"line middle", {200, 150}, {GraphItem::Line, 0, GraphGrab::Whole}},
        {"rectangle first corner", {322, 152}, {GraphItem::Rectangle, 0, GraphGrab::First}},
        {"rectangle second corner", {419, 209}, {GraphItem::Rectangle, 0, GraphGrab::Second}},
        {"rectangle inside", {370, 180}, {GraphItem::Rectangle, 0, GraphGrab::Whole}},
        {"ellipse inside", {140, 75}, {GraphItem::Ellipse, 0, GraphGrab::Whole}},
        {"legend", {150, 230}, {GraphItem::Legend, 0}},
        {"bottom axis title", {300, 380}, {GraphItem::BottomTitle, 0}},
        {"left axis title", {15, 150}, {GraphItem::LeftTitle, 1}},
        {"bottom edge handle", {300, 251}, {GraphItem::AreaHandle, kHandleBottom}},
        {"left edge handle", {99, 150}, {GraphItem::AreaHandle, kHandleLeft}},
        {"top edge handle", {300, 50}, {GraphItem::AreaHandle, kHandleTop}},
        {"right edge handle", {500, 150}, {GraphItem::AreaHandle, kHandleRight}},
        {"centre handle", {301, 149}, {GraphItem::AreaHandle, kHandleCentre}},
        {"plot area", {450, 70}, {GraphItem::PlotArea, 0}},
        {"outside everything", {560, 20}, {}},
    };
    // Set after the boxes are taken; the hit test reads the count from the record when it runs.
    g.p().curve_count = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hitTestGraph(g.p(), boxes, c.p), c.expected);
    }
}

// A hidden text, a slot beyond its count and a hidden axis title are all passed over even though
// their boxes stay in `boxes`. The lower item or the plot area is hit instead, and (300, 380)
// outside the area hits nothing.
TEST(hitTestGraph, SkipsHiddenItemsAndSlotsBeyondTheCount) {
    DrawnGraph g;
    g.addText(QRect(300, 100, 60, 20));
    g.addShape(false, QRect(290, 90, 100, 60));
    g.p().axis_title_px[0] = {280, 370, 320, 390};
    const GraphHitBoxes boxes = g.boxes();
    EXPECT_EQ(hitTestGraph(g.p(), boxes, {310, 110}).item, GraphItem::Text);

    g.p().texts[0].flags = PL_HIDDEN;
    EXPECT_EQ(hitTestGraph(g.p(), boxes, {310, 110}).item, GraphItem::Rectangle);
    g.p().rect_count = 0;  // the slot keeps its box but is not in use
    EXPECT_EQ(hitTestGraph(g.p(), boxes, {310, 110}).item, GraphItem::PlotArea);

    EXPECT_EQ(hitTestGraph(g.p(), boxes, {300, 380}).item, GraphItem::BottomTitle);
    g.p().axes[PL_AXIS_BOTTOM].show_title = 0;
    EXPECT_TRUE(hitTestGraph(g.p(), boxes, {300, 380}).isNone());
}

// The half size is 0.007 times the mean of the area's width and height, held within 4..8:
// (400+200)/2 = 300 gives 2.1, which is raised to 4.
TEST(AreaHandles, HalfSizeFollowsTheAreaWithinFourToEight) {
    EXPECT_EQ(areaHandleHalfSize({0, 0, 400, 200}), 4);    // 0.007 * 300 = 2.1
    EXPECT_EQ(areaHandleHalfSize({0, 0, 1000, 800}), 6);   // 6.3
    EXPECT_EQ(areaHandleHalfSize({0, 0, 3000, 2000}), 8);  // 17.5
    const QRect centre = areaHandleBox({100, 50, 500, 250}, kHandleCentre);
    EXPECT_EQ(centre.center(), QPoint(300, 150));
}

TEST(commitDrag, MovesItemsByTheDisplacementKeepingTheirSize) {
    DrawnGraph g;
    g.addText(QRect(300, 100, 60, 20));
    g.addLine(QPoint(150, 200), QPoint(250, 100));
    g.addShape(false, QRect(320, 150, 100, 60));
    const GraphHitBoxes boxes = g.boxes();

    // A whole-item drag moves the box by the displacement: (310, 110) to (370, 150) is (+60, +40),
    // so 300..360 becomes 360..420 across.
    EXPECT_TRUE(commitDrag(g.p(), boxes, {GraphItem::Text, 0}, {310, 110}, {370, 150}));
    expectBox(g.p().texts[0].box, 360 / 600.0, 140 / 400.0, 420 / 600.0, 160 / 400.0);

    // Grabbing the line's Second end moves only that end, to the released point (280, 60); the
    // start stays at (150, 200).
    EXPECT_TRUE(
        commitDrag(g.p(), boxes, {GraphItem::Line, 0, GraphGrab::Second}, {250, 100}, {280, 60}));
    expectBox(g.p().lines[0].ends, 150 / 600.0, 200 / 400.0, 280 / 600.0, 60 / 400.0);

    // A First-corner drag of (-20, -10) moves the top-left corner to (300, 140) and keeps the
    // bottom-right corner at (420, 210), which resizes the rectangle.
    EXPECT_TRUE(commitDrag(g.p(), boxes, {GraphItem::Rectangle, 0, GraphGrab::First}, {320, 150},
                           {300, 140}));
    expectBox(g.p().rects[0].box, 300 / 600.0, 140 / 400.0, 420 / 600.0, 210 / 400.0);

    // The plot area itself cannot be dragged; only its handles can.
    EXPECT_FALSE(commitDrag(g.p(), boxes, {GraphItem::PlotArea, 0}, {300, 100}, {320, 120}));
}

// A legend released 10 px or less from any frame edge is not moved, while 11 px inside is
// accepted.
TEST(commitDrag, ReleaseNearTheFrameEdgeChangesNothing) {
    DrawnGraph g;
    g.p().curve_count = 2;
    const pl_box legend0 = g.p().curves[0].legend_box;
    const pl_box legend1 = g.p().curves[1].legend_box;
    const GraphHitBoxes boxes = g.boxes();
    const struct {
        const char* name;
        QPoint release;
        bool moved;
    } cases[] = {
        {"5 px from the right edge", {595, 200}, false},
        {"10 px from the left edge", {10, 200}, false},
        {"5 px from the bottom", {300, 395}, false},
        {"11 px inside the top-left corner", {11, 11}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both legend boxes are restored before each case, because an accepted move would
        // otherwise carry into the next one.
        g.p().curves[0].legend_box = legend0;
        g.p().curves[1].legend_box = legend1;
        EXPECT_EQ(commitDrag(g.p(), boxes, {GraphItem::Legend, 0}, {150, 230}, c.release), c.moved);
        if (!c.moved) {
            EXPECT_EQ(g.p().curves[0].legend_box, legend0);
            continue;
        }
        // Every curve's legend box moves.
        const double dx = (c.release.x() - 150) / 600.0;
        const double dy = (c.release.y() - 230) / 400.0;
        expectBox(g.p().curves[1].legend_box, legend1.x0 + dx, legend1.y0 + dy, legend1.x1 + dx,
                  legend1.y1 + dy);
    }
}

// The area never gets narrower or shorter than 120 px. Edges stay 4 % of the frame inside it: 24
// px across 600 and 16 px down 400. Dragging the left edge by +350 would give 450, but it stops at
// 500 - 120 = 380. A centre drag keeps the size and shifts the whole area only as far as the
// margins allow: +200 across stops at right edge 576, so left edge 176.
TEST(plotAreaDragged, KeepsTheMinimumSizeAndTheMargins) {
    const pl_rect frame{0, 0, 600, 400};
    const pl_rect area{100, 50, 500, 250};
    const struct {
        const char* name;
        int handle;
        QPoint delta;
        pl_rect expected;
    } cases[] = {
        {"left edge inwards", kHandleLeft, {50, 0}, {150, 50, 500, 250}},
        {"left edge to the 120 px minimum", kHandleLeft, {350, 0}, {380, 50, 500, 250}},
        {"left edge into the 4 % margin", kHandleLeft, {-90, 0}, {24, 50, 500, 250}},
        {"right edge out to the margin", kHandleRight, {200, 0}, {100, 50, 576, 250}},
        {"top edge down to the minimum", kHandleTop, {0, 150}, {100, 130, 500, 250}},
        {"bottom edge down to the margin", kHandleBottom, {0, 300}, {100, 50, 500, 384}},
        {"whole area right", kHandleCentre, {30, -10}, {130, 40, 530, 240}},
        {"whole area against the margins", kHandleCentre, {200, -100}, {176, 16, 576, 216}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plotAreaDragged(area, frame, c.handle, c.delta), c.expected);
    }
}

TEST(commitDrag, MovingThePlotAreaMovesTheAxisTitles) {
    DrawnGraph g;
    const pl_box leftTitle = g.p().axes[PL_AXIS_LEFT].title_box;
    const pl_box rightTitle = g.p().axes[PL_AXIS_RIGHT].title_box;  // 0.95..0.99
    const GraphHitBoxes boxes = g.boxes();
    // A centre drag of (+60, +20) pixels is (+0.1, +0.05) in frame units, and the area and the
    // left axis title both move by it.
    ASSERT_TRUE(
        commitDrag(g.p(), boxes, {GraphItem::AreaHandle, kHandleCentre}, {300, 150}, {360, 170}));
    expectBox(g.p().area, 160 / 600.0, 70 / 400.0, 560 / 600.0, 270 / 400.0);
    expectBox(g.p().axes[PL_AXIS_LEFT].title_box, leftTitle.x0 + 0.1, leftTitle.y0 + 0.05,
              leftTitle.x1 + 0.1, leftTitle.y1 + 0.05);
    // The right and bottom axis titles would leave the frame: they stay
    // inside, their size kept.
    EXPECT_DOUBLE_EQ(g.p().axes[PL_AXIS_BOTTOM].title_box.y1, 1.0);
    // The bottom title is pushed back so its bottom sits on the frame edge, keeping its height of
    // 0.04.
    EXPECT_NEAR(g.p().axes[PL_AXIS_BOTTOM].title_box.y0, 0.96, 1e-12);
    const pl_box& r = g.p().axes[PL_AXIS_RIGHT].title_box;
    EXPECT_DOUBLE_EQ(r.x1, 1.0);
    EXPECT_NEAR(r.x1 - r.x0, rightTitle.x1 - rightTitle.x0, 1e-12);

    // An edge handle moves only its edge.
    DrawnGraph h;
    // Dragging the top handle from 50 to 90 moves only y0; the other three edges stay.
    ASSERT_TRUE(
        commitDrag(h.p(), h.boxes(), {GraphItem::AreaHandle, kHandleTop}, {300, 50}, {300, 90}));
    expectBox(h.p().area, 100 / 600.0, 90 / 400.0, 500 / 600.0, 250 / 400.0);
}

TEST(nudgeSelection, MovesByPixelsAndStaysInsideTheFrame) {
    DrawnGraph g;
    g.addShape(true, QRect(540, 300, 50, 40));  // 10 px from the right edge
    const GraphHitBoxes boxes = g.boxes();
    // The ellipse's right edge is 590, so a 10 px nudge brings it exactly to the frame edge (x1 =
    // 1.0).
    EXPECT_TRUE(nudgeSelection(g.p(), boxes, {GraphItem::Ellipse, 0}, 10, 0));
    EXPECT_NEAR(g.p().ellipses[0].box.x1, 1.0, 1e-12);
    // A further nudge would leave the frame, so it is refused and the box stays where it is.
    EXPECT_FALSE(nudgeSelection(g.p(), boxes, {GraphItem::Ellipse, 0}, 1, 0));
    EXPECT_NEAR(g.p().ellipses[0].box.x1, 1.0, 1e-12);
    // The plot area can be nudged even though it cannot be dragged: 5 px up moves y0 from 50 to 45
    // pixels.
    EXPECT_TRUE(nudgeSelection(g.p(), boxes, {GraphItem::PlotArea, 0}, 0, -5));
    EXPECT_NEAR(g.p().area.y0, 45 / 400.0, 1e-12);
}

// The band's corners map to data values: x 180..340 gives (180-100)/400*10 = 2 up to 6, and y
// 100..200 gives 0.5 down to -0.5. A band drawn in any direction gives the same result. A band
// reaching outside the area is first cut to it. Bands as small as the 8 x 50 and 50 x 10 cases, or
// lying wholly outside the area, leave every range alone.
TEST(zoomToBand, TheAxisRangesBecomeTheRangesUnderTheBand) {
    const struct {
        const char* name;
        QRect band;
        bool zoomed;
        double xmin, xmax, ymin, ymax;
    } cases[] = {
        {"middle of the area", QRect(QPoint(180, 100), QPoint(340, 200)), true, 2, 6, -0.5, 0.5},
        {"drawn from the lower right", QRect(QPoint(340, 200), QPoint(180, 100)), true, 2, 6, -0.5,
         0.5},
        {"clamped to the plot area", QRect(QPoint(0, 0), QPoint(300, 150)), true, 0, 5, 0, 1},
        {"8 x 50 pixels", QRect(200, 100, 8, 50), false, 0, 10, -1, 1},
        {"50 x 10 pixels", QRect(QPoint(200, 100), QPoint(250, 110)), false, 0, 10, -1, 1},
        {"outside the area", QRect(QPoint(510, 260), QPoint(590, 390)), false, 0, 10, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnGraph g;
        EXPECT_EQ(zoomToBand(g.p(), g.p().area_px, c.band), c.zoomed);
        EXPECT_DOUBLE_EQ(g.p().axes[PL_AXIS_BOTTOM].min, c.xmin);
        EXPECT_DOUBLE_EQ(g.p().axes[PL_AXIS_BOTTOM].max, c.xmax);
        EXPECT_DOUBLE_EQ(g.p().axes[PL_AXIS_LEFT].min, c.ymin);
        EXPECT_DOUBLE_EQ(g.p().axes[PL_AXIS_LEFT].max, c.ymax);
    }
}

// Four decades over 400 px is 100 px a decade, so band x 200..400 lies 1 and 3 decades from the
// low end: 1e-3 becomes 1e-2..1.
TEST(zoomToBand, LogarithmicAxesZoomInDecades) {
    DrawnGraph g;
    pl_axis& x = g.p().axes[PL_AXIS_BOTTOM];
    x.scale = PL_SCALE_LOG;
    x.min = 1e-3;
    x.max = 1e1;  // four decades over 400 pixels
    ASSERT_TRUE(zoomToBand(g.p(), g.p().area_px, QRect(QPoint(200, 60), QPoint(400, 240))));
    EXPECT_NEAR(x.min, 1e-2, 1e-15);
    EXPECT_NEAR(x.max, 1.0, 1e-12);
}

TEST(zoomToBand, ATooNarrowBottomAxisStopsTheZoom) {
    DrawnGraph g;
    g.p().axes[PL_AXIS_BOTTOM].min = 1;
    g.p().axes[PL_AXIS_BOTTOM].max = 1 + 1e-32;
    // A bottom span of 1e-32 stops the whole zoom, so the left axis is not changed either.
    EXPECT_FALSE(zoomToBand(g.p(), g.p().area_px, QRect(QPoint(180, 100), QPoint(340, 200))));
    EXPECT_DOUBLE_EQ(g.p().axes[PL_AXIS_LEFT].min, -1);

    // A too narrow left axis only stays as it is.
    DrawnGraph h;
    h.p().axes[PL_AXIS_LEFT].max = -1 + 1e-32;
    // A too-narrow left axis does not stop the zoom: the bottom axis is still zoomed (its min
    // becomes 2) and the call returns true.
    EXPECT_TRUE(zoomToBand(h.p(), h.p().area_px, QRect(QPoint(180, 100), QPoint(340, 200))));
    EXPECT_DOUBLE_EQ(h.p().axes[PL_AXIS_BOTTOM].min, 2);
    EXPECT_DOUBLE_EQ(h.p().axes[PL_AXIS_LEFT].max, -1 + 1e-32);
}

TEST(addAnnotation, AppendsTheDrawnItemInFrameUnits) {
    DrawnGraph g;
    g.p().lines[0].color = {1, 2, 3};
    g.p().lines[0].arrows = 0x31;
    g.p().lines[0].width = 5;
    g.p().lines[0].flags = PL_HIDDEN;
    // The point with the smaller x becomes the start, its y going with it.
    EXPECT_EQ(addAnnotation(g.p(), g.p().frame_px, GraphItem::Line, {300, 40}, {60, 200}), 0);
    const pl_line& line = g.p().lines[0];
    expectBox(line.ends, 0.1, 0.5, 0.5, 0.1);
    EXPECT_EQ(line.arrows, 0);
    EXPECT_EQ(line.width, 1);
    EXPECT_EQ(line.flags, 0);
    EXPECT_EQ(line.color, (pl_rgb{1, 2, 3}));  // the slot's other settings stay
    EXPECT_EQ(g.p().line_count, 1);

    // Corners (60, 40) and (300, 200) over the 600 x 400 frame give 0.1..0.5 in both directions.
    EXPECT_EQ(addAnnotation(g.p(), g.p().frame_px, GraphItem::Ellipse, {60, 40}, {300, 200}), 0);
    expectBox(g.p().ellipses[0].box, 0.1, 0.1, 0.5, 0.5);
    EXPECT_EQ(addAnnotation(g.p(), g.p().frame_px, GraphItem::Rectangle, {60, 40}, {300, 200}), 0);
    EXPECT_EQ(g.p().rect_count, 1);
}

TEST(addAnnotation, RefusesEmptyBandsAndASeventeenthItem) {
    DrawnGraph g;
    const struct {
        const char* name;
        GraphItem kind;
        QPoint a, b;
    } refused[] = {
        {"line of one point", GraphItem::Line, {50, 50}, {50, 50}},
        {"flat rectangle", GraphItem::Rectangle, {50, 50}, {150, 50}},
        {"thin ellipse", GraphItem::Ellipse, {50, 50}, {50, 150}},
        {"text is not drawn", GraphItem::Text, {50, 50}, {150, 150}},
    };
    // A line needs two different points, and shapes need both a width and a height. Text is placed
    // with addTextAnnotation, not drawn as a band.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(addAnnotation(g.p(), g.p().frame_px, c.kind, c.a, c.b), -1);
    }
    // A vertical line (equal x values) is accepted; only a line of a single point is refused.
    EXPECT_EQ(addAnnotation(g.p(), g.p().frame_px, GraphItem::Line, {50, 50}, {50, 150}), 0);
    // With the list full, the add fails and the count stays unchanged.
    g.p().line_count = PL_MAX_ITEMS;
    EXPECT_EQ(addAnnotation(g.p(), g.p().frame_px, GraphItem::Line, {50, 50}, {60, 150}), -1);
    EXPECT_EQ(g.p().line_count, PL_MAX_ITEMS);
}

TEST(addTextAnnotation, PlacesTheTextAtThePoint) {
    DrawnGraph g;
    g.p().texts[0].owner = 3;
    g.p().texts[0].flags = PL_HIDDEN;
    // The point is the text's top-left corner: (300, 100) with size 60 x 20 gives 0.5, 0.25..0.6,
    // 0.3. The slot's old owner and hidden flag are cleared.
    EXPECT_EQ(addTextAnnotation(g.p(), u"Voc", {300, 100}, {60, 20}), 0);
    const pl_text& t = g.p().texts[0];
    expectBox(t.box, 0.5, 0.25, 0.6, 0.3);
    EXPECT_EQ(pl_field_text(t.text, PL_TEXT_LEN), u"Voc");
    EXPECT_EQ(t.owner, 0);
    EXPECT_FALSE(pl_is_hidden(t.flags));
    EXPECT_EQ(g.p().text_count, 1);

    // Refused: an empty text, a text of 255 characters, a frame narrower than 100 px (99 is
    // refused), and a full list.
    EXPECT_EQ(addTextAnnotation(g.p(), u"", {300, 100}, {60, 20}), -1);
    EXPECT_EQ(addTextAnnotation(g.p(), std::u16string(255, u'a'), {300, 100}, {60, 20}), -1);
    g.p().width_px = 99;
    EXPECT_EQ(addTextAnnotation(g.p(), u"Isc", {30, 10}, {60, 20}), -1);
    g.p().width_px = 600;
    g.p().text_count = PL_MAX_ITEMS;
    EXPECT_EQ(addTextAnnotation(g.p(), u"Isc", {30, 10}, {60, 20}), -1);
}

TEST(removeAnnotation, ClosesTheGapAndResetsTheFreedSlot) {
    DrawnGraph g;
    for (int i = 0; i < 3; ++i) g.addShape(false, QRect(100 + 50 * i, 100, 40, 40));
    g.p().rects[2].line_color = {9, 9, 9};
    const pl_shape third = g.p().rects[2];
    const pl_rect thirdPx = g.p().rect_px[2];
    // Removing slot 1 of three shifts the third rectangle down with all its settings and its pixel
    // box, so indices stay contiguous.
    ASSERT_TRUE(removeAnnotation(*g.graph, g.defaults->image, {GraphItem::Rectangle, 1}));
    EXPECT_EQ(g.p().rect_count, 2);
    EXPECT_EQ(g.p().rects[1].box, third.box);
    EXPECT_EQ(g.p().rects[1].line_color, (pl_rgb{9, 9, 9}));
    EXPECT_EQ(g.p().rect_px[1], thirdPx);
    // The freed slot takes the default graph's settings.
    EXPECT_EQ(0, std::memcmp(&g.p().rects[2], &g.defaults->image.rects[2], sizeof(pl_shape)));
    // The vacated slot's pixel box is zeroed.
    EXPECT_EQ(g.p().rect_px[2], pl_rect{});

    // Slot 2 is now beyond the count. Only indexed annotations can be removed, so the legend and
    // an empty selection fail too.
    EXPECT_FALSE(removeAnnotation(*g.graph, g.defaults->image, {GraphItem::Rectangle, 2}));
    EXPECT_FALSE(removeAnnotation(*g.graph, g.defaults->image, {GraphItem::Legend, 0}));
    EXPECT_FALSE(removeAnnotation(*g.graph, g.defaults->image, {}));
}

TEST(removeAnnotation, TextFontObjectsMoveWithTheirTexts) {
    DrawnGraph g;
    for (int i = 0; i < 3; ++i) g.addText(QRect(100, 100 + 30 * i, 50, 20));
    setAnnotationText(g.p().texts[2], u"third");
    auto font = std::make_shared<pl_font_object>(pl_font_request{});
    // The run-time font object of each text travels with it when the list closes up, and the
    // vacated entry is emptied.
    g.graph->run.text_font[2] = font;
    ASSERT_TRUE(removeAnnotation(*g.graph, g.defaults->image, {GraphItem::Text, 0}));
    EXPECT_EQ(g.p().text_count, 2);
    EXPECT_EQ(pl_field_text(g.p().texts[1].text, PL_TEXT_LEN), u"third");
    EXPECT_EQ(g.graph->run.text_font[1], font);
    EXPECT_FALSE(g.graph->run.text_font[2]);
}

TEST(removeTextAnnotation, EmptyingTheSecondOfThreeKeepsTheThird) {
    DrawnGraph g;
    for (int i = 0; i < 3; ++i) g.addText(QRect(100, 100 + 30 * i, 50, 20));
    setAnnotationText(g.p().texts[2], u"third");
    g.p().texts[2].font.size = 14;
    const pl_box thirdBox = g.p().texts[2].box;
    // The third text moves to slot 1 with its text, box and font size. The freed slot is left with
    // an empty text and a zero box, and slot 2 is then past the count.
    ASSERT_TRUE(removeTextAnnotation(*g.graph, 1));
    EXPECT_EQ(g.p().text_count, 2);
    EXPECT_EQ(pl_field_text(g.p().texts[1].text, PL_TEXT_LEN), u"third");
    EXPECT_EQ(g.p().texts[1].box, thirdBox);
    EXPECT_EQ(g.p().texts[1].font.size, 14);
    EXPECT_EQ(pl_field_text(g.p().texts[2].text, PL_TEXT_LEN), u"");
    EXPECT_EQ(g.p().texts[2].box, pl_box{});
    EXPECT_FALSE(removeTextAnnotation(*g.graph, 2));
}

TEST(nextAnnotation, CyclesThroughTheVisibleAnnotations) {
    DrawnGraph g;
    // With no annotations, the next one after nothing is nothing.
    EXPECT_TRUE(nextAnnotation(g.p(), {}, true).isNone());
    g.addText(QRect(100, 100, 50, 20));
    g.addText(QRect(100, 130, 50, 20));
    g.p().texts[1].flags = PL_HIDDEN;
    g.addLine(QPoint(10, 10), QPoint(60, 60));
    g.addShape(true, QRect(200, 200, 40, 40));
    // Tab visits texts, lines, rectangles, then ellipses, skipping hidden text 1 and wrapping from
    // the last annotation back to the first.
    const GraphSelection order[] = {
        {GraphItem::Text, 0}, {GraphItem::Line, 0}, {GraphItem::Ellipse, 0}, {GraphItem::Text, 0}};
    GraphSelection s;
    int step = 0;
    for (const GraphSelection& expected : order) {
        SCOPED_TRACE("Tab " + std::to_string(++step));
        s = nextAnnotation(g.p(), s, true);
        EXPECT_EQ(s, expected);
    }
    // Stepping backwards from text 0 wraps to the last annotation, the ellipse.
    EXPECT_EQ(nextAnnotation(g.p(), s, false), (GraphSelection{GraphItem::Ellipse, 0}));
}

}  // namespace

// ---------------------------------------------------------------------------
// Mouse wheel and panning (plot area 100..500 x 50..250 pixels, 0..10 by -1..1)

TEST(zoomAboutPoint, KeepsTheValueUnderTheCursor) {
    // A notch in scales each span by 0.8 about the value under the cursor, and a notch out by
    // 1.25. At x = 2.5 (pixel 200), 2.5 stays at a quarter of the span: 2.5 - 0.25*8 = 0.5 up to
    // 8.5. Two notches scale by 0.64. The cursor must be inside the plot area.
    const pl_range ref0{0, 10};
    const pl_range ref1{-1, 1};
    const struct {
        const char* name;
        QPoint at;
        int notches;
        WheelAxes axes;
        bool changed;
        double xmin, xmax, ymin, ymax;
    } cases[] = {
        {"in at the centre", {300, 150}, 1, WheelAxes::Both, true, 1, 9, -0.8, 0.8},
        {"in at x = 2.5", {200, 150}, 1, WheelAxes::Both, true, 0.5, 8.5, -0.8, 0.8},
        {"two notches", {300, 150}, 2, WheelAxes::Both, true, 1.8, 8.2, -0.64, 0.64},
        {"bottom axis only", {300, 150}, 1, WheelAxes::Bottom, true, 1, 9, -1, 1},
        {"left axis only", {300, 150}, 1, WheelAxes::Left, true, 0, 10, -0.8, 0.8},
        {"out at the centre", {300, 150}, -1, WheelAxes::Both, true, -1.25, 11.25, -1.25, 1.25},
        {"outside the plot area", {50, 150}, 1, WheelAxes::Both, false, 0, 10, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnGraph g;
        EXPECT_EQ(zoomAboutPoint(g.p(), g.p().area_px, c.at, c.notches, c.axes, ref0, ref1),
                  c.changed);
        EXPECT_NEAR(g.p().axes[PL_AXIS_BOTTOM].min, c.xmin, 1e-12);
        EXPECT_NEAR(g.p().axes[PL_AXIS_BOTTOM].max, c.xmax, 1e-12);
        EXPECT_NEAR(g.p().axes[PL_AXIS_LEFT].min, c.ymin, 1e-12);
        EXPECT_NEAR(g.p().axes[PL_AXIS_LEFT].max, c.ymax, 1e-12);
    }
}

TEST(zoomAboutPoint, KeepsTheZoomLimits) {
    // Out: an axis already wider than 10 times its reference stays.
    DrawnGraph g;
    // The bottom reference 0..0.5 allows at most a span of 5, which the current span of 10 already
    // exceeds, so the bottom axis stays. The left span 2 grows to 2.5, and the call returns true
    // because one axis changed.
    EXPECT_TRUE(zoomAboutPoint(g.p(), g.p().area_px, {300, 150}, -1, WheelAxes::Both, {0, 0.5},
                               {-1, 1}));
    EXPECT_EQ(g.p().axes[PL_AXIS_BOTTOM].max, 10);
    EXPECT_DOUBLE_EQ(g.p().axes[PL_AXIS_LEFT].max, 1.25);
    // In: not below a span of 1e-31.
    DrawnGraph h;
    h.p().axes[PL_AXIS_BOTTOM].min = 1e-40;
    h.p().axes[PL_AXIS_BOTTOM].max = 2e-40;
    h.p().axes[PL_AXIS_LEFT].min = 0;
    h.p().axes[PL_AXIS_LEFT].max = 5e-32;
    // The spans would shrink to 0.8e-40 and 4e-32, both below 1e-31, so neither axis changes and
    // the call returns false.
    EXPECT_FALSE(zoomAboutPoint(h.p(), h.p().area_px, {300, 150}, 1, WheelAxes::Both, {0, 10},
                                {-1, 1}));
    EXPECT_EQ(h.p().axes[PL_AXIS_BOTTOM].max, 2e-40);
    EXPECT_EQ(h.p().axes[PL_AXIS_LEFT].max, 5e-32);
}

TEST(zoomAboutPoint, LogarithmicAxesChangeByWholeDecades) {
    DrawnGraph g;
    pl_axis& x = g.p().axes[PL_AXIS_BOTTOM];
    x.scale = PL_SCALE_LOG;
    x.min = 1e-3;
    x.max = 1e1;
    // Near the low end: the high end's decade goes, then comes back and one more.
    ASSERT_TRUE(zoomAboutPoint(g.p(), g.p().area_px, {130, 150}, 1, WheelAxes::Bottom, {1e-3, 10},
                               {-1, 1}));
    EXPECT_NEAR(x.min, 1e-3, 1e-18);
    EXPECT_NEAR(x.max, 1.0, 1e-15);
    // Two notches out restore that decade and add another, taking the maximum to 100.
    ASSERT_TRUE(zoomAboutPoint(g.p(), g.p().area_px, {130, 150}, -2, WheelAxes::Bottom,
                               {1e-3, 10}, {-1, 1}));
    EXPECT_NEAR(x.max, 100, 1e-12);
    // One decade is the narrowest.
    x.min = 1;
    x.max = 10;
    EXPECT_FALSE(zoomAboutPoint(g.p(), g.p().area_px, {450, 150}, 1, WheelAxes::Bottom, {1, 10},
                                {-1, 1}));
}

TEST(panRanges, TheDataFollowTheMouse) {
    DrawnGraph g;
    // The starting ranges are captured at the press, and every panRanges call works from them.
    const PanStart start = PanStart::of(g.p());
    // Dragging 40 px right is 40/400*10 = 1 in data, so the range moves the other way to -1..9 and
    // the data follow the mouse.
    EXPECT_TRUE(panRanges(g.p(), g.p().area_px, start, {40, 0}));
    EXPECT_DOUBLE_EQ(g.p().axes[PL_AXIS_BOTTOM].min, -1);
    EXPECT_DOUBLE_EQ(g.p().axes[PL_AXIS_BOTTOM].max, 9);
    // Moves are measured from the press, not added up.
    EXPECT_TRUE(panRanges(g.p(), g.p().area_px, start, {0, 20}));
    EXPECT_DOUBLE_EQ(g.p().axes[PL_AXIS_BOTTOM].min, 0);
    EXPECT_DOUBLE_EQ(g.p().axes[PL_AXIS_LEFT].min, -0.8);
    EXPECT_DOUBLE_EQ(g.p().axes[PL_AXIS_LEFT].max, 1.2);
    // The same move again leaves the ranges as they are, and the call reports no change.
    EXPECT_FALSE(panRanges(g.p(), g.p().area_px, start, {0, 20}));
}

TEST(panRanges, LogarithmicAxesMoveByWholeDecades) {
    DrawnGraph g;
    pl_axis& x = g.p().axes[PL_AXIS_BOTTOM];
    x.scale = PL_SCALE_LOG;
    x.min = 1e-3;
    x.max = 1e1;  // 100 pixels a decade
    const PanStart start = PanStart::of(g.p());
    // At 100 px a decade, a 20 px move is less than a decade and changes nothing, while 100 px
    // shifts both ends by one decade.
    EXPECT_FALSE(panRanges(g.p(), g.p().area_px, start, {20, 0}));
    EXPECT_EQ(x.min, 1e-3);
    EXPECT_TRUE(panRanges(g.p(), g.p().area_px, start, {100, 0}));
    EXPECT_NEAR(x.min, 1e-4, 1e-19);
    EXPECT_NEAR(x.max, 1.0, 1e-15);
}

/*
 * Unit tests for the shell's pure window rules: whether saved fractional placements are usable,
 * where tool windows and datasheet frames go, what a frame's close box does, how captions read and
 * which dropped files get opened. Each test calls free functions with fixed sizes or table rows
 * and compares exact results, so no window or application object is needed.
 */
#include "shell/window_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(WindowRules, PlacementNeedsFractionsInsideAndFivePercentSpan) {
    // One row per placement; the fractions read left, top, right, bottom relative to the main
    // window, and a span of exactly 5 % is still rejected.
    const struct {
        const char* name;
        WindowFractions f;
        bool valid;
    } cases[] = {
        {"ordinary", {0.5, 0.5, 0.9, 0.9}, true},
        {"whole window", {0, 0, 1, 1}, true},
        {"zero rectangle (never saved)", {0, 0, 0, 0}, false},
        {"narrower than 5 %", {0.50, 0.1, 0.549, 0.9}, false},
        {"exactly 5 % wide", {0.5, 0.1, 0.55, 0.9}, false},
        {"lower than 5 %", {0.1, 0.50, 0.9, 0.54}, false},
        {"right edge beyond the window", {0.5, 0.1, 1.01, 0.9}, false},
        {"negative left", {-0.01, 0.1, 0.5, 0.9}, false},
        {"not a number", {0.1, std::nan(""), 0.5, 0.9}, false},
    };
    for (const auto& c : cases) {
        // All rows share one assertion, so the trace puts the row name into any failure message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidPlacement(c.f), c.valid);
    }
}

TEST(WindowRules, ToolWindowTakesSavedFractionsOrTheRightEdge) {
    // With the whole rectangle, left is 0.1 x 1000 = 100 and top 0.25 x 800 = 200, while the far
    // edges 0.5 x 1000 and 0.75 x 800 are exclusive, hence 499 and 599.
    const QSize main(1000, 800);
    const QSize own(300, 200);
    // Valid fractions: the whole rectangle (output, console) or its corner (note).
    EXPECT_EQ(toolWindowRect(main, own, {0.1, 0.25, 0.5, 0.75}, true),
              QRect(QPoint(100, 200), QPoint(499, 599)));
    EXPECT_EQ(toolWindowRect(main, own, {0.1, 0.25, 0.5, 0.75}, false),
              QRect(QPoint(100, 200), own));
    // A console saved narrower than 5 % takes the default place: right edge
    // 16 pixels inside, top 32 pixels above the middle.
    const QRect fallback = toolWindowRect(main, own, {0.9, 0.1, 0.92, 0.5}, true);
    // Worked numbers: the right edge lands at 984 and the top at 800 / 2 - 32 = 368.
    EXPECT_EQ(fallback.right() + 1, 1000 - 16);
    EXPECT_EQ(fallback.top(), 400 - 32);
    EXPECT_EQ(fallback.size(), own);
    // A main window below 320 x 240 ignores the fractions.
    EXPECT_EQ(toolWindowRect(QSize(319, 600), own, {0.1, 0.1, 0.5, 0.5}, true).size(), own);
}

TEST(WindowRules, FractionsAreStoredOnlyForALargeEnoughMainWindow) {
    WindowFractions f{};
    // The inverse of toolWindowRect: 100 / 1000, 200 / 800, and the exclusive edges (499 + 1) /
    // 1000 and (599 + 1) / 800.
    ASSERT_TRUE(fractionsOf(QSize(1000, 800), QRect(QPoint(100, 200), QPoint(499, 599)), f));
    EXPECT_DOUBLE_EQ(f[0], 0.1);
    EXPECT_DOUBLE_EQ(f[1], 0.25);
    EXPECT_DOUBLE_EQ(f[2], 0.5);
    EXPECT_DOUBLE_EQ(f[3], 0.75);
    // Round trip through the placement.
    EXPECT_EQ(toolWindowRect(QSize(1000, 800), QSize(10, 10), f, true),
              QRect(QPoint(100, 200), QPoint(499, 599)));
    const WindowFractions before = f;
    // A main window 300 wide is below the 320 x 240 minimum, so the call fails and leaves f as it
    // was.
    EXPECT_FALSE(fractionsOf(QSize(300, 800), QRect(0, 0, 100, 100), f));
    EXPECT_EQ(f, before);
}

TEST(WindowRules, CloseBoxHidesOrClosesByWhatElseIsVisible) {
    using A = FrameCloseAction;
    // The rows show the rule: a datasheet survives only while its graph is visible, a fit sheet
    // while either other frame is, and a graph hands over to a visible datasheet; residual and
    // semi-log frames close alone whatever else is shown.
    const struct {
        const char* name;
        FrameKind kind;
        bool data, fit, graph;
        A expected;
    } cases[] = {
        {"datasheet, graph visible: hide", FrameKind::Data, true, false, true, A::Hide},
        {"datasheet, graph hidden: close", FrameKind::Data, true, false, false, A::CloseDocument},
        {"datasheet, only the fit sheet visible: close", FrameKind::Data, true, true, false,
         A::CloseDocument},
        {"fit sheet, datasheet visible: hide", FrameKind::Fit, true, true, false, A::Hide},
        {"fit sheet, graph visible: hide", FrameKind::Fit, false, true, true, A::Hide},
        {"fit sheet alone: close", FrameKind::Fit, false, true, false, A::CloseDocument},
        {"graph, datasheet visible: hide and show it", FrameKind::Graph, true, false, true,
         A::HideAndShowData},
        {"graph, datasheet hidden: close", FrameKind::Graph, false, false, true, A::CloseDocument},
        {"graph, only the fit sheet visible: close", FrameKind::Graph, false, true, true,
         A::CloseDocument},
        {"residuals alone: only that window", FrameKind::Residuals, false, false, false,
         A::CloseWindow},
        {"semi-log view beside the graph: only that window", FrameKind::SemiLog, true, false, true,
         A::CloseWindow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(closeActionFor(c.kind, c.data, c.fit, c.graph), c.expected);
    }
}

TEST(WindowRules, CaptionsDropTheModifiedMark) {
    // One or two trailing asterisks are stripped before the frame kind's label is appended after "
    // : ".
    EXPECT_EQ(frameCaption(FrameKind::Data, QStringLiteral("cell*")),
              QStringLiteral("cell : Datasheet"));
    EXPECT_EQ(frameCaption(FrameKind::Fit, QStringLiteral("cell**")),
              QStringLiteral("cell : Datasheet (Fit)"));
    EXPECT_EQ(frameCaption(FrameKind::Graph, QStringLiteral("Junctiometer 2")),
              QStringLiteral("Junctiometer 2 : Graph"));
    EXPECT_EQ(frameCaption(FrameKind::Residuals, QStringLiteral("cell*")),
              QStringLiteral("cell : Residuals"));
    EXPECT_EQ(frameCaption(FrameKind::SemiLog, QStringLiteral("cell")),
              QStringLiteral("cell : Semi-log |I|"));
    EXPECT_TRUE(isGraphFrame(FrameKind::SemiLog));
    EXPECT_FALSE(isGraphFrame(FrameKind::Fit));
}

TEST(WindowRules, DatasheetFramesOpenOneCaptionApart) {
    // With no earlier frame the first sits one step from the origin; each later frame moves one
    // step right and down from the previous top-left.
    EXPECT_EQ(datasheetFramePosition(QRect(), 24), QPoint(24, 24));
    const QRect first(QPoint(24, 24), QSize(300, 200));
    EXPECT_EQ(datasheetFramePosition(first, 24), QPoint(48, 48));
    // Both width and height grow by twice the step: 200 + 48 = 248, 150 + 48 = 198.
    EXPECT_EQ(datasheetFrameSize(QSize(200, 150), 24), QSize(248, 198));
    EXPECT_EQ(datasheetFrameSize(QSize(200, 150), 0), QSize(200, 150));
}

TEST(WindowRules, DroppedFilesFillOnlyTheFreeDocumentPlaces) {
    const QStringList files = {QStringLiteral("/a.ivm"), QStringLiteral("b.t"),
                               QStringLiteral("/c/d.txt"), QStringLiteral("/e.csv")};
    // With no places taken, every name but the short b.t is kept, in the given order.
    EXPECT_EQ(droppedFilesToOpen(files, 0),
              (QStringList{QStringLiteral("/a.ivm"), QStringLiteral("/c/d.txt"),
                           QStringLiteral("/e.csv")}));
    // Two free places: the first two names are taken; the short one is skipped.
    EXPECT_EQ(droppedFilesToOpen(files, 14), QStringList{QStringLiteral("/a.ivm")});
    // With 16 places taken nothing is left free, so no name is opened.
    EXPECT_TRUE(droppedFilesToOpen(files, 16).isEmpty());
    // A name of 255 characters is rejected and one of 254 accepted, so 254 is the longest name
    // kept.
    EXPECT_TRUE(droppedFilesToOpen({QString(255, u'x')}, 0).isEmpty());
    EXPECT_EQ(droppedFilesToOpen({QString(254, u'x')}, 0).size(), 1);
}

}  // namespace

/*
 * Tests the coordinate readout and the graph window cascade. drawnPlot builds a record as if it
 * had been drawn, and the tests check the pixel-to-data conversion, including edges and a
 * logarithmic axis, and the number and pane texts. FakeCalculator takes the place of the line
 * interpreter, so the tests can trace how a link formula is evaluated at the cursor and how its
 * variable is put back. The last test checks where GraphCascade places successive windows.
 */
#include "graph/coordinate_readout.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <map>
#include <memory>

#include "graph/graph_cascade.h"

namespace {

// A record whose plot area was drawn at pixels 100..500 x 50..250 over the
// given bottom and left ranges.
std::unique_ptr<plot_t> drawnPlot(double xmin, double xmax, double ymin, double ymax,
                                  bool logLeft = false) {
    // Only the pixel area and the bottom and left ranges are set; everything else keeps plot_t's
    // default construction.
    auto p = std::make_unique<plot_t>();
    p->area_px = {100, 50, 500, 250};
    p->axes[PL_AXIS_BOTTOM].min = xmin;
    p->axes[PL_AXIS_BOTTOM].max = xmax;
    p->axes[PL_AXIS_LEFT].min = ymin;
    p->axes[PL_AXIS_LEFT].max = ymax;
    p->axes[PL_AXIS_LEFT].scale = logLeft ? PL_SCALE_LOG : PL_SCALE_LINEAR;
    return p;
}

// Pixel y grows downward, so the top row holds the left axis maximum: pixel (300, 150) gives x =
// (300-100)/400*10 = 5 and y = 1-(150-50)/200*2 = 0. The left and top edges count as outside, but
// the right and bottom edges are inside.
TEST(CoordinateReadout, ConvertsPixelsInsideThePlotArea) {
    const auto plot = drawnPlot(0, 10, -1, 1);
    const struct {
        const char* name;
        int px, py;
        bool inside;
        double x, y;
    } cases[] = {
        {"centre", 300, 150, true, 5, 0},
        {"one pixel in from the top-left corner", 101, 51, true, 0.025, 0.99},
        {"bottom-right corner", 500, 250, true, 10, -1},
        {"on the left edge", 100, 150, false, 0, 0},
        {"on the top edge", 300, 50, false, 0, 0},
        {"right of the area", 501, 150, false, 0, 0},
        {"below the area", 300, 251, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QPointF> v = plotPixelToData(*plot, c.px, c.py);
        ASSERT_EQ(v.has_value(), c.inside);
        if (!c.inside) continue;
        EXPECT_NEAR(v->x(), c.x, 1e-12);
        EXPECT_NEAR(v->y(), c.y, 1e-12);
    }
}

// Mid-height in a log scale is the mean of the exponents: (-3 + 1)/2 = -1, which gives 0.1, not
// the linear mean of 1e-3 and 10.
TEST(CoordinateReadout, LogarithmicAxisReadsInDecades) {
    // Left axis 1e-3..1e+1: four decades, so mid-height is 10^-1.
    const auto plot = drawnPlot(0, 1, 1e-3, 1e1, true);
    const std::optional<QPointF> v = plotPixelToData(*plot, 300, 150);
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->y(), 0.1, 1e-12);
    EXPECT_EQ(readoutPaneText(u'y', v->y(), std::nullopt), QStringLiteral("y = 0.1     "));
}

// An area with zero width reads nothing rather than dividing by its width.
TEST(CoordinateReadout, EmptyPlotAreaReadsNothing) {
    auto plot = drawnPlot(0, 1, 0, 1);
    plot->area_px = {100, 50, 100, 250};
    EXPECT_FALSE(plotPixelToData(*plot, 100, 100));
}

// Trailing zeros are dropped, and large or small magnitudes switch to a short scientific form
// without leading exponent zeros (12345 gives 1.2345e+4).
TEST(CoordinateReadout, NumbersUseFixedOrScientificFormat) {
    EXPECT_EQ(readoutNumber(0.25), QStringLiteral("0.25"));
    EXPECT_EQ(readoutNumber(0), QStringLiteral("0"));
    EXPECT_EQ(readoutNumber(-1234.5), QStringLiteral("-1234.5"));
    EXPECT_EQ(readoutNumber(2.5e-5), QStringLiteral("2.5e-5"));
    EXPECT_EQ(readoutNumber(12345), QStringLiteral("1.2345e+4"));
}

// A calculator double: variables by name, formulas "2*x" and "x/0" (fails).
struct FakeCalculator {
    std::map<QString, double> vars;
    QStringList lines;
    // Each line sent is recorded in `lines`. "v=" reads a one-letter variable, "v=number" sets it,
    // "2*x" doubles x, and anything else fails.
    bool operator()(const QString& line, QString& answer, double& value) {
        lines << line;
        // Reading an unknown variable fails. The failing-formula test relies on this: with no
        // value read, nothing is restored afterwards.
        if (line.endsWith(u'=')) {
            auto it = vars.find(line.left(1));
            if (it == vars.end()) return false;
            value = it->second;
            answer = QString::number(value);
            return true;
        }
        if (line.size() > 2 && line[1] == u'=') {
            vars[line.left(1)] = line.mid(2).toDouble();
            return true;
        }
        if (line == QLatin1String("2*x")) {
            value = 2 * vars[QStringLiteral("x")];
            answer = QString::number(value);
            return true;
        }
        return false;
    }
};

// Traced: x = 7 is read, x is set to the cursor value 1.5, 2*x gives 3, and x is put back to 7.
// The pane then shows the value followed by the formula result in brackets.
TEST(CoordinateReadout, LinkFormulaIsEvaluatedAtTheCursorAndTheVariableRestored) {
    FakeCalculator calc;
    calc.vars[QStringLiteral("x")] = 7;
    ReadoutEvaluator eval = std::ref(calc);
    const std::optional<QString> result = linkFormulaResult(QStringLiteral("2*x"), u'x', 1.5, eval);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(calc.vars[QStringLiteral("x")], 7);
    EXPECT_EQ(readoutPaneText(u'x', 1.5, result), QStringLiteral("x = 1.5   [ 3 ]     "));
}

TEST(CoordinateReadout, LinkFormulaWithoutResult) {
    FakeCalculator calc;
    ReadoutEvaluator eval = std::ref(calc);
    // A failing formula gives no result; x was never set, so it keeps the cursor value.
    EXPECT_FALSE(linkFormulaResult(QStringLiteral("x/0"), u'x', 2, eval));
    EXPECT_DOUBLE_EQ(calc.vars[QStringLiteral("x")], 2);
    // Formulas shorter than 3 or longer than 63 characters are not evaluated.
    calc.lines.clear();
    EXPECT_FALSE(linkFormulaResult(QStringLiteral("x2"), u'x', 2, eval));
    EXPECT_FALSE(linkFormulaResult(QString(64, u'x'), u'x', 2, eval));
    // An empty line list shows that neither formula reached the calculator, not even to read x.
    EXPECT_TRUE(calc.lines.isEmpty());
}

// Each window is a third of the client area in both directions (1500 x 900 gives 500 x 300). The
// first is placed at (80, 80) and each following one 20 px further down and right.
TEST(GraphCascade, WindowsCascadeAndStartAgain) {
    GraphCascade cascade;
    const QSize client(1500, 900);
    const QRect first = cascade.next(client);
    EXPECT_EQ(first, QRect(80, 80, 500, 300));
    EXPECT_EQ(cascade.next(client), QRect(100, 100, 500, 300));
    // A client area whose third is below 320 x 240 restarts every time.
    GraphCascade small;
    EXPECT_EQ(small.next(QSize(900, 600)), QRect(80, 80, 300, 200));
    EXPECT_EQ(small.next(QSize(900, 600)), QRect(80, 80, 300, 200));
}

}  // namespace

/*
 * Tests the graph options pages' load and apply functions against a pl_graph set to its defaults.
 * Each page works the same way: load* fills an options struct from the plot, the test edits that
 * struct, and apply* writes it back. A *Changed struct of flags decides which pickers (colours,
 * styles, connections) are written; fields without a flag are always written. The link-formula
 * tests run tryLinkFormula through a real LineInterpreter and record every line it evaluates. The
 * last test saves a whole graph as the default in a temporary settings folder and reads the file
 * back.
 */
#include "graph/graph_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "console/line_interpreter.h"
#include "core/application.h"
#include "core/settings_files.h"
#include "libmath/ml_number.h"
#include "tests/support/test_support.h"

namespace {

// A graph at its defaults with `curves` curve slots in use (no columns: the
// pages only edit the slots' settings).
struct Graph {
    // Held through unique_ptr so the pl_graph, with its fixed-size curve, axis and line arrays,
    // lives on the heap and not in each test's stack frame.
    std::unique_ptr<pl_graph> graph = std::make_unique<pl_graph>();
    // The defaults come first and the count is set after them, so pl_set_defaults cannot overwrite
    // the number of slots a test asks for.
    explicit Graph(int curves = 2) {
        pl_set_defaults(graph.get());
        graph->image.curve_count = curves;
    }
    plot_t& p() { return graph->image; }
};

// Turns a fixed-capacity UTF-16 field into a QString through pl_field_text, so that stored titles,
// links and formats can be compared as strings.
QString text(const char16_t* field, int capacity) {
    return QString::fromStdU16String(pl_field_text(field, capacity));
}

// ---------------------------------------------------------------------------
// Pickers

TEST(GraphPickerValues, NamedColoursAndStyleTables) {
    // The named-colour lookup matches on exact RGB. A triple with no name gives -1, which the page
    // shows as the custom colour.
    EXPECT_EQ(kGraphColors[graphColorIndex({128, 128, 0})].name, std::string("Olive"));
    EXPECT_EQ(kGraphColors[graphColorIndex({0, 128, 128})].name, std::string("Teal"));
    EXPECT_EQ(graphColorIndex({64, 64, 64}), -1);  // the custom colour
    // graphPickerIndex gives the position of a stored value in a picker table, or -1 when the
    // table does not hold that value.
    EXPECT_EQ(graphPickerIndex(kGraphLineStyles, PL_STYLE_DASH_DOT), 3);
    EXPECT_EQ(graphPickerIndex(kGraphLineStyles, PL_STYLE_NONE), 5);
    // Each shape twice, hollow then filled; "None" comes before the empty entry.
    EXPECT_EQ(graphPickerIndex(kGraphSymbols, 0x30), 9);
    // 0x30 and 0x31 sit side by side as the hollow and filled forms of one shape. 0x80 appears in
    // no table entry and gives -1.
    EXPECT_EQ(graphPickerIndex(kGraphSymbols, 0x31), 10);
    EXPECT_EQ(graphPickerIndex(kGraphSymbols, 0), 0);
    EXPECT_EQ(graphPickerIndex(kGraphSymbols, 0x80), -1);
    EXPECT_EQ(graphPickerIndex(kGraphConnections, 5), 4);
}

// ---------------------------------------------------------------------------
// Curve page

TEST(CurveOptionsTest, OnlyChangedPickersAreWritten) {
    Graph g;
    // The line byte packs two pickers: the style in the high nibble and the connection in the low
    // nibble. So 0x23 loads as lineStyle 0x20 and connection 3.
    pl_curve& c = g.p().curves[1];
    c.line = 0x23;
    c.line_color = {1, 2, 3};
    c.symbol = 0x21;
    CurveOptions o;
    ASSERT_TRUE(loadCurveOptions(g.p(), 1, o));
    EXPECT_EQ(o.lineStyle, 0x20);
    EXPECT_EQ(o.connection, 3);
    o.lineStyle = PL_STYLE_DOT;
    o.connection = 5;
    o.lineColor = {9, 9, 9};
    o.symbol = 0x40;
    o.lineWidth = 4;
    o.symbolSize = 8;
    o.showLegend = false;
    // With no change flags, the three pickers keep their stored values. Width, symbol size and the
    // legend switch have no flags and are written in any case.
    applyCurveOptions(g.p(), 1, o, {});  // no picker changed
    EXPECT_EQ(c.line, 0x23);
    EXPECT_EQ(c.line_color, (pl_rgb{1, 2, 3}));
    EXPECT_EQ(c.symbol, 0x21);
    EXPECT_EQ(c.line_width, 4);
    EXPECT_EQ(c.symbol_size, 8);
    EXPECT_EQ(c.show_legend, 0);

    CurveOptionsChanged changed;
    // Only the low nibble is replaced: 0x23 with connection 5 becomes 0x25.
    changed.connection = true;  // the style half of the byte stays
    applyCurveOptions(g.p(), 1, o, changed);
    EXPECT_EQ(c.line, 0x25);
    changed.lineStyle = true;
    // With the style flag also set, the high nibble takes PL_STYLE_DOT, so 0x25 becomes 0x35.
    applyCurveOptions(g.p(), 1, o, changed);
    EXPECT_EQ(c.line, 0x35);
    // The graph has two curves, so index 2 is out of range and apply returns false.
    EXPECT_FALSE(applyCurveOptions(g.p(), 2, o, changed));  // beyond the curves
}

TEST(CurveOptionsTest, LegendColourFollowsLineThenSymbol) {
    // Each row describes one curve (line byte, symbol), which colour picker was changed, and the
    // legend colour expected afterwards.
    struct Case {
        const char* what;
        uint8_t line;
        uint8_t symbol;
        bool lineColorChanged;
        bool symbolColorChanged;
        pl_rgb legend;
    };
    const pl_rgb lineColor{128, 128, 0};
    const pl_rgb symbolColor{0, 128, 128};
    const pl_rgb untouched{7, 7, 7};
    // By these rows, a changed line colour goes to the legend when the curve has a line. A curve
    // with only a symbol takes the symbol colour. A changed symbol colour reaches the legend only
    // on a curve that has a symbol and no line. In every other case the legend keeps its own
    // colour.
    const Case cases[] = {
        {"line colour, curve with a line", 0x11, 0x10, true, false, lineColor},
        {"line colour, symbol only", 0x01, 0x10, true, false, symbolColor},
        {"line colour, neither", 0x01, 0, true, false, untouched},
        {"symbol colour, symbol only", 0x01, 0x20, false, true, symbolColor},
        {"symbol colour, curve with a line", 0x11, 0x20, false, true, untouched},
        {"symbol colour, no symbol", 0x01, 0, false, true, untouched},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each row gets a fresh one-curve graph, so no row sees changes left by an earlier one.
        Graph g(1);
        pl_curve& c = g.p().curves[0];
        c.line = k.line;
        c.symbol = k.symbol;
        c.symbol_color = symbolColor;
        c.legend.font.color = untouched;
        CurveOptions o;
        loadCurveOptions(g.p(), 0, o);
        o.lineColor = lineColor;
        o.symbolColor = symbolColor;
        CurveOptionsChanged changed;
        changed.lineColor = k.lineColorChanged;
        changed.symbolColor = k.symbolColorChanged;
        applyCurveOptions(g.p(), 0, o, changed);
        EXPECT_EQ(c.legend.font.color, k.legend);
    }
}

TEST(CurveOptionsTest, ApplyToAllCurvesKeepsEachLegendText) {
    Graph g(3);
    // Curves 0 and 1 share a legend text and curve 2 gets its own text. This lets the test show
    // that apply-to-all copies style but never the legend text.
    for (int i = 0; i < 3; ++i) ml_u16_copy(g.p().curves[i].legend.text, PL_TEXT_LEN, u"I (A) ");
    ml_u16_copy(g.p().curves[2].legend.text, PL_TEXT_LEN, u"Fit ");
    // Slot 3 exists in the array but is past curve_count 3. Its width must stay 1.
    g.p().curves[3].line_width = 1;  // beyond the count: untouched
    CurveOptions o;
    loadCurveOptions(g.p(), 0, o);
    o.lineStyle = PL_STYLE_DASH;
    o.lineWidth = 3;
    o.lineColor = {255, 0, 0};
    CurveOptionsChanged changed;
    changed.lineStyle = changed.lineColor = true;
    // The return value is the number of curves written, which equals curve_count.
    EXPECT_EQ(applyCurveOptionsToAll(g.p(), o, changed), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Only the style nibble is compared, because the connection was not flagged and stays as
        // each curve had it.
        EXPECT_EQ(g.p().curves[i].line & 0xF0, PL_STYLE_DASH);
        EXPECT_EQ(g.p().curves[i].line_width, 3);
        // The changed line colour also reaches each legend, following the line-then-symbol rule
        // tested above.
        EXPECT_EQ(g.p().curves[i].legend.font.color, (pl_rgb{255, 0, 0}));
    }
    EXPECT_EQ(text(g.p().curves[2].legend.text, PL_TEXT_LEN), QStringLiteral("Fit "));
    EXPECT_EQ(g.p().curves[3].line_width, 1);
}

// ---------------------------------------------------------------------------
// Axes page

TEST(AxisOptionsTest, ApplyWritesTheAxisWithinItsLimits) {
    Graph g;
    pl_axis& a = g.p().axes[PL_AXIS_LEFT];
    AxisOptions o;
    // Loading checks the axis index first. applyAxisOptions rejects index 4 further down, so 0 to
    // 3 are the valid axes.
    ASSERT_TRUE(loadAxisOptions(g.p(), PL_AXIS_LEFT, o));
    o.showAxis = false;
    o.title = QString(300, u'T');
    // 8 is above the accepted thickness, so line_width keeps its previous value of 1. Later in
    // this test a thickness of 7 is accepted.
    o.thickness = 8;  // out of range: kept
    o.majorDivisions = 4;
    o.minorDivisions = 2;
    o.minorGrid = true;
    o.majorColor = {1, 1, 1};
    o.minorColor = {2, 2, 2};
    AxisOptionsChanged changed;
    // A major colour goes to both the major grid and the major ticks. The minor colour is not
    // flagged, so it is not written.
    changed.majorColor = true;  // the minor colour was not chosen
    ASSERT_TRUE(applyAxisOptions(g.p(), PL_AXIS_LEFT, o, changed));
    EXPECT_TRUE(pl_is_hidden(a.flags));
    // A 300-character title is cut to kAxisTitleMaxLength characters, not rejected.
    EXPECT_EQ(text(a.title.text, PL_TEXT_LEN).size(), kAxisTitleMaxLength);
    EXPECT_EQ(a.line_width, 1);
    EXPECT_EQ(a.major_divisions, 4);
    EXPECT_EQ(a.minor_divisions, 2);
    EXPECT_EQ(a.minor_grid, 1);
    EXPECT_EQ(a.major_grid_color, (pl_rgb{1, 1, 1}));
    EXPECT_EQ(a.major_tick_color, (pl_rgb{1, 1, 1}));
    EXPECT_NE(a.minor_grid_color, (pl_rgb{2, 2, 2}));

    o.showAxis = true;
    o.thickness = 7;
    // With a logarithmic scale, apply ignores the requested minor divisions (2) and stores 9.
    a.scale = PL_SCALE_LOG;  // a logarithmic axis keeps 9 minor divisions
    applyAxisOptions(g.p(), PL_AXIS_LEFT, o, changed);
    EXPECT_FALSE(pl_is_hidden(a.flags));
    EXPECT_EQ(a.line_width, 7);
    EXPECT_EQ(a.minor_divisions, 9);
    // Axis 4 is past the last axis, so apply returns false.
    EXPECT_FALSE(applyAxisOptions(g.p(), 4, o, changed));
}

TEST(AxisOptionsTest, ApplyToAllAxes) {
    Graph g;
    plot_t& p = g.p();
    ml_u16_copy(p.axes[PL_AXIS_TOP].title.text, PL_TEXT_LEN, u"top");
    // The right axis is logarithmic. It should end up with 9 minor divisions while the other three
    // take the requested 4.
    p.axes[PL_AXIS_RIGHT].scale = PL_SCALE_LOG;
    AxisOptions o;
    loadAxisOptions(p, PL_AXIS_BOTTOM, o);
    o.title = QStringLiteral("bottom");
    o.showTitle = false;
    o.thickness = 3;
    o.majorGrid = false;
    o.minorDivisions = 4;
    o.labelColor = {200, 0, 0};
    o.axisColor = {0, 0, 200};
    AxisOptionsChanged changed;
    changed.labelColor = true;
    // Width, grid, title switch and divisions are copied to all four axes. Of the colours, only
    // the flagged label colour is copied.
    applyAxisOptionsToAll(p, o, changed);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.axes[i].show_title, 0);
        EXPECT_EQ(p.axes[i].line_width, 3);
        EXPECT_EQ(p.axes[i].major_grid, 0);
        EXPECT_EQ(p.axes[i].label_font.color, (pl_rgb{200, 0, 0}));
        // The axis colour was not flagged, so each axis keeps the line colour it had at the
        // defaults.
        EXPECT_EQ(p.axes[i].line_color, (pl_rgb{203, 203, 190}));  // not chosen
        EXPECT_EQ(p.axes[i].minor_divisions, i == PL_AXIS_RIGHT ? 9 : 4);
    }
    // The titles are each axis's own.
    EXPECT_EQ(text(p.axes[PL_AXIS_TOP].title.text, PL_TEXT_LEN), QStringLiteral("top"));
    // The bottom axis's own title is still empty even though o.title says "bottom". Apply-to-all
    // never writes titles.
    EXPECT_EQ(text(p.axes[PL_AXIS_BOTTOM].title.text, PL_TEXT_LEN), QString());

    // Hiding: the top and right axes follow only into hiding.
    o.showAxis = false;
    // An empty change set is enough here because showAxis is not a flagged picker.
    applyAxisOptionsToAll(p, o, {});
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(pl_is_hidden(p.axes[i].flags)) << i;
    o.showAxis = true;
    // Showing is asymmetric. Bottom and left become visible again, but top and right stay hidden,
    // so apply-to-all can hide them but never show them.
    applyAxisOptionsToAll(p, o, {});
    EXPECT_FALSE(pl_is_hidden(p.axes[PL_AXIS_BOTTOM].flags));
    EXPECT_FALSE(pl_is_hidden(p.axes[PL_AXIS_LEFT].flags));
    EXPECT_TRUE(pl_is_hidden(p.axes[PL_AXIS_TOP].flags));
    EXPECT_TRUE(pl_is_hidden(p.axes[PL_AXIS_RIGHT].flags));
}

// The link formula through a real line interpreter.
struct LinkTest : ::testing::Test {
    CalculatorState state;
    LineInterpreter interpreter{state};
    std::vector<QString> lines;
    // Records each line before running it in CalculationsOnly mode. Tests can then check which
    // lines were evaluated and that a refused trial evaluated none.
    ReadoutEvaluator evaluate = [this](const QString& line, QString& answer, double& value) {
        lines.push_back(line);
        return interpreter.run(line, answer, &value, QString(),
                               LineInterpreter::Mode::CalculationsOnly);
    };
    Graph g;
    int busy = 0;
    // Reads a variable by running "name=" through the interpreter and returning the value it
    // produces.
    double variable(const QString& name) {
        QString answer;
        double v = 0;
        interpreter.run(name + u'=', answer, &v);
        return v;
    }
    // The link formula of each axis is stored in its own fixed-length field, g.p().link[axis].
    QString link(int axis) { return text(g.p().link[axis], PL_LINK_LEN); }
};

TEST_F(LinkTest, FormulaIsStoredOnlyWhenItEvaluates) {
    g.p().axes[PL_AXIS_BOTTOM].min = 2;
    // The bottom axis evaluates its formula with x set to the axis minimum. Here that gives 2*10 =
    // 20, shown as "20".
    LinkTrial t =
        tryLinkFormula(g.p(), PL_AXIS_BOTTOM, QStringLiteral("x*10"), busy, false, evaluate);
    EXPECT_EQ(t.outcome, LinkTrial::Outcome::Stored);
    EXPECT_EQ(t.result, QStringLiteral("20"));
    EXPECT_EQ(link(PL_AXIS_BOTTOM), QStringLiteral("x*10"));
    EXPECT_EQ(busy, 0);

    // An expression that does not evaluate leaves the previously stored "x*10" in place and
    // reports "Invalid expression.".
    t = tryLinkFormula(g.p(), PL_AXIS_BOTTOM, QStringLiteral("x*/3"), busy, false, evaluate);
    EXPECT_EQ(t.outcome, LinkTrial::Outcome::Invalid);
    EXPECT_EQ(t.result, QStringLiteral("Invalid expression."));
    EXPECT_EQ(link(PL_AXIS_BOTTOM), QStringLiteral("x*10"));

    // The left axis tries y; a command word is no calculation.
    t = tryLinkFormula(g.p(), PL_AXIS_LEFT, QStringLiteral("exit"), busy, false, evaluate);
    EXPECT_EQ(t.outcome, LinkTrial::Outcome::Invalid);
    EXPECT_EQ(link(PL_AXIS_LEFT), QString());
}

TEST_F(LinkTest, TheUsersVariableComesBackExactly) {
    QString answer;
    // Gives the user's x a value with more digits than the trial writes, to show that the original
    // value is fully restored.
    interpreter.run(QStringLiteral("x=1.234567890123"), answer);
    g.p().axes[PL_AXIS_BOTTOM].min = 0.5;
    const LinkTrial t =
        tryLinkFormula(g.p(), PL_AXIS_BOTTOM, QStringLiteral("x+1"), busy, false, evaluate);
    EXPECT_EQ(t.result, QStringLiteral("1.5"));
    // After the trial, x holds the user's value exactly, not the 0.5 that was used to evaluate the
    // formula.
    EXPECT_DOUBLE_EQ(variable(QStringLiteral("x")), 1.234567890123);
    ASSERT_GE(lines.size(), 3u);
    // The first three evaluated lines show the order: read x, set x to the axis minimum in
    // e-notation, then evaluate the formula.
    EXPECT_EQ(lines[0], QStringLiteral("x="));
    EXPECT_EQ(lines[1], QStringLiteral("x=5.000000e-01"));
    EXPECT_EQ(lines[2], QStringLiteral("x+1"));
}

TEST_F(LinkTest, RefusalsAndLengths) {
    // The rows below share this graph and run in order. Each row's storedAfter therefore depends
    // on the rows before it: "kept" holds until the 63-character row stores, and the "emptied" row
    // then clears it.
    ml_u16_copy(g.p().link[PL_AXIS_LEFT], PL_LINK_LEN, u"y*2");
    struct Case {
        const char* what;
        int axis;
        QString text;
        int busy;
        bool refreshing;
        LinkTrial::Outcome outcome;
        QString result;
        QString storedAfter;
    };
    const QString kept = QStringLiteral("y*2");
    // 63 characters are accepted and 64 are not. The 64-character row also evaluates nothing, so
    // the length is checked before any evaluation. A busy document or a refreshing data view
    // refuses the trial before any other check.
    const Case cases[] = {
        {"busy document", PL_AXIS_LEFT, "y*3", 1, false, LinkTrial::Outcome::Refused,
         "Internal error.", kept},
        {"data view refreshing", PL_AXIS_LEFT, "y*3", 0, true, LinkTrial::Outcome::Refused,
         "Internal error.", kept},
        {"64 characters", PL_AXIS_LEFT, QStringLiteral("y+") + QString(62, u'1'), 0, false,
         LinkTrial::Outcome::Invalid, "Invalid expression.", kept},
        {"two characters", PL_AXIS_LEFT, "y2", 0, false, LinkTrial::Outcome::TooShort, "", kept},
        {"top axis", PL_AXIS_TOP, "x*3", 0, false, LinkTrial::Outcome::NoLink, "", kept},
        {"63 characters", PL_AXIS_LEFT, QStringLiteral("y+") + QString(61, u'0'), 0, false,
         LinkTrial::Outcome::Stored, "0", QStringLiteral("y+") + QString(61, u'0')},
        {"emptied", PL_AXIS_LEFT, "", 0, false, LinkTrial::Outcome::Removed, "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        lines.clear();
        busy = k.busy;
        const LinkTrial t = tryLinkFormula(g.p(), k.axis, k.text, busy, k.refreshing, evaluate);
        EXPECT_EQ(t.outcome, k.outcome);
        EXPECT_EQ(t.result, k.result);
        // Only a too-short text asks the page to clear its edit field.
        EXPECT_EQ(t.clearEdit, k.outcome == LinkTrial::Outcome::TooShort);
        EXPECT_EQ(link(PL_AXIS_LEFT), k.storedAfter);
        // tryLinkFormula takes busy by reference but must hand it back unchanged, whether the
        // trial is refused or stored.
        EXPECT_EQ(busy, k.busy);
        if (k.outcome != LinkTrial::Outcome::Stored) {
            // Refused, invalid, too-short, no-link and removed outcomes evaluate no line at all.
            EXPECT_TRUE(lines.empty());
        }
    }
}

// ---------------------------------------------------------------------------
// Line page

RefLineOptions lineAt(double position, double min = 0, double max = 0) {
    // Builds the options the way the page would: as texts written by graphNumberText, not as raw
    // numbers.
    RefLineOptions o;
    o.position.text = graphNumberText(position);
    o.min.text = graphNumberText(min);
    o.max.text = graphNumberText(max);
    return o;
}

TEST(RefLineTest, AddKeepsPositionsApartAndStopsAtSixteen) {
    Graph g;
    plot_t& p = g.p();
    const RefLineOptions first = lineAt(0.5, -1, 2);
    // addRefLine returns the index of the new line, or -1 when it adds nothing.
    EXPECT_EQ(addRefLine(p, RefLineKind::Horizontal, first), 0);
    EXPECT_EQ(p.hline_count, 1);
    // A horizontal line is stored as a box from (min, position) to (max, position).
    EXPECT_EQ(p.hlines[0].ends, (pl_box{-1, 0.5, 2, 0.5}));  // y position, x span
    // A second horizontal line at the same position does nothing.
    EXPECT_EQ(addRefLine(p, RefLineKind::Horizontal, lineAt(0.5, 3, 4)), -1);
    EXPECT_EQ(p.hline_count, 1);
    // The vertical list is a list of its own.
    EXPECT_EQ(addRefLine(p, RefLineKind::Vertical, lineAt(0.5, 1, 3)), 0);
    // A vertical line swaps the roles: (position, min) to (position, max).
    EXPECT_EQ(p.vlines[0].ends, (pl_box{0.5, 1, 0.5, 3}));  // x position, y span

    // Sets old flags on slot 1, which is past hline_count. Adding a line there must reset them.
    p.hlines[1].flags = PL_HIDDEN;  // a slot's old flags are cleared
    EXPECT_EQ(addRefLine(p, RefLineKind::Horizontal, lineAt(0.7)), 1);
    EXPECT_EQ(p.hlines[1].flags, 0);
    for (int i = 2; i < 16; ++i) EXPECT_EQ(addRefLine(p, RefLineKind::Horizontal, lineAt(i)), i);
    // The list holds sixteen lines. A seventeenth gives -1 and leaves the count at 16.
    EXPECT_EQ(addRefLine(p, RefLineKind::Horizontal, lineAt(99)), -1);
    EXPECT_EQ(p.hline_count, 16);

    EXPECT_TRUE(removeLastRefLine(p, RefLineKind::Vertical));
    EXPECT_EQ(p.vline_count, 0);
    // Removing from an empty list returns false.
    EXPECT_FALSE(removeLastRefLine(p, RefLineKind::Vertical));
}

TEST(RefLineTest, ApplyAndApplyToAll) {
    Graph g;
    plot_t& p = g.p();
    addRefLine(p, RefLineKind::Vertical, lineAt(0.1));
    addRefLine(p, RefLineKind::Vertical, lineAt(0.2));
    p.vlines[0].style = 0x02;
    RefLineOptions o;
    ASSERT_TRUE(loadRefLineOptions(p, RefLineKind::Vertical, 1, o));
    o.position.text = QStringLiteral("0.3");
    o.width = 5;
    o.color = {1, 2, 3};
    o.style = PL_STYLE_DOT;
    RefLineChanged changed;
    changed.color = true;
    // Position and width are always written. The colour is written because it is flagged, and the
    // unflagged style is not.
    ASSERT_TRUE(applyRefLineOptions(p, RefLineKind::Vertical, 1, o, changed));
    EXPECT_EQ(p.vlines[1].ends.x0, 0.3);
    EXPECT_EQ(p.vlines[1].width, 5);
    EXPECT_EQ(p.vlines[1].color, (pl_rgb{1, 2, 3}));
    EXPECT_EQ(applyRefLineStyleToAll(p, RefLineKind::Vertical, o, changed), 2);
    EXPECT_EQ(p.vlines[0].width, 5);
    EXPECT_EQ(p.vlines[0].color, (pl_rgb{1, 2, 3}));
    EXPECT_EQ(p.vlines[0].style, 0x02);  // the style was not chosen
    EXPECT_EQ(p.vlines[0].ends.x0, 0.1);
    // There are no horizontal lines, so index 0 of that list is rejected.
    EXPECT_FALSE(applyRefLineOptions(p, RefLineKind::Horizontal, 0, o, changed));
}

TEST(RefLineTest, UneditedTextsKeepTheExactValue) {
    Graph g;
    plot_t& p = g.p();
    RefLineOptions o = lineAt(0);
    addRefLine(p, RefLineKind::Horizontal, o);
    // This value has more digits than the shown text carries. Parsing the text back would change
    // it.
    p.hlines[0].ends.y0 = 0.123456789012345;
    p.hlines[0].ends.y1 = 0.123456789012345;
    loadRefLineOptions(p, RefLineKind::Horizontal, 0, o);
    // Nothing was edited and no picker was flagged. The exact stored double survives because
    // unedited texts are not parsed again.
    applyRefLineOptions(p, RefLineKind::Horizontal, 0, o, {});
    EXPECT_EQ(p.hlines[0].ends.y0, 0.123456789012345);
}

// ---------------------------------------------------------------------------
// Scale page

TEST(ScaleOptionsTest, LabelFormats) {
    struct Case {
        int pre, suf;
        LabelFormatKind kind;
        const char* format;
    };
    // A digit count above 9 or below 0, or the None kind, gives an empty format. With 0 and 0,
    // Decimal drops the digits completely and gives "%f".
    const Case cases[] = {
        {2, 3, LabelFormatKind::Decimal, "%2.3f"}, {0, 2, LabelFormatKind::Scientific, "%.2e"},
        {4, 0, LabelFormatKind::Decimal, "%4.0f"}, {0, 0, LabelFormatKind::Decimal, "%f"},
        {0, 0, LabelFormatKind::General, "%g"},    {10, 0, LabelFormatKind::Decimal, ""},
        {1, -1, LabelFormatKind::Decimal, ""},     {1, 1, LabelFormatKind::None, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.format);
        EXPECT_EQ(buildLabelFormat(k.pre, k.suf, k.kind), QString::fromLatin1(k.format));
    }
    // Only a single digit 0 to 9 counts. Two digits, empty text and non-digits all give -1.
    EXPECT_EQ(labelDigits(QStringLiteral("7")), 7);
    EXPECT_EQ(labelDigits(QStringLiteral("10")), -1);
    EXPECT_EQ(labelDigits(QString()), -1);
    EXPECT_EQ(labelDigits(QStringLiteral("x")), -1);
}

TEST(ScaleOptionsTest, LoadReadsTheFormatBack) {
    struct Case {
        const char16_t* format;
        const char* pre;
        const char* suf;
        LabelFormatKind kind;
    };
    const Case cases[] = {
        {u"%2.3f", "2", "3", LabelFormatKind::Decimal},
        {u"%.2e", "0", "2", LabelFormatKind::Scientific},
        {u"%.5E", "0", "5", LabelFormatKind::Scientific},
        {u"%f", "0", "0", LabelFormatKind::Decimal},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pre);
        Graph g;
        ml_u16_copy(g.p().axes[PL_AXIS_TOP].format, PL_FORMAT_LEN, k.format);
        ScaleOptions o;
        ASSERT_TRUE(loadScaleOptions(g.p(), PL_AXIS_TOP, o));
        EXPECT_EQ(o.pre, QString::fromLatin1(k.pre));
        EXPECT_EQ(o.suf, QString::fromLatin1(k.suf));
        EXPECT_EQ(o.format, k.kind);
    }
}

TEST(ScaleOptionsTest, InvalidDigitsStopAfterTheRange) {
    Graph g;
    pl_axis& a = g.p().axes[PL_AXIS_BOTTOM];
    ScaleOptions o;
    loadScaleOptions(g.p(), PL_AXIS_BOTTOM, o);
    o.from.text = QStringLiteral("-2");
    o.to.text = QStringLiteral("5");
    o.log = true;
    // "12" is not a valid digit count, so apply returns false. The range is written before that
    // check and the scale and format after it, so the log switch and the format stay as before.
    o.pre = QStringLiteral("12");
    EXPECT_FALSE(applyScaleOptions(g.p(), PL_AXIS_BOTTOM, o));
    EXPECT_EQ(a.min, -2);
    EXPECT_EQ(a.max, 5);
    EXPECT_EQ(a.scale, PL_SCALE_LINEAR);
    EXPECT_EQ(text(a.format, PL_FORMAT_LEN), QStringLiteral("%.3f"));

    o.pre = QStringLiteral("1");
    o.format = LabelFormatKind::None;
    // The None kind also fails the format step.
    EXPECT_FALSE(applyScaleOptions(g.p(), PL_AXIS_BOTTOM, o));

    o.format = LabelFormatKind::Scientific;
    o.absolute = true;
    // The range is written only when From is below To. 9 is not below 5, so min stays -2 while the
    // rest of the page is still applied.
    o.from.text = QStringLiteral("9");  // not below To: the range stays
    EXPECT_TRUE(applyScaleOptions(g.p(), PL_AXIS_BOTTOM, o));
    EXPECT_EQ(a.min, -2);
    // Pre "1" with the suffix loaded from the default "%.3f" (3) builds "%1.3e".
    EXPECT_EQ(text(a.format, PL_FORMAT_LEN), QStringLiteral("%1.3e"));
    EXPECT_EQ(a.scale, PL_SCALE_LOG);
    // Switching to logarithmic sets 9 minor divisions, as on the axes page.
    EXPECT_EQ(a.minor_divisions, 9);
    EXPECT_EQ(a.absolute, 1);
}

// The round-limits switch belongs to the whole graph: every axis's page shows
// it, and it is written like the range, also when the format stops the page.
TEST(ScaleOptionsTest, RoundLimitsSwitchIsTheGraphs) {
    Graph g;
    ScaleOptions o;
    loadScaleOptions(g.p(), PL_AXIS_LEFT, o);
    EXPECT_FALSE(o.roundLimits);  // off in a graph that does not set it
    o.roundLimits = true;
    o.pre = QStringLiteral("12");
    // The format fails, but round_limits has already been written by then, in the same way as the
    // range.
    EXPECT_FALSE(applyScaleOptions(g.p(), PL_AXIS_LEFT, o));
    EXPECT_EQ(g.p().round_limits, 1);
    ScaleOptions bottom;
    loadScaleOptions(g.p(), PL_AXIS_BOTTOM, bottom);
    // Another axis's page reads the same graph-wide switch, so it now shows it as on.
    EXPECT_TRUE(bottom.roundLimits);
    bottom.roundLimits = false;
    EXPECT_TRUE(applyScaleOptions(g.p(), PL_AXIS_BOTTOM, bottom));
    EXPECT_EQ(g.p().round_limits, 0);
}

TEST(ScaleOptionsTest, RangeTexts) {
    struct Case {
        const char* what;
        QString from;
        double min;
    };
    // A range text of up to 29 characters is parsed. From 30 characters on, and for any text that
    // is not a number, the limit becomes 0.
    const Case cases[] = {
        {"29 characters", QStringLiteral("-") + QString(27, u'0') + u'1', -1},
        {"30 characters count as 0", QStringLiteral("-") + QString(28, u'0') + u'1', 0},
        {"not a number", QStringLiteral("abc"), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Graph g;
        g.p().axes[PL_AXIS_LEFT].min = 0.5;
        ScaleOptions o;
        loadScaleOptions(g.p(), PL_AXIS_LEFT, o);
        o.from.text = k.from;
        applyScaleOptions(g.p(), PL_AXIS_LEFT, o);
        EXPECT_EQ(g.p().axes[PL_AXIS_LEFT].min, k.min);
    }
    // A range shown with "%.3f" keeps its exact ends while left as shown.
    Graph g;
    pl_axis& a = g.p().axes[PL_AXIS_LEFT];
    a.min = 0.00012;
    a.max = 0.00047;
    ScaleOptions o;
    loadScaleOptions(g.p(), PL_AXIS_LEFT, o);
    EXPECT_EQ(o.from.text, QStringLiteral("0.000"));
    // Both texts are unchanged from load, so apply keeps the exact stored ends instead of the
    // rounded text.
    EXPECT_TRUE(applyScaleOptions(g.p(), PL_AXIS_LEFT, o));
    EXPECT_EQ(a.min, 0.00012);
    EXPECT_EQ(a.max, 0.00047);
}

// ---------------------------------------------------------------------------
// General page

TEST(GeneralOptionsTest, MaximumPointsAreCorrected) {
    struct Case {
        const char* text;
        int stored;
    };
    // The stored count is clamped to 32..1024: "5" becomes 32 and "9999" becomes 1024. Empty,
    // negative or non-numeric text also falls back to 32.
    const Case cases[] = {{"5", 32},      {"32", 32}, {"500", 500}, {"1024", 1024},
                          {"9999", 1024}, {"", 32},   {"-7", 32},   {"x1", 32}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        Graph g;
        GeneralOptions o;
        loadGeneralOptions(g.p(), o);
        EXPECT_EQ(o.maxPoints, QStringLiteral("128"));
        o.maxPoints = QString::fromLatin1(k.text);
        // apply returns the maximum it stored, so the page can show the corrected value.
        EXPECT_EQ(applyGeneralOptions(g.p(), o, {}), k.stored);
        EXPECT_EQ(g.p().max_points, k.stored);
    }
}

TEST(GeneralOptionsTest, TitleAndColours) {
    Graph g;
    GeneralOptions o;
    loadGeneralOptions(g.p(), o);
    o.title = QStringLiteral("Cell 7");
    o.showTitle = true;
    o.titleColor = {128, 128, 0};
    o.areaColor = {0, 128, 128};
    o.frameColor = {1, 1, 1};
    GeneralChanged changed;
    // The title colour and the area colour are flagged, so both are written. The frame colour is
    // not flagged.
    changed.titleColor = changed.areaColor = true;
    applyGeneralOptions(g.p(), o, changed);
    EXPECT_EQ(text(g.p().title.text, PL_TEXT_LEN), QStringLiteral("Cell 7"));
    EXPECT_EQ(g.p().show_title, 1);
    EXPECT_EQ(g.p().title.font.color, (pl_rgb{128, 128, 0}));
    EXPECT_EQ(g.p().area_color, (pl_rgb{0, 128, 128}));
    // The unflagged frame colour keeps its value at the defaults.
    EXPECT_EQ(g.p().frame_color, (pl_rgb{255, 255, 255}));
}

// ---------------------------------------------------------------------------

TEST(SetAsDefaultTest, TheWholeGraphBecomesTheSavedDefault) {
    jmtest::TempDir dir;
    Application app;
    // Points the application at the temporary folder so the default file is written there and not
    // among real settings.
    ASSERT_TRUE(app.setSettingsFolder(QString::fromStdString(dir.path().string())));
    Graph g;
    ml_u16_copy(g.p().title.text, PL_TEXT_LEN, u"Default title");
    g.p().axes[PL_AXIS_LEFT].scale = PL_SCALE_LOG;
    g.p().area_color = {0, 128, 128};
    setGraphAsDefault(app, *g.graph);
    const plot_t& d = app.defaultGraphRecord().image;
    EXPECT_EQ(text(d.title.text, PL_TEXT_LEN), QStringLiteral("Default title"));
    // The saved default keeps no curves even though the graph had two, while title, scale and
    // colours are carried over.
    EXPECT_EQ(d.curve_count, 0);
    // The default file has a fixed byte size, checked before it is read back.
    ASSERT_EQ(std::filesystem::file_size(dir.file("plotdef.par")), 35616u);
    auto read = std::make_unique<pl_graph>();
    // Reads the default file back from the folder into a fresh graph, to show that the logarithmic
    // scale and the area colour were written to disk.
    ASSERT_TRUE(loadDefaultGraphFile(QString::fromStdString(dir.path().string()), *read));
    EXPECT_EQ(read->image.axes[PL_AXIS_LEFT].scale, PL_SCALE_LOG);
    EXPECT_EQ(read->image.area_color, (pl_rgb{0, 128, 128}));
}

}  // namespace

/*
 * Tests how a measured I-V characteristic is turned into photovoltaic figures: each case fills a
 * fresh test document's columns, and evaluatePvPerformance reports an outcome code plus ISC, VOC,
 * the maximum-power point and the fill factor. runPvPerformancesCommand evaluates the document,
 * writes its messages through the test environment, and on success sets the second horizontal and
 * vertical lines of the graph as the maximum-power marks. The figures then pass through
 * makePvDialogTexts into display strings, which pvCopyText turns into clipboard text.
 */
#include "fitting/pv_performance.h"

#include <gtest/gtest.h>

#include "fitting_test_support.h"

using fittest::Environment;

namespace {

// One characteristic with its expected outcome code; the name goes to SCOPED_TRACE so a failing
// row can be identified.
struct EvaluationCase {
    const char* name;
    std::vector<double> v;
    std::vector<double> i;
    int outcome;
};

// Six points are reported as invalid data, while every seven-point case gets past that check and
// fails on its ends or on the walk toward short circuit.
TEST(PvEvaluation, OutcomesOfInvalidAndInadequateCharacteristics) {
    const EvaluationCase cases[] = {
        {"six points",
         {-0.1, 0, 0.1, 0.2, 0.3, 0.4},
         {-1, -1, -0.9, -0.5, 0.1, 0.5},
         kPvInvalidData},
        {"starts at a positive voltage",
         {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7},
         {-1, -1, -0.9, -0.5, 0.1, 0.5, 0.8},
         kPvBadEnds},
        {"starts at a positive current",
         {-0.1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6},
         {0.1, -1, -0.9, -0.5, 0.1, 0.5, 0.8},
         kPvBadEnds},
        {"never reaches open circuit",
         {-0.1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6},
         {-1, -1, -0.99, -0.9, -0.8, -0.5, -0.1},
         kPvBadEnds},
        {"ends at a negative voltage",
         {-0.7, -0.6, -0.5, -0.4, -0.3, -0.2, -0.1},
         {-1, -1, -1, -1, -1, -1, 0},
         kPvBadEnds},
        {"positive current before short circuit stops the walk",
         {-0.3, -0.2, -0.1, 0.1, 0.2, 0.3, 0.4},
         {-1, 0.5, -1, -0.9, -0.5, 0.1, 0.5},
         kPvInadequate},
        {"dark diode: no power quadrant",
         {-0.2, -0.1, 0, 0.1, 0.2, 0.3, 0.4},
         {-1e-9, -1e-9, 0, 1e-6, 1e-4, 1e-2, 1},
         kPvInadequate},
    };
    for (const EvaluationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own environment and document, so nothing set by an earlier row
        // carries into the next.
        Environment env;
        auto doc = env.newDocument();
        fittest::setData(*doc, c.v, c.i);
        EXPECT_EQ(evaluatePvPerformance(*doc).outcome, c.outcome);
    }
}

TEST(PvEvaluation, ColumnsThatNeverHeldDataAreInvalid) {
    Environment env;
    auto doc = env.newDocument();  // 51 empty rows
    EXPECT_EQ(evaluatePvPerformance(*doc).outcome, kPvInvalidData);
    // The pointer overload also gives invalid data when both inputs are null.
    EXPECT_EQ(evaluatePvPerformance(nullptr, nullptr).outcome, kPvInvalidData);
}

TEST(PvEvaluation, FiguresFromTheStraddlingPoints) {
    Environment env;
    auto doc = env.newDocument();
    // ISC from (-0.1, -1.0) and (0.05, -0.98); VOC from 0.4 (I = 0 at V > 0) and
    // 0.3; the maximum power at 0.3 V (0.3 x 0.8 = 0.24 > 0.2 x 0.95 = 0.19).
    fittest::setData(*doc, {-0.1, 0.05, 0.2, 0.3, 0.4, 0.5, 0.6},
                     {-1.0, -0.98, -0.95, -0.8, 0.0, 0.3, 0.9});
    const PvPerformance p = evaluatePvPerformance(*doc);
    ASSERT_EQ(p.outcome, kPvSuccess);
    // ISC is the mean magnitude of the two currents whose voltages straddle 0 V: (1.0 + 0.98) / 2
    // = 0.99. scIndex is the later point of that pair.
    EXPECT_EQ(p.isc, -(-1.0 + -0.98) / 2);
    EXPECT_EQ(p.scIndex, 1);
    EXPECT_EQ(p.voc, (0.3 + 0.4) / 2);
    EXPECT_EQ(p.ocIndex, 4);
    EXPECT_EQ(p.vm, 0.3);
    EXPECT_EQ(p.im, 0.8);
    EXPECT_EQ(p.mpIndex, 3);
    EXPECT_EQ(p.pm, std::fabs(-0.8 * 0.3));
    // The fill factor is in percent: 0.24 × 100 / (0.35 × 0.99) ≈ 69.3.
    EXPECT_EQ(p.ff, 0.8 * 0.3 * 100 / (p.voc * p.isc));
}

TEST(PvEvaluation, ZeroVoltageFixesShortCircuitAndEqualPowersKeepTheFirstPoint) {
    Environment env;
    auto doc = env.newDocument();
    // V = 0 with I < 0 fixes ISC; 0.2 x 0.6 and 0.3 x 0.4 are both 0.12.
    fittest::setData(*doc, {-0.1, 0.0, 0.2, 0.3, 0.35, 0.4, 0.5},
                     {-0.7, -0.65, -0.6, -0.4, -0.1, 0.2, 0.5});
    const PvPerformance p = evaluatePvPerformance(*doc);
    ASSERT_EQ(p.outcome, kPvSuccess);
    EXPECT_EQ(p.scIndex, 1);
    // The expected value is the mean magnitude at -0.1 V and 0 V: (0.7 + 0.65) / 2 = 0.675.
    EXPECT_EQ(p.isc, 0.675);
    // Index 2 wins the tie with index 3, so a later point must have strictly greater power to
    // replace the maximum.
    EXPECT_EQ(p.mpIndex, 2);
    EXPECT_EQ(p.vm, 0.2);
}

TEST(PvEvaluation, RectangleGivesFillFactorOfOneHundred) {
    Environment env;
    auto doc = env.newDocument();
    fittest::setData(*doc, {-0.5, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0}, {-1, -1, -1, -1, 1, 1, 1});
    const PvPerformance p = evaluatePvPerformance(*doc);
    ASSERT_EQ(p.outcome, kPvSuccess);
    // VOC = 1.75 from the straddling pair, VM = 1.5: FF below 100 by the ratio.
    EXPECT_DOUBLE_EQ(p.ff, 1.5 * 1 * 100 / (1.75 * 1));
    // The point with I = 0 at 1.0 V gives VOC = 1.0 exactly, and the maximum power is 1.0 V × 1 A.
    // The fill factor is therefore 1 × 100 / (1 × 1) = 100.
    fittest::setData(*doc, {-0.5, 0.0, 0.5, 1.0, 1.0, 1.5, 2.0}, {-1, -1, -1, -1, 0, 1, 1});
    EXPECT_DOUBLE_EQ(evaluatePvPerformance(*doc).ff, 100.0);
}

TEST(PvCommand, SuccessMarksTheMaximumPowerRectangle) {
    Environment env;
    auto doc = env.newDocument();
    ASSERT_TRUE(fittest::loadExample(*doc));
    plot_t& g = doc->graph().image;
    // A colour, a far end and a hidden flag are preset so the checks below can show what the
    // command keeps and what it resets.
    g.hlines[1].color = {1, 2, 3};
    g.vlines[1].ends.x1 = 42;  // the end the marks do not set
    g.hlines[1].flags = PL_HIDDEN;

    const PvPerformance p = runPvPerformancesCommand(*doc);
    ASSERT_EQ(p.outcome, kPvSuccess);
    EXPECT_TRUE(env.messages().isEmpty());
    EXPECT_EQ(g.hline_count, 2);
    EXPECT_EQ(g.vline_count, 2);
    EXPECT_EQ(g.hlines[1].flags, 0);
    EXPECT_EQ(g.hlines[1].ends.x0, 0);
    // The mark sits at -im, because im holds the magnitude of a current that is negative in the
    // power quadrant.
    EXPECT_EQ(g.hlines[1].ends.y0, -p.im);
    EXPECT_EQ(g.hlines[1].ends.x1, p.vm);
    EXPECT_EQ(g.hlines[1].color, (pl_rgb{1, 2, 3}));
    EXPECT_EQ(g.vlines[1].ends.x0, p.vm);
    EXPECT_EQ(g.vlines[1].ends.y0, -p.im);
    EXPECT_EQ(g.vlines[1].ends.y1, 0);
    EXPECT_EQ(g.vlines[1].ends.x1, 42);
    // The example: ISC from rows 2 and 3, VOC between 0.5633 and 0.5736.
    EXPECT_EQ(p.isc, 0.7605);
    EXPECT_EQ(p.voc, (0.5633 + 0.5736) / 2);
    EXPECT_EQ(p.vm, 0.4590);
    EXPECT_EQ(p.im, 0.6755);
}

TEST(PvCommand, FailuresAreReportedAndHideTheMarks) {
    struct Case {
        const char* name;
        std::vector<double> v, i;
        const char* message;
        MessageIcon icon;
    } const cases[] = {
        {"six points",
         {-0.1, 0, 0.1, 0.2, 0.3, 0.4},
         {-1, -1, -0.9, -0.5, 0.1, 0.5},
         "Cannot evaluate PV performances: invalid data.",
         MessageIcon::Warning},
        {"starts at 0.1 V",
         {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7},
         {-1, -1, -0.9, -0.5, 0.1, 0.5, 0.8},
         "Cannot evaluate PV performances: inadequate I-V characteristic.",
         MessageIcon::Information},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env;
        auto doc = env.newDocument();
        fittest::setData(*doc, c.v, c.i);
        // Two lines of each kind are preset, so the drop to one shows that a failure removes the
        // marks.
        doc->graph().image.hline_count = 2;
        doc->graph().image.vline_count = 2;
        EXPECT_NE(runPvPerformancesCommand(*doc).outcome, kPvSuccess);
        ASSERT_EQ(env.messages().size(), 1);
        EXPECT_EQ(env.messages().front(), QString::fromLatin1(c.message));
        // Invalid data comes with a warning icon. The bad-ends case is reported as an inadequate
        // characteristic with an information icon.
        EXPECT_EQ(env.lastIcon(), c.icon);
        EXPECT_EQ(doc->graph().image.hline_count, 1);
        EXPECT_EQ(doc->graph().image.vline_count, 1);
    }
}

TEST(PvDialog, TextsAndCopyText) {
    // Only five fields are set; the PM text is derived from vm × im.
    PvPerformance p;
    p.isc = 0.7605;
    p.voc = 0.57345;
    p.im = 0.6755;
    p.vm = 0.459;
    p.ff = 71.09;
    const PvDialogTexts t = makePvDialogTexts(p);
    // Currents and power use a mantissa-exponent form, while voltages and FF are shown as plain
    // decimals.
    EXPECT_EQ(t.isc, QStringLiteral("7.605e-1"));
    EXPECT_EQ(t.voc, QStringLiteral("0.57345"));
    EXPECT_EQ(t.im, QStringLiteral("6.755e-1"));
    EXPECT_EQ(t.vm, QStringLiteral("0.459"));
    EXPECT_EQ(t.pm, QStringLiteral("3.10055e-1"));  // 0.459 x 0.6755 = 0.3100545
    EXPECT_EQ(t.ff, QStringLiteral("71.09"));
    // The copy text is a tab-separated header row and a value row, each ending in CR LF.
    EXPECT_EQ(pvCopyText(t),
              QStringLiteral("ISC (A)\tVOC (V)\tIM (A)\tVM (V)\tPM (W)\tFF (%)\r\n"
                             "7.605e-1\t0.57345\t6.755e-1\t0.459\t3.10055e-1\t71.09\r\n"));
}

TEST(PvDialog, CopyTextCarriesTheInfinitySign) {
    PvPerformance p;
    // An infinite fill factor is shown as the infinity sign.
    p.ff = HUGE_VAL;
    const QString copy = pvCopyText(makePvDialogTexts(p));
    EXPECT_TRUE(copy.endsWith(QStringLiteral("\t\u221E\r\n")));
    // The sign must reach the clipboard as its UTF-8 bytes, not as a substitute character.
    EXPECT_EQ(copy.toUtf8().right(6), QByteArray("\t\xE2\x88\x9E\r\n"));
}

}  // namespace

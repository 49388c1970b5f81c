/*
 * Tests the I–V calculation dialog and the command that runs it. Each test builds a fresh
 * environment and document and loads the document's first fit record into an IvCalculation. It
 * then sets box texts, calls apply or ok, and checks the two data columns, the fit record, the
 * messages and the graph marks. open must succeed before the boxes are read or apply is called.
 * runCalculateIvCommand drives the dialog through a callback that plays the user's part. A refused
 * run must leave the document's data bytes unchanged and report exactly one error message.
 */
#include "fitting/iv_calculation.h"

#include <gtest/gtest.h>

#include "fitting/pv_performance.h"
#include "fitting_test_support.h"

using fittest::Environment;

namespace {

// A dialog opened on a new document's fit record.
struct Dialog {
    Environment env;
    // Members are initialised in declaration order, so env exists before newDocument is called and
    // doc exists before calc binds to it; reordering these fields would use an uninitialised
    // member.
    std::unique_ptr<Document> doc = env.newDocument();
    IvCalculation calc{*doc};

    // Copies params and extra of fit record 0 into the dialog, then opens it; the result is false
    // when open refuses the data, as in the 2- and 513-point cases below.
    bool open() {
        const fit_t& fit = doc->data()->fits[0];
        calc.setRecord(fit.params, fit.extra);
        return calc.open();
    }
};

TEST(IvCalculationOpening, ShowsTheRecordWithTheNumberRule) {
    Dialog d;
    ASSERT_TRUE(d.open());
    // The new document's rows are empty (mask 255): the sweep keeps 0 and 1.
    EXPECT_EQ(d.calc.text(IvCalculation::kInitial), QStringLiteral("0"));
    EXPECT_EQ(d.calc.text(IvCalculation::kFinal), QStringLiteral("1"));
    EXPECT_EQ(d.calc.text(IvCalculation::kPoints), QStringLiteral("51"));
    EXPECT_EQ(d.calc.text(IvCalculation::kIsc), QStringLiteral("0.001"));
    // The expected texts are the new record's start values; large and small values show in
    // exponent form such as 1e+6 and 1e-12.
    EXPECT_EQ(d.calc.text(IvCalculation::kRp), QStringLiteral("1e+6"));
    EXPECT_EQ(d.calc.text(IvCalculation::kIs1), QStringLiteral("1e-12"));
    EXPECT_EQ(d.calc.text(IvCalculation::kN1), QStringLiteral("1"));
    EXPECT_EQ(d.calc.text(IvCalculation::kIs2), QStringLiteral("1e-12"));
    EXPECT_EQ(d.calc.text(IvCalculation::kN2), QStringLiteral("2"));
    EXPECT_EQ(d.calc.text(IvCalculation::kRs), QStringLiteral("10"));
    EXPECT_EQ(d.calc.text(IvCalculation::kTemperature), QStringLiteral("300"));
    EXPECT_EQ(d.calc.text(IvCalculation::kBandgap), QStringLiteral("1.12"));
    // Opening does not count as an edit, so Apply stays disabled until a box changes.
    EXPECT_FALSE(d.calc.isEdited());
    EXPECT_FALSE(d.calc.isApplyEnabled());
}

TEST(IvCalculationOpening, SweepFromUnmaskedEndsAndBandgapCorrection) {
    Dialog d;
    fittest::setData(*d.doc, {-0.25, 0, 0.25, 0.5}, {0, 0, 0, 0});
    // extra[4] holds the band gap, as the rescaling test below shows, so opening replaces 25 with
    // 1.12 and records 1.12 as lastBandgap.
    d.doc->data()->fits[0].extra[4] = 25;  // outside [0.01, 20]
    ASSERT_TRUE(d.open());
    EXPECT_EQ(d.calc.text(IvCalculation::kInitial), QStringLiteral("-0.25"));
    EXPECT_EQ(d.calc.text(IvCalculation::kFinal), QStringLiteral("0.5"));
    // The points box takes the row count of the data, here 4.
    EXPECT_EQ(d.calc.text(IvCalculation::kPoints), QStringLiteral("4"));
    EXPECT_EQ(d.calc.text(IvCalculation::kBandgap), QStringLiteral("1.12"));
    EXPECT_EQ(d.calc.lastBandgap(), 1.12);

    // Descending ends keep the previous sweep.
    Dialog e;
    fittest::setData(*e.doc, {0.5, 0.25, 0, -0.25}, {0, 0, 0, 0});
    ASSERT_TRUE(e.open());
    EXPECT_EQ(e.calc.text(IvCalculation::kInitial), QStringLiteral("0"));
    EXPECT_EQ(e.calc.text(IvCalculation::kFinal), QStringLiteral("1"));
}

TEST(IvCalculationOpening, RefusesColumnsOutsideThreeTo512Points) {
    // 2 and 513 are the nearest counts on either side of the accepted 3 to 512 range.
    for (int n : {2, 513}) {
        SCOPED_TRACE(n);
        Dialog d;
        fittest::setData(*d.doc, std::vector<double>(size_t(n), 0.0),
                         std::vector<double>(size_t(n), 0.0));
        EXPECT_FALSE(d.open());
        EXPECT_EQ(d.env.messages(),
                  QStringList{QStringLiteral("Cannot show the calculation dialog: invalid data.")});
    }
}

TEST(IvCalculationApply, ValidationInOrderLeavesTheColumnsAlone) {
    struct Case {
        IvCalculation::Box box;
        const char* text;
        const char* message;
    } const cases[] = {
        {IvCalculation::kPoints, "2", "Invalid number of points."},
        {IvCalculation::kPoints, "513", "Invalid number of points."},
        {IvCalculation::kPoints, "", "Invalid number of points."},
        {IvCalculation::kFinal, "0", "Invalid sweep value."},
        {IvCalculation::kInitial, "-100.5", "Invalid sweep value."},
        {IvCalculation::kIsc, "-0.5", "Invalid ISC value."},
        {IvCalculation::kIsc, "10000.5", "Invalid ISC value."},
        {IvCalculation::kRp, "0.0009", "Invalid RP value."},
        {IvCalculation::kIs1, "0", "Invalid IS1 value."},
        {IvCalculation::kN1, "0.9", "Invalid n1 value."},
        {IvCalculation::kIs2, "1.5", "Invalid IS2 value."},
        {IvCalculation::kN2, "21", "Invalid n2 value."},
        {IvCalculation::kRs, "-1", "Invalid RS value."},
        {IvCalculation::kTemperature, "1301", "Invalid temperature value."},
        {IvCalculation::kBandgap, "0.001", "Invalid bandgap value."},
        // A text of 30 characters reads as 0.
        {IvCalculation::kTemperature, "300.000000000000000000000000000",
         "Invalid temperature value."},
    };
    // Each case gets its own Dialog, so one case's messages or edits cannot reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Dialog d;
        ASSERT_TRUE(d.open());
        // Raw bytes are compared, so any change to values, masks or status counts as a failure.
        const std::string before = fittest::dataBytes(*d.doc);
        d.calc.setText(c.box, QString::fromLatin1(c.text));
        EXPECT_FALSE(d.calc.apply());
        EXPECT_EQ(d.env.messages(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(d.env.lastIcon(), MessageIcon::Error);
        EXPECT_EQ(fittest::dataBytes(*d.doc), before);
        // A refused apply must not count as a calculation and must leave busy at 0.
        EXPECT_FALSE(d.calc.hasCalculated());
        EXPECT_EQ(d.doc->busy, 0);
    }
    // The first failing check is the one reported.
    Dialog d;
    ASSERT_TRUE(d.open());
    // ISC comes before the band gap in the check order listed above, so only the ISC message is
    // expected.
    d.calc.setText(IvCalculation::kBandgap, QStringLiteral("0"));
    d.calc.setText(IvCalculation::kIsc, QStringLiteral("-1"));
    d.calc.apply();
    EXPECT_EQ(d.env.messages(), QStringList{QStringLiteral("Invalid ISC value.")});
}

TEST(IvCalculationApply, SweepEvaluatesTheTwoDiodeModel) {
    Dialog d;
    ASSERT_TRUE(d.open());
    d.calc.setText(IvCalculation::kInitial, QStringLiteral("-0.2"));
    d.calc.setText(IvCalculation::kFinal, QStringLiteral("0.6"));
    d.calc.setText(IvCalculation::kPoints, QStringLiteral("9"));
    d.calc.setText(IvCalculation::kIsc, QStringLiteral("0.76"));
    d.calc.setText(IvCalculation::kRs, QStringLiteral("0.036"));
    d.calc.setText(IvCalculation::kRp, QStringLiteral("53"));
    d.calc.setText(IvCalculation::kIs1, QStringLiteral("3.2e-7"));
    d.calc.setText(IvCalculation::kN1, QStringLiteral("1.48"));
    ASSERT_TRUE(d.calc.isApplyEnabled());
    ASSERT_TRUE(d.calc.apply());
    EXPECT_TRUE(d.calc.hasCalculated());
    EXPECT_FALSE(d.calc.isApplyEnabled());
    EXPECT_TRUE(d.env.messages().isEmpty());

    const vector_t& v = d.doc->data()->data[0];
    const vector_t& i = d.doc->data()->data[1];
    ASSERT_EQ(v.count, 9);
    ASSERT_EQ(i.count, 9);
    // (0.6 − (−0.2)) / 8 = 0.1 V, so the 9 points run −0.2, −0.1, …, 0.6.
    const double step = (0.6 - -0.2) / 8;
    for (int j = 0; j < 9; ++j) {
        SCOPED_TRACE(j);
        const double x = -0.2 + j * step;
        // The parameter slots follow the boxes: ISC 0.76, RP 53, IS1 3.2e-7, n1 1.48, IS2 1e-12,
        // n2 2, RS 0.036; IS2 and n2 keep the new record's values.
        double p[8] = {0.76, 53, 3.2e-7, 1.48, 1e-12, 2, 0.036, 0};
        // The extra slots carry the point's voltage, T = 300 K and the record's −10 to 10 current
        // range.
        double e[8] = {x, 300, -10, 10, 0, 0, 0, 0};
        EXPECT_EQ(v.values[j], x);
        // T = 300 K: the working-temperature currents are the 300 K ones up
        // to the rounding of the scale factor, which the root finder's
        // tolerance (1e-9 A) may carry into the current.
        EXPECT_NEAR(i.values[j], ml_model_value(ML_MODEL_TWO_DIODE, p, 7, e, x), 1e-9);
        // Every calculated row is unmasked, and both columns end with status 0.
        EXPECT_EQ(v.masks[j], 0);
        EXPECT_EQ(i.masks[j], 0);
    }
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(i.status, 0);
    // The new document's columns had never held data: the graph window opens.
    EXPECT_TRUE(d.calc.graphWindowRequested());
    // An illuminated characteristic: the maximum-power marks are shown.
    EXPECT_EQ(d.doc->graph().image.hline_count, 2);
    EXPECT_EQ(d.doc->graph().image.vline_count, 2);
    const PvPerformance p = evaluatePvPerformance(*d.doc);
    // The second vertical line sits at the maximum-power voltage that evaluatePvPerformance
    // reports.
    EXPECT_EQ(d.doc->graph().image.vlines[1].ends.x0, p.vm);
}

TEST(IvCalculationApply, ZeroVoltageAndZeroIscGiveZeroCurrent) {
    Dialog d;
    ASSERT_TRUE(d.open());
    d.calc.setText(IvCalculation::kInitial, QStringLiteral("-0.5"));
    d.calc.setText(IvCalculation::kFinal, QStringLiteral("0.5"));
    // Three points over −0.5 to 0.5 put the middle row exactly at 0 V.
    d.calc.setText(IvCalculation::kPoints, QStringLiteral("3"));
    d.calc.setText(IvCalculation::kIsc, QStringLiteral("0"));
    ASSERT_TRUE(d.calc.apply());
    // At 0 V with ISC 0 the current is exactly 0; at −0.5 V it is negative.
    EXPECT_EQ(d.doc->data()->data[1].values[1], 0.0);
    EXPECT_LT(d.doc->data()->data[1].values[0], 0.0);
    // A dark characteristic: one reference line of each kind.
    EXPECT_EQ(d.doc->graph().image.hline_count, 1);
    EXPECT_EQ(d.doc->graph().image.vline_count, 1);
}

TEST(IvCalculationApply, ColumnsShrinkAndGrow) {
    // 4 shrinks and 200 grows the new document's 51-row columns. Either way the last voltage
    // reaches the final value 1 within rounding, and the last row is unmasked.
    for (int points : {4, 200}) {
        SCOPED_TRACE(points);
        Dialog d;
        ASSERT_TRUE(d.open());
        d.calc.setText(IvCalculation::kPoints, QString::number(points));
        ASSERT_TRUE(d.calc.apply());
        EXPECT_EQ(d.doc->data()->data[0].count, points);
        EXPECT_EQ(d.doc->data()->data[1].count, points);
        EXPECT_NEAR(d.doc->data()->data[0].values[points - 1], 1.0, 1e-15);
        EXPECT_EQ(d.doc->data()->data[1].masks[points - 1], 0);
    }
}

TEST(IvCalculationApply, BandgapChangeRescalesThe300KCurrents) {
    Dialog d;
    ASSERT_TRUE(d.open());
    d.calc.setText(IvCalculation::kIs2, QStringLiteral("0"));
    d.calc.setText(IvCalculation::kBandgap, QStringLiteral("1.5"));
    ASSERT_TRUE(d.calc.apply());
    double params[8], extra[8];
    d.calc.copyBack(params, extra);
    // 0.0258520287 is kT at 300 K (300 × 8.6173429e-5 eV). Going from 1.12 to 1.5 eV multiplies
    // the 300 K IS1 by exp(−0.38 / 0.02585) ≈ exp(−14.7) ≈ 4.1e-7, which turns 1e-12 into about
    // 4.1e-19.
    EXPECT_EQ(extra[5], 1e-12 * std::exp((1.12 - 1.5) / 0.0258520287));
    EXPECT_EQ(extra[6], 1e-42);  // 0 rescaled, then clamped
    EXPECT_EQ(extra[4], 1.5);
    EXPECT_EQ(d.calc.lastBandgap(), 1.5);
    // The clamped value is written back into the IS2 box as well.
    EXPECT_EQ(d.calc.text(IvCalculation::kIs2), QStringLiteral("1e-42"));
    // A second run at the same band gap does not rescale again.
    d.calc.setText(IvCalculation::kPoints, QStringLiteral("5"));
    ASSERT_TRUE(d.calc.apply());
    double params2[8], extra2[8];
    d.calc.copyBack(params2, extra2);
    EXPECT_EQ(extra2[6], 1e-42);
}

TEST(IvCalculationApply, TemperatureScalesTheSaturationCurrents) {
    struct Case {
        double t;
    } const cases[] = {{300}, {350}, {250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        Dialog d;
        ASSERT_TRUE(d.open());
        d.calc.setText(IvCalculation::kTemperature, QString::number(c.t));
        ASSERT_TRUE(d.calc.apply());
        double params[8], extra[8];
        d.calc.copyBack(params, extra);
        // (T/300)^3 exp(Eg/kT300 - Eg/kT) with Eg = 1.12 eV.
        const double kt = c.t * 8.6173429e-5;
        const double expected = std::pow(c.t / 300, 3) * std::exp(1.12 / 0.0258520287 - 1.12 / kt);
        EXPECT_NEAR(params[2] / 1e-12, expected, 1e-9 * expected);
        EXPECT_NEAR(params[4] / 1e-12, expected, 1e-9 * expected);
        // The working-temperature currents go to params, while extra[5] keeps the 300 K IS1 and
        // extra[1] keeps the temperature.
        EXPECT_EQ(extra[5], 1e-12);
        EXPECT_EQ(extra[1], c.t);
    }
}

TEST(IvCalculationApply, DoesNothingWhileTheDocumentIsBusy) {
    Dialog d;
    ASSERT_TRUE(d.open());
    d.doc->busy = 1;
    d.calc.setText(IvCalculation::kPoints, QStringLiteral("7"));
    EXPECT_FALSE(d.calc.apply());
    // 51 is the new document's row count, so the busy apply changed nothing.
    EXPECT_EQ(d.doc->data()->data[0].count, 51);
    EXPECT_EQ(d.doc->busy, 1);
    // Closing while busy asks first; only Yes closes.
    EXPECT_FALSE(d.calc.confirmClose());
    d.env.ui.answers.push_back(QuestionAnswer::Yes);
    EXPECT_TRUE(d.calc.confirmClose());
    ASSERT_EQ(d.env.ui.questions.size(), 2u);
    EXPECT_EQ(d.env.ui.questions[0].text, QStringLiteral("Stop calculation ?"));
    d.doc->busy = 0;
    // Once the document is no longer busy, closing needs no question.
    EXPECT_TRUE(d.calc.confirmClose());
}

TEST(IvCalculationApply, TypingFiltersLettersAndKeepsTwentyCharacters) {
    Dialog d;
    ASSERT_TRUE(d.open());
    d.calc.typeText(IvCalculation::kIsc, QStringLiteral("0.5 A/cm*x"));
    // The letters, '/' and '*' are dropped, while the digits, the point and the space are kept.
    EXPECT_EQ(d.calc.text(IvCalculation::kIsc), QStringLiteral("0.5 "));
    d.calc.typeText(IvCalculation::kRp, QStringLiteral("123456789012345678901234"));
    // 24 digits are cut to the 20-character limit.
    EXPECT_EQ(d.calc.text(IvCalculation::kRp).size(), 20);
    d.calc.typeText(IvCalculation::kPoints, QStringLiteral("12345678"));
    // The points box keeps only 6 characters.
    EXPECT_EQ(d.calc.text(IvCalculation::kPoints), QStringLiteral("123456"));
    EXPECT_TRUE(d.calc.isEdited());
}

TEST(CalculateCommand, CopiesTheResultIntoTheFitRecord) {
    Environment env;
    auto doc = env.newDocument();
    bool dialogShown = false;
    // The callback runs while the dialog is shown; ok applies the edits and closes the dialog,
    // after which the command copies the dialog's record into fits[0].
    EXPECT_TRUE(runCalculateIvCommand(*doc, [&](IvCalculation& calc) {
        dialogShown = true;
        calc.setText(IvCalculation::kTemperature, QStringLiteral("320"));
        calc.setText(IvCalculation::kIsc, QStringLiteral("0.5"));
        calc.ok();
    }));
    EXPECT_TRUE(dialogShown);
    const fit_t& fit = doc->data()->fits[0];
    EXPECT_EQ(doc->calculated, 1);
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(doc->rescaleRequest, 1);
    EXPECT_EQ(fit.params[0], 0.5);
    EXPECT_EQ(fit.extra[1], 320);
    EXPECT_EQ(fit.extra[5], 1e-12);
    EXPECT_GT(fit.params[2], 1e-12);  // IS1 at 320 K
    // IS1 and IS2 start from the same 300 K value of 1e-12 and scale by the same factor at 320 K,
    // so they come out equal.
    EXPECT_EQ(fit.params[2], fit.params[4]);
    // An ISC of 0.5 fits the −10 to 10 range, so the range is left as it was.
    EXPECT_EQ(fit.extra[2], -10);
    EXPECT_EQ(fit.extra[3], 10);
    EXPECT_TRUE(doc->isUndoAvailable());
}

TEST(CalculateCommand, WithoutACalculationTheDocumentStaysAsItWas) {
    Environment env;
    auto doc = env.newDocument();
    ASSERT_TRUE(fittest::loadExample(*doc));
    // calculated is set before the command so that the check below covers a document already
    // marked as calculated.
    doc->calculated = 1;
    const std::string before = fittest::dataBytes(*doc);
    EXPECT_FALSE(runCalculateIvCommand(*doc, [](IvCalculation& calc) {
        calc.setText(IvCalculation::kPoints, QStringLiteral("2"));
        calc.ok();  // fails validation, the dialog closes
    }));
    EXPECT_EQ(fittest::dataBytes(*doc), before);
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(doc->rescaleRequest, 0);
    // The undo and redo state is the same as after loadExample.
    EXPECT_TRUE(doc->isUndoAvailable());
    EXPECT_FALSE(doc->isRedoAvailable());
}

TEST(CalculateCommand, RefusesADocumentWithOneDataColumn) {
    Environment env;
    auto doc = env.newDocument();
    doc->data()->data_count = 1;
    // The one-column document is refused before the dialog appears; FAIL in the callback would
    // catch a shown dialog.
    EXPECT_FALSE(runCalculateIvCommand(*doc, [](IvCalculation&) { FAIL(); }));
    EXPECT_EQ(env.messages(),
              QStringList{QStringLiteral("Cannot show the calculation dialog: invalid data.")});
    // data_count is set back to 2 before the document is destroyed.
    doc->data()->data_count = 2;
}

}  // namespace

// A 60-cell module of 13.5 A: the cells box and an ISC beyond the current
// range, which the calculation widens (into the record with the parameters);
// the string's current is model 83's.
TEST(CalculateCommand, ModuleAbove10AWidensTheCurrentRange) {
    Environment env;
    auto doc = env.newDocument();
    EXPECT_TRUE(runCalculateIvCommand(*doc, [&](IvCalculation& calc) {
        EXPECT_EQ(calc.cellsText(), QStringLiteral("1"));
        calc.typeCells(QStringLiteral("6x0"));  // digits only
        // The cells box now reads 60, taken from the digits of "6x0".
        EXPECT_EQ(calc.cellsText(), QStringLiteral("60"));
        calc.setText(IvCalculation::kInitial, QStringLiteral("-1"));
        calc.setText(IvCalculation::kFinal, QStringLiteral("40"));
        calc.setText(IvCalculation::kPoints, QStringLiteral("42"));
        calc.setText(IvCalculation::kIsc, QStringLiteral("13.5"));
        calc.setText(IvCalculation::kRs, QStringLiteral("0.3"));
        calc.setText(IvCalculation::kRp, QStringLiteral("300"));
        calc.setText(IvCalculation::kIs1, QStringLiteral("5e-10"));
        calc.setText(IvCalculation::kN1, QStringLiteral("1.1"));
        calc.setText(IvCalculation::kIs2, QStringLiteral("0"));
        calc.ok();
    }));
    EXPECT_TRUE(env.messages().isEmpty()) << env.messages().join(QString()).toStdString();
    const fit_t& fit = doc->data()->fits[0];
    // ISC 13.5 lies beyond ±10, so the range widens to ±20; extra[7] holds the 60 cells.
    EXPECT_EQ(fit.extra[2], -20.0);
    EXPECT_EQ(fit.extra[3], 20.0);
    EXPECT_EQ(fit.extra[7], 60.0);
    const vector_t& v = doc->data()->data[0];
    const vector_t& i = doc->data()->data[1];
    ASSERT_EQ(v.count, 42);
    // 42 points over −1 to 40 give a step of 41 / 41 = 1 V, so row 1 is at 0 V, where the current
    // is −ISC.
    EXPECT_EQ(v.values[1], 0.0);
    EXPECT_NEAR(i.values[1], -13.5, 1e-9);
    double p[8] = {13.5, 300, fit.params[2], 1.1, fit.params[4], 2, 0.3, 0};
    double e[8] = {0, 300, -20, 20, 0, 0, 0, 60};
    // Row 30 is compared exactly against the all-cells model, using the record's IS1 and IS2 at
    // 300 K, the ±20 range and 60 cells in the last extra slot.
    EXPECT_EQ(i.values[30], ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, v.values[30]));

    // No cells: refused with its own message, nothing calculated.
    Environment env2;
    auto other = env2.newDocument();
    runCalculateIvCommand(*other, [&](IvCalculation& calc) {
        calc.typeCells(QString());
        // An empty cells box makes apply fail with its own message.
        EXPECT_FALSE(calc.apply());
    });
    EXPECT_EQ(env2.messages(), QStringList{QStringLiteral("Invalid number of cells.")});
}

/*
 * Exercises FittingSession end to end on the example measurement: opening checks the document's
 * columns and makes undo available, guess and fit write parameters, the fit curve and a report
 * into the document, and close keeps a successful fit or brings the data record back to its state
 * at opening. Each test builds a Fixture that switches the first fit record to the classic model,
 * opens a session, types into its boxes as a user would, and checks the record, the graph and the
 * messages and log the environment records. A pump hook installed in the math library lets tests
 * act between engine iterations, which is how stop requests and the busy flag are tested. The
 * options tests check how typed values are corrected and how applying them reaches the defaults
 * and the host's status record.
 */
#include "fitting/fitting_session.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/app_options.h"
#include "fitting/box_text.h"
#include "fitting/fit_report.h"
#include "fitting_test_support.h"
#include "libmath/ml_fit.h"

using fittest::Environment;

namespace {

// A document holding the example measurement, and the fit defaults.
struct Fixture : fittest::ExampleFixture {
    // The session as it fits the classic one-diode model (documents saved
    // before the model choice, and --model classic).
    Fixture() { setFitModel(fit(), FitModel::Classic); }
    // Returns null when the document's columns are refused, so each test that goes on asserts or
    // uses the result only after a valid open.
    std::unique_ptr<FittingSession> open() { return FittingSession::open(*doc, defaults); }
    QStringList messages() const { return env.messages(); }
};

// True only when every one of the record's parameter slots is finite; used after fits that
// overflow or that carry an oversized parameter count.
bool finite(const fit_t& fit) {
    for (double p : fit.params)
        if (!std::isfinite(p)) return false;
    return true;
}

// ---------------------------------------------------------------------------
// opening and closing

TEST(FittingSessionOpening, RefusesDocumentsWithoutFittableColumns) {
    // Each case spoils one thing in an otherwise valid document; every one must give the same
    // single error message with the error icon and leave no undo step, so opening refuses before
    // it records anything.
    struct Case {
        const char* name;
        void (*spoil)(Document&);
    } const cases[] = {
        {"no curve on the graph", [](Document& d) { d.graph().image.curve_count = 0; }},
        {"six measured points",
         [](Document& d) {
             fittest::setData(d, {-0.1, 0, 0.1, 0.2, 0.3, 0.4}, {-1, -1, -1, -0.5, 0, 1});
         }},
        {"513 measured points",
         [](Document& d) {
             fittest::setData(d, std::vector<double>(513, 0.0), std::vector<double>(513, 0.0));
         }},
        {"unequal fit columns",
         [](Document& d) { fittest::setColumn(d.data()->fit[1], std::vector<double>(50, 0)); }},
        {"measured current of another length",
         [](Document& d) { fittest::setColumn(d.data()->data[1], std::vector<double>(25, 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.spoil(*f.doc);
        EXPECT_EQ(f.open(), nullptr);
        EXPECT_EQ(f.messages(),
                  QStringList{QStringLiteral("Cannot open the fitting session: invalid data.")});
        EXPECT_EQ(f.env.lastIcon(), MessageIcon::Error);
        EXPECT_FALSE(f.doc->isUndoAvailable());
    }
}

// Clearing RP's free flag before opening shows the page reads the fixed state from the record;
// slots 4 to 6 also read as fixed because the classic model uses only the first four.
TEST(FittingSessionOpening, PageShowsTheRecordTheAxisAndTheFitColumns) {
    Fixture f;
    f.fit().free_flags[1] = 0;
    auto s = f.open();
    ASSERT_TRUE(s);
    EXPECT_TRUE(f.doc->isUndoAvailable());
    EXPECT_EQ(s->pointsText(), QStringLiteral("51"));
    EXPECT_EQ(s->fromText(), QStringLiteral("-1"));
    EXPECT_EQ(s->toText(), QStringLiteral("1"));
    // The start values as the fixture's record holds them, each shown in the page's own text form.
    const char* expected[] = {"1e-3", "1000000", "1e-12", "1", "0", "2", "10"};
    for (int p = 0; p < FittingSession::kParameterCount; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(s->parameterText(FittingSession::Parameter(p)), QString::fromLatin1(expected[p]));
        EXPECT_EQ(s->isFixed(FittingSession::Parameter(p)), p == 1 || p >= 4);
    }
    // The options page shows the defaults at opening: 256 iterations, damping and tolerance in
    // one-decimal exponent form, and the range minimum from the record's extra[2].
    EXPECT_EQ(s->optionsPage().text(FittingOptionsPage::kIterations), QStringLiteral("256"));
    EXPECT_EQ(s->optionsPage().text(FittingOptionsPage::kDamping), QStringLiteral("1.0e+01"));
    EXPECT_EQ(s->optionsPage().text(FittingOptionsPage::kTolerance), QStringLiteral("1.0e-09"));
    EXPECT_EQ(s->optionsPage().text(FittingOptionsPage::kRangeMin), QStringLiteral("-10"));
}

TEST(FittingSessionClosing, WithoutASuccessfulFitTheDocumentIsAsItWas) {
    Fixture f;
    // A formula in the current column's header makes the snapshot cover header text as well as
    // values, so the restore must bring the header back too.
    ml_vector_set_text(f.doc->data()->data[1].formula, ML_VECTOR_FORMULA_LEN, u"B=A*2");
    const std::string before = fittest::dataBytes(*f.doc);
    auto s = f.open();
    ASSERT_TRUE(s);
    // Mask, smooth, guess and a fit that fails the interval: all undone.
    MaskSmoothPage& mask = s->maskPage();
    mask.setSmooth(true);
    mask.typeOrder(QStringLiteral("1"));
    mask.maskAndSmooth();
    s->guess();
    s->typeFrom(QStringLiteral("0.58"));
    s->typeTo(QStringLiteral("0.7"));
    s->typePoints(QStringLiteral("20"));
    s->fit();
    ASSERT_FALSE(s->fitDone());
    // Proves the page actions did change the data, so equality after close means a restore rather
    // than nothing having happened.
    ASSERT_NE(fittest::dataBytes(*f.doc), before);
    s->close();
    EXPECT_EQ(fittest::dataBytes(*f.doc), before);
    EXPECT_FALSE(s->isOpen());
    // Close restores the data but keeps the undo step taken at opening, with nothing to redo.
    EXPECT_TRUE(f.doc->isUndoAvailable());
    EXPECT_FALSE(f.doc->isRedoAvailable());
}

TEST(FittingSessionClosing, AppliedOptionsWriteTheCurrentRangeBack) {
    Fixture f;
    auto s = f.open();
    s->optionsPage().typeText(FittingOptionsPage::kRangeMin, QStringLiteral("-2"));
    s->optionsPage().typeText(FittingOptionsPage::kRangeMax, QStringLiteral("3"));
    s->optionsPage().apply();
    // Applying stores the range only in the page; extra[2] keeps the opening value -10 until close
    // writes -2 and 3.
    EXPECT_EQ(f.fit().extra[2], -10);  // only when the sheet closes
    s->close();
    EXPECT_EQ(f.fit().extra[2], -2);
    EXPECT_EQ(f.fit().extra[3], 3);
}

// ---------------------------------------------------------------------------
// Fit

TEST(FittingSessionFit, GuessThenFitOfTheExample) {
    Fixture f;
    // 306.15 K is 33 °C, the example's temperature, in the slot that modelCurve fills with its
    // temperature argument.
    f.fit().extra[1] = 306.15;
    auto s = f.open();
    s->guess();
    // Guess fixes ISC and RP, so only the remaining free parameters are fitted and ISC's error
    // stays zero below.
    EXPECT_TRUE(s->isFixed(FittingSession::kIsc));
    EXPECT_TRUE(s->isFixed(FittingSession::kRp));
    EXPECT_EQ(s->parameterText(FittingSession::kIsc), QStringLiteral("7.605e-1"));
    s->fit();
    ASSERT_TRUE(s->fitDone()) << s->engineMessage().toStdString();
    EXPECT_EQ(s->engineMessage(), QStringLiteral("Done."));
    EXPECT_TRUE(f.messages().isEmpty());
    EXPECT_TRUE(s->resultText().startsWith(QStringLiteral("Chi\u00b2 = ")));
    EXPECT_TRUE(s->resultText().endsWith(QStringLiteral(" iterations.\r\nOK.")));
    // All 26 measured points of the example lie inside the axis range and are used.
    EXPECT_EQ(s->usedVoltages().size(), 26u);
    // The fit curve: 51 points over the axis range, on the graph as curve 1.
    const vector_t& fv = f.doc->data()->fit[0];
    const vector_t& fi = f.doc->data()->fit[1];
    // The fit column spans the bottom axis from -1 to 1 in 51 points; a status of 0 and cleared
    // masks make it a valid curve, which is added to the graph as curve 1 pointing at fit[1].
    EXPECT_EQ(fv.count, 51);
    EXPECT_EQ(fv.values[0], -1.0);
    EXPECT_EQ(fv.values[50], 1.0);
    EXPECT_EQ(fv.status, 0);
    EXPECT_EQ(fi.masks[10], 0);
    EXPECT_EQ(f.doc->graph().image.curve_count, 2);
    EXPECT_EQ(f.doc->graph().run.curves[1].y, &f.doc->data()->fit[1]);
    EXPECT_TRUE(f.doc->isModified());
    // The one-diode model of the example: n1 near 1.5, IS1 near 1e-6 A.
    EXPECT_GT(f.fit().params[3], 1.2);
    EXPECT_LT(f.fit().params[3], 2.5);
    EXPECT_GT(f.fit().params[2], 1e-8);
    EXPECT_LT(f.fit().params[2], 1e-4);
    EXPECT_GT(f.fit().iterations, 1);
    EXPECT_GT(f.fit().errors[2], 0.0);
    EXPECT_EQ(f.fit().errors[0], 0.0);  // fixed by the guess
    // The progress lines went to the log.
    EXPECT_TRUE(f.env.log.text().contains(QStringLiteral("Fit: Iteration = 1 ; Chi\u00b2 = ")));

    // A successful fit is kept: close must leave the data exactly as the fit wrote it.
    const std::string fitted = fittest::dataBytes(*f.doc);
    s->close();
    EXPECT_EQ(fittest::dataBytes(*f.doc), fitted);
}

TEST(FittingSessionFit, StartsFromTheDigitsShown) {
    // A typed value is read as typed; once shown again it is shown with its
    // format ("%.5e" for ISC), and the next Fit starts from those digits.
    Fixture f;
    auto s = f.open();
    for (auto p :
         {FittingSession::kIsc, FittingSession::kRp, FittingSession::kIs1, FittingSession::kN1})
        s->setFixed(p, true);
    s->typeParameter(FittingSession::kIsc, QStringLiteral("0.76051234"));
    s->fit();
    ASSERT_TRUE(s->fitDone());
    EXPECT_EQ(f.fit().params[0], 0.76051234);
    EXPECT_EQ(s->parameterText(FittingSession::kIsc), QStringLiteral("0.76051234"));
    // After this refused interval the page is shown again, and ISC is redisplayed in its %.5e
    // form.
    s->typeFrom(QStringLiteral("0.5"));  // outside the axis check: the page is shown again
    s->typeTo(QStringLiteral("0.52"));
    s->fit();
    // 0.76051234 shown with five decimals of mantissa is 7.60512e-1; the digits 34 are lost from
    // the text.
    EXPECT_EQ(s->parameterText(FittingSession::kIsc), QStringLiteral("7.60512e-1"));
    s->fit();
    // The next fit reads the box, so the record now holds 0.760512 rather than the typed
    // 0.76051234.
    EXPECT_EQ(f.fit().params[0], 0.760512);
}

TEST(FittingSessionFit, InvalidNumberOfPoints) {
    // Six, 513 and an empty box are all refused before the engine runs: busy is never left set and
    // the fit column keeps its 51 points.
    for (const char* points : {"6", "513", ""}) {
        SCOPED_TRACE(points);
        Fixture f;
        auto s = f.open();
        s->typePoints(QString::fromLatin1(points));
        s->fit();
        EXPECT_EQ(f.messages(),
                  QStringList{QStringLiteral("Fitting error: invalid number of points.")});
        EXPECT_EQ(f.doc->busy, 0);
        EXPECT_FALSE(s->fitDone());
        EXPECT_EQ(f.doc->data()->fit[0].count, 51);
    }
}

TEST(FittingSessionFit, LimitedIntervalKeepsTheStartCurve) {
    Fixture f;
    auto s = f.open();
    // Only part of the characteristic between -0.2 and -0.15 V is covered, which the session
    // reports as a limited interval.
    s->typeFrom(QStringLiteral("-0.2"));
    s->typeTo(QStringLiteral("-0.15"));
    s->typePoints(QStringLiteral("7"));
    s->fit();
    EXPECT_EQ(f.messages(),
              QStringList{QStringLiteral("Fitting error: limited fitting interval.")});
    EXPECT_FALSE(s->fitDone());
    EXPECT_EQ(s->engineMessage(), QString());
    // The fit columns hold the curve of the start values over the interval.
    const vector_t& fv = f.doc->data()->fit[0];
    ASSERT_EQ(fv.count, 7);
    EXPECT_EQ(fv.values[0], -0.2);
    // With 7 points from -0.2 to -0.15 the step is 0.05 / 6; written in the same arithmetic as the
    // point formula so the exact comparison holds.
    EXPECT_EQ(fv.values[6], -0.2 + 6 * (-0.15 - -0.2) / 6);
    // The start curve fills the fit columns but is not added to the graph, which keeps its one
    // data curve.
    EXPECT_EQ(f.doc->graph().image.curve_count, 1);
    EXPECT_EQ(f.doc->busy, 0);
}

TEST(FittingSessionFit, IntervalOutsideTheAxisOrTooNarrowIsReset) {
    struct Case {
        const char* from;
        const char* to;
    } const cases[] = {{"0.38", "0.4"}, {"-1.5", "0.5"}, {"0", "1.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Fixture f;
        auto s = f.open();
        s->typeFrom(QString::fromLatin1(c.from));
        s->typeTo(QString::fromLatin1(c.to));
        s->fit();
        EXPECT_EQ(s->fromText(), QStringLiteral("-1"));
        EXPECT_EQ(s->toText(), QStringLiteral("1"));
        EXPECT_EQ(f.doc->data()->fit[0].values[0], -1.0);
    }
}

TEST(FittingSessionFit, AllParametersFixedDrawsTheCurveAsASuccess) {
    Fixture f;
    auto s = f.open();
    for (auto p :
         {FittingSession::kIsc, FittingSession::kRp, FittingSession::kIs1, FittingSession::kN1})
        s->setFixed(p, true);
    s->typeParameter(FittingSession::kIsc, QStringLiteral("0.76"));
    s->fit();
    EXPECT_TRUE(s->fitDone());
    // With nothing free the engine does not run, so there is no engine message; the result reports
    // the RMSE of the start values instead.
    EXPECT_EQ(s->engineMessage(), QString());
    EXPECT_TRUE(s->resultText().startsWith(QStringLiteral("All parameters fixed: RMSE = ")));
    EXPECT_EQ(f.doc->graph().image.curve_count, 2);
    // The classic fit's curve: one diode without series resistance.
    double params[8] = {0.76, 1e6, 1e-12, 1, 0, 2, 10, 0};
    double extra[8] = {0.2, 300, -10, 10, 0, 0, 0, 0};
    const vector_t& fv = f.doc->data()->fit[0];
    // Any interior point serves; point 30 of 51 is at V = 0.2.
    const int j = 30;
    EXPECT_EQ(f.doc->data()->fit[1].values[j],
              ml_model_value(ML_MODEL_ONE_DIODE, params, 4, extra, fv.values[j]));
    const std::string after = fittest::dataBytes(*f.doc);
    s->close();
    EXPECT_EQ(fittest::dataBytes(*f.doc), after);
}

TEST(FittingSessionFit, ZeroVoltageWithZeroIscGivesZeroWithoutTheModel) {
    Fixture f;
    auto s = f.open();
    for (auto p :
         {FittingSession::kIsc, FittingSession::kRp, FittingSession::kIs1, FittingSession::kN1})
        s->setFixed(p, true);
    s->typeParameter(FittingSession::kIsc, QStringLiteral("0"));
    // 21 points from -1 to 1 step 0.1, so point 10 is -1 + 10 × 0.1 = 0, where ISC = 0 must give
    // an exact zero current.
    s->typePoints(QStringLiteral("21"));  // V = 0 is point 10
    s->fit();
    EXPECT_EQ(f.doc->data()->fit[0].values[10], 0.0);
    EXPECT_EQ(f.doc->data()->fit[1].values[10], 0.0);
}

TEST(FittingSessionFit, IterationLimitCountsAsSuccess) {
    Fixture f;
    auto s = f.open();
    s->guess();
    // Set after the guess, which puts the default iteration limit back into the record, so this
    // limit of 1 is the one the fit uses.
    f.fit().iterations = 1;
    s->fit();
    EXPECT_TRUE(s->fitDone());
    EXPECT_EQ(s->engineMessage(), QStringLiteral("Too many iterations."));
    // The chi of the parameters kept, not the engine's stand-in of 1.
    EXPECT_NE(f.fit().chi, 1.0);
    EXPECT_GT(f.fit().chi, 0.0);
    EXPECT_EQ(f.fit().iterations, 1);
    // The result text uses the singular for one iteration and replaces OK. with a warning that the
    // fit did not converge, yet no message box appears.
    EXPECT_TRUE(s->resultText().contains(QStringLiteral(
        " after 1 iteration.\r\nThe iteration limit was reached: the fit did not converge.")));
    EXPECT_FALSE(s->resultText().contains(QStringLiteral("OK.")));
    EXPECT_TRUE(f.messages().isEmpty());
}

TEST(FittingSessionFit, ParameterOutOfRangeGuessesAndFitsOnceMore) {
    Fixture f;
    auto s = f.open();
    // RP fixed at 1e14: the first fit keeps it, the range check names it, the
    // guess replaces it (and fixes ISC and RP) and the second fit passes.
    s->typeParameter(FittingSession::kRp, QStringLiteral("1e14"));
    s->setFixed(FittingSession::kRp, true);
    s->fit();
    EXPECT_TRUE(s->fitDone());
    EXPECT_LT(f.fit().params[1], 1e13);
    EXPECT_TRUE(s->resultText().endsWith(QStringLiteral("OK.")));
    EXPECT_TRUE(s->isFixed(FittingSession::kIsc));

    // A value no guess replaces stays named in the result text.
    Fixture g;
    auto t = g.open();
    t->typeParameter(FittingSession::kIs2, QStringLiteral("2"));
    t->fit();
    EXPECT_TRUE(t->fitDone());
    EXPECT_TRUE(t->resultText().endsWith(QStringLiteral(
        "Invalid parameters: IS2 \r\nTry to give initial values or fix some parameters.")));
}

TEST(FittingSessionFit, FirstFailureIsTheOneReported) {
    Fixture f;
    auto s = f.open();
    // Three usable points for four free parameters, and IS2 out of range so
    // that the guess and the second call follow: the second call ends at once.
    s->typeFrom(QStringLiteral("-0.21"));
    s->typeTo(QStringLiteral("-0.05"));
    s->typeParameter(FittingSession::kIs2, QStringLiteral("2"));
    s->fit();
    EXPECT_FALSE(s->fitDone());
    EXPECT_EQ(f.messages(), QStringList{QStringLiteral("An error occured during fitting: \r\n"
                                                       "Insufficient number of points.")});
    // The engine failure is a warning, not an error, and the same text goes to the log with a
    // closing line break.
    EXPECT_EQ(f.env.lastIcon(), MessageIcon::Warning);
    EXPECT_TRUE(f.env.log.text().endsWith(
        QStringLiteral("An error occured during fitting: \r\nInsufficient number of points.\r\n")));
    // The guess ran: ISC is fixed in the record.
    EXPECT_EQ(f.fit().free_flags[0], 0);
    EXPECT_EQ(f.doc->busy, 0);
}

TEST(FittingSessionFit, OverflowingModelFailsWithoutNaNParameters) {
    // A module of 36 cells in series measured up to 22 V, fitted with a cell's
    // ideality factor: exp(22 / 0.0259) overflows. The fit must fail with
    // "Parameters evaluation error." and the document keep finite parameters.
    Fixture f;
    std::vector<double> v, i;
    for (int k = 0; k < 30; ++k) {
        // 30 voltages from -1 to 22 V in steps of 23/29; the current is flat near -5 A below 20 V
        // and then rises 5 A per volt.
        const double x = -1 + k * 23.0 / 29;
        v.push_back(x);
        i.push_back(x < 20 ? -5.0 + 1e-3 * x : 5.0 * (x - 20));
    }
    fittest::setData(*f.doc, v, i);
    const std::string before = fittest::dataBytes(*f.doc);
    auto s = f.open();
    s->typeFrom(QStringLiteral("-1"));
    s->typeTo(QStringLiteral("22"));
    // Extending the bottom axis to 22 keeps the typed interval from being reset as lying outside
    // the axis.
    f.doc->graph().image.axes[PL_AXIS_BOTTOM].max = 22;
    s->fit();
    EXPECT_FALSE(s->fitDone());
    EXPECT_EQ(s->engineMessage(), QStringLiteral("Parameters evaluation error."));
    EXPECT_TRUE(finite(f.fit()));
    s->close();
    // The failed fit leaves nothing behind: close restores the data as it was before opening.
    EXPECT_EQ(fittest::dataBytes(*f.doc), before);
}

TEST(FittingSessionFit, OverflowingTextReadsAsZero) {
    Fixture f;
    auto s = f.open();
    for (auto p :
         {FittingSession::kIsc, FittingSession::kRp, FittingSession::kIs1, FittingSession::kN1})
        s->setFixed(p, true);
    // 1e999 overflows a double; the session reads it as 0, so IS2 ends as 0 and the fit still
    // succeeds with all else fixed.
    s->typeParameter(FittingSession::kIs2, QStringLiteral("1e999"));
    s->fit();
    EXPECT_TRUE(s->fitDone());
    EXPECT_EQ(f.fit().params[4], 0.0);
    EXPECT_TRUE(finite(f.fit()));
}

// The sheet closing during a fit (its question answered Yes) asks the session
// to stop: the engine, which gives the windows their messages between its
// iterations, ends the fit there, without a message box, and the session is
// ready for the next fit. Outside a fit the request does nothing.
FittingSession* g_stoppingSession = nullptr;
// Counts pumps down; the stop is requested only on the pump that brings it to zero, and later
// pumps go negative without repeating the request.
int g_pumpsBeforeStop = 0;
void stopTheSessionWhenPumped() {
    if (g_stoppingSession && --g_pumpsBeforeStop == 0) g_stoppingSession->requestStop();
}

TEST(FittingSessionFit, AStopRequestDuringTheFitEndsIt) {
    Fixture f;
    f.fit().extra[1] = 306.15;
    auto s = f.open();
    s->guess();
    s->requestStop();  // no fit running: nothing happens
    // requestStop outside a fit leaves the host's stop flag at 0.
    EXPECT_EQ(f.env.host.status().stop, 0);

    g_stoppingSession = s.get();
    // The third pump requests the stop, so the log shows iteration 2 but never iteration 3.
    g_pumpsBeforeStop = 3;
    ml_set_pump_hook(&stopTheSessionWhenPumped);
    s->fit();
    ml_set_pump_hook(nullptr);
    g_stoppingSession = nullptr;
    EXPECT_FALSE(s->fitDone());
    // A stopped fit has no outcome and no message box; the stop flag and status code are cleared
    // so the next fit runs normally.
    EXPECT_EQ(s->outcome(), FittingSession::Outcome::None);
    EXPECT_EQ(s->engineMessage(), QStringLiteral("Fit stopped."));
    EXPECT_TRUE(f.messages().isEmpty());
    EXPECT_EQ(f.doc->busy, 0);
    EXPECT_EQ(f.env.host.status().stop, 0);
    EXPECT_EQ(f.env.host.status().code, 0);
    EXPECT_TRUE(f.env.log.text().contains(QStringLiteral("Fit: Iteration = 2 ; Chi² = ")));
    EXPECT_FALSE(f.env.log.text().contains(QStringLiteral("Fit: Iteration = 3 ; Chi² = ")));

    // The same session, fitting again without the hook, converges from where the stopped fit left
    // the parameters.
    s->fit();
    EXPECT_TRUE(s->fitDone()) << s->engineMessage().toStdString();
    EXPECT_EQ(s->engineMessage(), QStringLiteral("Done."));
}

// The document is busy while the fit runs and no longer busy after it,
// whichever way the fit ends.
TEST(FittingSessionFit, BusyIsReleasedOnEveryWayOut) {
    struct Case {
        const char* name;
        std::function<void(FittingSession&)> prepare;
        bool done;
    };
    // The cases end a fit in every way: refused points, limited interval, engine failure, stop,
    // all fixed and convergence; only the last two count as done.
    const Case cases[] = {
        {"refused number of points", [](FittingSession& s) { s.typePoints(QStringLiteral("6")); },
         false},
        {"limited interval",
         [](FittingSession& s) {
             s.typeFrom(QStringLiteral("-0.2"));
             s.typeTo(QStringLiteral("-0.15"));
         },
         false},
        {"failing engine",
         [](FittingSession& s) {
             s.typeFrom(QStringLiteral("-0.21"));
             s.typeTo(QStringLiteral("-0.05"));
             s.typeParameter(FittingSession::kIs2, QStringLiteral("2"));
         },
         false},
        {"stopped",
         [](FittingSession& s) {
             // Setting g_stoppingSession makes the shared hook below request a stop on the second
             // pump.
             s.guess();
             g_stoppingSession = &s;
         },
         false},
        {"all parameters fixed",
         [](FittingSession& s) {
             for (auto p : {FittingSession::kIsc, FittingSession::kRp, FittingSession::kIs1,
                            FittingSession::kN1})
                 s.setFixed(p, true);
         },
         true},
        {"converged", [](FittingSession& s) { s.guess(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.fit().extra[1] = 306.15;
        auto s = f.open();
        ASSERT_TRUE(s);
        c.prepare(*s);
        // The engine gives the windows their messages: the flag as they see it.
        static Document* watched;
        static int busyWhenPumped;
        watched = f.doc.get();
        // -1 marks that no pump happened: refused cases never reach the engine, so busy is checked
        // against 1 only when the engine pumped.
        busyWhenPumped = -1;
        g_pumpsBeforeStop = 2;
        ml_set_pump_hook([] {
            busyWhenPumped = watched->busy;
            stopTheSessionWhenPumped();
        });
        s->fit();
        ml_set_pump_hook(nullptr);
        g_stoppingSession = nullptr;
        EXPECT_EQ(s->fitDone(), c.done);
        EXPECT_EQ(f.doc->busy, 0);
        if (busyWhenPumped >= 0) {
            EXPECT_EQ(busyWhenPumped, 1);
        }
    }
}

TEST(FittingSessionFit, IgnoredWhileBusy) {
    Fixture f;
    auto s = f.open();
    // With busy set by hand, fit and guess do nothing: ISC stays free and the fit column keeps its
    // 0xFF status, whereas a fit leaves status 0.
    f.doc->busy = 1;
    s->fit();
    s->guess();
    EXPECT_EQ(f.fit().free_flags[0], 1);
    EXPECT_EQ(f.doc->data()->fit[1].status, 0xFF);
    // With no answer queued the question counts as Cancel; a queued Yes lets the sheet close, and
    // once not busy no question is asked.
    EXPECT_FALSE(s->confirmClose());  // the question is answered Cancel
    ASSERT_EQ(f.env.ui.questions.size(), 1u);
    EXPECT_EQ(f.env.ui.questions[0].text,
              QStringLiteral("Stop calculations and end the fitting session ?"));
    f.env.ui.answers.push_back(QuestionAnswer::Yes);
    EXPECT_TRUE(s->confirmClose());
    f.doc->busy = 0;
    EXPECT_TRUE(s->confirmClose());
}

TEST(FittingSessionFit, ResetPutsTheDefaultsIntoTheRecord) {
    Fixture f;
    f.defaults.iterations = 77;
    f.defaults.damping = 0.5;
    auto s = f.open();
    f.fit().iterations = 3;
    f.fit().damping = 1e5;
    // Reset copies the session's defaults (77 iterations, damping 0.5) over the record's 3 and
    // 1e5.
    s->reset();
    EXPECT_EQ(f.fit().iterations, 77);
    EXPECT_EQ(f.fit().damping, 0.5);
}

TEST(FittingSessionFit, EngineFailureAfterTheRecordParameterCountIsClamped) {
    // A record from a file may carry any parameter count; the engine never
    // reads past the record's eight slots.
    Fixture f;
    // 1000 slots would run past the record's eight; the session and engine still leave all eight
    // finite.
    f.fit().param_count = 1000;
    auto s = f.open();
    s->guess();
    s->fit();
    EXPECT_TRUE(finite(f.fit()));
}

// ---------------------------------------------------------------------------
// the report

TEST(FitReport, AnnotationOnTheGraphAfterAFit) {
    // The annotation belongs to the fit by its id, takes the data curve's line colour and sits
    // 0.01 below curve 1's legend box, 0.1 wide.
    Fixture f;
    auto s = f.open();
    s->guess();
    s->setShowReportOnGraph(true);
    s->fit();
    ASSERT_TRUE(s->fitDone());
    const plot_t& g = f.doc->graph().image;
    ASSERT_EQ(g.text_count, 1);
    const pl_text& t = g.texts[0];
    EXPECT_EQ(t.owner, f.fit().id);
    EXPECT_EQ(t.report_frame, 1);
    EXPECT_EQ(t.report_mark, 1);
    EXPECT_EQ(t.flags & 0x0F, 0);
    EXPECT_EQ(t.font.color, g.curves[0].line_color);
    EXPECT_EQ(t.box.x0, g.curves[1].legend_box.x0);
    EXPECT_EQ(t.box.y0, g.curves[1].legend_box.y1 + 0.01);
    EXPECT_EQ(t.box.x1, t.box.x0 + 0.1);
    const QString text = QString::fromStdU16String(pl_field_text(t.text, PL_TEXT_LEN));
    EXPECT_EQ(text, fitReportGraphText(f.fit()));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Current-Voltage Characteristic\r\nISC(A) = ")));
    EXPECT_TRUE(text.contains(QStringLiteral(" (fixed)\r\nRP(Ohms) = ")));

    // The next fit replaces the text of that annotation only; the report flag
    // is set again by the annotation itself.
    auto& box = f.doc->graph().image.texts[0].box;
    // A box the user moved keeps its place: the next fit rewrites only the text and turns the
    // report flag back on because the annotation exists.
    box.x0 = 0.5;
    s->setShowReportOnGraph(false);
    s->typeParameter(FittingSession::kN1, QStringLiteral("1.3"));
    s->fit();
    EXPECT_TRUE(s->showReportOnGraph());
    EXPECT_EQ(g.text_count, 1);
    EXPECT_EQ(g.texts[0].box.x0, 0.5);
}

TEST(FitReport, NothingOnASmallSurfaceOrAFullGraph) {
    Fixture f;
    fit_t& fit = f.fit();
    plot_t& g = f.doc->graph().image;
    // A 99-pixel-wide graph and a graph already holding 16 texts both get no report; with no
    // curves and no legend the box goes 0.01 inside the plot area's corner.
    g.width_px = 99;
    putFitReportOnGraph(f.doc->graph(), fit);
    EXPECT_EQ(g.text_count, 0);
    g.width_px = 800;
    g.text_count = 16;
    putFitReportOnGraph(f.doc->graph(), fit);
    EXPECT_EQ(g.text_count, 16);
    g.text_count = 0;
    g.curve_count = 0;
    putFitReportOnGraph(f.doc->graph(), fit);
    ASSERT_EQ(g.text_count, 1);
    EXPECT_EQ(g.texts[0].box.x0, g.area.x0 + 0.01);
    EXPECT_EQ(g.texts[0].box.y0, g.area.y0 + 0.01);
}

TEST(FitReport, TooLongTextRemovesTheReport) {
    Fixture f;
    fit_t& fit = f.fit();
    plot_t& g = f.doc->graph().image;
    // Three texts with the middle one owned by the fit; a report too long for the text field
    // removes the owned text, the third moves down into its slot and the freed last slot is left
    // empty.
    g.text_count = 3;
    for (int t = 0; t < 3; ++t) {
        g.texts[t].owner = t == 1 ? fit.id : 0;
        ml_u16_copy(g.texts[t].text, PL_TEXT_LEN, t == 2 ? u"third" : u"other");
    }
    const double values[7] = {0.1, 1.1, 0.3, 1.7, 0.3, 1.9, 0.7};
    for (int p = 0; p < 7; ++p) fit.params[p] = values[p];
    setFitModel(fit, FitModel::TwoDiodes);  // every parameter in the text
    const std::u16string fixedFormat = ml_fixed_format();
    ml_set_fixed_format(u"%.25f");  // every value 31 characters long
    putFitReportOnGraph(f.doc->graph(), fit);
    // The fixed format is global, so it is restored before the checks can fail and return early.
    ml_set_fixed_format(fixedFormat);
    EXPECT_EQ(g.text_count, 2);
    EXPECT_EQ(pl_field_text(g.texts[1].text, PL_TEXT_LEN), u"third");
    EXPECT_EQ(pl_field_text(g.texts[2].text, PL_TEXT_LEN), u"");
}

TEST(FitReport, DialogShowsTheRecordForTheDataCurveAndTheFitCurve) {
    Fixture f;
    auto s = f.open();
    s->guess();
    s->fit();
    s->close();
    plot_t& g = f.doc->graph().image;
    ASSERT_EQ(g.curve_count, 2);
    // With either the data curve or the fit curve active the dialog shows the same record; with a
    // third, nonexistent curve active it opens nothing and shows no message.
    for (int active : {0, 1}) {
        SCOPED_TRACE(active);
        g.active_curve = active;
        QString text;
        ASSERT_TRUE(openFitReport(*f.doc, &text));
        EXPECT_EQ(text, fitReportDialogText(f.fit()));
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("Current-Voltage Characteristic\r\n\r\nISC (A) = ")));
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\nChi\u00b2 = ") +
                                  fitting::numberText(f.fit().chi) + QStringLiteral("\r\n")));
    }
    EXPECT_TRUE(f.messages().isEmpty());
    g.active_curve = 2;
    QString text;
    EXPECT_FALSE(openFitReport(*f.doc, &text));
    EXPECT_TRUE(f.messages().isEmpty());
}

// ---------------------------------------------------------------------------
// the options page

TEST(FittingOptions, ApplyCorrectsValuesOutOfRange) {
    // Each typed value out of range is replaced by the default shown at opening, and the page
    // still counts as applied.
    struct Case {
        FittingOptionsPage::Box box;
        const char* typed;
        const char* shown;
    } const cases[] = {
        {FittingOptionsPage::kIterations, "9", "256"},
        {FittingOptionsPage::kIterations, "513", "256"},
        {FittingOptionsPage::kDamping, "1e13", "1.0e+01"},
        {FittingOptionsPage::kTolerance, "2", "1.0e-09"},
        {FittingOptionsPage::kRelTolerance, "1e-16", "1.0e-03"},
        {FittingOptionsPage::kRangeMin, "-10001", "-10"},
        {FittingOptionsPage::kRangeMax, "10000.5", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Fixture f;
        auto s = f.open();
        FittingOptionsPage& page = s->optionsPage();
        page.typeText(c.box, QString::fromLatin1(c.typed));
        page.apply();
        EXPECT_EQ(page.text(c.box), QString::fromLatin1(c.shown));
        EXPECT_TRUE(page.wasApplied());
    }
}

TEST(FittingOptions, ApplySetsTheDefaultsAndTheStatusRecord) {
    Fixture f;
    auto s = f.open();
    FittingOptionsPage& page = s->optionsPage();
    // Applying with nothing typed leaves wasApplied false.
    page.apply();  // unchanged: nothing
    EXPECT_FALSE(page.wasApplied());
    page.typeText(FittingOptionsPage::kIterations, QStringLiteral("100"));
    page.typeText(FittingOptionsPage::kDamping, QStringLiteral("0.01"));
    page.typeText(FittingOptionsPage::kTolerance, QStringLiteral("1e-6"));
    page.typeText(FittingOptionsPage::kRelTolerance, QStringLiteral("1e-2"));
    page.typeText(FittingOptionsPage::kRangeMin, QStringLiteral("2"));
    page.typeText(FittingOptionsPage::kRangeMax, QStringLiteral("-3"));
    page.apply();
    // Applied values reach both the session's defaults and the host's status record the engine
    // reads.
    EXPECT_EQ(f.defaults.iterations, 100);
    EXPECT_EQ(f.defaults.damping, 0.01);
    EXPECT_EQ(f.defaults.tolerance, 1e-6);
    EXPECT_EQ(f.defaults.relTolerance, 1e-2);
    const ml_status& status = f.env.host.status();
    EXPECT_EQ(status.iteration_limit, 100);
    EXPECT_EQ(status.tolerance, 1e-6);
    EXPECT_EQ(status.rel_tolerance, 1e-2);
    // Reversed range ends are exchanged; equal ones become -10 and 10.
    EXPECT_EQ(page.rangeMin(), -3);
    EXPECT_EQ(page.rangeMax(), 2);
    EXPECT_EQ(page.text(FittingOptionsPage::kRangeMin), QStringLiteral("-3"));
    page.typeText(FittingOptionsPage::kRangeMin, QStringLiteral("1"));
    page.typeText(FittingOptionsPage::kRangeMax, QStringLiteral("1"));
    page.apply();
    EXPECT_EQ(page.rangeMin(), -10);
    EXPECT_EQ(page.rangeMax(), 10);
    // Reset and Guess now use the new defaults.
    s->reset();
    EXPECT_EQ(f.fit().iterations, 100);
    EXPECT_EQ(f.fit().damping, 0.01);
}

TEST(FittingOptions, DefaultsInAndOutOfTheSettingsBlock) {
    // The built-in options give 256 iterations, damping 10 and tolerances 1e-9 and 1e-3; storing
    // writes iterations into default_fit but the tolerance into the options' top-level field.
    app_options_t options;
    appOptionsSetDefaults(options);
    FitDefaults d = fitDefaultsOf(options);
    EXPECT_EQ(d.iterations, 256);
    EXPECT_EQ(d.damping, 10.0);
    EXPECT_EQ(d.tolerance, 1e-9);
    EXPECT_EQ(d.relTolerance, 0.001);
    d.iterations = 64;
    d.tolerance = 1e-7;
    storeFitDefaults(options, d);
    EXPECT_EQ(options.default_fit.iterations, 64);
    EXPECT_EQ(options.tolerance, 1e-7);
}

}  // namespace

// The model choice of the fitting session (one diode, or two diodes with all
// seven parameters fitted), the two-diode guess, and the choice kept in saved
// documents.
#include "fitting/fit_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/doc_file.h"
#include "fitting/fitting_session.h"
#include "fitting/parameter_guess.h"
#include "fitting_test_support.h"
#include "libmath/ml_fit.h"
#include "tests/support/test_support.h"

using fittest::Environment;

namespace {

struct Fixture : fittest::ExampleFixture {
    Fixture() { fit().extra[1] = 306.15; }
    std::unique_ptr<FittingSession> open() { return FittingSession::open(*doc, defaults); }
};

// The root mean square of measured minus model current over the points the
// last fit used.
double rmse(const FittingSession& s, const fit_t& fit) {
    const std::vector<double>& v = s.usedVoltages();
    const std::vector<double>& i = s.usedCurrents();
    double sum = 0;
    for (size_t k = 0; k < v.size(); ++k) {
        double p[8], e[8];
        std::copy(std::begin(fit.params), std::end(fit.params), p);
        std::copy(std::begin(fit.extra), std::end(fit.extra), e);
        const double r = i[k] - ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, v[k]);
        sum += r * r;
    }
    return std::sqrt(sum / double(v.size()));
}

void chooseModel(FittingSession& s, FitModel model) {
    s.optionsPage().setModel(model);
    s.optionsPage().apply();
}

// ---------------------------------------------------------------------------
// the choice and the fit record

TEST(FitModelChoice, CaptionsNamesAndRecords) {
    EXPECT_EQ(fitModelCaptions(),
              (QStringList{QStringLiteral("One diode (ISC, RP, IS1, n1)"),
                           QStringLiteral("One diode with series resistance (ISC, RP, IS1, n1, RS)"),
                           QStringLiteral("Two diodes with series resistance")}));
    FitModel m = FitModel::TwoDiodes;
    EXPECT_TRUE(fitModelFromName(QStringLiteral("one-diode"), m));
    EXPECT_EQ(m, FitModel::Classic);
    EXPECT_TRUE(fitModelFromName(QStringLiteral("two-diode"), m));
    EXPECT_EQ(m, FitModel::TwoDiodes);
    EXPECT_FALSE(fitModelFromName(QStringLiteral("Two-Diode"), m));

    // A file may hold any model id: only 83 is a fit with series resistance.
    fit_t fit{};
    for (int id : {0, 7, 81, 82, 84}) {
        fit.model_id = id;
        EXPECT_EQ(fitModelOf(fit), FitModel::Classic) << id;
    }
    fit.params[4] = 5e-9;
    fit.free_flags[4] = 1;
    setFitModel(fit, FitModel::TwoDiodes);
    EXPECT_EQ(fit.model_id, 83);
    EXPECT_EQ(fit.param_count, 7);
    EXPECT_EQ(fitModelOf(fit), FitModel::TwoDiodes);
    setFitModel(fit, FitModel::Classic);
    EXPECT_EQ(fit.model_id, 81);
    EXPECT_EQ(fit.param_count, 4);
    EXPECT_EQ(fit.params[4], 5e-9);
    EXPECT_EQ(fit.free_flags[4], 1);
    // One diode with series resistance holds the second diode at 0.
    setFitModel(fit, FitModel::OneDiodeRs);
    EXPECT_EQ(fit.model_id, 83);
    EXPECT_EQ(fit.param_count, 7);
    EXPECT_EQ(fit.model_variant, ML_FIT_VARIANT_ONE_DIODE_RS);
    EXPECT_EQ(fit.params[4], 0.0);
    EXPECT_EQ(fit.free_flags[4], 0);
    EXPECT_EQ(fitModelOf(fit), FitModel::OneDiodeRs);
    setFitModel(fit, FitModel::TwoDiodes);
    EXPECT_EQ(fit.model_variant, 0);
}

TEST(FitModelChoice, OptionsPageSetsTheRecordAndTheFixedBoxes) {
    Fixture f;
    setFitModel(f.fit(), FitModel::Classic);  // a document saved before the choice
    auto s = f.open();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->optionsPage().model(), FitModel::Classic);
    EXPECT_EQ(s->model(), FitModel::Classic);
    for (int p = 0; p < FittingSession::kParameterCount; ++p)
        EXPECT_EQ(s->isFixedEnabled(FittingSession::Parameter(p)), p < 4) << p;

    // Choosing alone changes nothing until the page is applied.
    s->optionsPage().setModel(FitModel::TwoDiodes);
    EXPECT_TRUE(s->optionsPage().isChanged());
    EXPECT_EQ(f.fit().model_id, 81);
    s->optionsPage().apply();
    EXPECT_EQ(f.fit().model_id, 83);
    EXPECT_EQ(f.fit().param_count, 7);
    for (int p = FittingSession::kIs2; p <= FittingSession::kRs; ++p) {
        const auto parameter = FittingSession::Parameter(p);
        EXPECT_TRUE(s->isFixedEnabled(parameter)) << p;
        EXPECT_FALSE(s->isFixed(parameter)) << p;  // the model is chosen to fit them
    }
    s->setFixed(FittingSession::kIs2, true);
    EXPECT_TRUE(s->isFixed(FittingSession::kIs2));
    // Applying the page again with the same model keeps the boxes as they are.
    s->optionsPage().typeText(FittingOptionsPage::kIterations, QStringLiteral("300"));
    s->optionsPage().apply();
    EXPECT_TRUE(s->isFixed(FittingSession::kIs2));
    EXPECT_FALSE(s->isFixed(FittingSession::kRs));

    // Back to one diode: IS2, n2 and RS fixed and out of reach again.
    chooseModel(*s, FitModel::Classic);
    EXPECT_EQ(f.fit().model_id, 81);
    EXPECT_EQ(f.fit().param_count, 4);
    for (int p = FittingSession::kIs2; p <= FittingSession::kRs; ++p) {
        const auto parameter = FittingSession::Parameter(p);
        EXPECT_TRUE(s->isFixed(parameter));
        s->setFixed(parameter, false);
        EXPECT_TRUE(s->isFixed(parameter));
    }

    // One diode with series resistance: RS free again, the second diode held
    // at 0 whatever its box said.
    s->typeParameter(FittingSession::kIs2, QStringLiteral("1e-6"));
    chooseModel(*s, FitModel::OneDiodeRs);
    EXPECT_EQ(s->parameterText(FittingSession::kIs2), QStringLiteral("0"));
    EXPECT_TRUE(s->isFixedEnabled(FittingSession::kRs));
    EXPECT_FALSE(s->isFixed(FittingSession::kRs));
    EXPECT_TRUE(s->isFixed(FittingSession::kIs2));
    EXPECT_FALSE(s->isFixedEnabled(FittingSession::kN2));
}

TEST(FitModelChoice, SessionWithoutAFitLeavesTheRecordsModel) {
    Fixture f;
    setFitModel(f.fit(), FitModel::Classic);
    auto s = f.open();
    chooseModel(*s, FitModel::TwoDiodes);
    EXPECT_EQ(f.fit().model_id, 83);
    s->close();
    EXPECT_EQ(f.fit().model_id, 81);
    EXPECT_EQ(f.fit().param_count, 4);
}

// ---------------------------------------------------------------------------
// the two-diode guess

TEST(TwoDiodeGuess, GivesAllSevenStartValuesAndFixesNothing) {
    Fixture f;
    auto s = f.open();
    chooseModel(*s, FitModel::TwoDiodes);
    s->guess();
    const fit_t& fit = f.fit();
    // ISC and RP from the one-diode guess, but not fixed: all seven are fitted.
    EXPECT_EQ(fit.params[0], 0.7605);
    EXPECT_GT(fit.params[1], 10);
    EXPECT_LT(fit.params[1], 200);
    for (int p = 0; p < FittingSession::kParameterCount; ++p) {
        EXPECT_EQ(fit.free_flags[p], 1) << p;
        EXPECT_FALSE(s->isFixed(FittingSession::Parameter(p))) << p;
    }
    // The first diode and RS from the diode current; the second at n2 = 2.
    EXPECT_GT(fit.params[6], 0.02);
    EXPECT_LT(fit.params[6], 0.06);
    EXPECT_GT(fit.params[3], 1.2);
    EXPECT_LT(fit.params[3], 1.8);
    EXPECT_GT(fit.params[2], 1e-9);
    EXPECT_LT(fit.params[2], 1e-5);
    EXPECT_EQ(fit.params[5], 2.0);
    EXPECT_GT(fit.params[4], 1e-9);
    EXPECT_LT(fit.params[4], 1e-4);
    // A box the user checked stays checked.
    s->setFixed(FittingSession::kRs, true);
    s->guess();
    EXPECT_TRUE(s->isFixed(FittingSession::kRs));
    EXPECT_FALSE(s->isFixed(FittingSession::kIsc));
}

TEST(TwoDiodeGuess, ComesNearAKnownTwoDiodeCurve) {
    Environment env;
    auto doc = env.newDocument();
    const double truth[7] = {0.76, 60, 1e-7, 1.4, 2e-6, 2, 0.04};
    std::vector<double> v, i;
    fittest::modelCurve(60, -0.2, 0.66, truth, 300, v, i);
    fittest::setData(*doc, v, i);
    fit_t& fit = doc->data()->fits[0];
    fit.extra[1] = 300;
    ASSERT_TRUE(guessParameters(*doc).ran);
    const TwoDiodeGuess g = guessTwoDiodes(doc->findColumn(DOC_TABLE_DATA, 0, 0),
                                           doc->findColumn(DOC_TABLE_DATA, 1, 0), fit);
    ASSERT_TRUE(g.ran);
    EXPECT_TRUE(g.split);
    EXPECT_GE(g.points, 3);
    EXPECT_NEAR(fit.params[6], 0.04, 0.004);
    EXPECT_NEAR(fit.params[3], 1.4, 0.15);
    EXPECT_GT(fit.params[4], 2e-7);
    EXPECT_LT(fit.params[4], 2e-5);
    EXPECT_EQ(fit.params[5], 2.0);
    EXPECT_EQ(g.is1, fit.params[2]);
}

// A curve without forward points gives no first diode: IS1, n1 and RS stay as
// they were, and the second diode starts at IS2 = IS1, n2 = 2.
TEST(TwoDiodeGuess, WithoutForwardPointsKeepsTheFirstDiode) {
    const std::vector<double> v = {-0.5, -0.4, -0.3, -0.2, -0.1, 0};
    const std::vector<double> i = {-1.01, -1.008, -1.006, -1.004, -1.002, -1.0};
    vector_t cv{}, ci{};
    cv.values = const_cast<double*>(v.data());
    ci.values = const_cast<double*>(i.data());
    cv.count = ci.count = 6;
    fit_t fit{};
    fit.extra[1] = 300;
    const double before[7] = {1.0, 50, 3e-9, 1.7, 0, 1.3, 0.2};
    std::copy(before, before + 7, fit.params);
    const TwoDiodeGuess g = guessTwoDiodes(&cv, &ci, fit);
    EXPECT_FALSE(g.ran);
    for (int p : {0, 1, 2, 3, 6}) EXPECT_EQ(fit.params[p], before[p]) << p;
    EXPECT_EQ(fit.params[4], 3e-9);
    EXPECT_EQ(fit.params[5], 2.0);
    // No columns at all: the same.
    fit.params[4] = 0;
    EXPECT_FALSE(guessTwoDiodes(nullptr, nullptr, fit).ran);
    EXPECT_EQ(fit.params[4], 3e-9);
}

// ---------------------------------------------------------------------------
// the two-diode fit in the session

TEST(TwoDiodeSession, GuessThenFitOfTheExample) {
    Fixture f;
    auto s = f.open();
    chooseModel(*s, FitModel::TwoDiodes);
    s->guess();
    s->fit();
    ASSERT_TRUE(s->fitDone()) << s->engineMessage().toStdString();
    EXPECT_EQ(s->engineMessage(), QStringLiteral("Done."));
    EXPECT_TRUE(s->resultText().endsWith(QStringLiteral("OK.")));
    const fit_t& fit = f.fit();
    EXPECT_EQ(fit.model_id, 83);
    EXPECT_EQ(fit.param_count, 7);
    for (int p = 0; p < 7; ++p) {
        EXPECT_GE(fit.params[p], ML_TWO_DIODE_LOWER[p]) << p;
        EXPECT_LE(fit.params[p], ML_TWO_DIODE_UPPER[p]) << p;
    }
    // The best two-diode curve within the range check (n2 leaves 2 here),
    // below the one diode with RS and RP (7.7301e-4 A).
    EXPECT_NEAR(rmse(*s, fit), 6.9154e-4, 1e-8);
    // The fit curve, drawn with the two-diode model, is the fitted one.
    const vector_t& fv = f.doc->data()->fit[0];
    const vector_t& fi = f.doc->data()->fit[1];
    for (int k : {10, 25, 40}) {
        double p[8], e[8];
        std::copy(std::begin(fit.params), std::end(fit.params), p);
        std::copy(std::begin(fit.extra), std::end(fit.extra), e);
        EXPECT_EQ(fi.values[k], ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, fv.values[k]));
    }
}

// With IS2 fixed at 0 the two-diode model is the one diode with series and
// shunt resistance, whose best fit of the example is published: 7.7301e-4 A.
TEST(TwoDiodeSession, SecondDiodeFixedAtZeroGivesThePublishedOneDiodeOptimum) {
    Fixture f;
    auto s = f.open();
    chooseModel(*s, FitModel::TwoDiodes);
    s->guess();
    s->typeParameter(FittingSession::kIs2, QStringLiteral("0"));
    s->setFixed(FittingSession::kIs2, true);
    s->setFixed(FittingSession::kN2, true);
    s->fit();
    ASSERT_TRUE(s->fitDone()) << s->engineMessage().toStdString();
    EXPECT_LT(rmse(*s, f.fit()), 7.73015e-4);
    EXPECT_NEAR(f.fit().params[6], 0.0365469, 1e-5);
    EXPECT_EQ(f.fit().errors[4], 0.0);
    EXPECT_GT(f.fit().errors[6], 0.0);
}

// The choice is kept in the document's fit record: a saved document reopens
// with the two-diode model, its Fixed boxes and its fit.
TEST(TwoDiodeSession, ChoiceSurvivesASavedDocument) {
    jmtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("two.ivm").string());
    fit_t fitted{};
    {
        Fixture f;
        auto s = f.open();
        chooseModel(*s, FitModel::TwoDiodes);
        s->guess();
        s->setFixed(FittingSession::kN2, true);
        s->fit();
        ASSERT_TRUE(s->fitDone());
        s->close();
        fitted = f.fit();
        ASSERT_EQ(writeDocumentFile(path, f.doc->data(), &f.doc->graph()), 1);
    }
    Environment env;
    Document doc(env.host);
    ASSERT_TRUE(doc.onOpenDocument(path));
    const fit_t& reopened = doc.data()->fits[0];
    EXPECT_EQ(reopened.model_id, 83);
    EXPECT_EQ(reopened.param_count, 7);
    EXPECT_EQ(std::memcmp(&reopened, &fitted, sizeof fitted), 0);

    FitDefaults defaults;
    doc.graph().image.width_px = 800;
    doc.graph().image.height_px = 600;
    auto s = FittingSession::open(doc, defaults);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->optionsPage().model(), FitModel::TwoDiodes);
    EXPECT_TRUE(s->isFixedEnabled(FittingSession::kRs));
    EXPECT_TRUE(s->isFixed(FittingSession::kN2));
    EXPECT_FALSE(s->isFixed(FittingSession::kIs2));
    s->fit();
    ASSERT_TRUE(s->fitDone()) << s->engineMessage().toStdString();
    EXPECT_EQ(doc.data()->fits[0].model_id, 83);
    EXPECT_EQ(doc.data()->fits[0].params[5], fitted.params[5]);  // n2 fixed
    EXPECT_NEAR(rmse(*s, doc.data()->fits[0]), rmse(*s, fitted), 1e-9);
}

}  // namespace

// The current range follows the data: a range that covers the currents stays,
// currents beyond it widen it to the next 1, 2, 5 step above 1.25 times them.
TEST(CurrentRange, WidensOnlyForCurrentsBeyondIt) {
    struct Case {
        double largest, limit;
    } steps[] = {{0, 10}, {8, 10}, {9.5, 20}, {13.5, 20}, {16, 20}, {17, 50},
                 {45, 100}, {900, 2000}, {9000, 1e4}, {1e6, 1e4}};
    for (const Case& c : steps) EXPECT_EQ(coveringCurrentLimit(c.largest), c.limit) << c.largest;

    fit_t fit{};
    fit.model_id = ML_MODEL_TWO_DIODE_ALL;
    fit.extra[2] = -10;
    fit.extra[3] = 10;
    vector_t current{};
    double values[4] = {-9.9, 0.5, 10, 50};
    uint8_t masks[4] = {0, ML_MASK_MASKED, 0, ML_MASK_EMPTY};
    current.values = values;
    current.masks = masks;
    current.count = 4;
    EXPECT_EQ(widenCurrentRange(fit, current), 0.0);  // within 10 A (an empty cell's value aside)
    EXPECT_EQ(fit.extra[2], -10.0);
    EXPECT_EQ(currentLimitOf(fit), 10.0);
    values[0] = -13.5;
    EXPECT_EQ(widenCurrentRange(fit, current), 20.0);
    EXPECT_EQ(fit.extra[2], -20.0);
    EXPECT_EQ(fit.extra[3], 20.0);
    EXPECT_EQ(currentLimitOf(fit), 20.0);
    EXPECT_EQ(widenCurrentRange(fit, current), 0.0);  // now covered
    // The classic model corrects any ISC above 10 A to 0.
    fit.model_id = ML_MODEL_ONE_DIODE;
    EXPECT_EQ(currentLimitOf(fit), 10.0);
}

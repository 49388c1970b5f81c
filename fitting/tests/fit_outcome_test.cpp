// What a fit tells the user: the model a new document fits (one diode with
// series resistance), the fit curve of the model that was fitted, a result box
// that says "OK." only for a fit that can be trusted, the chi of a fit stopped
// at the iteration limit, the evaluation of fixed parameters, and the
// saturation currents carried back to 300 K for Calculate I(V).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <random>

#include "core/doc_file.h"
#include "core/doc_settings.h"
#include "fitting/box_text.h"
#include "fitting/fit_model.h"
#include "fitting/fit_report.h"
#include "fitting/fitting_session.h"
#include "fitting/iv_calculation.h"
#include "fitting/parameter_guess.h"
#include "fitting_test_support.h"
#include "libmath/ml_fit.h"
#include "libplot/pl_axis.h"

using fittest::Environment;

namespace {

constexpr double kT = 306.15;  // the example's temperature

struct Fixture {
    Environment env;
    FitDefaults defaults;
    std::unique_ptr<Document> doc = env.newDocument();

    explicit Fixture(bool example = true) {
        if (example) {
            EXPECT_TRUE(fittest::loadExample(*doc));
        }
        doc->graph().image.width_px = 800;
        doc->graph().image.height_px = 600;
        fit().extra[1] = kT;
    }
    std::unique_ptr<FittingSession> open() { return FittingSession::open(*doc, defaults); }
    fit_t& fit() { return doc->data()->fits[0]; }
    void choose(FittingSession& s, FitModel model) {
        s.optionsPage().setModel(model);
        s.optionsPage().apply();
    }
};

// The current of model `id` with the record's parameters, computed here
// independently of the session.
double modelCurrent(int id, const fit_t& fit, double v) {
    double p[8], e[8] = {v, fit.extra[1], fit.extra[2], fit.extra[3], 0, 0, 0, fit.extra[7]};
    std::copy(std::begin(fit.params), std::end(fit.params), p);
    p[7] = 0;
    return ml_model_value(id, p, id == ML_MODEL_ONE_DIODE ? 4 : 7, e, v);
}

double rmseOf(int id, const FittingSession& s, const fit_t& fit) {
    const auto& v = s.usedVoltages();
    const auto& i = s.usedCurrents();
    double sum = 0;
    for (size_t k = 0; k < v.size(); ++k) {
        const double r = i[k] - modelCurrent(id, fit, v[k]);
        sum += r * r;
    }
    return std::sqrt(sum / double(v.size()));
}

// The fit column against the model it must hold.
void expectFitCurveOfModel(Document& doc, int id) {
    const vector_t& fv = doc.data()->fit[0];
    const vector_t& fi = doc.data()->fit[1];
    const fit_t& fit = doc.data()->fits[0];
    ASSERT_GT(fv.count, 2);
    for (int j = 0; j < fv.count; ++j) {
        if (fv.values[j] == 0 && fit.params[0] == 0) continue;
        EXPECT_EQ(fi.values[j], modelCurrent(id, fit, fv.values[j])) << j;
    }
}

// ---------------------------------------------------------------------------
// the model of a new document, and of documents saved before the choice

TEST(FitModelDefault, NewDocumentFitsOneDiodeWithSeriesResistance) {
    Environment env;
    auto doc = env.newDocument();
    const fit_t& fit = doc->data()->fits[0];
    EXPECT_EQ(fitModelOf(fit), FitModel::OneDiodeRs);
    EXPECT_EQ(fit.model_id, ML_MODEL_TWO_DIODE_ALL);
    EXPECT_EQ(fit.param_count, 7);
    EXPECT_EQ(fit.params[4], 0.0);
    EXPECT_EQ(fit.free_flags[4], 0);
    EXPECT_EQ(fit.free_flags[5], 0);
    EXPECT_EQ(fit.free_flags[6], 1);

    // A record without the variant (every document saved before it existed)
    // is the model its id says: 81 the classic fit, 83 two diodes.
    fit_t old{};
    old.model_id = ML_MODEL_ONE_DIODE;
    EXPECT_EQ(fitModelOf(old), FitModel::Classic);
    old.model_id = ML_MODEL_TWO_DIODE_ALL;
    EXPECT_EQ(fitModelOf(old), FitModel::TwoDiodes);
}

TEST(FitModelDefault, ChoiceSurvivesASavedDocument) {
    QTemporaryDir dir;
    for (FitModel model : {FitModel::Classic, FitModel::OneDiodeRs, FitModel::TwoDiodes}) {
        Fixture f;
        setFitModel(f.fit(), model);
        const QString path = dir.filePath(QStringLiteral("model.ivm"));
        ASSERT_EQ(writeDocumentFile(path, f.doc->data(), &f.doc->graph()), 1);
        auto reopened = std::make_unique<Document>(f.env.host);
        ASSERT_TRUE(reopened->onOpenDocument(path));
        EXPECT_EQ(fitModelOf(reopened->data()->fits[0]), model) << fitModelName(model).toStdString();
    }
}

TEST(FitModelDefault, FixedBoxesAndUsedParametersPerModel) {
    struct Case {
        FitModel model;
        bool changeable[7];
    };
    const Case cases[] = {
        {FitModel::Classic, {true, true, true, true, false, false, false}},
        {FitModel::OneDiodeRs, {true, true, true, true, false, false, true}},
        {FitModel::TwoDiodes, {true, true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        for (int p = 0; p < 7; ++p) {
            EXPECT_EQ(isFixedChangeable(c.model, p), c.changeable[p]) << p;
            EXPECT_EQ(isParameterUsed(c.model, p), c.changeable[p]) << p;
        }
        FitModel named;
        ASSERT_TRUE(fitModelFromName(fitModelName(c.model), named));
        EXPECT_EQ(named, c.model);
        EXPECT_EQ(fitModelAt(fitModelIndex(c.model)), c.model);
    }
    FitModel alias;
    ASSERT_TRUE(fitModelFromName(QStringLiteral("one-diode"), alias));
    EXPECT_EQ(alias, FitModel::Classic);
}

// ---------------------------------------------------------------------------
// the default fit reaches the published one-diode optimum of the example

TEST(OneDiodeWithSeriesResistance, GuessAndFitOfTheExampleReachTheOptimum) {
    Fixture f;
    auto s = f.open();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->model(), FitModel::OneDiodeRs);
    EXPECT_TRUE(s->isFixedEnabled(FittingSession::kRs));
    EXPECT_FALSE(s->isFixedEnabled(FittingSession::kIs2));
    s->guess();
    // The guess gives a series resistance the fit can start from and fixes
    // nothing.
    EXPECT_GE(f.fit().params[6], 0.0);
    EXPECT_LT(f.fit().params[6], 1.0);
    for (int p : {0, 1, 2, 3, 6}) EXPECT_FALSE(s->isFixed(FittingSession::Parameter(p))) << p;
    s->fit();
    ASSERT_TRUE(s->fitDone());
    EXPECT_TRUE(s->converged());
    EXPECT_EQ(s->engineMessage(), QStringLiteral("Done."));
    EXPECT_TRUE(s->resultText().endsWith(QStringLiteral("OK."))) << s->resultText().toStdString();
    EXPECT_EQ(f.fit().params[4], 0.0);
    // The published optimum is 7.7301e-4 A.
    EXPECT_LE(s->rmse(), 7.7302e-4);
    EXPECT_NEAR(f.fit().params[6], 0.03655, 2e-4);
    // The drawn curve is the fitted model's, and its RMSE is the one reported.
    expectFitCurveOfModel(*f.doc, ML_MODEL_TWO_DIODE_ALL);
    EXPECT_DOUBLE_EQ(rmseOf(ML_MODEL_TWO_DIODE_ALL, *s, f.fit()), s->rmse());
    // The report shows the five parameters and marks the second diode unused.
    const QString report = fitReportDialogText(f.fit());
    EXPECT_TRUE(report.contains(QStringLiteral("IS2 (A) = not used  ;  n2 = not used")));
    EXPECT_FALSE(report.contains(QStringLiteral("RS (Ohms) = not used")));
}

// ---------------------------------------------------------------------------
// the classic fit draws the current it fitted

TEST(ClassicFit, FitCurveIsTheOneDiodeCurrentWithoutSeriesResistance) {
    Fixture f;
    auto s = f.open();
    f.choose(*s, FitModel::Classic);
    s->guess();
    s->fit();
    ASSERT_TRUE(s->fitDone());
    expectFitCurveOfModel(*f.doc, ML_MODEL_ONE_DIODE);  // RS stays out of the curve
    EXPECT_DOUBLE_EQ(rmseOf(ML_MODEL_ONE_DIODE, *s, f.fit()), s->rmse());
    const QString graphText = fitReportGraphText(f.fit());
    EXPECT_TRUE(graphText.endsWith(QStringLiteral("RS(Ohms) = not used")));
    EXPECT_TRUE(graphText.contains(QStringLiteral("IS2(A) = not used ; n2 = not used")));
}

// ---------------------------------------------------------------------------
// honest outcomes

TEST(FitOutcome, IterationLimitShowsTheChiOfTheKeptParametersAndNoOK) {
    Fixture f;
    auto s = f.open();
    s->guess();
    f.fit().iterations = 2;
    s->fit();
    ASSERT_TRUE(s->fitDone());  // the curve of the parameters reached is kept
    EXPECT_EQ(s->outcome(), FittingSession::Outcome::IterationLimit);
    EXPECT_FALSE(s->converged());
    EXPECT_EQ(f.fit().iterations, 2);
    EXPECT_NE(f.fit().chi, 1.0);
    // The reduced chi over the 26 points with five free parameters.
    const double rmse = rmseOf(ML_MODEL_TWO_DIODE_ALL, *s, f.fit());
    EXPECT_NEAR(f.fit().chi, rmse * std::sqrt(26.0 / 21.0), 1e-12 * rmse);
    EXPECT_TRUE(s->resultText().contains(
        QStringLiteral("The iteration limit was reached: the fit did not converge.")));
    EXPECT_FALSE(s->resultText().contains(QStringLiteral("OK.")));
}

TEST(FitOutcome, EngineFailureNeverEndsWithOK) {
    Fixture f;
    auto s = f.open();
    f.choose(*s, FitModel::Classic);
    // Three usable points for four free parameters: the engine refuses.
    s->typeFrom(QStringLiteral("-0.21"));
    s->typeTo(QStringLiteral("-0.05"));
    s->fit();
    EXPECT_FALSE(s->fitDone());
    EXPECT_EQ(s->outcome(), FittingSession::Outcome::Failed);
    EXPECT_EQ(s->resultText(), QStringLiteral("The fit failed: Insufficient number of points."));
}

TEST(FitOutcome, CurveFarFromTheDataIsFlagged) {
    // The example in the other sign convention (positive photocurrent): no
    // diode curve of this program's convention follows it.
    Fixture f;
    vector_t& current = f.doc->data()->data[1];
    for (int k = 0; k < current.count; ++k) current.values[k] = -current.values[k];
    auto s = f.open();
    f.choose(*s, FitModel::Classic);
    s->guess();
    s->fit();
    EXPECT_FALSE(s->resultText().contains(QStringLiteral("OK."))) << s->resultText().toStdString();
    if (s->fitDone()) {
        EXPECT_FALSE(s->poorFitWarning().isEmpty());
        EXPECT_GT(s->rmse(), FittingSession::kPoorFitShare * 0.76);
    }
}

TEST(FitOutcome, AllParametersFixedAreEvaluatedAgainstThePoints) {
    Fixture f;
    auto s = f.open();
    const double given[7] = {0.7602623, 52.8898, 3.106846e-7, 1.477268, 0, 2, 0.0365469};
    for (int p = 0; p < 7; ++p) {
        s->setParameterValue(FittingSession::Parameter(p), given[p]);
        s->setFixed(FittingSession::Parameter(p), true);
    }
    s->fit();
    ASSERT_TRUE(s->fitDone());
    EXPECT_EQ(s->outcome(), FittingSession::Outcome::Evaluated);
    EXPECT_TRUE(s->converged());
    EXPECT_EQ(s->usedVoltages().size(), 26u);
    EXPECT_NEAR(s->rmse(), 7.7301e-4, 1e-7);
    EXPECT_DOUBLE_EQ(rmseOf(ML_MODEL_TWO_DIODE_ALL, *s, f.fit()), s->rmse());
    EXPECT_EQ(f.fit().chi, s->rmse());
    EXPECT_TRUE(s->resultText().startsWith(QStringLiteral("All parameters fixed: RMSE = ")));
    EXPECT_TRUE(s->resultText().endsWith(QStringLiteral("OK.")));
    expectFitCurveOfModel(*f.doc, ML_MODEL_TWO_DIODE_ALL);
}

// ---------------------------------------------------------------------------
// exact values and the saturation currents at 300 K

TEST(FitOutcome, ValuesPutIntoTheBoxesKeepEveryDigit) {
    Fixture f;
    auto s = f.open();
    const double value = 3.1068459178507583e-07;
    s->setParameterValue(FittingSession::kIs1, value);
    s->setFixed(FittingSession::kIs1, true);
    s->setFixed(FittingSession::kN1, true);
    s->setFixed(FittingSession::kIsc, true);
    s->setFixed(FittingSession::kRp, true);
    s->setFixed(FittingSession::kRs, true);
    s->fit();
    EXPECT_EQ(f.fit().params[2], value);
}

TEST(FitOutcome, SaturationCurrentsAt300KReproduceTheFitCurve) {
    Fixture f;
    auto s = f.open();
    s->guess();
    s->fit();
    ASSERT_TRUE(s->fitDone());
    const fit_t fit = f.fit();
    EXPECT_NEAR(saturationCurrentAtT(fit.extra[5], kT, fit.extra[4]), fit.params[2],
                1e-14 * fit.params[2]);
    EXPECT_EQ(fit.extra[6], 0.0);  // no second diode
    s->close();
    s.reset();

    // Calculate I(V) with the fitted record over the fit curve's voltages.
    const vector_t& fv = f.doc->data()->fit[0];
    const double first = fv.values[0], last = fv.values[fv.count - 1];
    const int n = fv.count;
    std::vector<double> curve(f.doc->data()->fit[1].values, f.doc->data()->fit[1].values + n);
    IvCalculation calc(*f.doc);
    calc.setRecord(fit.params, fit.extra);
    ASSERT_TRUE(calc.open());
    calc.setText(IvCalculation::kInitial, fitting::exactText(first));
    calc.setText(IvCalculation::kFinal, fitting::exactText(last));
    calc.setText(IvCalculation::kPoints, QString::number(n));
    for (auto [box, value] : {std::pair{IvCalculation::kIsc, fit.params[0]},
                              {IvCalculation::kRp, fit.params[1]},
                              {IvCalculation::kIs1, fit.extra[5]},
                              {IvCalculation::kN1, fit.params[3]},
                              {IvCalculation::kRs, fit.params[6]}})
        calc.setText(box, fitting::exactText(value));
    ASSERT_TRUE(calc.apply());
    const vector_t& i = f.doc->data()->data[1];
    ASSERT_EQ(i.count, n);
    for (int j = 0; j < n; ++j) EXPECT_NEAR(i.values[j], curve[size_t(j)], 2e-9) << j;
}

TEST(FitOutcome, SaturationCurrentScalingIsItsOwnInverse) {
    for (double t : {250.0, 300.0, 306.15, 350.0})
        for (double eg : {0.67, 1.12, 1.5}) {
            const double at300 = 1.234e-9;
            const double atT = saturationCurrentAtT(at300, t, eg);
            EXPECT_NEAR(saturationCurrentAt300K(atT, t, eg), at300, 1e-15 * at300);
            if (t == 300.0) {
                EXPECT_NEAR(atT, at300, 1e-13 * at300);
            }
        }
}

// ---------------------------------------------------------------------------
// the guess for the models with series resistance on real kinds of curves

struct CurveCase {
    const char* what;
    double p[7];  // ISC, RP, IS1, n1, IS2, n2, RS
    double v0, v1;
};

TEST(OneDiodeWithSeriesResistance, GuessStartsTheFitOnEveryKindOfCurve) {
    const CurveCase cases[] = {
        {"silicon cell", {0.7603, 53, 3.1e-7, 1.48, 0, 2, 0.0365}, -0.2, 0.6},
        {"high series resistance", {0.5, 100, 1e-10, 1.2, 0, 2, 1.0}, -0.2, 0.62},
        {"low shunt", {0.3, 5, 1e-9, 1.5, 0, 2, 0.2}, -0.3, 0.55},
        {"dark diode", {0, 1e4, 1e-11, 1.3, 0, 2, 0.5}, -0.3, 0.8},
        {"large cell, few milliohms", {8.5, 30, 1e-9, 1.2, 0, 2, 0.003}, -0.1, 0.62},
        {"sweep from +0.05 V", {0.76, 60, 3e-7, 1.48, 0, 2, 0.04}, 0.05, 0.6},
        {"ten cells in series", {0.9, 400, 2e-9, 12.0, 0, 2, 0.4}, -1, 6.3},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(false);
        std::vector<double> v, i;
        for (int k = 0; k < 60; ++k) {
            const double x = c.v0 + k * (c.v1 - c.v0) / 59;
            double p[8] = {c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], 0};
            double e[8] = {x, kT, -10, 10, 1.12, 0, 0, 0};
            v.push_back(x);
            i.push_back(ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, x));
        }
        fittest::setData(*f.doc, v, i);
        f.doc->graph().image.invalid = 0;
        pl_auto_scale(&f.doc->graph());
        auto s = f.open();
        ASSERT_TRUE(s);
        s->guess();
        EXPECT_GE(f.fit().params[6], 0.0);
        s->fit();
        ASSERT_TRUE(s->fitDone());
        EXPECT_TRUE(s->converged());
        double span = 0;
        for (double x : i) span = std::fmax(span, std::fabs(x));
        EXPECT_LT(s->rmse(), 1e-4 * span) << s->resultText().toStdString();
        EXPECT_NEAR(f.fit().params[6], c.p[6], 0.05 * c.p[6] + 1e-3);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// weighting and bounds, kept with the document

namespace {

TEST(FitWeighting, RelativeWeightingRecoversTheShuntOfADarkCurve) {
    // A dark diode with a shunt of 2 kOhm, its currents from 1e-5 A to 0.1 A
    // measured with 1 % noise: relative weighting gives every decade its say,
    // and the shunt comes back within 1 %.
    const double truth[7] = {0, 2000, 1e-11, 1.3, 0, 2, 0.5};
    std::mt19937 random(20261216);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<double> v, i;
    for (int k = 0; k < 60; ++k) {
        const double x = 0.02 + k * 0.78 / 59;
        double p[8] = {truth[0], truth[1], truth[2], truth[3], truth[4], truth[5], truth[6], 0};
        double e[8] = {x, kT, -10, 10, 1.12, 0, 0, 0};
        v.push_back(x);
        i.push_back(ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, x) * (1 + noise(random)));
    }
    double rp[2];
    for (FitWeighting weighting : {FitWeighting::Absolute, FitWeighting::Relative}) {
        Fixture f(false);
        fittest::setData(*f.doc, v, i);
        f.doc->graph().image.invalid = 0;
        pl_auto_scale(&f.doc->graph());
        DocSettings settings;
        settings.weighting = weighting;
        writeDocSettings(*f.doc->data(), settings);
        auto s = f.open();
        ASSERT_TRUE(s);
        s->guess();
        s->setFixed(FittingSession::kIsc, true);
        s->setParameterValue(FittingSession::kIsc, 0);
        s->fit();
        ASSERT_TRUE(s->fitDone()) << s->resultText().toStdString();
        rp[int(weighting)] = f.fit().params[1];
        if (weighting == FitWeighting::Relative) {
            // The weights: 1 for the largest current, 1/(I/Imax)^2 below it.
            const auto& w = s->usedWeights();
            ASSERT_EQ(w.size(), s->usedVoltages().size());
            EXPECT_NEAR(w.back(), 1.0, 0.1);
            EXPECT_GT(w.front(), 1e4);
        }
    }
    EXPECT_NEAR(rp[1], 2000, 20);  // within 1 %
    EXPECT_TRUE(std::isfinite(rp[0]));
}

TEST(FitBounds, KeepTheParametersInside) {
    Fixture f;
    DocSettings settings;
    settings.boundsSet = 1u << 3;  // n1
    settings.lower[3] = 1;
    settings.upper[3] = 1.4;
    writeDocSettings(*f.doc->data(), settings);
    auto s = f.open();
    s->guess();
    s->fit();
    ASSERT_TRUE(s->fitDone()) << s->resultText().toStdString();
    EXPECT_LE(f.fit().params[3], 1.4);
    EXPECT_NEAR(f.fit().params[3], 1.4, 1e-9);  // the free optimum lies above 1.477
    // The classic fit takes the same bounds.
    Fixture g;
    setFitModel(g.fit(), FitModel::Classic);
    writeDocSettings(*g.doc->data(), settings);
    auto c = g.open();
    c->guess();
    c->fit();
    ASSERT_TRUE(c->fitDone());
    EXPECT_LE(g.fit().params[3], 1.4);
}

}  // namespace

// ---------------------------------------------------------------------------
// modules: cells in series

namespace {

TEST(CellsInSeries, ModuleFitsFromGuessAlone) {
    // A module of 36 cells at 45 degrees C, measured past its VOC of 24 V,
    // with 2 mA of noise.
    const double t = 318.15;
    const double truth[7] = {8.2, 300, 5e-8, 1.3, 0, 2, 0.4};
    std::mt19937 random(36);
    std::normal_distribution<double> noise(0.0, 2e-3);
    std::vector<double> v, i;
    for (int k = 0; k < 80; ++k) {
        const double x = -1 + k * 27.0 / 79;
        double p[8] = {truth[0], truth[1], truth[2], truth[3], truth[4], truth[5], truth[6], 0};
        double e[8] = {x, t, -10, 10, 1.12, 0, 0, 36};
        const double current = ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, x);
        if (current > 10) break;
        v.push_back(x);
        i.push_back(current + noise(random));
    }
    Fixture f(false);
    fittest::setData(*f.doc, v, i);
    f.doc->graph().image.invalid = 0;
    pl_auto_scale(&f.doc->graph());
    f.fit().extra[1] = t;
    setCells(f.fit(), 36);
    auto s = f.open();
    ASSERT_TRUE(s);
    s->guess();
    EXPECT_NEAR(f.fit().params[3], 1.3, 0.3);  // the guess gives n per cell
    s->fit();
    ASSERT_TRUE(s->fitDone()) << s->resultText().toStdString();
    EXPECT_TRUE(s->converged());
    EXPECT_TRUE(s->resultText().endsWith(QStringLiteral("OK."))) << s->resultText().toStdString();
    // Within three standard errors of the truth, at the noise level.
    EXPECT_NEAR(f.fit().params[3], 1.3, 3 * f.fit().errors[3]);
    EXPECT_NEAR(f.fit().params[6], 0.4, 3 * f.fit().errors[6]);
    EXPECT_LT(f.fit().errors[3], 0.05);
    EXPECT_LT(s->rmse(), 2.2e-3);
    // The fit curve is the string's.
    expectFitCurveOfModel(*f.doc, ML_MODEL_TWO_DIODE_ALL);
    const vector_t& fv = f.doc->data()->fit[0];
    double p[8], e[8] = {0, t, -10, 10, 0, 0, 0, 36};
    std::copy(std::begin(f.fit().params), std::end(f.fit().params), p);
    const int j = fv.count / 2;
    EXPECT_EQ(f.doc->data()->fit[1].values[j],
              ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, fv.values[j]));
    EXPECT_EQ(cellsOf(f.fit()), 36.0);
}

TEST(CellsInSeries, RecordsWithoutThemHoldOneCell) {
    fit_t fit{};
    EXPECT_EQ(cellsOf(fit), 1.0);
    setCells(fit, 1);
    EXPECT_EQ(fit.extra[7], 0.0);  // one cell is stored as the records before it
    setCells(fit, 60);
    EXPECT_EQ(cellsOf(fit), 60.0);
    fit.extra[7] = -5;
    EXPECT_EQ(cellsOf(fit), 1.0);
}

}  // namespace

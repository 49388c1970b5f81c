// The uncertainty of fitted parameters: standard errors as the engine gives
// them, correlations and 95 % intervals.
#include "fitting/fit_uncertainty.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>

#include "fitting/fitting_session.h"
#include "fitting_test_support.h"

namespace {

TEST(studentT95, TableAndExpansion) {
    EXPECT_TRUE(std::isnan(studentT95(0)));
    EXPECT_DOUBLE_EQ(studentT95(1), 12.7062);
    EXPECT_DOUBLE_EQ(studentT95(21), 2.07961);
    EXPECT_NEAR(studentT95(31), 2.03951, 2e-5);
    EXPECT_NEAR(studentT95(120), 1.97993, 2e-5);
    EXPECT_NEAR(studentT95(1000000), 1.95997, 1e-5);
}

TEST(FitUncertainty, OfTheExampleFit) {
    fittest::Environment env;
    FitDefaults defaults;
    auto doc = env.newDocument();
    ASSERT_TRUE(fittest::loadExample(*doc));
    doc->graph().image.width_px = 800;
    doc->graph().image.height_px = 600;
    doc->data()->fits[0].extra[1] = 306.15;
    auto s = FittingSession::open(*doc, defaults);
    ASSERT_TRUE(s);
    s->guess();
    s->fit();
    ASSERT_TRUE(s->converged());
    const fit_t& fit = doc->data()->fits[0];
    const FitUncertainty u = estimateUncertainty(fit, s->usedVoltages(), s->usedCurrents());
    ASSERT_TRUE(u.valid);
    EXPECT_EQ(u.points, 26);
    EXPECT_EQ(u.free, (std::vector<int>{0, 1, 2, 3, 6}));
    for (int p : u.free) {
        // The engine's standard errors come from the same curvature.
        EXPECT_NEAR(u.error[p], fit.errors[p], 1e-3 * fit.errors[p]) << p;
        EXPECT_NEAR(u.high[p] - fit.params[p], studentT95(21) * u.error[p], 1e-12 * fit.params[p]);
        EXPECT_LT(u.low[p], fit.params[p]);
    }
    EXPECT_EQ(u.error[4], 0.0);
    EXPECT_EQ(u.low[4], fit.params[4]);
    ASSERT_EQ(u.correlation.size(), 5u);
    for (size_t a = 0; a < 5; ++a) {
        EXPECT_NEAR(u.correlation[a][a], 1.0, 1e-12);
        for (size_t b = 0; b < 5; ++b) EXPECT_NEAR(u.correlation[a][b], u.correlation[b][a], 1e-12);
    }
    // IS1 and n1 move together along the diode's valley.
    EXPECT_GT(u.correlation[2][3], 0.99);

    const QString text = uncertaintyText(fit, u);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Standard errors and 95 % intervals (21 degrees")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nCorrelations:\r\n")));
    // The n1 row: its correlations with ISC, RP, IS1 and itself.
    EXPECT_TRUE(text.contains(QRegularExpression(
        QStringLiteral("\r\nn1   [+-]\\d\\.\\d{4} [+-]\\d\\.\\d{4} \\+0\\.99\\d\\d \\+1\\.0000\r\n"))))
        << text.toStdString();
}

TEST(FitUncertainty, NotEnoughPointsOrNothingFree) {
    fit_t fit{};
    fit.model_id = 81;
    fit.param_count = 4;
    fit.params[1] = 100;
    fit.params[2] = 1e-9;
    fit.params[3] = 1.5;
    fit.extra[1] = 300;
    for (int p = 0; p < 4; ++p) fit.free_flags[p] = 1;
    EXPECT_FALSE(estimateUncertainty(fit, {0.1, 0.2, 0.3, 0.4}, {0, 0, 0, 0}).valid);
    for (int p = 0; p < 4; ++p) fit.free_flags[p] = 0;
    EXPECT_FALSE(estimateUncertainty(fit, {0.1, 0.2, 0.3, 0.4, 0.5}, {0, 0, 0, 0, 0}).valid);
    EXPECT_TRUE(uncertaintyText(fit, FitUncertainty{}).isEmpty());
}

}  // namespace

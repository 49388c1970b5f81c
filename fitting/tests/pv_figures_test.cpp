// The key figures from local fits, extrapolated a little, and from the fitted
// model where the sweep does not reach.
#include "fitting/pv_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fitting/fit_model.h"
#include "fitting_test_support.h"

namespace {

constexpr double kT = 306.15;

// A silicon cell of one diode with series resistance (model 83).
fit_t cell() {
    fit_t f{};
    setFitModel(f, FitModel::OneDiodeRs);
    const double p[7] = {0.7603, 53, 3.1e-7, 1.48, 0, 2, 0.0365};
    for (int k = 0; k < 7; ++k) f.params[k] = p[k];
    f.extra[1] = kT;
    f.extra[2] = -10;
    f.extra[3] = 10;
    return f;
}

void sweep(const fit_t& f, double v0, double v1, int n, std::vector<double>& v,
           std::vector<double>& i) {
    v.clear();
    i.clear();
    for (int k = 0; k < n; ++k) {
        const double x = v0 + k * (v1 - v0) / (n - 1);
        v.push_back(x);
        i.push_back(fitCurveCurrent(f, x));
    }
}

TEST(PvFigures, LocalFitsOfAFullSweepAgreeWithTheModel) {
    const fit_t f = cell();
    std::vector<double> v, i;
    sweep(f, -0.2, 0.62, 42, v, i);
    const PvFigures p = evaluatePvFigures(v, i, nullptr, 0, 1000);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.method, QStringLiteral("local fits"));
    EXPECT_NEAR(p.isc, -fitCurveCurrent(f, 0), 2e-4);
    // The model's VOC, by bisection on its current.
    double lo = 0.5, hi = 0.7;
    for (int k = 0; k < 100; ++k) ((fitCurveCurrent(f, 0.5 * (lo + hi)) < 0) ? lo : hi) = 0.5 * (lo + hi);
    EXPECT_NEAR(p.voc, lo, 1e-3);
    EXPECT_GT(p.ff, 70);
    EXPECT_LT(p.ff, 75);
    EXPECT_NEAR(p.pmax, p.vmp * p.imp, 1e-12);
    EXPECT_FALSE(p.hasArea);
}

TEST(PvFigures, SparseSweepAgreesWithADenseOne) {
    // 26 points, as the example has (32 mV apart), against 400: the local
    // fits hardly depend on where the points fall.
    const fit_t f = cell();
    std::vector<double> v, i;
    sweep(f, -0.2, 0.6, 400, v, i);
    const PvFigures dense = evaluatePvFigures(v, i, nullptr, 0, 1000);
    sweep(f, -0.2, 0.6, 26, v, i);
    const PvFigures sparse = evaluatePvFigures(v, i, nullptr, 0, 1000);
    ASSERT_TRUE(dense.valid);
    ASSERT_TRUE(sparse.valid);
    EXPECT_NEAR(sparse.isc, dense.isc, 1e-3 * dense.isc);
    EXPECT_NEAR(sparse.voc, dense.voc, 1e-3);
    EXPECT_NEAR(sparse.pmax, dense.pmax, 2e-3 * dense.pmax);
    EXPECT_NEAR(sparse.ff, dense.ff, 0.1);
}

TEST(PvFigures, PartialSweepsUseExtrapolationOrTheModel) {
    const fit_t f = cell();
    std::vector<double> v, i;
    sweep(f, -0.2, 0.62, 200, v, i);
    const PvFigures full = evaluatePvFigures(v, i, nullptr, 0, 1000);
    ASSERT_TRUE(full.valid);

    // From +0.05 V: ISC by the line extrapolated to 0 V.
    sweep(f, 0.05, 0.62, 60, v, i);
    const PvFigures late = evaluatePvFigures(v, i, nullptr, 0, 1000);
    ASSERT_TRUE(late.valid);
    EXPECT_EQ(late.method, QStringLiteral("local fits, extrapolated"));
    EXPECT_NEAR(late.isc, full.isc, 1e-3 * full.isc);
    EXPECT_NEAR(late.voc, full.voc, 1e-3);
    EXPECT_NEAR(late.ff, full.ff, 0.1);

    // Up to 0.9 VOC: the points cannot give VOC; the model does, and without
    // one the figures are not given.
    sweep(f, -0.1, 0.9 * full.voc, 60, v, i);
    EXPECT_FALSE(evaluatePvFigures(v, i, nullptr, 0, 1000).valid);
    const PvFigures early = evaluatePvFigures(v, i, &f, 0, 1000);
    ASSERT_TRUE(early.valid);
    EXPECT_TRUE(early.method.contains(QStringLiteral("fitted model")));
    EXPECT_NEAR(early.voc, full.voc, 1e-3);
    EXPECT_NEAR(early.ff, full.ff, 0.1 * full.ff / 100 + 0.1);
}

TEST(PvFigures, AreaGivesCurrentDensityAndEfficiency) {
    const fit_t f = cell();
    std::vector<double> v, i;
    sweep(f, -0.2, 0.62, 60, v, i);
    const PvFigures p = evaluatePvFigures(v, i, nullptr, 25.5, 1000);
    ASSERT_TRUE(p.valid);
    ASSERT_TRUE(p.hasArea);
    EXPECT_NEAR(p.jsc, 1000 * p.isc / 25.5, 1e-12);
    EXPECT_NEAR(p.efficiency, 100 * p.pmax / (1000 * 25.5e-4), 1e-12);
}

TEST(PvFigures, DarkCurveHasNone) {
    fit_t f = cell();
    f.params[0] = 0;
    std::vector<double> v, i;
    sweep(f, -0.2, 0.62, 60, v, i);
    EXPECT_FALSE(evaluatePvFigures(v, i, nullptr, 0, 1000).valid);
    EXPECT_FALSE(evaluatePvFigures({}, {}, nullptr, 0, 1000).valid);
}

}  // namespace

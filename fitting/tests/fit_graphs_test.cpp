/*
 * Checks the views built from a document's data and fit. computeFitResiduals gives data minus
 * model at the unmasked data points within the fit curve's voltage span, and buildResidualGraph
 * plots them with a report. buildSemiLogGraph draws |I| on a log axis with the data, the fit and
 * one line per diode, and fittedDiodeLine keeps a diode's current only inside a window. The
 * fixture builds its fit curve with fitCurveCurrent from the record's parameters, so expected
 * values can be recomputed exactly.
 */
#include "fitting/fit_graphs.h"

#include <gtest/gtest.h>

#include "fitting/fit_model.h"
#include "fitting/tests/fitting_test_support.h"
#include "libplot/pl_axis.h"

namespace {

using fittest::Environment;
using fittest::setColumn;
using fittest::setData;

// A dark curve of 11 points from 0 to 0.5 V, fitted by a two-diode record
// whose curve spans 0.1..0.45 V; point 5 is masked.
class FitGraphsTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc = env.newDocument();
        ASSERT_NE(doc, nullptr);
        std::vector<double> v, i;
        for (int k = 0; k <= 10; ++k) {
            v.push_back(0.05 * k);
            // The term 1e-6 * (k % 3 - 1) adds -1, 0 or +1 µA in turn, giving residuals of both
            // signs. The exponential reaches 1e-9 * exp(0.5 / 0.03), about 0.017 A, at 0.5 V.
            i.push_back(1e-9 * std::exp(v.back() / 0.03) + 1e-6 * (k % 3 - 1));
        }
        setData(*doc, v, i);
        // The mask is on the current column, at row 5 (0.25 V).
        doc->data()->data[1].masks[5] = ML_MASK_MASKED;
        fit_t& f = fit();
        setFitModel(f, FitModel::TwoDiodes);
        f.params[0] = 0;     // ISC
        f.params[1] = 1e6;   // RP
        f.params[2] = 1e-9;  // IS1
        f.params[3] = 1.2;   // n1
        f.params[4] = 1e-7;  // IS2
        f.params[5] = 2.0;   // n2
        f.params[6] = 0.01;  // RS
        // extra[1] is the temperature that fittedDiodeLine needs. extra[2] and extra[3] are the
        // current range bounds that widenCurrentRange widens.
        f.extra[1] = 300;
        f.extra[2] = -10;
        f.extra[3] = 10;
        std::vector<double> fv, fi;
        // Eight fit points run from 0.1 to 0.45 V, and this span decides which data points get
        // residuals.
        for (int k = 0; k <= 7; ++k) {
            fv.push_back(0.1 + 0.05 * k);
            fi.push_back(fitCurveCurrent(f, fv.back()));
        }
        setColumn(doc->data()->fit[0], fv);
        setColumn(doc->data()->fit[1], fi);
    }
    fit_t& fit() { return doc->data()->fits[0]; }

    Environment env;
    std::unique_ptr<Document> doc;
};

TEST_F(FitGraphsTest, ResidualsAreDataMinusFitAtTheFittedPoints) {
    const FitResiduals r = computeFitResiduals(*doc);
    // 0.1 .. 0.45 V is points 2..9, without the masked point 5.
    const std::vector<double> expectedV = {0.1, 0.15, 0.2, 0.3, 0.35, 0.4, 0.45};
    ASSERT_EQ(r.voltage.size(), expectedV.size());
    double sum = 0, largest = 0;
    const vector_t& mi = doc->data()->data[1];
    for (size_t k = 0; k < expectedV.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(r.voltage[k], expectedV[k]);
        // The voltage maps back to its data row, for example 0.3 / 0.05 = 6. lround guards against
        // a quotient such as 5.9999.
        const int row = static_cast<int>(std::lround(expectedV[k] / 0.05));
        const double want = mi.values[row] - fitCurveCurrent(fit(), r.voltage[k]);
        // The residual must equal, bit for bit, the measured current minus fitCurveCurrent at that
        // voltage.
        EXPECT_EQ(r.residual[k], want);
        sum += want * want;
        // largest is chosen by absolute value but keeps its sign.
        if (std::fabs(want) > std::fabs(largest)) largest = want;
    }
    // The RMSE divides by the point count, 7, not by 6.
    EXPECT_DOUBLE_EQ(r.rmse, std::sqrt(sum / 7));
    EXPECT_EQ(r.largest, largest);
    EXPECT_TRUE(fitResidualsReport(r).startsWith(QStringLiteral("Residuals: RMSE = ")));
    EXPECT_TRUE(fitResidualsReport(r).endsWith(QStringLiteral("(7 points).")));
}

// The residual graph has one curve, with x the voltage and y the residual in the order
// computeFitResiduals gives. The left axis is linear with a range that includes the largest
// residual.
TEST_F(FitGraphsTest, ResidualGraphDrawsTheResidualsAgainstVoltage) {
    QString failure;
    const auto g = buildResidualGraph(*doc, &failure);
    ASSERT_NE(g, nullptr) << failure.toStdString();
    const plot_t& p = g->graph.image;
    ASSERT_EQ(p.curve_count, 1);
    const FitResiduals r = computeFitResiduals(*doc);
    const vector_t* y = g->graph.run.curves[0].y;
    const vector_t* x = g->graph.run.curves[0].x;
    ASSERT_NE(y, nullptr);
    ASSERT_EQ(y->count, static_cast<int>(r.residual.size()));
    for (int k = 0; k < y->count; ++k) {
        EXPECT_EQ(x->values[k], r.voltage[size_t(k)]);
        EXPECT_EQ(y->values[k], r.residual[size_t(k)]);
    }
    EXPECT_EQ(p.text_count, 0);  // the document's annotations stay on its own graph
    EXPECT_EQ(p.axes[PL_AXIS_LEFT].scale, PL_SCALE_LINEAR);
    EXPECT_LE(p.axes[PL_AXIS_LEFT].min, r.largest);
    EXPECT_GE(p.axes[PL_AXIS_LEFT].max, r.largest);
    EXPECT_EQ(g->report, fitResidualsReport(r));
}

TEST_F(FitGraphsTest, WithoutAFitThereAreNoResiduals) {
    // Emptying fit column 0 and setting its status to 0xFF leaves the document with no fit of its
    // data.
    setColumn(doc->data()->fit[0], {});
    doc->data()->fit[0].status = 0xFF;
    EXPECT_FALSE(documentHasFitOfData(*doc));
    EXPECT_TRUE(computeFitResiduals(*doc).residual.empty());
    QString failure;
    EXPECT_EQ(buildResidualGraph(*doc, &failure), nullptr);
    EXPECT_EQ(failure, QStringLiteral("Cannot show the residuals: the document has no fit."));
    // The semi-log view still shows the measured points alone.
    const auto g = buildSemiLogGraph(*doc, &failure);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->graph.image.curve_count, 1);
}

TEST_F(FitGraphsTest, SemiLogViewHasLogAbsoluteCurrentsAndTheDiodeLines) {
    QString failure;
    const auto g = buildSemiLogGraph(*doc, &failure);
    ASSERT_NE(g, nullptr) << failure.toStdString();
    const plot_t& p = g->graph.image;
    EXPECT_EQ(p.axes[PL_AXIS_LEFT].scale, PL_SCALE_LOG);
    EXPECT_EQ(p.axes[PL_AXIS_LEFT].absolute, 1);
    ASSERT_EQ(p.curve_count, 4);  // data, fit, diode 1, diode 2
    const double vt = 300 * ML_BOLTZMANN_EV;
    for (int slot : {2, 3}) {
        SCOPED_TRACE(slot);
        const double is = slot == 2 ? 1e-9 : 1e-7;
        const double n = slot == 2 ? 1.2 : 2.0;
        const vector_t* x = g->graph.run.curves[slot].x;
        const vector_t* y = g->graph.run.curves[slot].y;
        ASSERT_GE(y->count, 2);
        for (int k = 0; k < y->count; ++k)
            EXPECT_NEAR(y->values[k] / (is * std::exp(x->values[k] / (n * vt))), 1.0, 1e-12);
    }
    // Auto scale saw positive |I| only: the range is whole decades around the data.
    EXPECT_GT(p.axes[PL_AXIS_LEFT].min, 0);
}

// OneDiodeRs holds the second diode at 0, so only data, fit and one diode line are drawn.
TEST_F(FitGraphsTest, OneDiodeFitHasOneDiodeLine) {
    setFitModel(fit(), FitModel::OneDiodeRs);
    QString failure;
    const auto g = buildSemiLogGraph(*doc, &failure);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->graph.image.curve_count, 3);
}

// With IS = 1e-12 and n = 1 at 300 K, 0 V gives 1e-12 A, 0.2 V about 2.3e-9 A, 0.4 V about 5e-6 A
// and 0.6 V about 0.012 A. The window from 1e-9 to 1e-3 therefore keeps only 0.2 and 0.4 V, while
// the window from 0 to 1e300 keeps all five.
TEST(FittedDiodeLineTest, KeepsThePointsWithinTheCurrentWindow) {
    fit_t f{};
    f.model_id = ML_MODEL_ONE_DIODE;
    f.params[2] = 1e-12;
    f.params[3] = 1.0;
    f.extra[1] = 300;
    const std::vector<double> v = {0.0, 0.2, 0.4, 0.6, 0.8};
    const DiodeLine all = fittedDiodeLine(f, 1, v, 0, 1e300);
    EXPECT_EQ(all.voltage.size(), 5u);
    const DiodeLine window = fittedDiodeLine(f, 1, v, 1e-9, 1e-3);
    for (double i : window.current) {
        EXPECT_GE(i, 1e-9);
        EXPECT_LE(i, 1e-3);
    }
    EXPECT_LT(window.voltage.size(), 5u);
    f.params[2] = 0;  // no diode
    EXPECT_TRUE(fittedDiodeLine(f, 1, v, 0, 1e300).voltage.empty());
    f.params[2] = 1e-12;
    f.extra[1] = 0;  // no temperature
    EXPECT_TRUE(fittedDiodeLine(f, 1, v, 0, 1e300).voltage.empty());
}

}  // namespace

// The Fitter's analysis settings (cells, area, irradiance, weighting, bounds):
// what they show, what Apply refuses and stores, that they outlast a
// cancelled session, and the key figures and uncertainty that the PV
// Performances dialog and the Fit Report show.
#include "fitting/analysis_page.h"

#include <gtest/gtest.h>

#include <functional>

#include "fitting/box_text.h"
#include "fitting/fit_details.h"
#include "fitting/fit_model.h"
#include "fitting/fitting_session.h"
#include "fitting_test_support.h"
#include "libplot/pl_axis.h"

using fittest::Environment;

namespace {

struct Fixture : fittest::ExampleFixture {
    Fixture() { fit().extra[1] = 306.15; }
    std::unique_ptr<FittingSession> open() { return FittingSession::open(*doc, defaults); }
    DocSettings settings() const { return readDocSettings(*doc->data()); }
};

// load() reads the document each time it is called, so the second call picks up settings written
// straight into the data after the first. A fresh example document shows 1 cell, an empty area,
// 1000 for irradiance, Absolute weighting, no bounds and no pending change.
TEST(AnalysisPage, ShowsTheDocumentsValues) {
    Fixture f;
    AnalysisPage page(*f.doc);
    page.load();
    EXPECT_EQ(page.text(AnalysisPage::kCells), QStringLiteral("1"));
    EXPECT_EQ(page.text(AnalysisPage::kArea), QString());
    EXPECT_EQ(page.text(AnalysisPage::kIrradiance), QStringLiteral("1000"));
    EXPECT_EQ(page.weighting(), FitWeighting::Absolute);
    // Bounds are kept for the seven parameters, indices 0 to 6.
    for (int p = 0; p < 7; ++p) EXPECT_FALSE(page.hasBounds(p));
    EXPECT_FALSE(page.isChanged());

    DocSettings s;
    s.area = 2.5;
    s.weighting = FitWeighting::Relative;
    // boundsSet is a bit mask with one bit per parameter index, so 1u << 3 turns on only parameter
    // 3. The refusal messages name that parameter n1.
    s.boundsSet = 1u << 3;
    s.lower[3] = 1;
    s.upper[3] = 2;
    writeDocSettings(*f.doc->data(), s);
    // The cell count lives on the fit record, not in DocSettings, so it has to be set separately
    // for load() to see 36.
    setCells(f.doc->data()->fits[0], 36);
    page.load();
    EXPECT_EQ(page.text(AnalysisPage::kCells), QStringLiteral("36"));
    EXPECT_EQ(page.text(AnalysisPage::kArea), QStringLiteral("2.5"));
    EXPECT_EQ(page.weighting(), FitWeighting::Relative);
    EXPECT_TRUE(page.hasBounds(3));
    EXPECT_EQ(page.lowerText(3), QStringLiteral("1"));
    EXPECT_EQ(page.upperText(3), QStringLiteral("2"));
}

// Each case starts from a fresh fixture and snapshots the document's bytes first. The case makes
// one invalid edit, then apply() must return false, show exactly that one message, leave every
// byte as it was and not count as applied.
TEST(AnalysisPage, ApplyRefusesWhatIsNoValidSettingAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(AnalysisPage&)> edit;
        const char* message;
    } cases[] = {
        {"no cells", [](AnalysisPage& p) { p.typeText(AnalysisPage::kCells, QString()); },
         "Invalid number of cells."},
        {"0 cells", [](AnalysisPage& p) { p.typeText(AnalysisPage::kCells, "0"); },
         "Invalid number of cells."},
        {"too many cells", [](AnalysisPage& p) { p.typeText(AnalysisPage::kCells, "10001"); },
         "Invalid number of cells."},
        {"negative area", [](AnalysisPage& p) { p.typeText(AnalysisPage::kArea, "-1"); },
         "Invalid area value."},
        {"area no number", [](AnalysisPage& p) { p.typeText(AnalysisPage::kArea, "1..2"); },
         "Invalid area value."},
        {"irradiance 0", [](AnalysisPage& p) { p.typeText(AnalysisPage::kIrradiance, "0"); },
         "Invalid irradiance value."},
        {"bound without values", [](AnalysisPage& p) { p.setBounds(3, true); },
         "Invalid bounds of n1."},
        {"bounds reversed",
         [](AnalysisPage& p) {
             // Parameter 6 is RS; a lower bound of 1 above an upper bound of 0.5 is refused as
             // reversed.
             p.setBounds(6, true);
             p.typeLower(6, "1");
             p.typeUpper(6, "0.5");
         },
         "Invalid bounds of RS."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const std::string before = fittest::dataBytes(*f.doc);
        AnalysisPage page(*f.doc);
        page.load();
        // This edit is valid but comes before the invalid one, and the byte comparison proves it
        // is not written while another field is refused.
        page.setWeighting(FitWeighting::Relative);  // applied only with the rest
        c.edit(page);
        EXPECT_FALSE(page.apply());
        EXPECT_EQ(f.env.messages(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(fittest::dataBytes(*f.doc), before);
        EXPECT_FALSE(page.wasApplied());
    }
}

// Inside a session, Apply writes the cells to the fit record, writes the rest to DocSettings and
// marks the document modified. close() without a fit restores the document and then reapplies only
// what was applied.
TEST(AnalysisPage, AppliedSettingsReachTheFitAndOutlastACancelledSession) {
    Fixture f;
    auto s = f.open();
    ASSERT_TRUE(s);
    AnalysisPage& page = s->analysisPage();
    page.typeText(AnalysisPage::kCells, QStringLiteral("2"));
    page.typeText(AnalysisPage::kArea, QStringLiteral("57"));
    page.typeText(AnalysisPage::kIrradiance, QStringLiteral("800"));
    page.setWeighting(FitWeighting::Relative);
    page.setBounds(3, true);
    page.typeLower(3, QStringLiteral("1"));
    page.typeUpper(3, QStringLiteral("2"));
    ASSERT_TRUE(page.apply());
    EXPECT_TRUE(f.env.messages().isEmpty());
    EXPECT_EQ(cellsOf(f.doc->data()->fits[0]), 2.0);
    DocSettings want;
    want.area = 57;
    want.irradiance = 800;
    want.weighting = FitWeighting::Relative;
    want.boundsSet = 1u << 3;
    want.lower[3] = 1;
    want.upper[3] = 2;
    // Fields not set on want keep their defaults, so this also checks that Apply touched nothing
    // else.
    EXPECT_EQ(f.settings(), want);
    EXPECT_TRUE(f.doc->isModified());
    // A later edit that is not applied stays on the page.
    page.typeText(AnalysisPage::kArea, QStringLiteral("3"));
    s->close();  // no fit: the session puts the document back, then the applied values
    EXPECT_EQ(f.settings(), want);
    EXPECT_EQ(cellsOf(f.doc->data()->fits[0]), 2.0);

    // Without an Apply, a cancelled session leaves the document as it was.
    Fixture g;
    auto t = g.open();
    t->analysisPage().typeText(AnalysisPage::kArea, QStringLiteral("3"));
    t->close();
    // The area typed without Apply is dropped on close, and the settings read back equal to a
    // default DocSettings.
    EXPECT_EQ(g.settings(), DocSettings{});
}

// Before any fit, the details hold only the local-fit key figures of the points: no standard
// errors, and no Jsc. After a guess and fit, the session closes with its fit kept, and the figures
// and report use the area written first.
TEST(FitDetails, KeyFiguresAndUncertaintyOfTheDocumentsFit) {
    Fixture f;
    // Before a fit: the key figures of the points only.
    QString text = fitDetailsText(*f.doc);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Key figures (local fits"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Standard errors")));
    EXPECT_FALSE(text.contains(QStringLiteral("Jsc")));

    DocSettings s;
    s.area = 57.2;
    writeDocSettings(*f.doc->data(), s);
    pl_auto_scale(&f.doc->graph());
    auto session = f.open();
    ASSERT_TRUE(session);
    session->guess();
    session->fit();
    ASSERT_TRUE(session->fitDone());
    const double rmse = session->rmse();
    session->close();

    const PvFigures figures = documentPvFigures(*f.doc);
    ASSERT_TRUE(figures.valid);
    EXPECT_TRUE(figures.hasArea);
    // Isc must come within 2e-3 A of 0.7605 A.
    EXPECT_NEAR(figures.isc, 0.7605, 2e-3);
    // Jsc is 1000 * Isc / area. For example, 1000 * 0.7605 / 57.2 is about 13.3 mA/cm2.
    EXPECT_NEAR(figures.jsc, 1000 * figures.isc / 57.2, 1e-9);
    text = fitDetailsText(*f.doc);
    EXPECT_TRUE(text.contains(QStringLiteral("Jsc (mA/cm2) = ")));
    EXPECT_TRUE(text.contains(QStringLiteral("Efficiency (%) = ")));
    // The weighting was left at its Absolute default, which the report words as absolute least
    // squares.
    EXPECT_TRUE(text.contains(QStringLiteral(" points (absolute least squares)")));
    EXPECT_TRUE(text.contains(QStringLiteral("Standard errors and 95 % intervals")));
    EXPECT_TRUE(text.contains(QStringLiteral("Correlations:")));
    // The RMSE is the session's, over the same points.
    const FitPoints points = documentPoints(*f.doc, true);
    EXPECT_EQ(points.v.size(), session->usedVoltages().size());
    EXPECT_TRUE(text.contains(QStringLiteral("RMSE = ") + fitting::formatTidy(u"%.4e", rmse)))
        << text.toStdString();
}

}  // namespace

// The "Fitter" sheet driven through its boxes and buttons, headless: the three
// pages, the model choice on the options page and what Apply and OK do.

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <utility>

#include "../fitting_test_support.h"
#include "fitting/box_text.h"
#include "fitting/fit_details.h"
#include "fitting/fit_report.h"
#include "fitting/widgets/fitting_dialogs.h"
#include "platform/qt_plot_surface.h"
#include "platform/scripted_services.h"
#include "platform/widgets/edit_boxes.h"
#include "platform/widgets/window_titles.h"

namespace {

// Types a text into a box as a user would: the box's filter sees every key.
void typeInto(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

struct Sheet {
    fittest::Environment env;
    FitDefaults defaults;
    std::unique_ptr<Document> doc = env.newDocument();
    std::unique_ptr<FittingSession> session;
    std::unique_ptr<FitterSheet> sheet;
    bool exposed = false;

    Sheet() {
        fittest::loadExample(*doc);
        doc->graph().image.width_px = 800;
        doc->graph().image.height_px = 600;
        session = FittingSession::open(*doc, defaults);
        if (!session) return;
        sheet = std::make_unique<FitterSheet>(*session, nullptr);
        sheet->show();  // clicks reach only shown widgets
        exposed = QTest::qWaitForWindowExposed(sheet.get());
    }
    const fit_t& fit() const { return doc->data()->fits[0]; }
};

}  // namespace

class FitterSheetTest : public QObject {
    Q_OBJECT

private slots:
    // A new document fits one diode with series resistance: the Fixed boxes
    // of ISC, RP, IS1, n1 and RS may change, those of IS2 and n2 stay checked.
    void opensWithThreePagesAndTheOneDiodeModel() {
        Sheet s;
        QVERIFY(s.sheet && s.exposed);
        QCOMPARE(s.sheet->windowTitle(), QStringLiteral("Fitter"));
        QTabWidget* pages = s.sheet->pages();
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->tabText(0), QStringLiteral("Fiiting Parameters"));
        QCOMPARE(pages->tabText(1), QStringLiteral("Mask and Smooth"));
        QCOMPARE(pages->tabText(2), QStringLiteral("Fitting Options"));
        QCOMPARE(s.sheet->modelBox()->currentText(),
                 QStringLiteral("One diode with series resistance (ISC, RP, IS1, n1, RS)"));
        QCOMPARE(s.sheet->modelBox()->count(), 3);
        QCOMPARE(s.sheet->modelBox()->itemText(0), QStringLiteral("One diode (ISC, RP, IS1, n1)"));
        QVERIFY(!s.sheet->applyButton()->isEnabled());
        for (int p = 0; p < FittingSession::kParameterCount; ++p) {
            QCheckBox* fixed = s.sheet->fixedBox(FittingSession::Parameter(p));
            const bool secondDiode = p == FittingSession::kIs2 || p == FittingSession::kN2;
            QCOMPARE(fixed->isEnabled(), !secondDiode);
            if (secondDiode) QVERIFY(fixed->isChecked());
        }
        QCOMPARE(s.sheet->optionBox(FittingOptionsPage::kIterations)->text(),
                 QStringLiteral("256"));
        QCOMPARE(s.sheet->optionBox(FittingOptionsPage::kRangeMin)->text(), QStringLiteral("-10"));
    }

    // Choosing two diodes and applying makes the fit record's model 83 with 7
    // parameters and frees the Fixed boxes of IS2, n2 and RS; a fit then runs
    // on all seven.
    void modelChoiceAppliesAndFitsAllSeven() {
        Sheet s;
        s.sheet->showPage(FitterSheet::kOptionsPage);
        QComboBox* model = s.sheet->modelBox();
        model->setFocus();
        QTest::keyClick(model, Qt::Key_Down);  // keyboard choice, as a user would
        QCOMPARE(model->currentText(), QStringLiteral("Two diodes with series resistance"));
        QVERIFY(s.sheet->applyButton()->isEnabled());
        QCOMPARE(fitModelOf(s.fit()), FitModel::OneDiodeRs);  // nothing before Apply

        QTest::mouseClick(s.sheet->applyButton(), Qt::LeftButton);
        QCOMPARE(fitModelOf(s.fit()), FitModel::TwoDiodes);
        QCOMPARE(s.fit().model_id, 83);
        QCOMPARE(s.fit().param_count, 7);
        QVERIFY(!s.sheet->applyButton()->isEnabled());
        for (int p = FittingSession::kIs2; p <= FittingSession::kRs; ++p) {
            QCheckBox* fixed = s.sheet->fixedBox(FittingSession::Parameter(p));
            QVERIFY(fixed->isEnabled());
            QVERIFY(!fixed->isChecked());
        }

        s.sheet->showPage(FitterSheet::kParametersPage);
        s.sheet->guess();
        QTest::mouseClick(s.sheet->fixedBox(FittingSession::kN2), Qt::LeftButton);
        s.sheet->fit();
        QVERIFY2(s.session->fitDone(), qPrintable(s.session->engineMessage()));
        QVERIFY(s.sheet->resultText().endsWith(QStringLiteral("OK.")));
        QCOMPARE(s.fit().free_flags[5], 0);  // n2 stayed where it was put
        QVERIFY(s.fit().free_flags[6] == 1 && s.fit().errors[6] > 0);  // RS was fitted
        // The parameter boxes show the fitted values.
        QVERIFY(s.sheet->parameterBox(FittingSession::kRs)->text().toDouble() > 0.01);
    }

    // OK applies a changed options page: typed letters are refused by the
    // iterations box, the value becomes the new default.
    void okAppliesTheChangedOptions() {
        Sheet s;
        s.sheet->showPage(FitterSheet::kOptionsPage);
        QLineEdit* iterations = s.sheet->optionBox(FittingOptionsPage::kIterations);
        typeInto(iterations, QStringLiteral("3x0"));
        QCOMPARE(iterations->text(), QStringLiteral("30"));
        typeInto(s.sheet->optionBox(FittingOptionsPage::kRangeMax), QStringLiteral("-20"));
        s.sheet->accept();
        QCOMPARE(s.defaults.iterations, 30);
        QVERIFY(s.session->optionsPage().wasApplied());
        // Maximum below Minimum: the two were exchanged.
        QCOMPARE(s.session->optionsPage().rangeMin(), -20.0);
        QCOMPARE(s.session->optionsPage().rangeMax(), -10.0);
        s.session->close();
        QCOMPARE(s.fit().extra[2], -20.0);
    }

    void cancelLeavesTheOptionsAsTheyWere() {
        Sheet s;
        typeInto(s.sheet->optionBox(FittingOptionsPage::kIterations), QStringLiteral("40"));
        s.sheet->reject();
        QCOMPARE(s.defaults.iterations, 256);
        QVERIFY(!s.session->optionsPage().wasApplied());
    }

    // The mask page opens when first shown, masks the points outside From..To
    // and undoes it.
    void maskPageMasksAndUndoes() {
        Sheet s;
        s.sheet->showPage(FitterSheet::kMaskPage);
        QCOMPARE(s.sheet->maskFromBox()->text(), QStringLiteral("-0.2057"));
        QVERIFY(!s.sheet->undoButton()->isEnabled());
        typeInto(s.sheet->maskFromBox(), QStringLiteral("0"));
        QTest::keyClick(s.sheet->maskCheck(), Qt::Key_Space);
        QVERIFY(s.sheet->maskCheck()->isChecked());
        s.sheet->maskAndSmooth();
        QCOMPARE(s.sheet->maskStatus(), QStringLiteral("Done."));
        const vector_t& current = s.doc->data()->data[1];
        QCOMPARE(current.masks[0] & 15, 1);
        QCOMPARE(current.masks[25] & 15, 0);
        QVERIFY(s.sheet->undoButton()->isEnabled());

        QTest::mouseClick(s.sheet->undoButton(), Qt::LeftButton);
        QCOMPARE(s.sheet->maskStatus(), QStringLiteral("Done."));
        QCOMPARE(s.doc->data()->data[1].masks[0] & 15, 0);
        QVERIFY(!s.sheet->undoButton()->isEnabled());
    }

    // ---- what the fitting dialogs share with every dialog: OK the default
    // button, a Stop question with Yes and No only, report boxes with the
    // caret at their end, a title bar wide enough for its title ----

    // Enter in a parameter box presses OK (the sheet closes without a fit),
    // not Fit.
    void enterPressesOk() {
        Sheet s;
        QVERIFY(s.sheet && s.exposed);
        QVERIFY(s.sheet->okButton()->isDefault());
        QLineEdit* isc = s.sheet->parameterBox(FittingSession::kIsc);
        isc->setFocus();
        QTest::keyClick(isc, Qt::Key_Return);
        QCOMPARE(s.sheet->result(), int(QDialog::Accepted));
        QVERIFY(!s.sheet->isVisible());
        QVERIFY(!s.session->fitDone());
    }

    // While the document is busy, closing asks with Yes and No: No keeps the
    // sheet open.
    void stopQuestionHasYesAndNoOnly() {
        Sheet s;
        s.doc->busy = 1;
        s.env.ui.answers = {QuestionAnswer::No};
        s.sheet->reject();
        QVERIFY(s.sheet->isVisible());
        QCOMPARE(s.env.ui.questions.size(), size_t(1));
        QCOMPARE(s.env.ui.questions[0].text,
                 QStringLiteral("Stop calculations and end the fitting session ?"));
        QVERIFY(!s.env.ui.questions[0].withCancel);
        s.doc->busy = 0;
    }

    // Cancel during a fit, answered Yes: the sheet closes and the fit ends at
    // its next iteration (the engine pumps the messages between iterations;
    // here the pump presses Cancel), without an error box.
    void cancelDuringAFitStopsIt() {
        Sheet s;
        QVERIFY(s.sheet && s.exposed);
        s.sheet->guess();
        s.env.ui.answers = {QuestionAnswer::Yes};
        static FitterSheet* pressed = nullptr;
        pressed = s.sheet.get();
        ml_set_pump_hook([] {
            if (FitterSheet* sheet = std::exchange(pressed, nullptr)) sheet->reject();
        });
        QTest::mouseClick(s.sheet->findChild<QPushButton*>(QStringLiteral("fitButton")),
                          Qt::LeftButton);
        ml_set_pump_hook(nullptr);
        QVERIFY(pressed == nullptr);
        QVERIFY(!s.sheet->isVisible());
        QCOMPARE(s.sheet->result(), int(QDialog::Rejected));
        QCOMPARE(s.env.ui.questions.size(), size_t(1));
        QVERIFY(!s.session->fitDone());
        QCOMPARE(s.session->engineMessage(), QStringLiteral("Fit stopped."));
        QVERIFY(s.env.messages().isEmpty());
        QCOMPARE(s.doc->busy, 0);
    }

    // After a fit the graph's legend tells the fit curve from the data at once.
    void fitCurveLegendNamesTheFit() {
        Sheet s;
        s.sheet->guess();
        QTest::mouseClick(s.sheet->findChild<QPushButton*>(QStringLiteral("fitButton")),
                          Qt::LeftButton);
        QVERIFY(s.session->fitDone());
        const plot_t& plot = s.doc->graph().image;
        QCOMPARE(plot.curve_count, 2);
        auto legend = [&](int c) {
            return QString::fromStdU16String(pl_field_text(plot.curves[c].legend.text, PL_TEXT_LEN))
                .trimmed();
        };
        // The next paint validates the graph, which writes the legend texts.
        QImage image(800, 600, QImage::Format_RGB32);
        QPainter painter(&image);
        QtPlotSurface surface(painter, 800, 600, 96);
        pl_graph& graph = s.doc->graph();
        graph.run.surface = &surface;
        pl_build_fonts(&graph);
        QCOMPARE(pl_validate(&graph, PL_VALIDATE_DRAW), 0);
        graph.run.surface = nullptr;
        QCOMPARE(legend(0), QStringLiteral("I (A)"));
        QCOMPARE(legend(1), QStringLiteral("I (A) - Fit"));
    }

    // The result box after a fit and the Fitting Report show the end of
    // their text: the caret is there.
    void reportBoxesPutTheCaretAtTheEnd() {
        Sheet s;
        s.sheet->guess();
        s.sheet->fit();
        QVERIFY(s.session->fitDone());
        QVERIFY(s.sheet->resultText().endsWith(QStringLiteral("OK.")));
        QVERIFY(s.sheet->resultBox()->textCursor().atEnd());

        QString text;
        QVERIFY(openFitReport(*s.doc, &text));
        PlainReportDialog report(text, nullptr);
        report.show();
        QVERIFY(QTest::qWaitForWindowExposed(&report));
        QVERIFY(report.reportBox()->textCursor().atEnd());
        QVERIFY(report.reportBox()->toPlainText().startsWith(
            QStringLiteral("Current-Voltage Characteristic\n")));
    }

    // "Photovoltaic Performances" fits its title bar.
    void pvDialogIsWideEnoughForItsTitle() {
        fittest::Environment env;
        std::unique_ptr<Document> doc = env.newDocument();
        QVERIFY(fittest::loadExample(*doc));
        const PvPerformance performance = runPvPerformancesCommand(*doc);
        QCOMPARE(performance.outcome, kPvSuccess);
        ScriptedPlatformServices platform;
        PlainPvDialog dialog(performance, platform, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.width() >= titleBarWidth(dialog, dialog.windowTitle()));
    }

    // The analysis settings on the options page: cells, weighting, area and
    // bounds typed through the boxes' filters, Apply stores them with the
    // document; a bound without values is refused and OK stays open.
    void analysisSettingsAreTypedAndApplied() {
        Sheet s;
        QVERIFY(s.sheet && s.exposed);
        s.sheet->showPage(FitterSheet::kOptionsPage);
        QLineEdit* cells = s.sheet->analysisBox(AnalysisPage::kCells);
        QCOMPARE(cells->text(), QStringLiteral("1"));
        QCOMPARE(s.sheet->analysisBox(AnalysisPage::kIrradiance)->text(), QStringLiteral("1000"));
        QVERIFY(!s.sheet->lowerBox(3)->isEnabled());
        typeInto(cells, QStringLiteral("3a6"));
        QCOMPARE(cells->text(), QStringLiteral("36"));
        QVERIFY(s.sheet->applyButton()->isEnabled());
        typeInto(s.sheet->analysisBox(AnalysisPage::kArea), QStringLiteral("1x2.5"));
        QCOMPARE(s.sheet->analysisBox(AnalysisPage::kArea)->text(), QStringLiteral("12.5"));
        QComboBox* weighting = s.sheet->weightingBox();
        weighting->setFocus();
        QTest::keyClick(weighting, Qt::Key_Down);
        QCOMPARE(weighting->currentIndex(), 1);
        QTest::mouseClick(s.sheet->boundsCheck(3), Qt::LeftButton);
        QVERIFY(s.sheet->lowerBox(3)->isEnabled());
        typeInto(s.sheet->lowerBox(3), QStringLiteral("1"));
        typeInto(s.sheet->upperBox(3), QStringLiteral("2"));
        QTest::mouseClick(s.sheet->applyButton(), Qt::LeftButton);
        QVERIFY(s.env.messages().isEmpty());
        QVERIFY(!s.sheet->applyButton()->isEnabled());
        QCOMPARE(cellsOf(s.fit()), 36.0);
        const DocSettings settings = readDocSettings(*s.doc->data());
        QCOMPARE(settings.area, 12.5);
        QCOMPARE(int(settings.weighting), int(FitWeighting::Relative));
        QVERIFY(settings.hasBounds(3));
        QCOMPARE(settings.lower[3], 1.0);
        QCOMPARE(settings.upper[3], 2.0);

        // RS checked without values: OK reports and keeps the sheet open.
        QTest::mouseClick(s.sheet->boundsCheck(6), Qt::LeftButton);
        QTest::mouseClick(s.sheet->okButton(), Qt::LeftButton);
        QCOMPARE(s.env.messages(), QStringList{QStringLiteral("Invalid bounds of RS.")});
        QVERIFY(s.sheet->isVisible());
        QVERIFY(!readDocSettings(*s.doc->data()).hasBounds(6));
    }

    // The I(V) Calculation dialog's cells box: digits only, into the record.
    void calcDialogTakesCellsInSeries() {
        fittest::Environment env;
        std::unique_ptr<Document> doc = env.newDocument();
        QVERIFY(runCalculateIvCommand(*doc, [&](IvCalculation& calc) {
            PlainCalcDialog dialog(calc, nullptr);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QCOMPARE(dialog.cellsBox()->text(), QStringLiteral("1"));
            typeInto(dialog.cellsBox(), QStringLiteral("6-0"));
            QCOMPARE(dialog.cellsBox()->text(), QStringLiteral("60"));
            QVERIFY(dialog.applyButton()->isEnabled());
            typeInto(dialog.box(IvCalculation::kFinal), QStringLiteral("40"));
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        }));
        QVERIFY(env.messages().isEmpty());
        QCOMPARE(cellsOf(doc->data()->fits[0]), 60.0);
    }

    // After a fit, the PV Performances dialog shows the key figures (with
    // current density and efficiency for a document with an area) and the Fit
    // Report the uncertainty below the report.
    void pvDialogAndReportShowKeyFiguresAndUncertainty() {
        Sheet s;
        QVERIFY(s.sheet && s.exposed);
        DocSettings settings;
        settings.area = 57.2;
        writeDocSettings(*s.doc->data(), settings);
        s.sheet->guess();
        s.sheet->fit();
        QVERIFY2(s.session->fitDone(), qPrintable(s.sheet->resultText()));
        s.sheet->accept();
        s.session->close();

        const PvPerformance performance = runPvPerformancesCommand(*s.doc);
        const PvFigures figures = documentPvFigures(*s.doc);
        ScriptedPlatformServices platform;
        PlainPvDialog pv(performance, platform, nullptr, &figures);
        pv.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pv));
        auto* isc = pv.findChild<QLineEdit*>(QStringLiteral("figureIsc"));
        QVERIFY(isc);
        QCOMPARE(isc->text(), fitting::numberText(figures.isc));
        QVERIFY(pv.findChild<QLineEdit*>(QStringLiteral("figureEfficiency")));

        QString text;
        QVERIFY(openFitReport(*s.doc, &text));
        PlainReportDialog report(text, nullptr, fitDetailsText(*s.doc));
        report.show();
        QVERIFY(QTest::qWaitForWindowExposed(&report));
        QVERIFY(report.detailsBox());
        const QString details = report.detailsBox()->toPlainText();
        QVERIFY(details.contains(QStringLiteral("Standard errors and 95 % intervals")));
        QVERIFY(details.contains(QStringLiteral("Correlations:")));
        QVERIFY(details.contains(QStringLiteral("Efficiency (%) = ")));
    }
};

QTEST_MAIN(FitterSheetTest)
#include "fitter_sheet_test.moc"

// The "I(V) Calculation" dialog driven through its boxes and buttons,
// headless: its groups, picture and buttons, what its number boxes keep, what
// Apply does with a box that holds no number, the question while the
// document is busy and the graph's rescale after a calculation.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../fitting_test_support.h"
#include "libplot/pl_plot.h"
#include "fitting/widgets/fitting_dialogs.h"

Q_DECLARE_METATYPE(IvCalculation::Box)

namespace {

void typeInto(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// A new document's dialog, shown.
struct Dialog {
    fittest::Environment env;
    std::unique_ptr<Document> doc = env.newDocument();
    IvCalculation calc{*doc};
    std::unique_ptr<PlainCalcDialog> dialog;
    bool exposed = false;

    int plotOptionsRuns = 0;

    explicit Dialog(bool withGraph = true) {
        const fit_t& fit = doc->data()->fits[0];
        calc.setRecord(fit.params, fit.extra);
        if (!calc.open()) return;
        std::function<void()> plotOptions;
        if (withGraph) plotOptions = [this] { ++plotOptionsRuns; };
        dialog = std::make_unique<PlainCalcDialog>(calc, nullptr, plotOptions);
        dialog->show();
        exposed = QTest::qWaitForWindowExposed(dialog.get());
    }
    QLineEdit* box(IvCalculation::Box b) const { return dialog->box(b); }
};

}  // namespace

class CalcDialogTest : public QObject {
    Q_OBJECT

private slots:
    // The three groups, the picture and the buttons; every caption is shown
    // whole; Apply waits for an edit and goes grey again after a calculation.
    void showsItsGroupsPictureAndButtons() {
        Dialog d;
        QVERIFY(d.dialog && d.exposed);
        QStringList titles;
        for (QGroupBox* g : d.dialog->findChildren<QGroupBox*>()) titles << g->title();
        QCOMPARE(titles, (QStringList{QStringLiteral("Sweep"),
                                      QStringLiteral("Temperature parameters"),
                                      QStringLiteral("Parameters")}));
        QVERIFY(d.dialog->circuitPicture()->isVisible());
        QVERIFY(d.dialog->circuitPicture()->width() > 100);
        QVERIFY(!d.dialog->circuitPicture()->accessibleName().isEmpty());
        for (QLabel* label : d.dialog->findChildren<QLabel*>())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        QCOMPARE(d.dialog->plotOptionsButton()->text(), QStringLiteral("&Plot Options"));

        QVERIFY(!d.dialog->applyButton()->isEnabled());
        typeInto(d.box(IvCalculation::kPoints), QStringLiteral("21"));
        QVERIFY(d.dialog->applyButton()->isEnabled());
        QTest::mouseClick(d.dialog->applyButton(), Qt::LeftButton);
        QVERIFY(d.calc.hasCalculated());
        QCOMPARE(d.doc->getColumnLength(0, 0), 21);
        QVERIFY(!d.dialog->applyButton()->isEnabled());
        // Enter presses OK.
        QTest::keyClick(d.box(IvCalculation::kIsc), Qt::Key_Return);
        QCOMPARE(d.dialog->result(), int(QDialog::Accepted));
    }

    // "&Plot Options" opens the graph's options; without a graph window it is grey.
    void plotOptionsOpensTheGraphOptions() {
        Dialog d;
        QTest::mouseClick(d.dialog->plotOptionsButton(), Qt::LeftButton);
        QCOMPARE(d.plotOptionsRuns, 1);
        Dialog without(false);
        QVERIFY(!without.dialog->plotOptionsButton()->isEnabled());
    }

    // While the document is busy, OK and Cancel ask "Stop calculation ?";
    // No keeps the dialog open, Yes closes it.
    void closingWhileBusyAsksToStop() {
        Dialog d;
        d.doc->busy = 1;
        d.env.ui.answers = {QuestionAnswer::No, QuestionAnswer::Yes};
        QTest::mouseClick(d.dialog->okButton(), Qt::LeftButton);
        QVERIFY(d.dialog->isVisible());
        QCOMPARE(d.env.ui.questions.size(), size_t(1));
        QCOMPARE(d.env.ui.questions[0].text, QStringLiteral("Stop calculation ?"));
        QVERIFY(!d.env.ui.questions[0].withCancel);  // Yes and No only
        QTest::keyClick(d.dialog.get(), Qt::Key_Escape);
        QVERIFY(!d.dialog->isVisible());
        QCOMPARE(d.env.ui.questions.size(), size_t(2));
        d.doc->busy = 0;
    }

    // A calculation whose points leave the axes of the data curve asks the
    // graph to fit them; one that stays inside leaves the axes alone.
    void calculationOutsideTheAxesRescalesTheGraph() {
        Dialog d;
        plot_t& plot = d.doc->graph().image;
        QVERIFY(plot.curve_count >= 1);
        plot.axes[PL_AXIS_BOTTOM].min = 0;
        plot.axes[PL_AXIS_BOTTOM].max = 0.5;
        plot.axes[PL_AXIS_LEFT].min = -1;
        plot.axes[PL_AXIS_LEFT].max = 1;
        typeInto(d.box(IvCalculation::kFinal), QStringLiteral("0.4"));
        d.dialog->apply();
        QVERIFY(d.calc.hasCalculated());
        QCOMPARE(d.doc->rescaleRequest, 0);
        typeInto(d.box(IvCalculation::kFinal), QStringLiteral("0.8"));
        d.dialog->apply();
        QCOMPARE(d.doc->rescaleRequest, 1);
    }

    // Letters other than e, "/" and "*" never reach a box, typed or pasted.
    void boxesKeepOnlyWhatANumberNeeds() {
        Dialog d;
        QVERIFY(d.dialog && d.exposed);
        typeInto(d.box(IvCalculation::kIsc), QStringLiteral("abc0.7x6/*"));
        QCOMPARE(d.box(IvCalculation::kIsc)->text(), QStringLiteral("0.76"));
        QCOMPARE(d.calc.text(IvCalculation::kIsc), QStringLiteral("0.76"));
        QLineEdit* initial = d.box(IvCalculation::kInitial);
        initial->selectAll();
        initial->insert(QStringLiteral("-0.2V"));  // as a paste would
        QCOMPARE(initial->text(), QStringLiteral("-0.2"));
    }

    // A box left without a number refuses Apply with that box's message, and
    // the columns stay as they were.
    void applyRefusesABoxWithoutANumber_data() {
        QTest::addColumn<IvCalculation::Box>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("ISC 1..2") << IvCalculation::kIsc << QStringLiteral("0..2")
                                  << QStringLiteral("Invalid ISC value.");
        QTest::newRow("Initial -") << IvCalculation::kInitial << QStringLiteral("-")
                                   << QStringLiteral("Invalid sweep value.");
        QTest::newRow("Points 2e") << IvCalculation::kPoints << QStringLiteral("2e")
                                   << QStringLiteral("Invalid number of points.");
        QTest::newRow("RS decimal comma") << IvCalculation::kRs << QStringLiteral("1,5")
                                          << QStringLiteral("Invalid RS value.");
    }
    void applyRefusesABoxWithoutANumber() {
        QFETCH(IvCalculation::Box, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Dialog d;
        QVERIFY(d.dialog && d.exposed);
        const std::string before = fittest::dataBytes(*d.doc);
        typeInto(d.box(box), typed);
        QCOMPARE(d.box(box)->text(), typed);
        d.dialog->apply();
        QVERIFY(!d.calc.hasCalculated());
        QVERIFY(!d.env.messages().isEmpty());
        QCOMPARE(d.env.messages().back(), message);
        QVERIFY(fittest::dataBytes(*d.doc) == before);
    }
};

QTEST_MAIN(CalcDialogTest)
#include "calc_dialog_test.moc"

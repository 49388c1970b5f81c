// The "I(V) Calculation" dialog driven through its boxes and buttons,
// headless: what its number boxes keep, and what Apply does with a box that
// holds no number.

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../fitting_test_support.h"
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
    std::unique_ptr<CKovraDoc> doc = env.newDocument();
    IvCalculation calc{*doc};
    std::unique_ptr<PlainCalcDialog> dialog;
    bool exposed = false;

    Dialog() {
        const fit_t& fit = doc->data()->fits[0];
        calc.setRecord(fit.params, fit.extra);
        if (!calc.open()) return;
        dialog = std::make_unique<PlainCalcDialog>(calc, nullptr);
        dialog->show();
        exposed = QTest::qWaitForWindowExposed(dialog.get());
    }
    QLineEdit* box(IvCalculation::Box b) const { return dialog->box(b); }
};

}  // namespace

class CalcDialogTest : public QObject {
    Q_OBJECT

private slots:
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

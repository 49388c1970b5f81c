// The help window, headless: the pages and their contents, the contents and
// links that move through them, and the search over all pages.

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTreeWidget>

#include "shell/widgets/help_window.h"

class HelpWindowTest : public QObject {
    Q_OBJECT

    static QString folder() { return QStringLiteral(JM_TEST_DATA_DIR "/../../docs/help"); }

private slots:
    void opensWithBothPagesAndTheirContents() {
        HelpWindow window(folder());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.hasPages());
        QCOMPARE(window.pageCount(), 2);
        QCOMPARE(window.currentPage(), 0);
        QCOMPARE(window.contents()->topLevelItemCount(), 2);
        QCOMPARE(window.contents()->topLevelItem(0)->text(0), QStringLiteral("Junctiometer"));
        QCOMPARE(window.contents()->topLevelItem(1)->text(0),
                 QStringLiteral("Junctiometer console"));
        QVERIFY(window.contents()->topLevelItem(0)->childCount() >= 5);
        QVERIFY(window.browser()->toPlainText().contains(QStringLiteral("two-diode model")));

        // A contents entry of the console's page shows that page.
        QTreeWidgetItem* variables = nullptr;
        QTreeWidgetItem* console = window.contents()->topLevelItem(1);
        for (int k = 0; k < console->childCount(); ++k)
            if (console->child(k)->text(0) == QStringLiteral("Variables")) variables = console->child(k);
        QVERIFY(variables != nullptr);
        emit window.contents()->itemClicked(variables, 0);
        QCOMPARE(window.currentPage(), 1);
        QVERIFY(window.browser()->toPlainText().contains(QStringLiteral("sets a variable")));
    }

    // The search finds a word on the page shown, then on the next page, and
    // goes round; a word of no page is not found.
    void searchFindsAWord() {
        HelpWindow window(folder());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.searchBox()->setText(QStringLiteral("Levenberg"));
        QTest::keyClick(window.searchBox(), Qt::Key_Return);
        QCOMPARE(window.currentPage(), 0);
        QCOMPARE(window.browser()->textCursor().selectedText(), QStringLiteral("Levenberg"));
        QVERIFY(window.searchStatus()->text().isEmpty());

        // Only the console's page says how a variable is removed.
        QVERIFY(window.find(QStringLiteral("unset")));
        QCOMPARE(window.currentPage(), 1);
        QCOMPARE(window.browser()->textCursor().selectedText(), QStringLiteral("unset"));
        // Searching again goes round to the first page's first match.
        QVERIFY(window.find(QStringLiteral("semicolons")));
        QCOMPARE(window.currentPage(), 0);

        QVERIFY(!window.find(QStringLiteral("xylophone")));
        QCOMPARE(window.searchStatus()->text(), QStringLiteral("Not found."));
        QCOMPARE(window.currentPage(), 0);
    }

    void withoutPagesItSaysWhere() {
        HelpWindow window(QStringLiteral("/nonexistent-help-folder"));
        QVERIFY(!window.hasPages());
        QVERIFY(window.browser()->toPlainText().contains(QStringLiteral("nonexistent-help-folder")));
        QVERIFY(!window.find(QStringLiteral("anything")));
    }
};

QTEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"

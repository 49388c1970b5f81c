// The console window driven by keys and menus, headless.

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <memory>

#include "console/line_interpreter.h"
#include "console/widgets/column_dialogs.h"
#include "console/widgets/console_window.h"
#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "core/recording_services.h"

namespace {

// Builds one headless console with its own state, an interpreter that has no application commands,
// recording services for dialogs, and a temporary directory. Members are built in order, so the
// log gets ui and state.status before scope takes the log.
struct Window {
    QTemporaryDir dir;
    CalculatorState state;
    LineInterpreter interpreter{state};
    RecordingServices ui;
    OutputLog log{&ui, &state.status};
    ScopedOutputLog scope{&log};
    // Zeroed font settings; host points at them, so chooseFont and chooseColor write their choices
    // here.
    pl_font font{};
    std::unique_ptr<ConsoleWindow> console;

    Window() { open(); }
    // Can run again after console.reset() to build a new window over the same state and history
    // file.
    void open() {
        ConsoleHost host;
        // Stub dialogs accept at once: a bold 12-point font and the colour 200,0,10.
        ui.fontAnswer = [](QFont& f) {
            f.setPointSize(12);
            f.setBold(true);
            return true;
        };
        ui.colorAnswer = [](QColor& c) {
            c = QColor(200, 0, 10);
            return true;
        };
        host.dialogs = &ui;
        host.fontSettings = &font;
        // The history file lives in the temporary directory, so each test's history starts empty
        // and is removed with it.
        host.historyPath = dir.filePath(QStringLiteral("ConsoleHistory.par"));
        console = std::make_unique<ConsoleWindow>(interpreter, host, nullptr);
        console->show();
    }
    ConsoleEdit* edit() const { return console->editor(); }
    QString text() const { return edit()->toPlainText(); }
    void type(const QString& keys) { QTest::keyClicks(edit(), keys); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(edit(), k, m); }
    // Matches menu and item text exactly, including '&' and any tab text, and returns nullptr when
    // either is missing.
    QAction* menuItem(const QString& menu, const QString& item) const {
        for (QAction* m : console->menuBar()->actions())
            if (m->text() == menu)
                for (QAction* a : m->menu()->actions())
                    if (a->text() == item) return a;
        return nullptr;
    }
};

}  // namespace

class ConsoleWindowTest : public QObject {
    Q_OBJECT

private slots:
    void typedLinesRunAndAnswer() {
        Window w;
        // The File to Help menus must appear in this order.
        QCOMPARE(w.console->windowTitle(), QStringLiteral("Console Window"));
        QStringList menus;
        for (QAction* m : w.console->menuBar()->actions()) menus << m->text();
        QCOMPARE(menus, (QStringList{"&File", "&Edit", "F&unctions", "&Constants", "&Options", "&Help"}));
        w.type(QStringLiteral("1+2"));
        w.key(Qt::Key_Return);
        // Each line is echoed after the "$ " prompt, its answer goes on the next line, and a new
        // prompt follows.
        QCOMPARE(w.text(), QStringLiteral("$ 1+2\n3\n$ "));
        w.type(QStringLiteral("a=5;"));
        w.key(Qt::Key_Enter);
        // Enter works like Return. A trailing ";" still runs the assignment, but no answer line is
        // written.
        QCOMPARE(w.text(), QStringLiteral("$ 1+2\n3\n$ a=5;\n$ "));
        QCOMPARE(w.state.slot('a').value, 5.0);
        QVERIFY(w.console->isVisible());  // Enter never closes the window
    }

    // Only the input after the prompt on the last line can change.
    void editingStaysOnTheInputLine() {
        Window w;
        w.type(QStringLiteral("2*3"));
        w.key(Qt::Key_Return);
        w.type(QStringLiteral("12"));
        w.key(Qt::Key_Home);
        // Home stops at the start of the input, just after the prompt, not at the start of the
        // line.
        QCOMPARE(w.edit()->textCursor().position(), w.console->session().inputStart());
        w.key(Qt::Key_Left);
        w.key(Qt::Key_Backspace);  // nothing before the input
        QCOMPARE(w.text(), QStringLiteral("$ 2*3\n6\n$ 12"));

        // From the first line, typing goes to the end; Delete and Backspace
        // there do nothing.
        w.key(Qt::Key_Home, Qt::ControlModifier);
        w.key(Qt::Key_Delete);
        w.key(Qt::Key_Backspace);
        QCOMPARE(w.text(), QStringLiteral("$ 2*3\n6\n$ 12"));
        w.type(QStringLiteral("+1"));
        QCOMPARE(w.text(), QStringLiteral("$ 2*3\n6\n$ 12+1"));
        QCOMPARE(w.console->session().input(), QStringLiteral("12+1"));

        // A selection reaching into the old lines is not cut.
        w.edit()->selectAll();
        // Cut needs a selection that lies inside the input alone.
        w.key(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(w.text(), QStringLiteral("$ 2*3\n6\n$ 12+1"));
        w.key(Qt::Key_Return);
        QVERIFY(w.text().endsWith(QStringLiteral("$ 12+1\n13\n$ ")));
    }

    void historyKeysRecallLines() {
        Window w;
        for (const char* line : {"1+1", "2+2", "3+3"}) {
            w.type(QString::fromLatin1(line));
            w.key(Qt::Key_Return);
        }
        // Up goes back from the newest line and Down goes forward again; the recalled line
        // replaces the input after the prompt.
        w.key(Qt::Key_Up);
        QCOMPARE(w.console->session().input(), QStringLiteral("3+3"));
        w.key(Qt::Key_Up);
        QCOMPARE(w.console->session().input(), QStringLiteral("2+2"));
        w.key(Qt::Key_Down);
        QCOMPARE(w.console->session().input(), QStringLiteral("3+3"));
        QVERIFY(w.text().endsWith(QStringLiteral("\n$ 3+3")));
    }

    void menusInsertTextAndSwitchTheAngleUnit() {
        Window w;
        QSignalSpy changed(w.console.get(), &ConsoleWindow::angleUnitChanged);
        QAction* pow = w.menuItem(QStringLiteral("F&unctions"), QStringLiteral("&pow"));
        QVERIFY(pow);
        // pow inserts "pow(,)" with the caret after "(", so typing continues inside the brackets.
        pow->trigger();
        QCOMPARE(w.console->session().input(), QStringLiteral("pow(,)"));
        w.type(QStringLiteral("2"));
        QCOMPARE(w.console->session().input(), QStringLiteral("pow(2,)"));
        // A constant is inserted at the caret as "pi", right after the typed 2.
        w.menuItem(QStringLiteral("&Constants"), QStringLiteral("PI\t3.14159..."))->trigger();
        QCOMPARE(w.console->session().input(), QStringLiteral("pow(2pi,)"));

        QAction* degree = w.menuItem(QStringLiteral("&Options"), QStringLiteral("&Degree"));
        degree->trigger();
        // Degree is angle unit 1; the menu item is checked, and angleUnitChanged fires once.
        QCOMPARE(int(w.state.angleUnit()), 1);
        QVERIFY(degree->isChecked());
        QCOMPARE(changed.count(), 1);
        // A typed unit command moves the check mark.
        w.edit()->selectAll();
        w.console->reset();
        w.type(QStringLiteral("unit grad"));
        w.key(Qt::Key_Return);
        // A typed "unit grad" sets unit 2 and moves the check to Gradian, so the menu follows the
        // state.
        QCOMPARE(int(w.state.angleUnit()), 2);
        QVERIFY(w.menuItem(QStringLiteral("&Options"), QStringLiteral("&Gradian"))->isChecked());
    }

    void keypadTypesIntoTheInput() {
        Window w;
        w.console->showKeypad();
        NumPadDialog* pad = w.console->keypad();
        QVERIFY(pad && pad->isVisible());
        // Right edges aligned, 48 pixels below the console's top.
        QCOMPARE(pad->frameGeometry().right(), w.console->frameGeometry().right());
        QCOMPARE(pad->frameGeometry().top(), w.console->frameGeometry().top() + 48);
        // Each "C" removes the last character: "7*(2+10)" loses ")" and "0", and ")" closes it
        // again.
        for (const char* k : {"7", "*", "(", "2", "+", "1", "0", ")", "C", "C", ")"})
            pad->press(QString::fromLatin1(k));
        QCOMPARE(w.console->session().input(), QStringLiteral("7*(2+1)"));
        // "=" on the keypad runs the line as Return does.
        pad->press(QStringLiteral("="));
        QVERIFY(w.text().endsWith(QStringLiteral("$ 7*(2+1)\n21\n$ ")));
    }

    void savesRepliesAndKeepsItsHistory() {
        Window w;
        const QString file = w.dir.filePath(QStringLiteral("session.txt"));
        w.type(QStringLiteral("b=4"));
        w.key(Qt::Key_Return);
        w.type(QStringLiteral("b*b"));
        w.key(Qt::Key_Return);
        // The first chosen file serves the Save dialog, the second the Open dialog.
        w.ui.chosenFiles = {file, file};
        w.console->saveAs();
        QVERIFY(QFile::exists(file));

        // Variables are cleared before openFile, so the restored transcript text comes from the
        // saved file.
        w.state.resetVariables();
        w.console->openFile();
        QCOMPARE(w.text(), QStringLiteral("$ b=4\n4\n$ b*b\n16\n$ "));
        // Both dialogs are the console's own.
        QCOMPARE(w.ui.fileDialogs.size(), size_t(2));
        QCOMPARE(w.ui.fileDialogs[0].kind, FileDialogRequest::Kind::Save);
        QCOMPARE(w.ui.fileDialogs[1].kind, FileDialogRequest::Kind::Open);
        QCOMPARE(w.ui.owners, (std::vector<QWidget*>{w.console.get(), w.console.get()}));

        // The history goes to its file when the window goes, and comes back.
        w.console.reset();
        QVERIFY(QFile::exists(w.dir.filePath(QStringLiteral("ConsoleHistory.par"))));
        w.open();
        QCOMPARE(w.console->session().history(),
                 (QStringList{QStringLiteral("b=4"), QStringLiteral("b*b")}));
    }

    void fontAndColourGoToTheSettings() {
        Window w;
        w.console->chooseFont();
        // The stub's bold 12-point choice arrives in the settings as size 12 and style 0x10, and
        // the editor uses the same size.
        QCOMPARE(w.font.size, 12);
        QCOMPARE(int(w.font.style), 0x10);
        QCOMPARE(w.edit()->font().pointSize(), 12);
        w.console->chooseColor();
        QVERIFY((w.font.color == pl_rgb{200, 0, 10}));
        QCOMPARE(w.console->textColor(), QColor(200, 0, 10));
        QCOMPARE(w.ui.choosers.size(), size_t(2));
        QCOMPARE(w.ui.choosers[0].owner, w.console.get());
        // Cancelled choosers change nothing.
        w.ui.fontAnswer = nullptr;
        w.ui.colorAnswer = nullptr;
        w.console->chooseFont();
        w.console->chooseColor();
        QCOMPARE(w.font.size, 12);
        QCOMPARE(w.console->textColor(), QColor(200, 0, 10));
    }

    // Set Column Values: Apply follows the edits, the menus insert at the
    // caret, OK fills the column.
    void formulaDialogAppliesAndInserts() {
        Window w;
        BasicDocumentHost host;
        Document doc(host);
        QVERIFY(doc.onNewDocument());
        QVERIFY(ColumnFormula::canOpen(doc, 1));
        // Index of the last row of column 0, which the test compares after Apply.
        const int last = doc.getColumnLength(0, 0) - 1;
        ColumnFormula logic(doc, 1, w.interpreter);
        FormulaDialog dialog(logic, w.interpreter, nullptr);
        dialog.show();
        // Any edit of the formula enables Apply.
        QTest::keyClicks(dialog.formulaBox(), QStringLiteral("a+"));
        QVERIFY(dialog.applyButton()->isEnabled());
        QMenuBar* bar = dialog.findChild<QMenuBar*>();
        for (QAction* m : bar->actions())
            if (m->text() == QStringLiteral("F&unctions"))
                for (QAction* a : m->menu()->actions())
                    if (a->text() == QStringLiteral("&sqrt")) a->trigger();
        QTest::keyClicks(dialog.formulaBox(), QStringLiteral("9"));
        QCOMPARE(dialog.formulaBox()->text(), QStringLiteral("a+sqrt(9)"));
        dialog.apply();
        QVERIFY(!dialog.applyButton()->isEnabled());
        // In the formula, "a" reads column 0's value in the same row, so column 1 gets that value
        // plus sqrt(9), which is 3.
        QCOMPARE(doc.getValue(0, 1, last), doc.getValue(0, 0, last) + 3);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The dialog opens with Apply grey. A run that an error stops keeps the
    // rows it wrote, and the document shows them: modified, views updated.
    void formulaStoppedByAnErrorStillUpdatesTheDocument() {
        Window w;
        BasicDocumentHost host;
        Document doc(host);
        QVERIFY(doc.onNewDocument());
        for (int r = 0; r < doc.getColumnLength(0, 0); ++r) {
            // Each row r holds r, with mask 0.
            doc.setValue(0, 0, r, r);
            doc.setMask(0, 0, r, 0);
        }
        // Row 6 cannot be handed to the formula: the run stops there.
        doc.setValue(0, 0, 6, std::numeric_limits<double>::infinity());
        // The flag is cleared so that the later isModified check can only come from the stopped
        // run.
        doc.setModifiedFlag(false);
        QSignalSpy updates(&doc, &Document::viewsUpdated);
        ColumnFormula logic(doc, 1, w.interpreter);
        FormulaDialog dialog(logic, w.interpreter, nullptr);
        dialog.show();
        QVERIFY(!dialog.applyButton()->isEnabled());
        dialog.formulaBox()->selectAll();
        QTest::keyClicks(dialog.formulaBox(), QStringLiteral("a*2"));
        QVERIFY(dialog.applyButton()->isEnabled());
        // A real mouse click on Apply, not apply(), so the button's connection is tested too.
        QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
        QVERIFY(!logic.result());
        QVERIFY(w.ui.messageTexts().back().startsWith(QStringLiteral("Cannot evaluate expression: ")));
        // Row 5 got 2*5; row 7 kept 0, since the run stopped at row 6.
        QCOMPARE(doc.getValue(0, 1, 5), 10.0);  // rows 0..5 written, row 6 failed
        QCOMPARE(doc.getValue(0, 1, 7), 0.0);
        QVERIFY(doc.isModified());
        QVERIFY(updates.count() >= 1);
    }

    void seriesDialogWantsNumbers() {
        Window w;
        BasicDocumentHost host;
        Document doc(host);
        QVERIFY(doc.onNewDocument());
        ColumnSeries logic(doc, 0);
        SeriesDialog dialog(logic, nullptr);
        // The "to" field stays disabled until its check box is ticked.
        QVERIFY(!dialog.toBox()->isEnabled());
        dialog.toCheck()->setChecked(true);
        QVERIFY(dialog.toBox()->isEnabled());
        dialog.incrementBox()->setText(QStringLiteral("abc"));
        dialog.show();
        // A non-number increment shows a message and keeps the dialog open.
        dialog.accept();
        QVERIFY(dialog.isVisible());  // stays open
        QCOMPARE(w.ui.messageBoxes.back().text, QStringLiteral("Please enter a number."));
        dialog.incrementBox()->setText(QStringLiteral("0.5"));
        dialog.toBox()->setText(QStringLiteral("0.4"));
        // An end value of 0.4 with increment 0.5 is refused as an invalid increment.
        dialog.accept();
        QCOMPARE(w.ui.messageBoxes.back().text, QStringLiteral("Invalid Increment value."));
        // The increment was already stored in logic before the check failed.
        QCOMPARE(logic.increment, 0.5);
    }

    void escapeClosesTheWindow() {
        Window w;
        QSignalSpy closed(w.console.get(), &ConsoleWindow::closedByUser);
        // Escape in the editor closes the console even while the keypad is shown, and closedByUser
        // fires once.
        w.console->showKeypad();
        w.key(Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!w.console->isVisible());
    }
};

// A moc-generated file follows, since the test class declares Q_OBJECT slots in this .cpp file.
QTEST_MAIN(ConsoleWindowTest)
#include "console_window_test.moc"

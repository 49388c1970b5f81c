// The datasheet driven by keys and the mouse on a shown window (headless),
// its commands through the clipboard seam, its printed pages, and the
// Statistics and Append Rows dialogs.

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "console/calculator_state.h"
#include "console/line_interpreter.h"
#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "core/recording_services.h"
#include "datasheet/widgets/append_rows_dialog.h"
#include "datasheet/widgets/datasheet.h"
#include "datasheet/widgets/datasheet_print.h"
#include "fitting/column_statistics.h"
#include "fitting/widgets/statistics_dialog.h"

namespace {

// A new document (51 points per column) shown in a data sheet and a fit
// sheet; cell entries go through the line interpreter, the clipboard is a
// string.
struct Sheets {
    RecordingServices ui;
    BasicDocumentHost host;
    OutputLog log{&ui, &host.status()};
    ScopedOutputLog scope{&log};
    CalculatorState calculator;
    LineInterpreter interpreter{calculator};
    Document doc{host};
    // Held by unique_ptr so the sheets are made only after onNewDocument. Being declared after the
    // document, they are destroyed before it.
    std::unique_ptr<Datasheet> data;
    std::unique_ptr<Datasheet> fit;
    // Both sheets' clipboard callbacks read and write this string, so a test can set it before a
    // paste and read it after a copy.
    QString clipboard;

    Sheets() {
        doc.onNewDocument();
        doc.setModifiedFlag(false);
        data = std::make_unique<Datasheet>(&doc, 0);
        fit = std::make_unique<Datasheet>(&doc, 1);
        // Both sheets get the same evaluator and clipboard callbacks, and both follow document
        // updates through documentUpdated.
        for (Datasheet* sheet : {data.get(), fit.get()}) {
            sheet->setEvaluator([this](const QString& text, const QString& format, double& v,
                                       DatasheetModel::EntrySource) {
                QString answer;
                return interpreter.run(text, answer, &v, format);
            });
            sheet->setClipboard([this] { return clipboard; },
                                [this](const QString& text) { clipboard = text; });
            QObject::connect(&doc, &Document::viewsUpdated, sheet, &Datasheet::documentUpdated);
            sheet->resize(420, 360);
        }
        // Column 0 holds each row's number and column 1 ten times that, so any moved value shows
        // which row it came from.
        for (int r = 0; r < 51; ++r) {
            put(0, r, r);
            put(1, r, 10 * r);
        }
        doc.updateAllViews();
        data->show();
        // Key clicks from QTest reach the sheet only when its window is active and focused;
        // qWaitForWindowExposed waits until it is shown.
        QApplication::setActiveWindow(data.get());
        data->setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(data.get()));
    }

    void put(int column, int row, double value, uint8_t mask = 0) {
        doc.setValue(0, column, row, value);
        doc.setMask(0, column, row, mask);
    }
    double value(int column, int row) const { return doc.getValue(0, column, row); }
    // ClearAndSelect replaces the whole selection with this one cell.
    void focus(int row, int column) {
        data->selectionModel()->setCurrentIndex(data->model()->index(row, column),
                                                QItemSelectionModel::ClearAndSelect);
    }
    QModelIndex current() const { return data->currentIndex(); }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // Keys go to the open editor when there is one; otherwise the sheet gets them and handles
        // navigation or opens an editor.
        QWidget* target = data->cellEditor() ? static_cast<QWidget*>(data->cellEditor())
                                             : static_cast<QWidget*>(data.get());
        QTest::keyClick(target, static_cast<Qt::Key>(k), m);
    }
    // Each key goes where the keyboard is: the sheet, or the editor the
    // first key opened.
    void type(const QString& text) {
        for (QChar c : text) {
            QWidget* target = data->cellEditor() ? static_cast<QWidget*>(data->cellEditor())
                                                 : static_cast<QWidget*>(data.get());
            // toLatin1 narrows each character to the char that this keyClick overload takes; the
            // tests type ASCII only.
            QTest::keyClick(target, c.toLatin1());
        }
    }
    // Enter in the editor stores the entry once the event loop has run.
    void enter() {
        key(Qt::Key_Return);
        // QTRY_VERIFY keeps processing events until the editor has closed, and fails after its
        // timeout.
        QTRY_VERIFY(data->cellEditor() == nullptr);
    }
    QPoint cellCentre(int row, int column) const {
        // The centre of the cell in viewport coordinates, which is what mouse events sent to the
        // viewport need.
        return data->visualRect(data->model()->index(row, column)).center();
    }
};

}  // namespace

// Each private slot is one test, and each builds its own Sheets, so no state passes from one test
// to the next.
class DatasheetTest : public QObject {
    Q_OBJECT

private slots:
    void keysMoveTheFocusAndShiftExtendsTheBlock();
    void tabWalksRowByRowAndStopsAtTheEnds();
    void typedEntriesAreEvaluatedAndStored_data();
    void typedEntriesAreEvaluatedAndStored();
    void tabAndArrowsCarryTheEntryOn();
    void f2KeepsTheArrowsForTheCaretAndRefusesMaskedPoints();
    void clickOnTheFocusCellOpensTheEditor();
    void copyPasteAndDeleteThroughTheKeys();
    void titlesSelectColumnsAndAskForMenus();
    void rowCommandsFollowTheSelection();
    void rightClicksKeepTheSelection();
    void enterBegunEntryEndsWithTheArrowsAndUpDownMoveTheCaretAfterF2();
    void pageKeysScrollAPageAndMoveTheFocusAlong();
    void scrollingEndsTheEntry();
    void gridFocusHeadersAndMaskedCellsAreDrawnAsSpecified();
    void printedCellsTextIsRightAlignedFromTheTop();
    void printsPagesOnAPdfWriter();
    void statisticsDialogShowsAndCopies();
    void appendRowsDialogTakesThreeCharacters();
};

void DatasheetTest::keysMoveTheFocusAndShiftExtendsTheBlock() {
    Sheets s;
    s.focus(2, 0);
    s.key(Qt::Key_Down);
    QCOMPARE(s.current().row(), 3);
    s.key(Qt::Key_Right);
    s.key(Qt::Key_Right);  // the edge: the focus stays
    QCOMPARE(s.current().column(), 1);
    // The anchor is (3,1) after the unshifted moves; Shift+Up and Shift+Left move the focus to
    // (2,0), so the block spans rows 2–3 and columns 0–1.
    s.key(Qt::Key_Up, Qt::ShiftModifier);
    s.key(Qt::Key_Left, Qt::ShiftModifier);
    const CellRect block = s.data->selectionBounds();
    QCOMPARE(block.top, 2);
    QCOMPARE(block.bottom, 3);
    QCOMPARE(block.left, 0);
    QCOMPARE(block.right, 1);
    // Ctrl+End jumps to the last row, 50.
    s.key(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(s.current().row(), 50);
    s.key(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(s.data->selectionBounds().bottom, 50);
    QCOMPARE(s.data->selectedWholeColumn(), 0);
}

void DatasheetTest::tabWalksRowByRowAndStopsAtTheEnds() {
    Sheets s;
    s.focus(0, 1);
    // Tab from the last column wraps to the first column of the next row, and Shift+Tab wraps
    // back.
    s.key(Qt::Key_Tab);
    QCOMPARE(s.current(), s.data->model()->index(1, 0));
    s.key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(s.current(), s.data->model()->index(0, 1));
    s.focus(0, 0);
    // At (0,0) Shift+Tab has nowhere to go and stays; likewise Tab at (50,1).
    s.key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(s.current(), s.data->model()->index(0, 0));
    s.focus(50, 1);
    s.key(Qt::Key_Tab);
    QCOMPARE(s.current(), s.data->model()->index(50, 1));
    // Tab never grows the block.
    const CellRect one = s.data->selectionBounds();
    QCOMPARE(one.top, one.bottom);
    QCOMPARE(one.left, one.right);
}

// QTest runs the test of the same name once per row added here.
void DatasheetTest::typedEntriesAreEvaluatedAndStored_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<double>("stored");
    QTest::addColumn<bool>("modified");
    QTest::newRow("digit replaces") << QStringLiteral("7") << 7.0 << true;
    QTest::newRow("expression") << QStringLiteral("2*3") << 6.0 << true;
    // Point 4 holds 4 beforehand, so a refused entry leaves 4 and records no undo step.
    QTest::newRow("refused") << QStringLiteral("2*") << 4.0 << false;
}

void DatasheetTest::typedEntriesAreEvaluatedAndStored() {
    QFETCH(QString, keys);
    QFETCH(double, stored);
    QFETCH(bool, modified);
    Sheets s;
    s.focus(4, 0);
    s.type(keys);
    QVERIFY(s.data->cellEditor() != nullptr);
    QCOMPARE(s.data->cellEditor()->text(), keys);  // the typing replaced the old text
    s.enter();
    QCOMPARE(s.value(0, 4), stored);
    // The modified flag and undo availability both follow whether the entry was accepted.
    QCOMPARE(s.doc.isModified(), modified);
    QCOMPARE(s.doc.isUndoAvailable(), modified);
    QCOMPARE(s.current(), s.data->model()->index(4, 0));  // Enter keeps the focus
}

void DatasheetTest::tabAndArrowsCarryTheEntryOn() {
    Sheets s;
    s.focus(1, 0);
    s.type(QStringLiteral("9"));
    // Tab stores the 9 and opens an editor on the next cell with its text fully selected, so
    // further typing replaces it.
    s.key(Qt::Key_Tab);
    QCOMPARE(s.value(0, 1), 9.0);
    QLineEdit* editor = s.data->cellEditor();
    QVERIFY(editor != nullptr);
    QCOMPARE(s.current(), s.data->model()->index(1, 1));
    QCOMPARE(editor->selectedText(), editor->text());  // the whole text selected
    QCOMPARE(editor->text(), s.data->sheetModel()->cellText(1, 1));

    s.type(QStringLiteral("5"));
    s.key(Qt::Key_Down);  // typing began it: the arrow ends it
    QCOMPARE(s.value(1, 1), 5.0);
    QCOMPARE(s.current(), s.data->model()->index(2, 1));
    QVERIFY(s.data->cellEditor() != nullptr);

    // Esc puts the old text back; an emptied entry stores nothing.
    s.type(QStringLiteral("77"));
    s.key(Qt::Key_Escape);
    // Point 2 of column 1 still holds 20 (10 × 2) after Escape.
    QCOMPARE(s.value(1, 2), 20.0);
    QVERIFY(s.data->cellEditor() == nullptr);
    s.key(Qt::Key_F2);
    s.data->cellEditor()->clear();
    s.enter();
    QCOMPARE(s.value(1, 2), 20.0);

    // Backspace opens the entry without its last character.
    s.focus(3, 1);
    s.key(Qt::Key_Backspace);
    QVERIFY(s.data->cellEditor() != nullptr);
    const QString shown = s.data->sheetModel()->cellText(3, 1);
    // The editor shows the cell's displayed text minus its last character.
    QCOMPARE(s.data->cellEditor()->text(), shown.left(shown.size() - 1));
    s.data->cellEditor()->setText(QStringLiteral("3"));
    s.enter();
    QCOMPARE(s.value(1, 3), 3.0);
}

void DatasheetTest::f2KeepsTheArrowsForTheCaretAndRefusesMaskedPoints() {
    Sheets s;
    s.focus(5, 0);
    s.key(Qt::Key_F2);
    QLineEdit* editor = s.data->cellEditor();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->cursorPosition(), editor->text().size());  // caret at the end
    QVERIFY(!editor->hasSelectedText());
    s.key(Qt::Key_Down);
    QVERIFY(s.data->cellEditor() != nullptr);  // still editing the same cell
    QCOMPARE(s.current().row(), 5);
    s.key(Qt::Key_Down, Qt::ControlModifier);  // with Ctrl it ends
    QCOMPARE(s.current().row(), 6);
    s.key(Qt::Key_Escape);

    // Point 8 of column 0 is masked, so neither F2 nor typing opens an editor, and its value stays
    // 1.
    s.put(0, 8, 1, 0x01);
    s.focus(8, 0);
    s.key(Qt::Key_F2);
    QVERIFY(s.data->cellEditor() == nullptr);
    s.type(QStringLiteral("4"));
    QVERIFY(s.data->cellEditor() == nullptr);
    QCOMPARE(s.value(0, 8), 1.0);

    // The fit sheet never opens an editor.
    QVERIFY(!s.fit->beginCellEdit(0, 0));
}

void DatasheetTest::clickOnTheFocusCellOpensTheEditor() {
    Sheets s;
    // The first click only moves the focus; a second click on the focus cell opens the editor with
    // the caret at the end.
    QTest::mouseClick(s.data->viewport(), Qt::LeftButton, {}, s.cellCentre(2, 1));
    QCOMPARE(s.current(), s.data->model()->index(2, 1));
    QVERIFY(s.data->cellEditor() == nullptr);
    QTest::mouseClick(s.data->viewport(), Qt::LeftButton, {}, s.cellCentre(2, 1));
    QVERIFY(s.data->cellEditor() != nullptr);
    QCOMPARE(s.data->cellEditor()->cursorPosition(), s.data->cellEditor()->text().size());
    s.key(Qt::Key_Escape);

    // Shift extends from the anchor; Ctrl on a selected cell only moves the focus.
    QTest::mouseClick(s.data->viewport(), Qt::LeftButton, Qt::ShiftModifier, s.cellCentre(4, 0));
    CellRect block = s.data->selectionBounds();
    QCOMPARE(block.top, 2);
    QCOMPARE(block.bottom, 4);
    QTest::mouseClick(s.data->viewport(), Qt::LeftButton, Qt::ControlModifier, s.cellCentre(3, 1));
    QCOMPARE(s.current(), s.data->model()->index(3, 1));
    // The block still spans rows 2–4 after the Ctrl click.
    block = s.data->selectionBounds();
    QCOMPARE(block.top, 2);
    QCOMPARE(block.bottom, 4);
}

void DatasheetTest::copyPasteAndDeleteThroughTheKeys() {
    Sheets s;
    s.data->selectRange({1, 0, 2, 1});
    s.key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(s.clipboard, s.data->sheetModel()->cellText(1, 0) + QStringLiteral("\t") +
                              s.data->sheetModel()->cellText(1, 1) + QStringLiteral("\r\n") +
                              s.data->sheetModel()->cellText(2, 0) + QStringLiteral("\t") +
                              s.data->sheetModel()->cellText(2, 1));

    // Semicolon and space also separate fields, so the two lines fill a 2 × 2 block from (10,0),
    // and the selection becomes the block written.
    s.clipboard = QStringLiteral("1.5;2.5\n3.5 4.5");
    s.data->selectRange({10, 0, 10, 0});
    s.key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(s.value(0, 10), 1.5);
    QCOMPARE(s.value(1, 11), 4.5);
    const CellRect pasted = s.data->selectionBounds();
    QCOMPARE(pasted.bottom, 11);
    QCOMPARE(pasted.right, 1);

    // Delete clears the selected pasted block to 0, and one undo brings it back.
    s.key(Qt::Key_Delete);
    QCOMPARE(s.value(0, 10), 0.0);
    QCOMPARE(s.value(1, 11), 0.0);
    s.doc.undo();
    QCOMPARE(s.value(1, 11), 4.5);

    // Cut copies, then clears.
    s.data->selectRange({20, 1, 20, 1});
    const QString shown = s.data->sheetModel()->cellText(20, 1);
    s.key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(s.clipboard, shown);
    QCOMPARE(s.value(1, 20), 0.0);
}

void DatasheetTest::titlesSelectColumnsAndAskForMenus() {
    Sheets s;
    QSignalSpy menus(s.data.get(), &Datasheet::contextMenuRequested);
    QSignalSpy properties(s.data.get(), &Datasheet::columnPropertiesRequested);
    QHeaderView* titles = s.data->horizontalHeader();
    // Ten pixels past the start of section 1 lands inside column 1's title.
    const QPoint title(titles->sectionViewportPosition(1) + 10, titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(s.data->selectedWholeColumn(), 1);
    QVERIFY(s.data->commandEnabled(SheetCommand::SortAscending));
    QVERIFY(s.data->commandEnabled(SheetCommand::Statistics));

    s.data->selectRange({3, 0, 3, 0});
    // Emitting the header's signal directly acts as a right click on the title. The column ends up
    // selected even though the selection was on (3,0).
    emit titles->customContextMenuRequested(title);
    QCOMPARE(menus.count(), 1);
    QCOMPARE(menus.at(0).at(0).value<SheetMenuId>(), SheetMenuId::Column);
    QVERIFY(s.data->isColumnFullySelected(1));  // the right click selected the column

    // A double click on the title asks for the properties of column 1.
    QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(properties.count(), 1);
    QCOMPARE(properties.at(0).at(0).toInt(), 1);

    // A context menu event sent to the viewport over a cell asks for the Cell menu.
    QContextMenuEvent onCell(QContextMenuEvent::Mouse, s.cellCentre(2, 0),
                             s.data->viewport()->mapToGlobal(s.cellCentre(2, 0)));
    QApplication::sendEvent(s.data->viewport(), &onCell);
    QCOMPARE(menus.last().at(0).value<SheetMenuId>(), SheetMenuId::Cell);

    // The fit sheet's row menu; a row selected by a click on its number
    // can be deleted from it.
    QSignalSpy fitMenus(s.fit.get(), &Datasheet::contextMenuRequested);
    s.fit->selectRow(0);
    emit s.fit->verticalHeader()->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(fitMenus.last().at(0).value<SheetMenuId>(), SheetMenuId::RowReadOnly);
    QVERIFY(s.fit->commandEnabled(SheetCommand::DeleteRow));
    QVERIFY(!s.fit->commandEnabled(SheetCommand::InsertRow));
}

void DatasheetTest::rowCommandsFollowTheSelection() {
    Sheets s;
    // Sorting by the focus cell's column, the second column alone.
    s.put(1, 7, 1000);
    s.data->selectRange({0, 1, 50, 1});
    s.data->setFocusCell(0, 1);
    QVERIFY(s.data->sortColumn(false));
    QCOMPARE(s.value(1, 0), 1000.0);
    QCOMPARE(s.value(1, 1), 500.0);
    QCOMPARE(s.value(0, 7), 7.0);

    // Inserting after the selected row 4 puts an empty point at row 5, shown as empty text.
    s.data->selectRow(4);
    QVERIFY(s.data->commandEnabled(SheetCommand::InsertRow));
    QVERIFY(s.data->insertRow());
    QCOMPARE(s.doc.getColumnLength(0, 0), 52);
    QCOMPARE(s.data->model()->rowCount(), 52);
    QCOMPARE(s.doc.getMask(0, 1, 5), uint8_t(0xFF));
    QCOMPARE(s.data->sheetModel()->cellText(5, 1), QString());

    // Rows 0–1 across both columns are whole rows, so two points go: 52 becomes 50, and the 2 from
    // old row 2 moves to row 0.
    s.data->selectRange({0, 0, 1, 1});
    QVERIFY(s.data->deleteRows());
    QCOMPARE(s.data->model()->rowCount(), 50);
    QCOMPARE(s.value(0, 0), 2.0);

    s.data->selectRange({0, 0, 2, 0});
    QVERIFY(s.data->applyMask(MaskCommand::Mask));
    QVERIFY(s.data->sheetModel()
                ->data(s.data->model()->index(1, 0), DatasheetModel::MaskedRole)
                .toBool());
    // 2.3 rounds up to 3 rows: 50 becomes 53.
    QCOMPARE(s.data->appendRows(2.3), 3);
    QCOMPARE(s.data->model()->rowCount(), 53);
}

// A right click on a value outside the selection asks for the cell menu and
// leaves the selection and the focus alone; on a point number the focus moves
// to that row and nothing more is selected.
void DatasheetTest::rightClicksKeepTheSelection() {
    Sheets s;
    QSignalSpy menus(s.data.get(), &Datasheet::contextMenuRequested);
    s.data->selectRange({1, 0, 2, 1});
    s.data->setFocusCell(1, 0);
    const QPoint cell = s.cellCentre(8, 1);
    // The press comes first, then the context menu event, then the release, so a press that
    // changed the selection or focus would show in the checks below.
    QTest::mousePress(s.data->viewport(), Qt::RightButton, {}, cell);
    QContextMenuEvent onCell(QContextMenuEvent::Mouse, cell, s.data->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(s.data->viewport(), &onCell);
    QTest::mouseRelease(s.data->viewport(), Qt::RightButton, {}, cell);
    QCOMPARE(menus.last().at(0).value<SheetMenuId>(), SheetMenuId::Cell);
    CellRect block = s.data->selectionBounds();
    QCOMPARE(block.top, 1);
    QCOMPARE(block.bottom, 2);
    QCOMPARE(block.right, 1);
    QVERIFY(!s.data->isCellSelected(8, 1));
    QCOMPARE(s.current(), s.data->model()->index(1, 0));

    QHeaderView* numbers = s.data->verticalHeader();
    // Half the header's width across and five pixels into section 6 lands on row 6's number.
    const QPoint number(numbers->width() / 2, numbers->sectionViewportPosition(6) + 5);
    emit numbers->customContextMenuRequested(number);
    QCOMPARE(menus.last().at(0).value<SheetMenuId>(), SheetMenuId::Row);
    QCOMPARE(s.current().row(), 6);
    block = s.data->selectionBounds();
    QCOMPARE(block.top, 1);
    QCOMPARE(block.bottom, 2);
    QVERIFY(!s.data->isCellSelected(6, 0));
}

// An entry begun with Enter ends with an arrow like a typed one (the value
// is stored and the next cell opens); after F2, Up and Down move the caret.
void DatasheetTest::enterBegunEntryEndsWithTheArrowsAndUpDownMoveTheCaretAfterF2() {
    Sheets s;
    s.focus(4, 0);
    // Return opens the editor with the caret at the end rather than replacing the text.
    s.key(Qt::Key_Return);
    QLineEdit* editor = s.data->cellEditor();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->cursorPosition(), editor->text().size());
    editor->setText(QStringLiteral("12"));
    // Because Return began the entry, Down stores 12 and opens the editor on the next row.
    s.key(Qt::Key_Down);
    QCOMPARE(s.value(0, 4), 12.0);
    QCOMPARE(s.current(), s.data->model()->index(5, 0));
    QVERIFY(s.data->cellEditor() != nullptr);
    s.key(Qt::Key_Escape);

    s.focus(7, 1);
    s.key(Qt::Key_F2);
    editor = s.data->cellEditor();
    QVERIFY(editor != nullptr);
    const int end = editor->text().size();
    QVERIFY(end >= 2);
    // After F2, Up moves the caret one place left and Down one place right, which needs at least
    // two characters.
    s.key(Qt::Key_Up);
    QCOMPARE(editor->cursorPosition(), end - 1);
    s.key(Qt::Key_Up);
    QCOMPARE(editor->cursorPosition(), end - 2);
    s.key(Qt::Key_Down);
    QCOMPARE(editor->cursorPosition(), end - 1);
    s.key(Qt::Key_PageDown);  // nothing for the caret, and the entry stays
    QCOMPARE(s.data->cellEditor(), editor);
    QCOMPARE(s.current(), s.data->model()->index(7, 1));
    s.key(Qt::Key_Escape);
}

// Page Down scrolls one page and moves the focus row by as many rows as the
// first row in sight moved; when nothing scrolls it goes to the last row.
// Page Up likewise.
void DatasheetTest::pageKeysScrollAPageAndMoveTheFocusAlong() {
    Sheets s;
    s.focus(2, 0);
    // Starting from the top makes the first row in sight known before the page moves.
    s.data->scrollToTop();
    const int top = s.data->rowAt(0);
    s.key(Qt::Key_PageDown);
    const int moved = s.data->rowAt(0) - top;
    QVERIFY(moved > 1);
    QCOMPARE(s.current(), s.data->model()->index(2 + moved, 0));
    s.key(Qt::Key_PageUp);
    QCOMPARE(s.data->rowAt(0), top);
    QCOMPARE(s.current(), s.data->model()->index(2, 0));
    s.key(Qt::Key_PageUp);  // at the top already: the first row
    QCOMPARE(s.current(), s.data->model()->index(0, 0));
    // At the bottom nothing scrolls, so Page Down goes straight to the last row, 50.
    s.data->scrollToBottom();
    s.focus(45, 1);
    s.key(Qt::Key_PageDown);
    QCOMPARE(s.current(), s.data->model()->index(50, 1));
}

// Scrolling with the bar or the wheel ends an open entry, storing it.
void DatasheetTest::scrollingEndsTheEntry() {
    Sheets s;
    s.focus(3, 0);
    s.key(Qt::Key_F2);
    QVERIFY(s.data->cellEditor() != nullptr);
    s.data->cellEditor()->setText(QStringLiteral("8"));
    // A single step on the vertical bar closes the editor and stores the 8.
    s.data->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QVERIFY(s.data->cellEditor() == nullptr);
    QCOMPARE(s.value(0, 3), 8.0);
}

namespace {

// The pixels of a rectangle of an image that satisfy `test`.
int countPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test) {
    // Each pixel is checked against the area and the image bounds, so an invalid rectangle counts
    // nothing and only pixels inside the image are tested.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (area.isValid() && image.rect().contains(x, y) && test(image.pixelColor(x, y))) ++n;
    return n;
}

// Counts a pixel as red when red is above 200 and green and blue are both under 60.
bool isRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

}  // namespace

// Grid lines in RGB(170, 170, 140); the focus cell shows through the bold
// headers of its row and column (whatever the selection spans); values start
// at the top of their cells; a masked value is red unless it is selected.
void DatasheetTest::gridFocusHeadersAndMaskedCellsAreDrawnAsSpecified() {
    Sheets s;
    // Point 6 lies inside the selected rows 1–6 and point 8 outside them; both are masked.
    s.put(0, 6, 6, 0x01);
    s.put(0, 8, 8, 0x01);
    s.doc.updateAllViews();
    s.data->selectRange({1, 0, 6, 1});
    s.data->setFocusCell(3, 1);
    auto* rows = qobject_cast<SheetHeader*>(s.data->verticalHeader());
    auto* columns = qobject_cast<SheetHeader*>(s.data->horizontalHeader());
    QVERIFY(rows && columns);
    // Only the focus row 3 and the focus column 1 are emphasised, not the other rows or columns
    // the selection spans.
    QVERIFY(rows->isSectionEmphasised(3));
    QVERIFY(!rows->isSectionEmphasised(2) && !rows->isSectionEmphasised(6));
    QVERIFY(columns->isSectionEmphasised(1));
    QVERIFY(!columns->isSectionEmphasised(0));
    const QVariant align = s.data->model()->index(2, 0).data(Qt::TextAlignmentRole);
    QCOMPARE(align.value<Qt::Alignment>(), Qt::Alignment(Qt::AlignRight | Qt::AlignTop));

    const QImage image = s.data->viewport()->grab().toImage();
    const QRect r0 = s.data->visualRect(s.data->model()->index(0, 0));
    // The pixel just below the first cell lies on the horizontal grid line.
    QCOMPARE(image.pixelColor(r0.center().x(), r0.bottom() + 1), QColor(170, 170, 140));
    const QRect selectedMasked = s.data->visualRect(s.data->model()->index(6, 0));
    const QRect plainMasked = s.data->visualRect(s.data->model()->index(8, 0));
    // Each cell is shrunk by one pixel on every side so the grid lines are not counted.
    QCOMPARE(countPixels(image, selectedMasked.adjusted(1, 1, -1, -1), isRed), 0);
    QVERIFY(countPixels(image, plainMasked.adjusted(1, 1, -1, -1), isRed) > 0);
}

// On paper every cell's text, the column titles too, stands at the right
// of its cell from the top.
void DatasheetTest::printedCellsTextIsRightAlignedFromTheTop() {
    Sheets s;
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath(QStringLiteral("sheet.pdf")));
    writer.setResolution(96);
    const DatasheetPrintLayout layout = layoutDatasheetPrint(*s.data, writer);
    QVERIFY(layout.valid);
    QImage page(writer.width(), writer.height(), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        QVERIFY(paintDatasheetPage(painter, *s.data, layout, 1, QStringLiteral("Sheet"),
                                   QDateTime::currentDateTime()));
    }
    // The first column's title cell, in page pixels.
    const qreal left = DatasheetPrintLayout::kSideChars * layout.charWidth;
    const qreal top = (DatasheetPrintLayout::kHeaderLines + DatasheetPrintLayout::kGapLines) *
                      layout.lineHeight;
    const QRectF cell(left + layout.headerColumnWidth, top, s.data->columnWidth(0),
                      layout.headerRowHeight);
    const QRect title = QTransform::fromScale(layout.scale, layout.scale)
                            .mapRect(cell)
                            .toAlignedRect()
                            .adjusted(2, 2, -2, -2);
    auto dark = [](QColor c) { return c.lightness() < 100; };
    const QRect leftHalf(title.left(), title.top(), title.width() / 2, title.height());
    const QRect rightHalf(title.center().x(), title.top(), title.width() / 2, title.height());
    const QRect upper(title.left(), title.top(), title.width(), title.height() / 2);
    const QRect lower(title.left(), title.center().y(), title.width(), title.height() / 2);
    // Dark pixels in the right half only, and more of them in the upper half than the lower, show
    // text right-aligned from the top.
    QVERIFY(countPixels(page, rightHalf, dark) > 0);
    QCOMPARE(countPixels(page, leftHalf, dark), 0);
    QVERIFY(countPixels(page, upper, dark) > countPixels(page, lower, dark));
}

void DatasheetTest::printsPagesOnAPdfWriter() {
    Sheets s;
    s.data->setWindowTitle(QStringLiteral("Example : Datasheet"));
    // datasheetWindowTitle returns the sheet window's title as set.
    QCOMPARE(datasheetWindowTitle(*s.data), QStringLiteral("Example : Datasheet"));
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath(QStringLiteral("sheet.pdf")));
    writer.setResolution(300);
    const DatasheetPrintLayout layout = layoutDatasheetPrint(*s.data, writer);
    QVERIFY(layout.valid);
    QVERIFY(layout.bodyHeight > 0);
    const int pages = layout.pages.pageCount();
    QVERIFY(pages >= 1);
    // paintDatasheetPages returns the number of pages it painted, here the layout's full count.
    QCOMPARE(paintDatasheetPages(writer, *s.data), pages);

    // A longer sheet needs more pages.
    s.data->appendRows(400);
    QPdfWriter longer(dir.filePath(QStringLiteral("longer.pdf")));
    longer.setResolution(300);
    QVERIFY(layoutDatasheetPrint(*s.data, longer).pages.pageCount() > pages);
    // With 2 and 2 as the last arguments exactly one page is painted.
    QCOMPARE(paintDatasheetPages(longer, *s.data, 2, 2), 1);
}

void DatasheetTest::statisticsDialogShowsAndCopies() {
    Sheets s;
    ColumnStatistics statistics;
    // Statistics are opened on set 0 of the document, using the stats that getStats returns for
    // column 0.
    QVERIFY(statistics.open(&s.doc, &s.doc.data()->data[0], s.doc.getStats(0, 0)));
    QString copied;
    // The copy callback writes into a local string so the test can compare it with copyText.
    ColumnStatisticsDialog dialog(statistics, [&copied](const QString& text) { copied = text; });
    dialog.show();
    // The Points box shows the column's 51 points.
    QCOMPARE(dialog.box(QStringLiteral("Points"))->text(), QStringLiteral("51"));
    QCOMPARE(dialog.box(QStringLiteral("Mean"))->text(), statistics.texts().mean);
    QVERIFY(dialog.box(QStringLiteral("Mean"))->isReadOnly());
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("copyButton")), Qt::LeftButton);
    QCOMPARE(copied, statistics.copyText());
    // The copied text starts with TAB-separated headings.
    QVERIFY(copied.startsWith(QStringLiteral("Points\tMin\tMax")));
}

void DatasheetTest::appendRowsDialogTakesThreeCharacters() {
    AppendRowsDialog dialog;
    dialog.show();
    // The entry starts with the value 1.
    QCOMPARE(dialog.value(), std::optional<double>(1));
    dialog.entry()->selectAll();
    // The entry takes three characters, so the fourth key is dropped.
    QTest::keyClicks(dialog.entry(), QStringLiteral("1234"));
    QCOMPARE(dialog.entry()->text(), QStringLiteral("123"));
    dialog.entry()->setText(QStringLiteral("x"));
    // Text that is not a number gives no value.
    QVERIFY(!dialog.value());
    auto* ok = dialog.findChild<QPushButton*>();
    QVERIFY(ok != nullptr);
    dialog.entry()->setText(QStringLiteral("2.3"));
    QCOMPARE(dialog.value(), std::optional<double>(2.3));
}

// QTEST_MAIN creates the application and runs every private slot as a test. The moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(DatasheetTest)
#include "datasheet_test.moc"

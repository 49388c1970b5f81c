/*
 * Tests the datasheet's sheet-level commands without any widget: building and parsing clipboard
 * text, pasting, clearing, inserting, deleting and appending rows, masking, sorting, enabling
 * rules, context menus and print pagination. The pure text, menu and page functions are called
 * directly. The document commands run through a fixture that creates a new document, clears its
 * modified flag and refreshes a DatasheetModel for each set whenever the document updates its
 * views. Pasted fields are evaluated by a LineInterpreter. Each command test reads values and
 * masks back with getValue and getMask, and checks undo availability and the modified flag.
 */
#include "datasheet/sheet_commands.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <set>

#include "console/calculator_state.h"
#include "console/line_interpreter.h"
#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "core/recording_services.h"
#include "datasheet/datasheet_model.h"
#include "datasheet/print_layout.h"
#include "libmath/ml_vector.h"

namespace {

// ---------------------------------------------------------------------------
// clipboard text

TEST(ClipboardText, BlockGivesTabbedLinesWithoutAFinalLineEnd) {
    // Labels each cell with its row and column, so the expected string shows which cells were
    // emitted and in what order.
    const auto text = [](int r, int c) { return QStringLiteral("r%1c%2").arg(r).arg(c); };
    const auto all = [](int, int) { return true; };
    // The rectangle is {top, left, bottom, right}, so {1, 0, 2, 2} covers rows 1–2 and columns
    // 0–2. Cells of a row are joined by TAB, rows are joined by CR LF, and the last row has no
    // line end.
    EXPECT_EQ(buildClipboardText({1, 0, 2, 2}, all, text),
              QStringLiteral("r1c0\tr1c1\tr1c2\r\nr2c0\tr2c1\tr2c2"));

    // An unselected cell keeps its TAB; hidden rows and columns are left out.
    const auto someSelected = [](int r, int c) { return !(r == 1 && c == 1); };
    // Cell (1,1) is unselected, so its text is dropped but its field remains, leaving two TABs in
    // a row between r1c0 and r1c2.
    EXPECT_EQ(buildClipboardText({1, 0, 2, 2}, someSelected, text),
              QStringLiteral("r1c0\t\tr1c2\r\nr2c0\tr2c1\tr2c2"));
    // The optional fourth and fifth predicates hide row 1 and column 0, so the text covers rows 0
    // and 2 and columns 1 and 2, with no placeholder fields for the hidden ones.
    EXPECT_EQ(
        buildClipboardText(
            {0, 0, 2, 2}, all, text, [](int r) { return r == 1; }, [](int c) { return c == 0; }),
        QStringLiteral("r0c1\tr0c2\r\nr2c1\tr2c2"));
    // A default rectangle yields an empty string.
    EXPECT_EQ(buildClipboardText({}, all, text), QString());
}

// Each case pairs an input with its expected fields per line. Within a line TAB, semicolon and
// space all separate fields; LF or CR LF ends a line.
TEST(ClipboardText, ReadsLinesAndFieldsBySeparators) {
    const struct {
        const char* text;
        std::vector<std::vector<const char*>> lines;
    } cases[] = {
        {"1;2 3", {{"1", "2", "3"}}},
        {"1\t2\r\n3\t4", {{"1", "2"}, {"3", "4"}}},
        {"1\t2\r\n3\t4\r\n", {{"1", "2"}, {"3", "4"}}},
        {"\t1\t\t2", {{"1", "", "2"}}},  // a leading separator is skipped; two make an empty field
        {"1\t", {{"1"}}},                // a trailing separator adds nothing
        {"a\n\nb", {{"a"}, {}, {"b"}}},  // an empty line keeps its row
        {"1\r2", {{"1\r2"}}},            // a lone CR is no line end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Latin-1 conversion is enough because every case is plain ASCII.
        const std::vector<PastedLine> lines = parseClipboardText(QString::fromLatin1(c.text));
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            QStringList expected;
            for (const char* f : c.lines[i]) expected << QString::fromLatin1(f);
            EXPECT_EQ(lines[i].fields, expected) << "line " << i;
            EXPECT_FALSE(lines[i].skipped);
        }
    }
}

// kMaxPasteLine is the first length that gets skipped: a line of exactly that many characters is
// marked skipped, and one character shorter is kept.
TEST(ClipboardText, LongLinesAreSkippedAndTextEndsAtNul) {
    const QString longLine(kMaxPasteLine, u'1');
    const QString shorter(kMaxPasteLine - 1, u'1');
    const std::vector<PastedLine> lines =
        parseClipboardText(longLine + QStringLiteral("\n") + shorter + QStringLiteral("\n5"));
    // A skipped line still takes a slot in the result, so the line after it stays third.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].skipped);
    EXPECT_FALSE(lines[1].skipped);
    EXPECT_EQ(lines[2].fields, QStringList{QStringLiteral("5")});

    // A NUL ends the text: the fields before it survive and the line after it is never read, which
    // leaves a single line.
    QString withNul = QStringLiteral("1\t2");
    withNul += QChar(u'\0');
    withNul += QStringLiteral("\n3");
    const std::vector<PastedLine> cut = parseClipboardText(withNul);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].fields, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

// ---------------------------------------------------------------------------
// commands on a document

// A new document (51 empty points in each column of both sets) with a model on
// each set, the data model evaluating through the line interpreter, and an
// output log that records messages.
class SheetCommandsTest : public ::testing::Test {
protected:
    // Clearing the modified flag after creating the document lets the tests assert that a refused
    // command leaves isModified false.
    void SetUp() override {
        ASSERT_TRUE(doc.onNewDocument());
        doc.setModifiedFlag(false);
        // Pasted fields go through the same interpreter as typed entries. The interpreter's result
        // goes back to the model, and the value comes back through the reference.
        data.setEvaluator([this](const QString& text, const QString& format, double& value,
                                 DatasheetModel::EntrySource) {
            QString answer;
            return interpreter.run(text, answer, &value, format);
        });
        // Both models refresh when the document updates its views, so their row counts follow the
        // insertions and deletions the commands make.
        QObject::connect(&doc, &Document::viewsUpdated, &data, &DatasheetModel::refresh);
        QObject::connect(&doc, &Document::viewsUpdated, &fit, &DatasheetModel::refresh);
        doc.updateAllViews();
    }

    // Fills point `row` of a data column with a valid value.
    void put(int column, int row, double value, uint8_t mask = 0) {
        // Writes set 0 only; writing mask 0 after the value turns an empty point into a valid one.
        doc.setValue(0, column, row, value);
        doc.setMask(0, column, row, mask);
    }
    int points() const { return doc.getColumnLength(0, 0); }

    // Turns a set of (row, column) pairs into a selection predicate. The set is captured by value,
    // so the predicate outlives the argument.
    static CellPredicate cells(std::set<std::pair<int, int>> selected) {
        return [selected](int r, int c) { return selected.count({r, c}) > 0; };
    }
    static CellPredicate everything() {
        return [](int, int) { return true; };
    }

    // Members are built in declaration order: the host and log come before the document that takes
    // the host, the models after the document they point to, and the interpreter after the
    // calculator state it takes.
    RecordingServices services;
    BasicDocumentHost host;
    OutputLog log{&services, &host.status()};
    ScopedOutputLog scope{&log};
    Document doc{host};
    DatasheetModel data{&doc, 0};
    DatasheetModel fit{&doc, 1};
    // The tester checks the data model's signals and indexes on every change and aborts on the
    // first inconsistency, so the commands must report row insertions and removals correctly.
    QAbstractItemModelTester dataTester{&data,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal};
    CalculatorState calculator;
    LineInterpreter interpreter{calculator};
};

TEST_F(SheetCommandsTest, PasteFillsCellsAsFarAsTheSheetReaches) {
    CellRect written;
    // Three lines: "1;2 3" has three fields but the sheet has only two columns; "2*3\t" has one
    // field because a trailing TAB adds nothing; "\t7" has one field because the leading TAB is
    // skipped, so 7 goes to column 0.
    ASSERT_TRUE(pasteText(data, 0, 0, QStringLiteral("1;2 3\r\n2*3\t\r\n\t7"), &written));
    EXPECT_DOUBLE_EQ(doc.getValue(0, 0, 0), 1);
    EXPECT_DOUBLE_EQ(doc.getValue(0, 1, 0), 2);    // the third field had no column
    EXPECT_DOUBLE_EQ(doc.getValue(0, 0, 1), 6);    // evaluated like a typed entry
    EXPECT_EQ(doc.getMask(0, 1, 1) & 0x0F, 0x0F);  // no field for it: still empty
    EXPECT_DOUBLE_EQ(doc.getValue(0, 0, 2), 7);
    EXPECT_EQ(doc.getMask(0, 0, 0), 0);  // the empty points became valid ones
    EXPECT_EQ(written.top, 0);
    EXPECT_EQ(written.left, 0);
    EXPECT_EQ(written.bottom, 2);
    EXPECT_EQ(written.right, 1);
    EXPECT_EQ(doc.findColumn(0, 0, 0)->status, 0);
    EXPECT_EQ(doc.findColumn(0, 1, 0)->status, 0);
    EXPECT_TRUE(doc.isModified());

    // Undo takes the whole paste back.
    doc.undo();
    // Rows 0 and 2 are both empty again after one undo, so one snapshot covers every line of the
    // paste.
    EXPECT_EQ(doc.getMask(0, 0, 0) & 0x0F, 0x0F);
    EXPECT_EQ(doc.getMask(0, 0, 2) & 0x0F, 0x0F);
}

TEST_F(SheetCommandsTest, PastePassesOverMaskedPointsAndLongLines) {
    put(1, 0, 0.5, 0x01);  // masked
    put(0, 0, 4);
    // The line must be at least kMaxPasteLine long for the skip checked below.
    const QString longLine(900, u'9');
    // Pasting at (0,0): the first line writes column 0 and passes over the masked point in column
    // 1, the long line leaves row 1 untouched, and "5" lands in row 2.
    ASSERT_TRUE(pasteText(data, 0, 0, QStringLiteral("8\t8\n") + longLine + QStringLiteral("\n5")));
    EXPECT_DOUBLE_EQ(doc.getValue(0, 0, 0), 8);
    EXPECT_DOUBLE_EQ(doc.getValue(0, 1, 0), 0.5);  // masked: unchanged
    EXPECT_EQ(doc.getMask(0, 1, 0), 0x01);
    EXPECT_EQ(doc.getMask(0, 0, 1) & 0x0F, 0x0F);  // the long line's row is left alone
    EXPECT_DOUBLE_EQ(doc.getValue(0, 0, 2), 5);    // and the next line goes one row further
}

TEST_F(SheetCommandsTest, PasteIsRefusedWhereNothingMayBeWritten) {
    put(0, 3, 1, 0x01);
    // Each case is one reason for refusal. Afterwards there is no undo snapshot and no modified
    // mark, so every refusal is decided before anything is recorded.
    const struct {
        const char* why;
        DatasheetModel* model;
        int row, column;
        QString text;
    } cases[] = {
        {"fit sheet", &fit, 0, 0, QStringLiteral("1")},
        {"masked target", &data, 3, 0, QStringLiteral("1")},
        {"outside", &data, 51, 0, QStringLiteral("1")},
        {"empty clipboard", &data, 0, 0, QString()},
        {"too long", &data, 0, 0, QString(kMaxPasteBytes + 1, u'1')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(pasteText(*c.model, c.row, c.column, c.text));
    }
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_FALSE(doc.isModified());
}

TEST_F(SheetCommandsTest, ClearStoresZeroInValidPointsOnly) {
    put(0, 0, 4);
    put(0, 1, 5, 0x01);  // masked
    // (0, 2) stays empty
    EXPECT_TRUE(clearCells(data, {0, 0, 2, 0}, everything()));
    EXPECT_DOUBLE_EQ(doc.getValue(0, 0, 0), 0);
    EXPECT_EQ(doc.getMask(0, 0, 0), 0);
    EXPECT_DOUBLE_EQ(doc.getValue(0, 0, 1), 5);
    EXPECT_EQ(doc.getMask(0, 0, 2) & 0x0F, 0x0F);
    EXPECT_TRUE(doc.isUndoAvailable());

    // Nothing to clear: no snapshot, no modified mark.
    Document other{host};
    ASSERT_TRUE(other.onNewDocument());
    other.setModifiedFlag(false);
    DatasheetModel model{&other, 0};
    EXPECT_FALSE(clearCells(model, {0, 0, 5, 1}, everything()));
    EXPECT_FALSE(other.isUndoAvailable());
    EXPECT_FALSE(other.isModified());
}

TEST_F(SheetCommandsTest, InsertRowAddsAnEmptyPointAfterTheRow) {
    put(0, 0, 1);
    put(0, 1, 2);
    // Inserting after row 0 puts an empty point (mask 0xFF) at row 1 and pushes the old row 1 down
    // to row 2. Column 1 grows to 52 as well.
    ASSERT_TRUE(insertRowAfter(data, 0));
    EXPECT_EQ(points(), 52);
    EXPECT_EQ(data.rowCount(), 52);
    EXPECT_EQ(doc.getColumnLength(0, 1), 52);
    EXPECT_DOUBLE_EQ(doc.getValue(0, 0, 0), 1);
    EXPECT_EQ(doc.getMask(0, 0, 1), 0xFF);
    EXPECT_DOUBLE_EQ(doc.getValue(0, 0, 2), 2);
    EXPECT_TRUE(doc.isModified());
    doc.undo();
    EXPECT_EQ(points(), 51);

    EXPECT_FALSE(insertRowAfter(fit, 0));   // the fit sheet is read-only
    // 51 + 461 = 512 points. One insert reaches kMaxSheetPoints (513) and the next is refused.
    EXPECT_EQ(appendRows(data, 461), 461);  // 512 points
    EXPECT_TRUE(insertRowAfter(data, 0));   // 513
    EXPECT_FALSE(insertRowAfter(data, 0));  // no further
    EXPECT_EQ(points(), kMaxSheetPoints);
}

TEST_F(SheetCommandsTest, DeleteRowsKeepsTheLastPoint) {
    put(0, 0, 1);
    put(0, 1, 2);
    put(0, 2, 3);
    // Deleting rows 0–1 takes 51 points to 49, and the value from row 2 moves up to row 0.
    ASSERT_TRUE(deleteRows(data, 0, 1));
    EXPECT_EQ(points(), 49);
    EXPECT_DOUBLE_EQ(doc.getValue(0, 0, 0), 3);

    // The fit sheet deletes too; a sheet never loses its single row.
    ASSERT_TRUE(deleteRows(fit, 0, 50));
    EXPECT_EQ(doc.getColumnLength(1, 0), 1);
    EXPECT_EQ(fit.rowCount(), 1);
    EXPECT_FALSE(deleteRows(fit, 0, 0));
    // A reversed range (3 after 2) is refused.
    EXPECT_FALSE(deleteRows(data, 3, 2));
    // With 49 points the rows run 0–48, so a range ending at 49 is refused.
    EXPECT_FALSE(deleteRows(data, 0, 49));  // past the last row
}

TEST_F(SheetCommandsTest, AppendRowsRoundsUpAndKeepsTheLimit) {
    // Traced from 51 points: 2.3 rounds up to 3 (54) and 0.2 up to 1 (55). Zero and negative
    // counts add nothing. 459 would make 514 and is refused whole, while 456 makes 511. After that
    // 3 is refused and 2 reaches 513.
    const struct {
        double count;
        int appended;
    } cases[] = {
        {2.3, 3}, {0.2, 1}, {0, 0}, {-4, 0}, {459, 0}, {456, 456}, {3, 0}, {2, 2},
    };
    int expected = 51;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(appendRows(data, c.count), c.appended);
        expected += c.appended;
        EXPECT_EQ(points(), expected);
    }
    EXPECT_EQ(points(), 513);  // 511 points took 2 rows but not 3
    // The last appended point of column 1 is empty.
    EXPECT_EQ(doc.getMask(0, 1, 512), 0xFF);
    EXPECT_EQ(appendRows(fit, 1), 0);
}

TEST_F(SheetCommandsTest, MaskCommandsFollowSelectionAndRectangle) {
    for (int r = 0; r < 3; ++r) put(0, r, r, 0x20);  // a high nibble to keep
    // Column 1 has never held data: Mask and Unmask pass over it.
    const CellRect rect{0, 0, 2, 1};
    // The cells (0,0), (2,0) and (1,1) are selected; only column 0 holds data.
    const CellPredicate diagonal = cells({{0, 0}, {2, 0}, {1, 1}});

    // Mask changes only the selected valid points and keeps their other bits: 0x20 becomes 0x21.
    EXPECT_TRUE(applyMaskCommand(data, MaskCommand::Mask, rect, diagonal));
    EXPECT_EQ(doc.getMask(0, 0, 0), 0x21);
    EXPECT_EQ(doc.getMask(0, 0, 1), 0x20);  // not selected
    EXPECT_EQ(doc.getMask(0, 0, 2), 0x21);
    EXPECT_EQ(doc.getMask(0, 1, 1), 0xFF);
    EXPECT_TRUE(doc.isUndoAvailable());

    // Invert ignores the selection and flips every valid point of the rectangle: rows 0 and 2 go
    // back to 0x20 and row 1 becomes 0x21.
    EXPECT_TRUE(applyMaskCommand(data, MaskCommand::Invert, rect, diagonal));
    EXPECT_EQ(doc.getMask(0, 0, 0), 0x20);
    EXPECT_EQ(doc.getMask(0, 0, 1), 0x21);  // every cell of the rectangle
    EXPECT_EQ(doc.getMask(0, 1, 0), 0xFF);  // empty points are passed over

    // Unmask with an empty selection still clears row 1, so Unmask works on the whole rectangle
    // rather than on the selected cells.
    EXPECT_TRUE(applyMaskCommand(data, MaskCommand::Unmask, rect, cells({})));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(doc.getMask(0, 0, r), 0x20) << r;
    EXPECT_FALSE(applyMaskCommand(data, MaskCommand::Unmask, rect, everything()));  // no change

    EXPECT_FALSE(applyMaskCommand(fit, MaskCommand::Mask, rect, everything()));
}

// Only the first 127 points of a column count: in a 300-point column rows 0–126 are enough and
// rows 0–125 are not.
TEST_F(SheetCommandsTest, ColumnsCountAsFullySelectedByTheirFirst127Points) {
    appendRows(data, 249);  // 300 points
    const auto first = [](int rows) { return [rows](int r, int c) { return c == 0 && r < rows; }; };
    EXPECT_TRUE(isColumnFullySelected(data, 0, first(127)));
    EXPECT_FALSE(isColumnFullySelected(data, 0, first(126)));
    // The predicate accepts column 0 only, so column 1 is never fully selected.
    EXPECT_FALSE(isColumnFullySelected(data, 1, first(300)));
    // The data sheet has columns 0 and 1 only, so column 2 is never fully selected.
    EXPECT_FALSE(isColumnFullySelected(data, 2, everything()));
}

TEST_F(SheetCommandsTest, SortMovesFullySelectedColumnsWithTheKey) {
    // Deleting rows 3–50 leaves the three points 0–2.
    deleteRows(data, 3, 50);  // three points
    const double x[] = {3, 1, 2};
    const double y[] = {30, 10, 20};
    for (int r = 0; r < 3; ++r) {
        put(0, r, x[r]);
        put(1, r, y[r]);
    }
    // The key column alone.
    ASSERT_TRUE(sortByColumn(data, 0, true, {0, 0, 2, 0}, everything()));
    EXPECT_DOUBLE_EQ(doc.getValue(0, 0, 0), 1);
    EXPECT_DOUBLE_EQ(doc.getValue(0, 1, 0), 30);  // not moved
    EXPECT_NE(log.text().indexOf(QStringLiteral("Column sorting done.")), -1);
    doc.undo();
    EXPECT_DOUBLE_EQ(doc.getValue(0, 0, 0), 3);

    // Both columns selected: the rows stay together, descending.
    ASSERT_TRUE(sortByColumn(data, 0, false, {0, 0, 2, 1}, everything()));
    for (int r = 0; r < 3; ++r) {
        EXPECT_DOUBLE_EQ(doc.getValue(0, 0, r), 3 - r);
        EXPECT_DOUBLE_EQ(doc.getValue(0, 1, r), 10 * (3 - r));
    }
    EXPECT_TRUE(doc.isModified());
    EXPECT_FALSE(sortByColumn(fit, 0, true, {0, 0, 2, 0}, everything()));
}

TEST_F(SheetCommandsTest, EnablingRules) {
    using C = SheetCommand;
    const CellRect column0{0, 0, 50, 0};  // a click on the first title
    const CellRect part{0, 0, 10, 0};     // not down to the last point
    const CellRect rows{2, 0, 3, 1};      // whole rows
    const CellRect secondColumn{5, 1, 50, 1};
    // Each case gives the command, the sheet, the selection bounds and whether the clipboard holds
    // text. The fit sheet refuses edits but allows Copy, Delete Row, Statistics and Properties.
    // Row commands need whole rows. Column commands need one column reaching row 50, the last
    // point, even when the column starts lower, as secondColumn does.
    const struct {
        C command;
        bool fitSheet;
        CellRect bounds;
        bool clipboard;
        bool enabled;
    } cases[] = {
        {C::Copy, false, {}, false, false},
        {C::Copy, true, part, false, true},
        {C::CellCopy, false, {}, false, true},
        {C::Cut, false, part, false, true},
        {C::Cut, true, part, false, false},
        {C::Paste, false, part, false, false},
        {C::Paste, false, part, true, true},
        {C::Paste, true, part, true, false},
        {C::InsertRow, false, rows, false, true},
        {C::InsertRow, false, column0, false, false},
        {C::InsertRow, true, rows, false, false},
        {C::DeleteRow, true, rows, false, true},
        {C::DeleteRow, false, part, false, false},
        {C::AppendRows, false, {}, false, true},
        {C::AppendRows, true, {}, false, false},
        {C::Mask, false, secondColumn, false, true},
        {C::Mask, false, {}, false, false},
        {C::Mask, true, part, false, false},
        {C::SortAscending, false, column0, false, true},
        {C::SortDescending, false, part, false, false},
        {C::SortAscending, true, column0, false, false},
        {C::SetColumnValues, false, secondColumn, false, true},
        {C::CreateSeries, true, column0, false, false},
        {C::Statistics, true, column0, false, true},
        {C::Statistics, false, part, false, false},
        {C::Properties, true, column0, false, true},
        {C::Undo, false, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << static_cast<int>(c.command)
                                        << (c.fitSheet ? " fit" : " data"));
        EXPECT_EQ(sheetCommandEnabled(c.command, c.fitSheet ? fit : data, c.bounds, c.clipboard),
                  c.enabled);
    }
    // columnRuleColumn gives the one column of a rectangle that reaches the last point, and -1
    // when the rectangle stops short, as rows 0–10 do.
    EXPECT_EQ(columnRuleColumn(data, secondColumn), 1);
    EXPECT_EQ(columnRuleColumn(data, part), -1);
}

TEST(SheetMenus, PlacesChooseTheEditableOrReadOnlyMenus) {
    const struct {
        SheetPlace place;
        SheetMenuId editable, readOnly;
        const char* title;
    } cases[] = {
        {SheetPlace::ColumnHeader, SheetMenuId::Column, SheetMenuId::ColumnReadOnly, "Column"},
        {SheetPlace::RowHeader, SheetMenuId::Row, SheetMenuId::RowReadOnly, "Row"},
        {SheetPlace::Cell, SheetMenuId::Cell, SheetMenuId::CellReadOnly, "Cell"},
        {SheetPlace::Outside, SheetMenuId::Outside, SheetMenuId::Outside, "Column"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.editable));
        EXPECT_EQ(sheetContextMenuId(c.place, true), c.editable);
        EXPECT_EQ(sheetContextMenuId(c.place, false), c.readOnly);
        EXPECT_EQ(sheetContextMenu(c.editable).title, QString::fromLatin1(c.title));
        EXPECT_FALSE(sheetContextMenu(c.readOnly).items.empty());
    }
    // The read-only menus hold nothing that edits, except Delete Row.
    for (SheetMenuId id :
         {SheetMenuId::ColumnReadOnly, SheetMenuId::RowReadOnly, SheetMenuId::CellReadOnly}) {
        for (const SheetMenuItem& item : sheetContextMenu(id).items) {
            EXPECT_NE(item.command, SheetCommand::Mask) << static_cast<int>(id);
            EXPECT_NE(item.command, SheetCommand::InsertRow) << static_cast<int>(id);
            EXPECT_NE(item.command, SheetCommand::SortAscending) << static_cast<int>(id);
        }
    }
    // The Row menu has ten items and ends with Invert Mask; the ampersand marks the mnemonic
    // letter.
    const SheetMenu row = sheetContextMenu(SheetMenuId::Row);
    ASSERT_EQ(row.items.size(), 10u);
    EXPECT_EQ(row.items[9].text, QStringLiteral("Invert M&ask"));
    EXPECT_EQ(sheetContextMenu(SheetMenuId::Column).items.back().text,
              QStringLiteral("Proper&ties..."));
    // SheetMenuId::None maps to a menu with no items.
    EXPECT_TRUE(sheetContextMenu(SheetMenuId::None).items.empty());
}

// ---------------------------------------------------------------------------
// print pages

TEST(PrintPages, PagesGoAcrossFirstThenDown) {
    // Six rows of 10 in a body of 30, four columns of 50 in a body of 100.
    const DatasheetPages pages =
        paginateDatasheet(std::vector<int>(6, 10), std::vector<int>(4, 50), 30, 100);
    // Three rows of 10 fill a body of 30 and two columns of 50 fill a body of 100, giving 2 × 2
    // pages.
    ASSERT_EQ(pages.pageCount(), 4);
    const struct {
        int page, firstRow, endRow, firstColumn, endColumn;
    } cases[] = {
        {1, 0, 3, 0, 2}, {2, 0, 3, 2, 4},  // the right-hand columns of the first rows
        {3, 3, 6, 0, 2},                   // the left-hand columns of the next rows
        {4, 3, 6, 2, 4}, {5, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const DatasheetPages::Span s = pages.page(c.page);
        EXPECT_EQ(s.firstRow, c.firstRow);
        EXPECT_EQ(s.endRow, c.endRow);
        EXPECT_EQ(s.firstColumn, c.firstColumn);
        EXPECT_EQ(s.endColumn, c.endColumn);
    }
}

TEST(PrintPages, HiddenAndOversizedRowsAndEmptySheets) {
    // Hidden rows add nothing; a row taller than the body has a page of its own.
    const DatasheetPages pages = paginateDatasheet({10, 0, 10, 50, 10}, {20}, 25, 100);
    EXPECT_EQ(pages.rowStarts, (std::vector<int>{0, 3, 4}));
    // An empty sheet still counts as one page.
    EXPECT_EQ(paginateDatasheet({}, {}, 10, 10).pageCount(), 1);
    // With false as the last argument the two 50-wide columns stay in one column strip, although
    // together they exceed the body of 60.
    EXPECT_EQ(paginateDatasheet({10}, {50, 50}, 10, 60, false).columnStarts, std::vector<int>{0});
    EXPECT_EQ(datasheetPageNumber(2, 3), QStringLiteral("Page 2 of 3"));
    // Date and time are printed as year/month/day, then a dash, then hours:minutes:seconds, each
    // zero-padded to two digits except the year.
    EXPECT_EQ(datasheetPrintDate(QDateTime(QDate(2024, 3, 9), QTime(7, 5, 4))),
              QStringLiteral("2024/03/09 - 07:05:04"));
}

}  // namespace

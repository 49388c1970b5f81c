#pragma once
// Datasheet: the grid window that shows one column set of a document, a
// QTableView over a DatasheetModel. The horizontal header shows the column
// titles, the vertical header the point numbers; values are right-aligned in
// their column formats, empty points blank, masked points in red. The fit
// sheet is read-only.
//
// Selection: a click selects a cell, Shift extends the block from the anchor,
// a drag spans a block; a click on a column title selects the column (a drag
// across titles the columns between, only the column under the mouse when
// the sheet has more than 256 rows), on a point number the row, on the corner
// everything; Ctrl+A selects everything. Ctrl on a selected cell only moves
// the focus.
//
// Keys: the arrows, Home/End (with Ctrl also the first/last row) move the
// focus (Shift extends the block); Page Up/Down scroll a page and move the
// focus row by as many rows (to the first or last row when nothing
// scrolled); Tab and Shift+Tab walk the
// cells row by row and stop at the first and last cell; Ctrl+C and
// Ctrl+Insert copy, Ctrl+X cuts, Ctrl+V and Shift+Insert paste, Delete clears,
// Ctrl+numeric-keypad + fits every column to its texts.
//
// In-place editing (data sheet, writable points): F2, Enter, a click on the
// focus cell or a double click open the editor with the caret at the end; a
// typed character replaces the text (Backspace takes off its last character,
// a space selects it). Enter stores the entry and keeps the focus; Esc puts
// the old text back. Tab ends the entry and opens the next cell with its text
// selected; when typing or Enter began the entry, the arrows and Page Up/Down
// do the same in their direction (after F2 or a click Up and Down move the
// caret as Left and Right do; with Ctrl they always end the entry).
// Scrolling ends an open entry. An entry is evaluated by the line
// interpreter and stored with an undo snapshot; an empty entry or one the
// interpreter refuses changes nothing.
//
// Commands (see datasheet/sheet_commands.h) act on the selection; the right
// click asks the window that hosts the sheet for a menu (contextMenuRequested)
// and a double click on a column title for the column's properties.

#include <QColor>
#include <QHeaderView>
#include <QTableView>
#include <functional>

#include "datasheet/datasheet_model.h"
#include "datasheet/sheet_commands.h"

class Document;
class QLineEdit;

// A header of the sheet: the section of the focus cell's row or column is
// emphasised (its text bold); no other section is.
class SheetHeader : public QHeaderView {
    Q_OBJECT

public:
    using QHeaderView::QHeaderView;
    bool isSectionEmphasised(int logicalIndex) const;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
};

class Datasheet : public QTableView {
    Q_OBJECT

public:
    static inline const QColor kGridColor{170, 170, 140};  //!< the grid lines on screen
    // Sample texts that size the header column, the data columns and the rows.
    static constexpr const char* kHeaderSample = "1234";
    static constexpr const char* kValueSample = "123456.123456";
    static constexpr int kMinColumnWidth = 20;  //!< pixels
    static constexpr int kMinRowHeight = 20;    //!< pixels
    static constexpr int kManyRows = 256;       //!< longer sheets select one column per drag
    static constexpr int kStartKeyDefault = 1;  //!< F2, Enter, click: caret at the end

    // `table` 0 = data columns (editable), 1 = fit columns (read-only).
    Datasheet(Document* doc, int table, QWidget* parent = nullptr);

    DatasheetModel* sheetModel() const { return m_model; }
    Document* document() const { return m_model->document(); }
    bool isEditable() const { return m_model->isEditable(); }
    void setEvaluator(DatasheetModel::Evaluator evaluator);

    // The clipboard's plain text. By default the desktop's clipboard; the
    // shell hands in its platform services.
    using ClipboardGetter = std::function<QString()>;
    using ClipboardSetter = std::function<void(const QString&)>;
    void setClipboard(ClipboardGetter getter, ClipboardSetter setter);
    QString clipboardText() const;
    void setClipboardText(const QString& text);

    // The sizes of the first show: the header column as wide as "1234", each
    // data column as wide as "123456.123456", each row as tall as that text
    // plus 5 pixels (each at least its minimum).
    void applyDefaultSizes();
    // The size of the area that shows the first min(rows, 14) grid rows
    // (header row included) and the first min(columns, 5) grid columns
    // (header column included).
    QSize gridExtent(int maxRows = 14, int maxColumns = 5) const;

    // The document changed: counts and cells follow it; new rows take the
    // height of the first row.
    void documentUpdated();

    // ---- selection (model coordinates) ----
    // The smallest rectangle holding every selected cell (invalid: none).
    CellRect selectionBounds() const;
    bool isCellSelected(int row, int column) const;
    CellPredicate selectedCells() const;
    // Replaces the selection by a rectangle (clamped to the sheet).
    void selectRange(const CellRect& range);
    // Moves the focus cell without touching the selection.
    void setFocusCell(int row, int column);
    bool isColumnFullySelected(int column) const;
    // The column of the column rule (Set Column Values, Create Series, the
    // sorts, Statistics, Properties), or -1.
    int selectedWholeColumn() const;

    // ---- commands ----
    bool commandEnabled(SheetCommand command) const;
    // Copy puts the selection's text on the clipboard (false: nothing selected).
    bool copySelection();
    // Copy, then clear the selected cells (editable sheet only).
    bool cutSelection();
    // Pastes at the selection's top-left cell, else at the focus cell, else
    // at the top-left visible cell; the pasted block is selected.
    bool pasteSelection();
    // Pastes the clipboard at a cell; with `select` the pasted block becomes
    // the selection, else the selection is cleared.
    bool pasteAt(int row, int column, bool select);
    bool clearSelectedCells();
    bool insertRow();
    bool deleteRows();
    int appendRows(double count);
    bool applyMask(MaskCommand command);
    // Sorts by the focus cell's column (else the first selected one).
    bool sortColumn(bool ascending);
    // Every visible column fitted to its title and values.
    void fitAllColumns();

    // Closes an open cell editor, committing its text.
    void endCellEdit();
    // The open in-place editor, or null.
    QLineEdit* cellEditor() const;
    // Opens the editor on a cell with a starting key: kStartKeyDefault puts
    // the caret at the end, Backspace too and takes off the last character,
    // any other key selects the whole text. False when the cell may not be
    // edited.
    bool beginCellEdit(int row, int column, int startKey = kStartKeyDefault);

    // Used by the in-place editor: an entry ended with a navigation key; the
    // focus moves by that key and the next cell opens with its text selected.
    void continueAfterEdit(int key, Qt::KeyboardModifiers modifiers);

signals:
    // A right click asks for one of the sheet's menus (see sheetContextMenu)
    // at a global position.
    void contextMenuRequested(SheetMenuId menuId, const QPoint& globalPos);
    // A double click on a column title (the column is selected).
    void columnPropertiesRequested(int column);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Typing never searches the sheet (it edits the data sheet).
    void keyboardSearch(const QString&) override {}
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Page Up / Page Down: scrolls a page and moves the focus row along.
    QModelIndex movePage(bool down);
    void headerMenu(Qt::Orientation orientation, const QPoint& pos);
    void columnEntered(int column);

    DatasheetModel* m_model;
    ClipboardGetter m_getClipboard;
    ClipboardSetter m_setClipboard;
    int m_pendingStartKey = 0;
    QPersistentModelIndex m_prepareEdit;  // a press on the focus cell opens it on release
    bool m_endingEntry = false;           // scrolling is ending the open entry
};

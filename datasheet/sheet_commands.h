#pragma once
// The datasheet's commands without their window: the clipboard text of a
// selection and the reading of pasted text, paste and clear, the row
// commands, the mask commands, the column sort, the enabling rules and the
// right-click menus. Every function works in model coordinates (row r is
// point r, column c is column c of the sheet's set) on a DatasheetModel, so
// stored values go through its evaluator and the views hear of every change.
//
// Every command that changes data is one Document::Change, begun only when it
// will change something: the undo snapshot first, then the document marked
// modified and its views updated.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class DatasheetModel;

// A rectangle of cells, bounds included; invalid (all -1) for "nothing".
struct CellRect {
    int top = -1;
    int left = -1;
    int bottom = -1;
    int right = -1;

    bool isValid() const { return top >= 0 && left >= 0 && bottom >= top && right >= left; }
    bool contains(int row, int column) const {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
};

// Answers whether a cell (row, column) is selected.
using CellPredicate = std::function<bool(int row, int column)>;

// ---------------------------------------------------------------------------
// clipboard text

inline constexpr int kMaxPasteBytes = 131072;  //!< longest clipboard text read (8-bit bytes)
inline constexpr int kMaxPasteLine = 832;      //!< lines this long or longer are skipped
inline constexpr int kMaxPasteRows = 512;      //!< sheets with more points refuse a paste
inline constexpr int kMaxPasteColumns = 26;    //!< sheets with more columns refuse a paste

// The text a copy puts on the clipboard: one line per row of `block`, the
// cells separated by one TAB, CR LF between lines and none after the last.
// A selected cell gives its `text`, an unselected one nothing (its TAB stays,
// so the columns keep their places). Rows and columns that `hiddenRow` or
// `hiddenColumn` answer true for are left out entirely. Empty for an invalid
// block.
QString buildClipboardText(const CellRect& block, const CellPredicate& selected,
                           const std::function<QString(int row, int column)>& text,
                           const std::function<bool(int row)>& hiddenRow = {},
                           const std::function<bool(int column)>& hiddenColumn = {});

// One line of pasted text.
struct PastedLine {
    QStringList fields;
    bool skipped = false;  //!< the line was too long: it keeps its row but stores nothing
};

// Reads clipboard text: cut at the first NUL; lines end at LF and a CR just
// before the LF is dropped (text after the last LF is a line of its own when
// not empty); within a line any single TAB, space or ";" separates fields, a
// separator in the first position is skipped, two separators in a row give
// an empty field, and a separator at the end of the line adds none. A line
// of 832 characters or more is skipped.
std::vector<PastedLine> parseClipboardText(const QString& text);

// ---------------------------------------------------------------------------
// paste and clear

// Pastes `text` with its first field at (row, column). Refused (false, nothing
// changed) unless the cell is writable, the text is 1 to 131,072 bytes in
// 8-bit form, and the sheet has 1 to 512 points and 1 to 26 columns. Line i
// goes to row + i, field k to column + k, as far as the sheet reaches; an
// empty point that receives a field becomes a valid one; each field is
// stored as a typed entry would be (masked points are passed over, an empty
// field stores 0). Every column written is marked as holding data.
// `written` receives the rectangle from (row, column) to the last row and
// column a field went to.
bool pasteText(DatasheetModel& model, int row, int column, const QString& text,
               CellRect* written = nullptr);

// Clears the cells: a writable valid point gets the value 0, an empty point
// stays empty, a masked point is not touched. True when a value changed.
bool clearCells(DatasheetModel& model, const CellRect& bounds, const CellPredicate& selected);

// ---------------------------------------------------------------------------
// rows

inline constexpr int kMaxSheetPoints = 513;  //!< the row commands make no longer columns

// Insert Row: a new empty point after `row` in every column of the editable
// set, when the first column has at most 512 points. True when inserted.
bool insertRowAfter(DatasheetModel& model, int row);
// Delete Row: removes the points `first`..`last` from every column of the
// set (also the fit set), never the last remaining point. True when a point
// was removed.
bool deleteRows(DatasheetModel& model, int first, int last);
// Append Rows: `count` is rounded up to whole rows; nothing happens below 1
// row or when the first column would pass 513 points. Appends empty points
// at the end of every column of the editable set; returns the number
// appended (an insertion the document refuses ends the appending).
int appendRows(DatasheetModel& model, double count);

// ---------------------------------------------------------------------------
// masks

enum class MaskCommand {
    Mask,    //!< the selected cells of columns that have held data: low nibble 1
    Unmask,  //!< every cell of the rectangle in columns that have held data: low nibble 0
    Invert,  //!< every non-empty cell of the rectangle: low nibble 1 <-> 0
};

// The mask commands on the editable sheet over the rectangle `bounds` (the
// high nibble of every mask byte is kept). Empty points are passed over.
// True when a mask byte changed.
bool applyMaskCommand(DatasheetModel& model, MaskCommand command, const CellRect& bounds,
                      const CellPredicate& selected);

// ---------------------------------------------------------------------------
// columns

// A column is fully selected when its first min(points, 127) points are.
bool isColumnFullySelected(const DatasheetModel& model, int column, const CellPredicate& selected);

// The column of the column rule: the first selected column when it is a
// column of the set and the selection reaches its last point; else -1.
int columnRuleColumn(const DatasheetModel& model, const CellRect& bounds);

// Sorts the editable set by the column `key` (ascending or descending). When
// `bounds` spans more than one column, the columns of the selection that are
// fully selected move with the key; otherwise the key column is sorted alone.
// True when the document sorted (it logs the outcome).
bool sortByColumn(DatasheetModel& model, int key, bool ascending, const CellRect& bounds,
                  const CellPredicate& selected);

// ---------------------------------------------------------------------------
// enabling and menus

enum class SheetCommand {
    Copy,               //!< "&Copy": at least one cell selected
    CellCopy,           //!< "&Copy" of the cell menus: always
    Cut,                //!< editable and at least one cell selected
    Paste,              //!< "&Paste": editable, a cell selected and text on the clipboard
    CellPaste,          //!< "&Paste" of the cell menus: always
    SelectAll,          //!< always
    Undo,               //!< the document holds an undo snapshot
    Redo,               //!< the document holds a redo snapshot
    InsertRow,          //!< editable, the selection spans all columns of the set
    DeleteRow,          //!< the selection spans all columns of the set
    AppendRows,         //!< editable
    Mask,               //!< editable, the first selected column is a column of the set
    Unmask,             //!< as Mask
    InvertMask,         //!< as Mask
    ImportAscii,        //!< always (the document's command)
    ImportAsciiDialog,  //!< always (the document's command)
    SetColumnValues,    //!< editable and the column rule
    CreateSeries,       //!< editable and the column rule
    SortAscending,      //!< editable and the column rule
    SortDescending,     //!< editable and the column rule
    Statistics,         //!< the column rule (both sheets)
    Properties,         //!< the column rule (both sheets)
    Separator,          //!< a line in a menu (not a command)
};

// Whether a command is enabled on the sheet with the selection `bounds`.
bool sheetCommandEnabled(SheetCommand command, const DatasheetModel& model, const CellRect& bounds,
                         bool clipboardHasText);

// The right-click menus: "Column" on a column header, "Row" on a point number
// and "Cell" on a value, each in a form for the editable sheet and a shorter
// one for the read-only sheet, and a "Column" menu with the imports alone
// outside all cells.
enum class SheetMenuId {
    None,            //!< no menu
    Column,          //!< column header, editable sheet
    ColumnReadOnly,  //!< column header, read-only sheet
    Row,             //!< point number, editable sheet
    RowReadOnly,     //!< point number, read-only sheet
    Cell,            //!< value, editable sheet
    CellReadOnly,    //!< value, read-only sheet
    Outside,         //!< outside all cells (either sheet)
};
struct SheetMenuItem {
    SheetCommand command;
    QString text;  //!< with its "&" mnemonic; empty for a separator
};
struct SheetMenu {
    SheetMenuId id = SheetMenuId::None;
    QString title;
    std::vector<SheetMenuItem> items;
};
SheetMenu sheetContextMenu(SheetMenuId id);

// Where a right click landed.
enum class SheetPlace { ColumnHeader, RowHeader, Cell, Outside };
// The menu for a place on the editable or read-only sheet.
SheetMenuId sheetContextMenuId(SheetPlace place, bool editable);

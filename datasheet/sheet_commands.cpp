/*
 * Carries out the datasheet's editing commands on a DatasheetModel and its Document. It turns a
 * selection into tab-separated clipboard text and pasted text back into per-row fields, writes and
 * clears cells, inserts, deletes and appends points, sets mask bytes and sorts by a key column.
 * Each data-changing function checks its inputs first and returns false or 0 without touching the
 * document when they fail, then does its writes inside one Document::Change. clearCells and
 * applyMaskCommand also scan for an actual change before opening that Change. The enabling rules
 * and the menu tables are pure lookups, and columnRuleColumn is shared by the enabling rules and
 * the column commands.
 */
#include "datasheet/sheet_commands.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/document.h"
#include "datasheet/datasheet_model.h"
#include "fitting/column_statistics.h"
#include "libmath/ml_mask.h"
#include "libmath/ml_vector.h"

namespace {

// Caps the scan in isColumnFullySelected, so a longer column counts as fully selected once its
// first 127 rows are.
constexpr int kFullySelectedRows = 127;  // rows a fully selected column needs at most

// Each of these characters ends a field on its own, so a run of separators yields empty fields
// between them.
bool isSeparator(QChar c) {
    return c == u'\t' || c == u' ' || c == u';';
}

// Column 0's length stands for the set's point count in the row-limit checks; without a document
// it is 0, which no check refuses.
int setLength(const DatasheetModel& model) {
    Document* doc = model.document();
    return doc ? doc->getColumnLength(model.table(), 0) : 0;
}

// The status byte of a column says whether it has ever held data.
bool columnHeldData(const DatasheetModel& model, int column) {
    int count = 0;
    vector_t* columns = model.document()->getColumns(model.table(), &count);
    // A null column array or an out-of-range index counts as a column that never held data.
    return columns && column >= 0 && column < count && !ml_column_never_held_data(columns[column]);
}

// Intersects r with the sheet's cell range. For example, rows 40..80 on a 51-row sheet become
// 40..50, while rows 60..70 give bottom 50 < top 60 and so an invalid rect.
CellRect clampToSheet(const DatasheetModel& model, const CellRect& r) {
    CellRect c;
    if (!r.isValid()) return c;
    c.top = std::max(r.top, 0);
    c.left = std::max(r.left, 0);
    c.bottom = std::min(r.bottom, model.rowCount() - 1);
    c.right = std::min(r.right, model.columnCount() - 1);
    return c.isValid() ? c : CellRect{};
}

}  // namespace

// ---------------------------------------------------------------------------
// clipboard text

QString buildClipboardText(const CellRect& block, const CellPredicate& selected,
                           const std::function<QString(int, int)>& text,
                           const std::function<bool(int)>& hiddenRow,
                           const std::function<bool(int)>& hiddenColumn) {
    if (!block.isValid()) return QString();
    QStringList lines;
    for (int r = block.top; r <= block.bottom; ++r) {
        if (hiddenRow && hiddenRow(r)) continue;
        QStringList cells;
        for (int c = block.left; c <= block.right; ++c) {
            if (hiddenColumn && hiddenColumn(c)) continue;
            // An unselected cell still adds an empty entry, so the join emits its TAB: cells A
            // selected, B not, C selected give A, TAB, TAB, C.
            cells << (selected(r, c) ? text(r, c) : QString());
        }
        // Only non-hidden cells are in the list, so a hidden column leaves no TAB behind.
        lines << cells.join(u'\t');
    }
    return lines.join(QStringLiteral("\r\n"));
}

std::vector<PastedLine> parseClipboardText(const QString& source) {
    QString text = source;
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0) text.truncate(nul);

    std::vector<PastedLine> lines;
    qsizetype start = 0;
    // Each pass takes the text up to the next LF, and the loop stops once start reaches the end.
    // So "1\n2\n" and "1\n2" both give two lines, while "\n\n" gives two empty lines.
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        const bool last = end < 0;
        if (last) end = text.size();
        QString line = text.mid(start, end - start);
        start = end + 1;
        // The CR is chopped only before an LF; a CR ending the text without a following LF stays
        // in the last line as field text.
        if (!last && line.endsWith(u'\r')) line.chop(1);

        PastedLine out;
        // A too-long line still pushes an entry, so the lines after it keep their row offsets when
        // pasted.
        if (line.size() >= kMaxPasteLine) {
            out.skipped = true;
        } else {
            // Only one leading separator is skipped: " 1" gives the single field 1, but "  1"
            // gives an empty field, then 1.
            qsizetype i = (!line.isEmpty() && isSeparator(line[0])) ? 1 : 0;
            QString field;
            bool pending = false;  // a field has begun (text or a separator before it)
            for (; i < line.size(); ++i) {
                if (isSeparator(line[i])) {
                    out.fields << field;
                    field.clear();
                    pending = false;
                } else {
                    field += line[i];
                    pending = true;
                }
            }
            // Only pending text is flushed at the end. So "1;2;" gives two fields, "1;;2" gives
            // three with an empty middle one, and an empty line gives none.
            if (pending) out.fields << field;
        }
        lines.push_back(std::move(out));
        // The final line, without an LF, ends parsing.
        if (last) break;
    }
    return lines;
}

// ---------------------------------------------------------------------------
// paste and clear

bool pasteText(DatasheetModel& model, int row, int column, const QString& text, CellRect* written) {
    Document* doc = model.document();
    // Only the anchor cell's writability is checked here; later cells are not tested for it in
    // this function.
    if (doc == nullptr || !model.isCellWritable(row, column)) return false;
    // The byte limit is taken on the local 8-bit encoding, so for non-ASCII text it can differ
    // from the QString length.
    const qsizetype bytes = text.toLocal8Bit().size();
    if (bytes < 1 || bytes > kMaxPasteBytes) return false;
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    // These limits apply to the whole sheet's size, not to the size of the pasted block.
    if (rows < 1 || rows > kMaxPasteRows || columns < 1 || columns > kMaxPasteColumns) return false;

    // One Change covers every write below, so the whole paste shares a single undo snapshot.
    Document::Change change(*doc);
    const std::vector<PastedLine> lines = parseClipboardText(text);
    std::set<int> touched;
    CellRect done{row, column, row, column};
    // Lines past the last row are dropped, and a skipped line still uses up its row. For example,
    // three lines pasted at row 49 of 51 rows reach rows 49 and 50 only.
    for (size_t i = 0; i < lines.size() && row + static_cast<int>(i) < rows; ++i) {
        const int r = row + static_cast<int>(i);
        if (lines[i].skipped) continue;
        const QStringList& fields = lines[i].fields;
        for (int k = 0; k < fields.size() && column + k < columns; ++k) {
            const int c = column + k;
            // A cell past column c's own length is passed over even when it lies within rowCount.
            if (r >= doc->getColumnLength(model.table(), c)) continue;
            touched.insert(c);
            // An empty point's mask is set to 0 before the text is stored, so it becomes a valid
            // point.
            if (ml_mask_is_empty(doc->getMask(model.table(), c, r)))
                doc->setMask(model.table(), c, r, 0);
            model.setCellText(r, c, fields[k]);
            // done starts at the anchor and grows only to rows and columns actually written, so it
            // stays the anchor alone when nothing was written.
            done.bottom = std::max(done.bottom, r);
            done.right = std::max(done.right, c);
        }
    }
    // The set holds each written column once, so its status is cleared once after all writes
    // instead of once per cell.
    for (int c : touched) doc->clearColumnStatus(model.table(), c);
    if (written) *written = done;
    // This flag is set whenever the paste gets past the checks, even when every line or field was
    // passed over.
    doc->dataChanged = 1;
    return true;
}

bool clearCells(DatasheetModel& model, const CellRect& bounds, const CellPredicate& selected) {
    Document* doc = model.document();
    // Bounds are clipped first, so a selection reaching past the sheet is still cleared within it.
    const CellRect r = clampToSheet(model, bounds);
    if (doc == nullptr || !model.isEditable() || !r.isValid()) return false;
    // The snapshot only when a value will change.
    bool changes = false;
    // The scan stops at the first selected, writable, non-empty cell. When there is none, no
    // Change opens, so clearing an already-empty selection leaves no undo step.
    for (int row = r.top; row <= r.bottom && !changes; ++row)
        for (int c = r.left; c <= r.right && !changes; ++c)
            changes = selected(row, c) && model.isCellWritable(row, c) &&
                      !model.cellText(row, c).isEmpty();
    if (!changes) return false;
    Document::Change change(*doc);
    // The writing pass does not repeat the writability test; it hands every selected cell to
    // setCellText with empty text.
    for (int row = r.top; row <= r.bottom; ++row)
        for (int c = r.left; c <= r.right; ++c)
            if (selected(row, c)) model.setCellText(row, c, QString());
    return true;
}

// ---------------------------------------------------------------------------
// rows

bool insertRowAfter(DatasheetModel& model, int row) {
    Document* doc = model.document();
    if (doc == nullptr || !model.isEditable() || model.columnCount() < 1) return false;
    // Refused when row is outside the sheet or column 0 already has more than 512 points. With 512
    // points an insertion is allowed and gives the 513 limit.
    if (row < 0 || row >= model.rowCount() || setLength(model) > kMaxSheetPoints - 1) return false;
    Document::Change change(*doc);
    const bool done = model.insertPointAfter(row);
    return done;
}

bool deleteRows(DatasheetModel& model, int first, int last) {
    Document* doc = model.document();
    if (doc == nullptr || model.columnCount() < 1) return false;
    const int rows = model.rowCount();
    // With fewer than 2 rows there is nothing that may be deleted, and last must lie inside the
    // sheet.
    if (rows < 2 || first < 0 || first > last || last >= rows) return false;
    Document::Change change(*doc);
    bool removed = false;
    // The loop removes at index first each time, because each removal shifts the next row into
    // that place. The rowCount guard keeps one row: deleting 0..2 of 3 rows removes two and stops.
    for (int n = first; n <= last && model.rowCount() > 1; ++n) {
        // A refused removal ends the loop; rows already removed stay removed, and the result is
        // still true.
        if (!model.removePoint(first)) break;
        removed = true;
    }
    return removed;
}

int appendRows(DatasheetModel& model, double count) {
    Document* doc = model.document();
    if (doc == nullptr || !model.isEditable() || model.columnCount() < 1) return 0;
    // NaN and infinities are refused before rounding, since ceil and the int cast below need a
    // finite value.
    if (!std::isfinite(count)) return 0;
    const double rounded = std::ceil(count);
    const int points = setLength(model);
    // The test is done in double, so a huge count cannot overflow an int. The new length may reach
    // 513: with 51 points, up to 462 rows append, and ceil makes 2.1 count as 3.
    if (rounded < 1 || points + rounded - 1 > kMaxSheetPoints - 1) return 0;
    const int n = static_cast<int>(rounded);
    Document::Change change(*doc);
    int appended = 0;
    // Each insertion targets the row after the current last one. The first refusal ends the loop,
    // and the count of successes is returned.
    for (; appended < n; ++appended)
        if (!model.insertPointAfter(model.rowCount() - 1)) break;
    return appended;
}

// ---------------------------------------------------------------------------
// masks

bool applyMaskCommand(DatasheetModel& model, MaskCommand command, const CellRect& bounds,
                      const CellPredicate& selected) {
    Document* doc = model.document();
    const CellRect r = clampToSheet(model, bounds);
    if (doc == nullptr || !model.isEditable() || !r.isValid()) return false;
    const int table = model.table();

    // The new mask byte of a cell, or -1 when the cell is passed over.
    auto newMask = [&](int row, int c) -> int {
        // Points past the column's length and empty points give -1 for every command.
        if (row >= doc->getColumnLength(table, c)) return -1;
        const uint8_t mask = doc->getMask(table, c, row);
        if (ml_mask_is_empty(mask)) return -1;
        switch (command) {
            case MaskCommand::Mask:
                // Only Mask consults the selection; Unmask and Invert act on every non-empty cell
                // of the clipped rectangle.
                if (!selected(row, c) || !columnHeldData(model, c)) return -1;
                return ml_mask_with_state(mask, ML_MASK_MASKED);
            case MaskCommand::Unmask:
                // Unmask, like Mask, skips columns that never held data; Invert does not check
                // this.
                if (!columnHeldData(model, c)) return -1;
                return ml_mask_with_state(mask, ML_MASK_NONE);
            case MaskCommand::Invert:
                return ml_mask_with_state(mask,
                                          ml_mask_is_masked(mask) ? ML_MASK_NONE : ML_MASK_MASKED);
        }
        // Reached only for a value outside the enum.
        return -1;
    };

    bool changes = false;
    // A dry run with the same lambda opens the Change only if some byte would differ. For example,
    // Unmask over cells already unmasked returns false and records nothing.
    for (int row = r.top; row <= r.bottom && !changes; ++row)
        for (int c = r.left; c <= r.right && !changes; ++c) {
            const int m = newMask(row, c);
            changes = m >= 0 && m != doc->getMask(table, c, row);
        }
    if (!changes) return false;
    Document::Change change(*doc);
    // The second pass writes every non-negative result, including bytes that are unchanged.
    for (int row = r.top; row <= r.bottom; ++row)
        for (int c = r.left; c <= r.right; ++c) {
            const int m = newMask(row, c);
            if (m >= 0) doc->setMask(table, c, row, static_cast<uint8_t>(m));
        }
    return true;
}

// ---------------------------------------------------------------------------
// columns

bool isColumnFullySelected(const DatasheetModel& model, int column, const CellPredicate& selected) {
    if (column < 0 || column >= model.columnCount()) return false;
    // With 300 rows, a column counts as fully selected when rows 0..126 are selected, whatever
    // rows 127..299 hold.
    const int rows = std::min(model.rowCount(), kFullySelectedRows);
    // An empty sheet never has a fully selected column.
    if (rows < 1) return false;
    for (int r = 0; r < rows; ++r)
        if (!selected(r, column)) return false;
    return true;
}

int columnRuleColumn(const DatasheetModel& model, const CellRect& bounds) {
    Document* doc = model.document();
    if (doc == nullptr || !bounds.isValid()) return -1;
    // Only the left edge and bottom matter, not the top. A 51-point column qualifies for rows
    // 10..50 but not for rows 10..49.
    const int column = bounds.left;
    if (column >= model.columnCount()) return -1;
    const int length = doc->getColumnLength(model.table(), column);
    // A column of length 0 never satisfies the rule.
    return length > 0 && bounds.bottom == length - 1 ? column : -1;
}

bool sortByColumn(DatasheetModel& model, int key, bool ascending, const CellRect& bounds,
                  const CellPredicate& selected) {
    Document* doc = model.document();
    if (doc == nullptr || !model.isEditable() || !bounds.isValid()) return false;
    const int columns = model.columnCount();
    // bounds.right must also be a column of the set, so every selected column is one of the set.
    if (key < 0 || key >= columns || bounds.right >= columns) return false;
    // One flag per column index; columns at or past kMaxPasteColumns are never flagged.
    uint8_t companions[kMaxPasteColumns] = {};
    const bool several = bounds.right > bounds.left;
    // For a single-column selection the flags stay unset and nullptr is passed below, so the key
    // is sorted alone.
    if (several)
        for (int c = bounds.left; c <= bounds.right && c < kMaxPasteColumns; ++c)
            companions[c] = isColumnFullySelected(model, c, selected) ? 1 : 0;
    Document::Change change(*doc);
    // ascending maps to 1 or 0, and any nonzero result from the document counts as sorted.
    const bool sorted = sortDocumentColumns(*doc, model.table(), key, ascending ? 1 : 0,
                                            several ? companions : nullptr) != 0;
    return sorted;
}

// ---------------------------------------------------------------------------
// enabling and menus

bool sheetCommandEnabled(SheetCommand command, const DatasheetModel& model, const CellRect& bounds,
                         bool clipboardHasText) {
    Document* doc = model.document();
    // Without a document every command is disabled, the always-on ones included.
    if (doc == nullptr) return false;
    const bool editable = model.isEditable();
    const bool selection = bounds.isValid();
    const int columns = model.columnCount();
    const bool firstColumnInSet = selection && bounds.left < columns;
    // The selection must span exactly columns 0..columnCount-1, for example 0..1 on a two-column
    // set.
    const bool allColumns = selection && bounds.left == 0 && bounds.right == columns - 1;
    // columnRuleColumn gives -1 for an invalid selection, so the column rule also implies a
    // selection.
    const bool columnRule = columnRuleColumn(model, bounds) >= 0;
    switch (command) {
        case SheetCommand::Copy:
            return selection;
        case SheetCommand::CellCopy:
        case SheetCommand::CellPaste:
        case SheetCommand::SelectAll:
        case SheetCommand::ImportAscii:
        case SheetCommand::ImportAsciiDialog:
            return true;
        case SheetCommand::Cut:
            return editable && selection;
        case SheetCommand::Paste:
            return editable && selection && clipboardHasText;
        case SheetCommand::Undo:
            return doc->isUndoAvailable();
        case SheetCommand::Redo:
            return doc->isRedoAvailable();
        case SheetCommand::InsertRow:
            return editable && allColumns;
        case SheetCommand::DeleteRow:
            return allColumns;
        case SheetCommand::AppendRows:
            return editable && columns > 0;
        case SheetCommand::Mask:
        case SheetCommand::Unmask:
        case SheetCommand::InvertMask:
            return editable && firstColumnInSet;
        case SheetCommand::SetColumnValues:
        case SheetCommand::CreateSeries:
        case SheetCommand::SortAscending:
        case SheetCommand::SortDescending:
            return editable && columnRule;
        case SheetCommand::Statistics:
        case SheetCommand::Properties:
            return columnRule;
        case SheetCommand::Separator:
            return false;
    }
    // Reached only for a value outside the enum.
    return false;
}

SheetMenu sheetContextMenu(SheetMenuId id) {
    using C = SheetCommand;
    // Labels are converted from UTF-8; the "&" stays in the text for the menu to use.
    auto item = [](C c, const char* text) { return SheetMenuItem{c, QString::fromUtf8(text)}; };
    // One separator entry is reused wherever a menu needs a line.
    const SheetMenuItem dash{C::Separator, QString()};
    switch (id) {
        case SheetMenuId::Column:
            return {
                id,
                QStringLiteral("Column"),
                {item(C::Copy, "&Copy"), item(C::Paste, "&Paste"), dash,
                 item(C::ImportAscii, "Import ASCII..."),
                 item(C::ImportAsciiDialog, "Import ASCII Dialo&g..."), dash,
                 item(C::SetColumnValues, "Set Column &Values..."),
                 item(C::CreateSeries, "Create &Series..."), dash,
                 item(C::SortAscending, "S&ort Column - Ascending"),
                 item(C::SortDescending, "Sort Co&lumn - Descending"), dash, item(C::Mask, "&Mask"),
                 item(C::Unmask, "&Unmask"), item(C::InvertMask, "Invert Mas&k"), dash,
                 item(C::Statistics, "St&atistics..."), dash,
                 item(C::Properties, "Proper&ties...")}};
        case SheetMenuId::ColumnReadOnly:
            return {id,
                    QStringLiteral("Column"),
                    {item(C::Copy, "&Copy"), item(C::Paste, "&Paste"), dash,
                     item(C::Statistics, "St&atistics...")}};
        case SheetMenuId::Row:
            return {id,
                    QStringLiteral("Row"),
                    {item(C::Copy, "&Copy"), item(C::Paste, "&Paste"), dash,
                     item(C::InsertRow, "Insert Ro&w"), item(C::DeleteRow, "D&elete Row"),
                     item(C::AppendRows, "Append &Rows..."), dash, item(C::Mask, "&Mask"),
                     item(C::Unmask, "&Unmask"), item(C::InvertMask, "Invert M&ask")}};
        case SheetMenuId::RowReadOnly:
            return {id,
                    QStringLiteral("Row"),
                    {item(C::Copy, "&Copy"), item(C::Paste, "&Paste"), dash,
                     item(C::DeleteRow, "D&elete Row")}};
        case SheetMenuId::Cell:
            return {id,
                    QStringLiteral("Cell"),
                    {item(C::CellCopy, "&Copy"), item(C::CellPaste, "&Paste"), dash,
                     item(C::Mask, "&Mask"), item(C::Unmask, "&Unmask"),
                     item(C::InvertMask, "Invert Mas&k")}};
        case SheetMenuId::CellReadOnly:
            return {id,
                    QStringLiteral("Cell"),
                    {item(C::CellCopy, "&Copy"), item(C::CellPaste, "&Paste")}};
        // The Outside menu keeps the "Column" title but offers only the two imports.
        case SheetMenuId::Outside:
            return {id,
                    QStringLiteral("Column"),
                    {item(C::ImportAscii, "Import ASCII..."),
                     item(C::ImportAsciiDialog, "Import ASCII Dialo&g...")}};
        case SheetMenuId::None:
            break;
    }
    // None, and any value outside the enum, give an empty default menu with id None.
    return {};
}

SheetMenuId sheetContextMenuId(SheetPlace place, bool editable) {
    switch (place) {
        case SheetPlace::ColumnHeader:
            return editable ? SheetMenuId::Column : SheetMenuId::ColumnReadOnly;
        case SheetPlace::RowHeader:
            return editable ? SheetMenuId::Row : SheetMenuId::RowReadOnly;
        case SheetPlace::Cell:
            return editable ? SheetMenuId::Cell : SheetMenuId::CellReadOnly;
        // Outside maps to a single menu whether or not the sheet is editable.
        case SheetPlace::Outside:
            return SheetMenuId::Outside;
    }
    return SheetMenuId::None;
}

/*
 * Shows one table of a Document in a QTableView over a DatasheetModel, with its own header, style,
 * delegate and in-place CellEditor. Key and mouse overrides either run commands or open an entry
 * through beginCellEdit and edit(). Commands hand the model, the selection's bounding CellRect and
 * a selected-cell predicate to free functions such as pasteText, clearCells or sortByColumn. The
 * key that opened an entry is passed on through m_pendingStartKey and decides where the caret goes
 * and whether the arrows end the entry. CellDelegate's event filter then commits the entry, closes
 * it and calls continueAfterEdit, which moves the focus and reopens the editor there. Most
 * commands call endCellEdit first, so an open entry is stored before the model changes.
 */
#include "datasheet/widgets/datasheet.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "core/document.h"

namespace {

// Keys that move between cells: the four arrows and Page Up/Down. Tab is tested apart because it
// ends an entry however the entry began.
bool isNavigationKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left ||
           key == Qt::Key_Right || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

// The in-place editor: a line editor over the cell, right-aligned, that
// widens itself to its text (plus two spaces) as far as the sheet reaches.
// `arrowsEndEditing` is set when typing began the entry: the arrows and
// Page Up/Down then end it.
class CellEditor : public QLineEdit {
public:
    // Frameless and right-aligned so the text stays where the cell drew it; each text change may
    // widen the editor.
    explicit CellEditor(QWidget* parent) : QLineEdit(parent) {
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setFrame(false);
        setMaxLength(255);
        setObjectName(QStringLiteral("cellEditor"));
        connect(this, &QLineEdit::textChanged, this, [this] { widenToText(); });
    }

    // Set by Datasheet::edit and read by CellDelegate::eventFilter: false after F2, a double click
    // or a click on the focus cell, true after Enter, Backspace, Space or a typed key.
    bool arrowsEndEditing = false;

protected:
    // The main window's accelerators reach their commands also while an
    // entry is open: Ctrl and Alt combinations, Shift+Insert, Shift+Delete
    // and the function keys are left to the window's shortcuts (keys without
    // a shortcut still come here). Delete, Backspace and the caret keys stay
    // the editor's.
    bool event(QEvent* e) override {
        // Ignoring the ShortcutOverride and returning true lets the shortcut system fire the
        // window's shortcut instead of delivering the key to the editor.
        if (e->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(e);
            // The keypad modifier is dropped, so keys on the numeric keypad are judged like the
            // same keys on the main block.
            const Qt::KeyboardModifiers m = key->modifiers() & ~Qt::KeypadModifier;
            const int k = key->key();
            const bool accelerator =
                (m & (Qt::ControlModifier | Qt::AltModifier)) ||
                (m == Qt::ShiftModifier && (k == Qt::Key_Insert || k == Qt::Key_Delete)) ||
                (k >= Qt::Key_F1 && k <= Qt::Key_F35);
            if (accelerator) {
                e->ignore();
                return true;
            }
        }
        return QLineEdit::event(e);
    }
    // Undo and redo belong to the document: the entry never undoes its own
    // typing (when the document has nothing to undo, nothing happens).
    void keyPressEvent(QKeyEvent* e) override {
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        // Swallowing these keys keeps QLineEdit's own undo stack from acting; Ctrl+Y and
        // Alt+Backspace are caught explicitly, whatever the platform's standard undo and redo
        // sequences are.
        if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo) ||
            (ctrl && e->key() == Qt::Key_Y) ||
            (e->modifiers() == Qt::AltModifier && e->key() == Qt::Key_Backspace)) {
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    void widenToText() {
        // Example: a text of 60 px needs 60 plus the width of two spaces plus 4. A shorter text
        // leaves the size as it is, so the editor only grows.
        const int needed = fontMetrics().horizontalAdvance(text() + QStringLiteral("  ")) + 4;
        if (needed <= width() || parentWidget() == nullptr) return;
        // Example: parent 400 px wide, editor at x 300 and 80 px wide: room is max(100, 80) = 100,
        // so a need of 130 becomes 100. An editor already past the edge keeps its width.
        const int room = std::max(parentWidget()->width() - x(), width());
        resize(std::min(needed, room), height());
    }
};

// The sheet's own look: grid lines in RGB(170, 170, 140).
class SheetStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // QStyle hands colours for this hint back as an RGBA integer; every other hint goes to the
        // wrapped style.
        if (hint == QStyle::SH_Table_GridLineColor)
            return static_cast<int>(Datasheet::kGridColor.rgba());
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Draws masked points in red (a selected one in the highlight text colour
// like every selected cell), without a focus rectangle: the focus cell shows
// through its bold headers. Edits a cell in a CellEditor that starts with what
// the cell shows. The editor's navigation keys end the entry and move on (see
// Datasheet::continueAfterEdit).
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(Datasheet* sheet) : QStyledItemDelegate(sheet), m_sheet(sheet) {}

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Clearing State_HasFocus removes the focus rectangle. The red only replaces the Text
        // role, so a selected masked cell is still drawn in the highlight text colour.
        option->state &= ~QStyle::State_HasFocus;
        if (index.data(DatasheetModel::MaskedRole).toBool())
            option->palette.setColor(QPalette::Text, QColor(255, 0, 0));
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        // The lambda's context object is the editor, so the connection ends when the editor is
        // deleted.
        auto* editor = new CellEditor(parent);
        Datasheet* sheet = m_sheet;
        // Every change of the entry tells the document that its data moves.
        connect(editor, &QLineEdit::textEdited, editor, [sheet] {
            // textEdited fires only for the user's typing, not for the setText in setEditorData,
            // so merely opening a cell does not mark the document.
            if (sheet->document() != nullptr) sheet->document()->dataChanged = 1;
        });
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // The entry starts from the displayed text, not the edit role, and all of it is
            // selected, so a typed key replaces it.
            line->setText(index.data(Qt::DisplayRole).toString());
            line->selectAll();
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // An unchanged text commits nothing.
            if (line->text() == index.data(Qt::DisplayRole).toString()) return;
            // The raw string goes to the model under EditRole; parsing it is left to the model's
            // setData.
            model->setData(index, line->text(), Qt::EditRole);
        }
    }

protected:
    // The view installs the delegate as the editor's event filter, so this sees each key before
    // the editor does.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = dynamic_cast<CellEditor*>(object);
        if (editor != nullptr && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int k = key->key();
            const bool ctrl = key->modifiers() & Qt::ControlModifier;
            const bool tab = (k == Qt::Key_Tab || k == Qt::Key_Backtab) && !ctrl;
            const bool nav = isNavigationKey(k);
            // Tab always ends the entry; the arrows and Page keys end it only when
            // arrowsEndEditing is set or Ctrl is held. Example: F2 then Right moves the caret,
            // while typing 5 then Right stores 5 and opens the cell to the right.
            if (tab || (nav && (editor->arrowsEndEditing || ctrl))) {
                const Qt::KeyboardModifiers modifiers = key->modifiers();
                // Committing first stores the text. Closing before continueAfterEdit takes the
                // view out of editing state, so beginCellEdit can open the next cell.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_sheet->continueAfterEdit(k, modifiers);
                // The key is consumed, so neither the editor nor the view moves a second time.
                return true;
            }
            // After F2 or a click Up and Down move the caret as Left and
            // Right do in a one-line box; Page Up and Page Down do nothing.
            if (k == Qt::Key_Up || k == Qt::Key_Down) {
                // Shift extends the text selection, as it would with Left or Right.
                const bool mark = key->modifiers() & Qt::ShiftModifier;
                if (k == Qt::Key_Up)
                    editor->cursorBackward(mark);
                else
                    editor->cursorForward(mark);
                return true;
            }
            if (k == Qt::Key_PageUp || k == Qt::Key_PageDown) return true;
        }
        // Other keys get the base delegate's handling, which commits and closes on Enter and
        // reverts on Escape.
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // The view this delegate belongs to, also its QObject parent; the document and
    // continueAfterEdit are reached through it.
    Datasheet* m_sheet;
};

}  // namespace

bool SheetHeader::isSectionEmphasised(int logicalIndex) const {
    // False when the header's parent is not a table view or there is no focus cell. Column titles
    // compare with the focus column, point numbers with the focus row.
    const auto* sheet = qobject_cast<const QTableView*>(parentWidget());
    const QModelIndex focus = sheet ? sheet->currentIndex() : QModelIndex();
    if (!focus.isValid()) return false;
    return logicalIndex == (orientation() == Qt::Horizontal ? focus.column() : focus.row());
}

void SheetHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // The style draws an "on" section's text bold.
    option->state &= ~(QStyle::State_On | QStyle::State_Sunken);
    if (isSectionEmphasised(logicalIndex)) option->state |= QStyle::State_On;
}

// Table 0 gives the editable datasheet; any other table gives the fit datasheet, which has no edit
// triggers.
Datasheet::Datasheet(Document* doc, int table, QWidget* parent)
    : QTableView(parent), m_model(new DatasheetModel(doc, table, this)) {
    auto* style = new SheetStyle;
    // QWidget::setStyle does not take ownership, so the style is parented to the view to be
    // deleted with it.
    style->setParent(this);
    setStyle(style);
    setHorizontalHeader(new SheetHeader(Qt::Horizontal, this));
    setVerticalHeader(new SheetHeader(Qt::Vertical, this));
    // setModel creates the selection model; the currentChanged connection below must come after
    // it, or it would attach to a selection model that setModel replaces.
    setModel(m_model);
    // The headers of the focus cell's row and column are drawn bold.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // Both headers are repainted whole, since both the old and the new focus row and column
        // change weight.
        horizontalHeader()->viewport()->update();
        verticalHeader()->viewport()->update();
    });
    setItemDelegate(new CellDelegate(this));
    setObjectName(table == 0 ? QStringLiteral("datasheet") : QStringLiteral("fitDatasheet"));
    setAccessibleName(table == 0 ? tr("Datasheet") : tr("Fit datasheet"));
    // Keeps the selection to one rectangle, which the commands read back through selectionBounds.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // With AnyKeyPressed, a typed character opens the focus cell's entry through edit(), and the
    // view forwards the character into it.
    setEditTriggers(table == 0
                        ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed)
                        : QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(true);
    setTabKeyNavigation(true);
    // Selected sections are not highlighted; SheetHeader marks only the focus row and column.
    horizontalHeader()->setHighlightSections(false);
    // The last column takes the width the window has to spare.
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->setSectionsClickable(true);
    horizontalHeader()->setMinimumSectionSize(kMinColumnWidth);
    verticalHeader()->setMinimumSectionSize(kMinRowHeight);
    // Rows can be resized by dragging, though never below kMinRowHeight.
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setGridStyle(Qt::SolidLine);

    // Right clicks on the titles and point numbers ask for their menus.
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QWidget::customContextMenuRequested, this,
                [this, header](const QPoint& pos) { headerMenu(header->orientation(), pos); });
    }
    // Runs after the view's own column selection of a drag across titles.
    connect(horizontalHeader(), &QHeaderView::sectionEntered, this, &Datasheet::columnEntered);
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int column) {
        // Guards against a section outside the model, such as -1.
        if (column < 0 || column >= m_model->columnCount()) return;
        // The open entry is stored before the column is selected and its properties are asked for.
        endCellEdit();
        selectColumn(column);
        emit columnPropertiesRequested(column);
    });
    applyDefaultSizes();
}

void Datasheet::setEvaluator(DatasheetModel::Evaluator evaluator) {
    m_model->setEvaluator(std::move(evaluator));
}

void Datasheet::setClipboard(ClipboardGetter getter, ClipboardSetter setter) {
    // An empty getter or setter leaves clipboardText and setClipboardText on the system clipboard.
    m_getClipboard = std::move(getter);
    m_setClipboard = std::move(setter);
}

QString Datasheet::clipboardText() const {
    if (m_getClipboard) return m_getClipboard();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Without a clipboard the text is empty, and commandEnabled then reports Paste as disabled.
    return clipboard ? clipboard->text() : QString();
}

void Datasheet::setClipboardText(const QString& text) {
    if (m_setClipboard) {
        m_setClipboard(text);
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void Datasheet::applyDefaultSizes() {
    const QFontMetrics metrics(font());
    // Twice the style's focus frame margin plus 6 px; a margin of 2 gives 10.
    const int margin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 6;
    // Widths come from measuring the sample strings in the sheet's font, so they follow the font
    // size.
    const int header = metrics.horizontalAdvance(QLatin1String(kHeaderSample)) + margin;
    const int value = metrics.horizontalAdvance(QLatin1String(kValueSample)) + margin;
    // The font's line height plus 5: a height of 16 gives 21, but never less than kMinRowHeight.
    const int row = metrics.height() + 5;
    verticalHeader()->setMinimumWidth(std::max(header, kMinColumnWidth));
    verticalHeader()->setDefaultSectionSize(std::max(row, kMinRowHeight));
    horizontalHeader()->setDefaultSectionSize(std::max(value, kMinColumnWidth));
    // Existing columns are reset too, not only new ones.
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnWidth(c, std::max(value, kMinColumnWidth));
}

QSize Datasheet::gridExtent(int maxRows, int maxColumns) const {
    // The title row counts as one of maxRows and the point number column as one of maxColumns.
    // Example: maxRows 5 on a 100-row sheet adds rows 0 to 3; a frame width is added on each side.
    int height = horizontalHeader()->sizeHint().height();
    const int rows = std::min(m_model->rowCount(), maxRows - 1);
    for (int r = 0; r < rows; ++r) height += rowHeight(r);
    // The row header's size hint can fall below the minimum width set in applyDefaultSizes, so the
    // larger of the two is used.
    int width = std::max(verticalHeader()->sizeHint().width(), verticalHeader()->minimumWidth());
    const int columns = std::min(m_model->columnCount(), maxColumns - 1);
    for (int c = 0; c < columns; ++c) width += columnWidth(c);
    const int frame = 2 * frameWidth();
    return QSize(width + frame, height + frame);
}

void Datasheet::documentUpdated() {
    // The column count is read before refresh so that the columns refresh adds can be told apart.
    const int oldColumns = horizontalHeader()->count();
    m_model->refresh();
    // New columns take the width of the first data column.
    const int width = oldColumns > 0 ? columnWidth(0) : horizontalHeader()->defaultSectionSize();
    for (int c = oldColumns; c < m_model->columnCount(); ++c)
        setColumnWidth(c, std::max(width, kMinColumnWidth));
    viewport()->update();
}

// ---------------------------------------------------------------------------
// selection

CellRect Datasheet::selectionBounds() const {
    // A default CellRect stands for "nothing selected yet". Example: rows 2–4 of column 1 and rows
    // 6–7 of column 3 give rows 2–7, columns 1–3.
    CellRect bounds;
    if (selectionModel() == nullptr) return bounds;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (!range.isValid()) continue;
        if (!bounds.isValid()) {
            bounds = {range.top(), range.left(), range.bottom(), range.right()};
            continue;
        }
        bounds.top = std::min(bounds.top, range.top());
        bounds.left = std::min(bounds.left, range.left());
        bounds.bottom = std::max(bounds.bottom, range.bottom());
        bounds.right = std::max(bounds.right, range.right());
    }
    return bounds;
}

bool Datasheet::isCellSelected(int row, int column) const {
    const QModelIndex index = m_model->index(row, column);
    // Cells outside the model give an invalid index and so count as unselected.
    return index.isValid() && selectionModel() && selectionModel()->isSelected(index);
}

CellPredicate Datasheet::selectedCells() const {
    // The predicate captures this, so it must not outlive the sheet.
    return [this](int row, int column) { return isCellSelected(row, column); };
}

void Datasheet::selectRange(const CellRect& range) {
    if (selectionModel() == nullptr) return;
    // Clamps to the model: rows -3 to 500 on a 100-row sheet select rows 0 to 99. A range wholly
    // outside the model, or an empty model, clears the selection instead.
    const int top = std::max(range.top, 0);
    const int left = std::max(range.left, 0);
    const int bottom = std::min(range.bottom, m_model->rowCount() - 1);
    const int right = std::min(range.right, m_model->columnCount() - 1);
    if (top > bottom || left > right) {
        clearSelection();
        return;
    }
    selectionModel()->select(
        QItemSelection(m_model->index(top, left), m_model->index(bottom, right)),
        QItemSelectionModel::ClearAndSelect);
}

void Datasheet::setFocusCell(int row, int column) {
    const QModelIndex index = m_model->index(row, column);
    if (index.isValid() && selectionModel())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

bool Datasheet::isColumnFullySelected(int column) const {
    return ::isColumnFullySelected(*m_model, column, selectedCells());
}

int Datasheet::selectedWholeColumn() const {
    return columnRuleColumn(*m_model, selectionBounds());
}

void Datasheet::columnEntered(int column) {
    // A long sheet: a drag across titles selects only the column under the mouse.
    if (m_model->rowCount() <= kManyRows || column < 0 || column >= m_model->columnCount()) return;
    // The drag is followed only while the left button is held. ClearAndSelect in selectRange
    // replaces whatever the view's own drag selected, so only this column stays.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
    selectRange({0, column, m_model->rowCount() - 1, column});
}

// ---------------------------------------------------------------------------
// commands

bool Datasheet::commandEnabled(SheetCommand command) const {
    // Paste needs non-empty clipboard text; for every other command the clipboard flag is false.
    const bool clipboard = command == SheetCommand::Paste && !clipboardText().isEmpty();
    return sheetCommandEnabled(command, *m_model, selectionBounds(), clipboard);
}

bool Datasheet::copySelection() {
    const CellRect bounds = selectionBounds();
    if (!bounds.isValid()) return false;
    // Rows and columns that are hidden or sized to zero are reported to buildClipboardText through
    // the last two callbacks; cell text comes from the model's cellText.
    setClipboardText(buildClipboardText(
        bounds, selectedCells(), [this](int r, int c) { return m_model->cellText(r, c); },
        [this](int r) { return isRowHidden(r) || rowHeight(r) == 0; },
        [this](int c) { return isColumnHidden(c) || columnWidth(c) == 0; }));
    return true;
}

bool Datasheet::cutSelection() {
    // Nothing is copied or cleared on a sheet that is not editable. The entry is stored first, so
    // the copy includes its text.
    if (!isEditable()) return false;
    endCellEdit();
    if (!copySelection()) return false;
    // The cells are cleared only after a copy succeeded, so a failed copy loses nothing.
    clearSelectedCells();
    return true;
}

bool Datasheet::pasteSelection() {
    endCellEdit();
    const CellRect bounds = selectionBounds();
    // The paste goes to the selection's top-left cell, else to the focus cell, else to the
    // top-left cell in sight.
    if (bounds.isValid()) return pasteAt(bounds.top, bounds.left, true);
    const QModelIndex focus = currentIndex();
    if (focus.isValid()) return pasteAt(focus.row(), focus.column(), true);
    const QModelIndex topLeft = indexAt(QPoint(0, 0));
    return topLeft.isValid() && pasteAt(topLeft.row(), topLeft.column(), true);
}

bool Datasheet::pasteAt(int row, int column, bool select) {
    CellRect written;
    // written receives the block pasteText filled; with select it becomes the selection.
    if (!pasteText(*m_model, row, column, clipboardText(), &written)) return false;
    if (select)
        selectRange(written);
    else
        clearSelection();
    viewport()->update();
    return true;
}

bool Datasheet::clearSelectedCells() {
    // Within the bounds, only the cells the predicate reports as selected are cleared.
    return clearCells(*m_model, selectionBounds(), selectedCells());
}

bool Datasheet::insertRow() {
    endCellEdit();
    const CellRect bounds = selectionBounds();
    // The new row goes after the selection's top row.
    return bounds.isValid() && insertRowAfter(*m_model, bounds.top);
}

bool Datasheet::deleteRows() {
    endCellEdit();
    const CellRect bounds = selectionBounds();
    // The :: prefix reaches the free function that this member's name hides; rows from the top to
    // the bottom of the selection are deleted.
    return bounds.isValid() && ::deleteRows(*m_model, bounds.top, bounds.bottom);
}

int Datasheet::appendRows(double count) {
    endCellEdit();
    // The count arrives as the double the append dialog returns; the free function returns an int.
    return ::appendRows(*m_model, count);
}

bool Datasheet::applyMask(MaskCommand command) {
    endCellEdit();
    return applyMaskCommand(*m_model, command, selectionBounds(), selectedCells());
}

bool Datasheet::sortColumn(bool ascending) {
    endCellEdit();
    const CellRect bounds = selectionBounds();
    if (!bounds.isValid()) return false;
    const QModelIndex focus = currentIndex();
    // The sort key is the focus cell's column, else the selection's leftmost column; the block to
    // sort is the selection.
    const int key = focus.isValid() ? focus.column() : bounds.left;
    return ::sortByColumn(*m_model, key, ascending, bounds, selectedCells());
}

void Datasheet::fitAllColumns() {
    resizeColumnsToContents();
    viewport()->update();
}

// ---------------------------------------------------------------------------
// editing

QLineEdit* Datasheet::cellEditor() const {
    // Null outside editing. Otherwise the editor at the focus cell is taken, else any child with
    // the CellEditor's object name.
    if (state() != QAbstractItemView::EditingState) return nullptr;
    if (auto* line = qobject_cast<QLineEdit*>(indexWidget(currentIndex()))) return line;
    return findChild<QLineEdit*>(QStringLiteral("cellEditor"));
}

void Datasheet::endCellEdit() {
    if (state() == QAbstractItemView::EditingState) {
        QWidget* editor = cellEditor();
        // Falls back to the focused widget, but only a widget inside this view is committed and
        // closed.
        if (editor == nullptr) editor = QApplication::focusWidget();
        if (editor != nullptr && isAncestorOf(editor)) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

bool Datasheet::beginCellEdit(int row, int column, int startKey) {
    const QModelIndex index = m_model->index(row, column);
    // Cells outside the model or not writable are refused and leave the view as it was.
    if (!index.isValid() || !m_model->isCellWritable(row, column)) return false;
    // An open entry is stored first: while editing, edit() only passes through to the base view
    // and would ignore the start key.
    if (state() == QAbstractItemView::EditingState) endCellEdit();
    if (selectionModel() && currentIndex() != index)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
    // The base view's call chain cannot carry the start key, so it reaches edit() through this
    // member.
    m_pendingStartKey = startKey;
    return edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

bool Datasheet::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (state() == QAbstractItemView::EditingState) return QTableView::edit(index, trigger, event);
    // The pending key is read once and reset. Without one, a key press that triggered editing
    // supplies its key; anything else, such as a double click, counts as kStartKeyDefault.
    int startKey = m_pendingStartKey;
    m_pendingStartKey = 0;
    if (startKey == 0) {
        startKey = kStartKeyDefault;
        if (trigger == QAbstractItemView::AnyKeyPressed && event != nullptr &&
            event->type() == QEvent::KeyPress)
            startKey = static_cast<QKeyEvent*>(event)->key();
    }
    if (!QTableView::edit(index, trigger, event)) return false;
    // Another delegate's editor, or no editor, gets no caret handling.
    auto* line = dynamic_cast<CellEditor*>(indexWidget(index));
    if (line == nullptr) return true;
    // Only an entry begun with kStartKeyDefault keeps the arrows for moving the caret.
    line->arrowsEndEditing = startKey != kStartKeyDefault;
    // For the default start, Return or Enter the caret goes to the end with nothing selected. For
    // Backspace it goes to the end and one Backspace is sent, so "12.5" becomes "12.".
    if (startKey == kStartKeyDefault || startKey == Qt::Key_Return || startKey == Qt::Key_Enter) {
        line->end(false);
    } else if (startKey == Qt::Key_Backspace) {
        line->end(false);
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QCoreApplication::sendEvent(line, &backspace);
    }
    // Any other key: the whole text is selected (and a typed character,
    // forwarded by the view, has replaced it).
    return true;
}

void Datasheet::continueAfterEdit(int key, Qt::KeyboardModifiers modifiers) {
    // Maps the key that ended an entry to a cursor move. The focus and selection move there, and
    // the new cell opens with the same key, so its arrows end it too; keys not listed do nothing.
    CursorAction action = MoveNext;
    switch (key) {
        case Qt::Key_Tab:
            // Tab with Shift counts as backwards.
            action = (modifiers & Qt::ShiftModifier) ? MovePrevious : MoveNext;
            break;
        case Qt::Key_Backtab:
            action = MovePrevious;
            break;
        case Qt::Key_Up:
            action = MoveUp;
            break;
        case Qt::Key_Down:
            action = MoveDown;
            break;
        case Qt::Key_Left:
            action = MoveLeft;
            break;
        case Qt::Key_Right:
            action = MoveRight;
            break;
        case Qt::Key_PageUp:
            action = MovePageUp;
            break;
        case Qt::Key_PageDown:
            action = MovePageDown;
            break;
        default:
            return;
    }
    QModelIndex next = moveCursor(action, Qt::NoModifier);
    // When the move yields nothing the entry reopens in the same cell; Tab on the last cell does
    // the same, because moveCursor returns the current cell there.
    if (!next.isValid()) next = currentIndex();
    if (!next.isValid()) return;
    // The selection follows the focus to the one new cell.
    selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
    scrollTo(next);
    // On a cell that is not writable, beginCellEdit opens nothing, but the focus has still moved.
    beginCellEdit(next.row(), next.column(), key);
}

QModelIndex Datasheet::movePage(bool down) {
    const QModelIndex current = currentIndex();
    const int rows = m_model->rowCount();
    if (!current.isValid() || rows < 1) return current;
    // One page of scrolling; the focus row moves by as many rows as the first
    // row in sight did, or to the first or last row when nothing scrolled.
    const int before = rowAt(0);
    verticalScrollBar()->triggerAction(down ? QAbstractSlider::SliderPageStepAdd
                                            : QAbstractSlider::SliderPageStepSub);
    const int after = rowAt(0);
    int row = 0;
    // Also taken when no row lies at the top of the viewport and rowAt gives -1; hidden rows at
    // that end are skipped.
    if (after == before || before < 0 || after < 0) {
        row = down ? rows - 1 : 0;
        while (row > 0 && down && isRowHidden(row)) --row;
        while (row < rows - 1 && !down && isRowHidden(row)) ++row;
    } else {
        row = std::clamp(current.row() + (after - before), 0, rows - 1);
    }
    return m_model->index(row, current.column());
}

void Datasheet::scrollContentsBy(int dx, int dy) {
    // Scrolling ends an open entry (it is stored).
    if (state() == QAbstractItemView::EditingState && !m_endingEntry) {
        m_endingEntry = true;
        endCellEdit();
        m_endingEntry = false;
    }
    QTableView::scrollContentsBy(dx, dy);
}

QModelIndex Datasheet::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    // Page keys go to movePage. Tab and Shift+Tab stop at the last or first cell that is not
    // hidden, and every other move is left to the base view.
    if (cursorAction == MovePageUp || cursorAction == MovePageDown)
        return movePage(cursorAction == MovePageDown);
    const QModelIndex current = currentIndex();
    if (current.isValid() && (cursorAction == MoveNext || cursorAction == MovePrevious)) {
        // Hidden leading and trailing rows and columns are skipped to find the first and last
        // cells Tab can reach.
        int firstRow = 0;
        int lastRow = m_model->rowCount() - 1;
        int firstColumn = 0;
        int lastColumn = m_model->columnCount() - 1;
        while (firstRow < lastRow && isRowHidden(firstRow)) ++firstRow;
        while (lastRow > firstRow && isRowHidden(lastRow)) --lastRow;
        while (firstColumn < lastColumn && isColumnHidden(firstColumn)) ++firstColumn;
        while (lastColumn > firstColumn && isColumnHidden(lastColumn)) --lastColumn;
        // Tab stops at the last cell, Shift+Tab at the first.
        if (cursorAction == MoveNext && current.row() == lastRow && current.column() == lastColumn)
            return current;
        if (cursorAction == MovePrevious && current.row() == firstRow &&
            current.column() == firstColumn)
            return current;
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

// ---------------------------------------------------------------------------
// keys and mouse

void Datasheet::keyPressEvent(QKeyEvent* event) {
    if (state() == QAbstractItemView::EditingState) {
        // While an entry is open, the base view handles the key; the delegate's filter and the
        // editor have already seen it.
        QTableView::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    // Meta counts as Alt. With either held, none of the sheet's own keys apply and the key goes to
    // the base view.
    const bool alt = modifiers & (Qt::AltModifier | Qt::MetaModifier);
    const QModelIndex focus = currentIndex();
    auto done = [event] { event->accept(); };

    if (!alt) {
        if (ctrl && !shift && (key == Qt::Key_C || key == Qt::Key_Insert)) {
            copySelection();
            return done();
        }
        if ((ctrl && !shift && key == Qt::Key_X) || (shift && !ctrl && key == Qt::Key_Delete)) {
            cutSelection();
            return done();
        }
        if ((ctrl && !shift && key == Qt::Key_V) || (shift && !ctrl && key == Qt::Key_Insert)) {
            pasteSelection();
            return done();
        }
        // Ctrl with the keypad plus sizes every column to its contents.
        if (ctrl && key == Qt::Key_Plus && (modifiers & Qt::KeypadModifier)) {
            fitAllColumns();
            return done();
        }
        // Plain Delete clears the selected cells; with Shift it is Cut, above.
        if (!ctrl && !shift && key == Qt::Key_Delete) {
            clearSelectedCells();
            return done();
        }
        if (!ctrl && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
            // Tab moves the anchor with the focus: the block never grows.
            const bool back = key == Qt::Key_Backtab || shift;
            const QModelIndex next = moveCursor(back ? MovePrevious : MoveNext, Qt::NoModifier);
            if (next.isValid()) {
                // ClearAndSelect moves the anchor with the focus, so the selection stays one cell.
                selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
                scrollTo(next);
            }
            return done();
        }
        // Escape is swallowed outside an entry, so the base view does not act on it.
        if (key == Qt::Key_Escape) return done();
        // The keys below open an entry only with a focus cell, without Ctrl, on an editable sheet;
        // each passes its own start key to edit().
        if (focus.isValid() && !ctrl && isEditable()) {
            switch (key) {
                case Qt::Key_F2:
                    beginCellEdit(focus.row(), focus.column(), kStartKeyDefault);
                    return done();
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    // An entry begun with Enter ends with the arrows, as one
                    // begun by typing does.
                    beginCellEdit(focus.row(), focus.column(), key);
                    return done();
                case Qt::Key_Backspace:
                    beginCellEdit(focus.row(), focus.column(), Qt::Key_Backspace);
                    return done();
                case Qt::Key_Space:
                    // Space opens the entry with all its text selected and no space typed, ready
                    // to be replaced.
                    beginCellEdit(focus.row(), focus.column(), Qt::Key_Space);
                    return done();
                default:
                    break;
            }
        }
    }
    // Other keys, typed characters included, go to the base view, whose AnyKeyPressed trigger
    // opens the entry through edit().
    QTableView::keyPressEvent(event);
}

void Datasheet::mousePressEvent(QMouseEvent* event) {
    // Each press drops a pending click-to-edit, so only a press and a release on the same cell
    // open it.
    m_prepareEdit = QPersistentModelIndex();
    // A right click ends an entry and asks for a menu; it leaves the
    // selection and the focus cell as they are.
    if (event->button() == Qt::RightButton) {
        endCellEdit();
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && state() != QAbstractItemView::EditingState) {
        const QModelIndex index = indexAt(event->position().toPoint());
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        // A press on the focus cell opens its editor when the button comes up.
        if (index.isValid() && index == currentIndex() &&
            !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) &&
            m_model->isCellWritable(index.row(), index.column())) {
            setFocus(Qt::MouseFocusReason);
            // The press is consumed, so the base view neither starts a drag selection nor changes
            // the selection.
            m_prepareEdit = index;
            event->accept();
            return;
        }
        // Ctrl on a selected cell only moves the focus there.
        if (index.isValid() && (modifiers & Qt::ControlModifier) &&
            isCellSelected(index.row(), index.column())) {
            setFocus(Qt::MouseFocusReason);
            // The selection keeps its block, and only the focus cell moves inside it.
            setFocusCell(index.row(), index.column());
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void Datasheet::mouseReleaseEvent(QMouseEvent* event) {
    // Example: press and release on the focus cell opens it as F2 would; a release elsewhere opens
    // nothing. The release is consumed either way.
    if (m_prepareEdit.isValid()) {
        const QModelIndex index = m_prepareEdit;
        m_prepareEdit = QPersistentModelIndex();
        if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()) == index)
            beginCellEdit(index.row(), index.column(), kStartKeyDefault);
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void Datasheet::contextMenuEvent(QContextMenuEvent* event) {
    endCellEdit();
    const QModelIndex index = indexAt(event->pos());
    // Outside any cell the selection is dropped and the outside menu is asked for; on a cell the
    // selection is left as it is.
    if (!index.isValid()) {
        clearSelection();
        emit contextMenuRequested(sheetContextMenuId(SheetPlace::Outside, isEditable()),
                                  event->globalPos());
    } else {
        emit contextMenuRequested(sheetContextMenuId(SheetPlace::Cell, isEditable()),
                                  event->globalPos());
    }
    event->accept();
}

void Datasheet::headerMenu(Qt::Orientation orientation, const QPoint& pos) {
    endCellEdit();
    const bool columns = orientation == Qt::Horizontal;
    QHeaderView* header = columns ? horizontalHeader() : verticalHeader();
    const int section = header->logicalIndexAt(pos);
    const QPoint global = header->mapToGlobal(pos);
    // Outside any section, for instance past the last column, it acts as a right click outside the
    // cells.
    if (section < 0) {
        clearSelection();
        emit contextMenuRequested(sheetContextMenuId(SheetPlace::Outside, isEditable()), global);
        return;
    }
    if (columns) {
        // The whole column, unless it is selected already.
        if (!isColumnFullySelected(section)) selectColumn(section);
        const QModelIndex focus = currentIndex();
        // The focus keeps its row, or takes row 0 without a focus cell, and moves into the clicked
        // column.
        setFocusCell(focus.isValid() ? focus.row() : 0, section);
        emit contextMenuRequested(sheetContextMenuId(SheetPlace::ColumnHeader, isEditable()),
                                  global);
    } else {
        // The focus moves to the row; the selection stays as it is.
        const QModelIndex focus = currentIndex();
        setFocusCell(section, focus.isValid() ? focus.column() : 0);
        emit contextMenuRequested(sheetContextMenuId(SheetPlace::RowHeader, isEditable()), global);
    }
}

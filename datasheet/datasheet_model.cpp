/*
 * Presents one table of a Document as a flat Qt table model. It reads every value, mask, format
 * and heading from the document on demand and keeps only the row and column counts. Those cached
 * counts are what the views see: the constructor and setDocument take them, refresh and
 * resetWhenOutOfStep bring them back in step, and the row operations adjust them around each
 * insertion or removal. An edit first passes isCellWritable, then its text becomes a number
 * through a single-digit shortcut or the evaluator. The value reaches the document either through
 * commitValue inside a Document::Change or through storeCellText, which emits dataChanged itself.
 */
#include "datasheet/datasheet_model.h"

#include <QLocale>
#include <algorithm>

#include "core/document.h"
#include "libmath/ml_mask.h"
#include "libmath/ml_number.h"
#include "libmath/ml_vector.h"

namespace {

// The text buffer in cellText holds one more unit than this, for the terminator.
constexpr int kMaxCellText = 63;  // characters a cell shows at most

}  // namespace

// The counts are taken at once, so rowCount and columnCount answer from the cache and never from
// the document.
DatasheetModel::DatasheetModel(Document* doc, int table, QObject* parent)
    : QAbstractTableModel(parent), m_doc(doc), m_table(table) {
    m_rows = documentRows();
    m_columns = documentColumns();
}

void DatasheetModel::setDocument(Document* doc) {
    // The counts change between beginResetModel and endResetModel, so the views query them afresh
    // only after the reset ends.
    beginResetModel();
    m_doc = doc;
    m_rows = documentRows();
    m_columns = documentColumns();
    endResetModel();
}

int DatasheetModel::documentColumns() const {
    // No document, or no column array for the table, gives 0; a negative count is clamped to 0.
    if (m_doc == nullptr) return 0;
    int count = 0;
    if (m_doc->getColumns(m_table, &count) == nullptr) return 0;
    return std::max(count, 0);
}

int DatasheetModel::documentRows() const {
    // The row count is the first column's length. Other columns may be shorter, which is why
    // cellText, data and isCellWritable check each column's own length.
    if (documentColumns() == 0) return 0;
    return std::max(m_doc->getColumnLength(m_table, 0), 0);
}

int DatasheetModel::rowCount(const QModelIndex& parent) const {
    // A valid parent gets no children, which keeps the model a flat table.
    return parent.isValid() ? 0 : m_rows;
}

int DatasheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QString DatasheetModel::columnFormat(int column) const {
    QString format;
    // Without a document, or when the document gives no format, the format stays empty.
    if (m_doc) m_doc->getFormat(m_table, column, format);
    return format;
}

QString DatasheetModel::cellText(int row, int column) const {
    // The cell is checked against the cached counts first, then against the column's own length,
    // then against the empty mask; failing any of them gives an empty text.
    if (m_doc == nullptr || row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return QString();
    if (row >= m_doc->getColumnLength(m_table, column)) return QString();
    if (ml_mask_is_empty(m_doc->getMask(m_table, column, row))) return QString();
    const double value = m_doc->getValue(m_table, column, row);
    char16_t text[kMaxCellText + 1];
    // The buffer is 64 units, so the formatter writes at most 63 characters plus the terminator;
    // the result is then tidied in place.
    ml_format_number(columnFormat(column).toStdU16String(), value, text, kMaxCellText + 1);
    ml_tidy_number(text);
    return QString::fromUtf16(text);
}

QString DatasheetModel::columnTitle(int column) const {
    QString heading;
    if (m_doc) m_doc->getColumnHeading(m_table, column, heading);
    return heading;
}

QVariant DatasheetModel::data(const QModelIndex& index, int role) const {
#ifndef NDEBUG
    // In debug builds an invalid or child index aborts here; release builds still return an empty
    // QVariant below.
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
#endif
    if (!index.isValid() || m_doc == nullptr) return {};
    const int row = index.row();
    const int column = index.column();
    // A row beyond a shorter column yields an empty QVariant for every role.
    if (row >= m_doc->getColumnLength(m_table, column)) return {};
    const uint8_t mask = m_doc->getMask(m_table, column, row);
    switch (role) {
        case Qt::DisplayRole:
            return cellText(row, column);
        case Qt::EditRole:
            // The edit role returns the stored double, not the formatted text, so an editor starts
            // from the full-precision value.
            return m_doc->getValue(m_table, column, row);
        case Qt::TextAlignmentRole:
            // Values start at the top of their cells.
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignTop));
        case MaskRole:
            return static_cast<int>(mask);
        case MaskedRole:
            return ml_mask_is_masked(mask);
        case EmptyRole:
            return ml_mask_is_empty(mask);
        default:
            return {};
    }
}

QVariant DatasheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Alignment is answered for both orientations before the display-role check.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignHCenter | Qt::AlignTop));
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns) return {};
        return columnTitle(section);
    }
    if (section < 0 || section >= m_rows) return {};
    // Points are numbered from 1, so section 0 shows as 1.
    return QString::number(section + 1);
}

bool DatasheetModel::isCellWritable(int row, int column) const {
    // Only table 0 can ever be written.
    if (!isEditable() || m_doc == nullptr) return false;
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns) return false;
    if (row >= m_doc->getColumnLength(m_table, column)) return false;
    // The mask alone decides; the stored value is not looked at.
    return !ml_mask_is_masked(m_doc->getMask(m_table, column, row));
}

Qt::ItemFlags DatasheetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isCellWritable(index.row(), index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool DatasheetModel::evaluate(const QString& text, const QString& format, double& value,
                              EntrySource source) const {
    // An installed evaluator decides alone, and its refusal comes back as false.
    if (m_evaluator) return m_evaluator(text, format, value, source);
    bool ok = false;
    // Without an evaluator, the trimmed text is read with the C locale, so the decimal separator
    // is a point whatever the user's locale.
    value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

bool DatasheetModel::storeCellText(int row, int column, const QString& text) {
    if (m_doc == nullptr || row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return false;
    double value = 0;
    // A single ASCII digit is its own value and skips the evaluator. The check against 128 keeps
    // out digits of other scripts that isDigit also accepts; those go to the evaluator instead.
    if (text.size() == 1 && text[0].isDigit() && text[0].unicode() < 128) {
        value = text[0].unicode() - u'0';
    } else if (!text.isEmpty()) {
        // Empty text stores 0; any other text must pass the evaluator in its Outside mode, or
        // nothing changes.
        if (!evaluate(text, columnFormat(column), value, EntrySource::Outside)) return false;
    }
    if (!m_doc->setValue(m_table, column, row, value)) return false;
    // The mask is read after setValue: a point still marked empty becomes a valid point with mask
    // byte 0.
    if (ml_mask_is_empty(m_doc->getMask(m_table, column, row)))
        m_doc->setMask(m_table, column, row, 0);
    // No Document::Change is opened here, so the model tells the views itself, listing every role
    // that depends on the value or the mask.
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed,
                     {Qt::DisplayRole, Qt::EditRole, MaskRole, MaskedRole, EmptyRole});
    return true;
}

bool DatasheetModel::commitCellEdit(int row, int column, const QString& text) {
    // Text made only of whitespace counts as empty and is refused, unlike storeCellText, which
    // stores 0 for empty text.
    if (!isCellWritable(row, column) || text.trimmed().isEmpty()) return false;
    double value = 0;
    if (text.size() == 1 && text[0].isDigit() && text[0].unicode() < 128) {
        value = text[0].unicode() - u'0';
    } else if (!evaluate(text, columnFormat(column), value, EntrySource::Typed)) {
        return false;
    }
    return commitValue(row, column, value);
}

bool DatasheetModel::commitValue(int row, int column, double value) {
    if (!isCellWritable(row, column)) return false;
    // Emptiness is taken before the write because the mask is reset only for a point that was
    // empty beforehand.
    const bool wasEmpty = ml_mask_is_empty(m_doc->getMask(m_table, column, row));
    // A non-empty point that already holds exactly the value returns true without opening a
    // Change; for example, 2.5 written over 2.5 does nothing. NaN never compares equal, so a NaN
    // is always written.
    if (!wasEmpty && m_doc->getValue(m_table, column, row) == value) return true;

    // The Change object is opened before any write and lives until the function returns, so every
    // step below falls within it.
    Document::Change change(*m_doc);
    m_doc->setValue(m_table, column, row, value);
    if (wasEmpty) m_doc->setMask(m_table, column, row, 0);
    m_doc->clearColumnStatus(m_table, column);
    m_doc->dataChanged = 1;
    return true;
}

bool DatasheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
#ifndef NDEBUG
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
#endif
    if (!index.isValid() || role != Qt::EditRole) return false;
    // A string takes the text path, with its digit shortcut and evaluator; any other variant must
    // convert to a double or the edit is refused.
    if (value.typeId() == QMetaType::QString)
        return commitCellEdit(index.row(), index.column(), value.toString());
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && commitValue(index.row(), index.column(), number);
}

bool DatasheetModel::setCellText(int row, int column, const QString& text) {
    if (!isCellWritable(row, column)) return false;
    // Text equal to what the cell shows stores nothing: pasting 1.5 onto a cell that shows 1.5
    // returns false even if the stored value has more digits.
    if (text == cellText(row, column)) return false;
    return storeCellText(row, column, text);
}

// The views hear of the exact row; should the document change by anything
// else (a refused insertion), the model is taken over as a whole.
bool DatasheetModel::insertPointAfter(int row) {
    // The row must lie within the cached count, so a sheet with no rows cannot take an insertion
    // here.
    if (m_doc == nullptr || m_columns < 1 || row < 0 || row >= m_rows) return false;
    beginInsertRows(QModelIndex(), row + 1, row + 1);
    const bool done = m_doc->insertRow(m_table, row) >= 0;
    // The count grows whether or not the document accepted, which keeps the begin and end calls
    // paired; resetWhenOutOfStep then repairs any mismatch.
    m_rows += 1;
    endInsertRows();
    resetWhenOutOfStep();
    return done;
}

bool DatasheetModel::removePoint(int row) {
    if (m_doc == nullptr || m_columns < 1 || row < 0 || row >= m_rows) return false;
    beginRemoveRows(QModelIndex(), row, row);
    const bool done = m_doc->deleteRow(m_table, row) >= 0;
    // This follows the same pattern as insertion: the count drops unconditionally, and a refusal
    // is corrected by the reset that follows.
    m_rows -= 1;
    endRemoveRows();
    resetWhenOutOfStep();
    return done;
}

void DatasheetModel::resetWhenOutOfStep() {
    // When the cached counts match the document, nothing is emitted; otherwise the views are reset
    // as a whole.
    if (documentRows() == m_rows && documentColumns() == m_columns) return;
    beginResetModel();
    m_rows = documentRows();
    m_columns = documentColumns();
    endResetModel();
}

void DatasheetModel::refresh() {
    // Columns are adjusted before rows, and each change is reported as the exact span added or
    // removed at the end; for example, 5 cached rows and 3 in the document remove rows 3 to 4.
    const int rows = documentRows();
    const int columns = documentColumns();
    if (columns != m_columns) {
        if (columns > m_columns) {
            beginInsertColumns(QModelIndex(), m_columns, columns - 1);
            m_columns = columns;
            endInsertColumns();
        } else {
            beginRemoveColumns(QModelIndex(), columns, m_columns - 1);
            m_columns = columns;
            endRemoveColumns();
        }
    }
    if (rows != m_rows) {
        if (rows > m_rows) {
            beginInsertRows(QModelIndex(), m_rows, rows - 1);
            m_rows = rows;
            endInsertRows();
        } else {
            beginRemoveRows(QModelIndex(), rows, m_rows - 1);
            m_rows = rows;
            endRemoveRows();
        }
    }
    // Every cell and both headers are then reported as changed, since values and titles may change
    // without any count changing.
    if (m_rows > 0 && m_columns > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
    if (m_columns > 0) emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
    if (m_rows > 0) emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
}

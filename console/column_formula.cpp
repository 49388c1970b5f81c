/*
 * Fills one data column of the document, either by evaluating a formula row by row through the
 * line interpreter (ColumnFormula) or by writing a recurrent series (ColumnSeries). ColumnFormula
 * keeps the formula and the two row boxes as text, and apply() checks them before choosing a fill
 * path. A one-character formula is copied or written directly; any longer formula runs through
 * evaluateRows. That path loads each row's column values into the calculator's letters and
 * restores the calculator's own set variables afterwards. Both classes hold a Document::Change for
 * as long as they live, and both mark the document modified and refresh its views after a fill.
 */
#include "console/column_formula.h"

#include <cmath>
#include <vector>

#include "console/line_interpreter.h"
#include "core/document.h"
#include "core/output.h"
#include "core/services.h"
#include "libmath/ml_number.h"

namespace {

// A message box with the error icon, not logged.
void errorBox(const QString& text) {
    // Without an output log, or when the log has no services, nothing is shown.
    OutputLog* log = currentOutputLog();
    UiServices* ui = log ? log->services() : nullptr;
    if (ui) ui->messageBox(nullptr, text, ui->mainWindowTitle(), MessageIcon::Error);
}

// Keeps only ASCII digits, then the first three of them: "1a2b34" becomes "123", so a row box
// never holds more than 999.
QString digitsOnly(const QString& typed) {
    QString out;
    for (QChar c : typed)
        if (c.isDigit() && c.unicode() < 128) out += c;
    return out.left(3);
}

// An empty or non-numeric box gives -1, which apply rejects as a row index.
int readRow(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : -1;
}

// Reads at most `capacity` code units of the fixed-size field; its length comes from ml_u16_len.
QString fieldText(const char16_t* field, int capacity) {
    return QString::fromUtf16(field, ml_u16_len(field, capacity));
}

// The assignment of a value to a variable, at full precision (17 significant
// digits give the same double back).
QString assignment(QChar letter, double value) {
    return QString(letter) + u'=' + QString::asprintf("%.17g", value);
}

// Clears the low four bits of the point's mask byte and keeps the high four.
void writePoint(vector_t& column, int row, double value) {
    column.values[row] = value;
    column.masks[row] = static_cast<uint8_t>(column.masks[row] & 0xf0);  // unmasked
}

}  // namespace

// ---------------------------------------------------------------------------
// Set Column Values

bool ColumnFormula::canOpen(Document& doc, int target) {
    // A missing document data block counts as zero columns and is refused.
    const doc_data_t* d = doc.data();
    const int count = d ? d->data_count : 0;
    if (count < 1 || count > kMaxColumns || target < 0 || target >= count) {
        reportError(
            QStringLiteral("Cannot show the 'Set Column Values' dialog: invalid column.\r\n"));
        return false;
    }
    // Every column must have the first column's point count n, between 1 and kMaxPoints, and a
    // values array. The fill loops rely on this when they read any column at any target row.
    const int n = d->data[0].count;
    for (int j = 0; j < count; ++j) {
        const vector_t& c = d->data[j];
        if (c.values == nullptr || c.count < 1 || c.count > kMaxPoints || c.count != n) {
            reportError(QStringLiteral(
                "Cannot show the 'Set Column Values' dialog: invalid column dimension.\r\n"));
            return false;
        }
    }
    return true;
}

ColumnFormula::ColumnFormula(Document& doc, int target, LineInterpreter& interpreter)
    : m_doc(doc),
      m_change(doc, Document::Change::End::ByCommand),
      m_target(target),
      m_interpreter(interpreter) {
    // The Change member is built before this body, so the whole dialog, from opening on, is one
    // undoable change. The boxes start at the full row range: with 10 points they read "0" and
    // "9".
    if (vector_t* t = column(target)) m_formula = fieldText(t->formula, ML_VECTOR_FORMULA_LEN);
    m_from = QStringLiteral("0");
    m_to = QString::number(std::max(0, length() - 1));
}

vector_t* ColumnFormula::column(int index) const {
    doc_data_t* d = m_doc.data();
    // Indices past kMaxColumns are refused even when the document has more columns, so only 'a'
    // and 'b' can name columns.
    if (!d || index < 0 || index >= d->data_count || index >= kMaxColumns) return nullptr;
    return &d->data[index];
}

int ColumnFormula::columnCount() const {
    const doc_data_t* d = m_doc.data();
    return d ? std::min(d->data_count, kMaxColumns) : 0;
}

int ColumnFormula::length() const {
    const vector_t* t = column(m_target);
    return t ? t->count : 0;
}

QString ColumnFormula::label() const {
    const vector_t* t = column(m_target);
    return (t ? fieldText(t->name, ML_VECTOR_NAME_LEN) : QString()) + QStringLiteral(" = ");
}

void ColumnFormula::setFormula(const QString& text) {
    m_formula = text;
    m_changed = true;
}

void ColumnFormula::typeFrom(const QString& typed) {
    m_from = digitsOnly(typed);
    m_changed = true;
}

void ColumnFormula::typeTo(const QString& typed) {
    m_to = digitsOnly(typed);
    m_changed = true;
}

// Until a box is edited again, a repeated Apply does nothing and reports success.
bool ColumnFormula::apply() {
    if (!m_changed) {
        m_result = true;
        return true;
    }
    if (m_doc.busy) {
        errorBox(QStringLiteral(
            "Another operation is in progress.\nPlease wait before starting new operation."));
        return false;
    }
    // An empty or blank formula fails quietly, with no message box.
    const QString formula = m_formula.trimmed();
    if (formula.isEmpty()) {
        m_result = false;
        return false;
    }
    if (formula.size() > kMaxRead) {
        errorBox(QStringLiteral("Invalid expression."));
        return false;
    }
    const int n = length();
    const int from = readRow(m_from);
    const int to = readRow(m_to);
    // Both rows must be inside the column and `from` must be below `to`. With 10 points, "2" to
    // "9" is accepted, while "5" to "5" and "0" to "10" are refused.
    if (from < 0 || from >= n || to < 0 || to >= n || from >= to) {
        errorBox(QStringLiteral("Invalid row indices."));
        return false;
    }

    const bool good = formula.size() == 1 ? fillFromOneCharacter(formula[0], from, to)
                                          : evaluateRows(formula, from, to);
    // The column stores at most kMaxShown (63) characters of the formula, although up to kMaxRead
    // (255) are evaluated.
    if (vector_t* t = column(m_target))
        ml_u16_copy(t->formula, ML_VECTOR_FORMULA_LEN,
                    std::u16string_view(reinterpret_cast<const char16_t*>(formula.utf16()),
                                        static_cast<size_t>(std::min<qsizetype>(formula.size(), kMaxShown))));
    // A run stopped by an error keeps the rows it wrote, and the column keeps
    // the formula: the document changed either way.
    m_doc.setModifiedFlag(true);
    m_doc.updateAllViews();
    m_changed = false;
    m_result = good;
    return good;
}

// Two cases. A letter, in either case, that names an existing column copies that column's rows:
// 'B' copies column 1. A single ASCII digit fills the rows with that constant: "7" writes 7.0.
// Anything else is an invalid expression.
bool ColumnFormula::fillFromOneCharacter(QChar c, int from, int to) {
    vector_t* t = column(m_target);
    const QChar lower = c.toLower();
    if (lower >= u'a' && lower < QChar(u'a' + columnCount())) {
        const vector_t* source = column(lower.unicode() - u'a');
        for (int r = from; r <= to; ++r) writePoint(*t, r, source->values[r]);
        return true;
    }
    if (c.isDigit() && c.unicode() < 128) {
        const double value = c.unicode() - u'0';
        for (int r = from; r <= to; ++r) writePoint(*t, r, value);
        return true;
    }
    errorBox(QStringLiteral("Invalid expression."));
    return false;
}

bool ColumnFormula::evaluateRows(const QString& formula, int from, int to) {
    // The interpreter's state is the calculator itself, so the row values written into a, b, …
    // overwrite the user's variables until the restore loop below.
    CalculatorState& state = m_interpreter.state();
    Document::BusyScope busy(m_doc);
    // The calculator's variables a, b, ... as far as they are set in a row.
    std::vector<double> saved;
    QString answer;
    // Running "a=", "b=", … records each set variable until the first one that fails. If 'c' is
    // unset but 'd' is set, only a and b are kept, and saved[i] belongs to letter 'a'+i.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (!m_interpreter.run(QString(QChar(letter)) + u'=', answer)) break;
        saved.push_back(state.slot(letter).value);
    }
    state.operationInProgress = true;
    showStatusMessage(QStringLiteral("Operation in progress..."), 0);

    vector_t* t = column(m_target);
    const int columns = columnCount();
    bool good = true;
    for (int r = from; r <= to && good; ++r) {
        for (int j = 0; j < columns; ++j) {
            const QChar letter(u'a' + j);
            // Writes each column's row value into its letter. A failure on the target column's own
            // letter is passed over; a failure on any other column stops the run.
            if (!m_interpreter.run(assignment(letter, column(j)->values[r]), answer) &&
                j != m_target) {
                reportError(QStringLiteral("Cannot evaluate expression: ") + answer +
                            QStringLiteral("\r\n"));
                good = false;
                break;
            }
        }
        if (!good) break;
        double value = 0;
        // A stored formula only calculates: no console command runs from it.
        if (!m_interpreter.run(formula, answer, &value, QString(),
                               LineInterpreter::Mode::CalculationsOnly)) {
            reportError(QStringLiteral("Cannot evaluate expression: ") + answer +
                        QStringLiteral("\r\n"));
            good = false;
            break;
        }
        writePoint(*t, r, value);
    }

    // Runs after an error too, giving back the saved letters at full precision.
    for (size_t i = 0; i < saved.size(); ++i)
        m_interpreter.run(assignment(QChar(u'a' + static_cast<int>(i)), saved[i]), answer);
    state.operationInProgress = false;
    showStatusMessage(QStringLiteral("Done."), 0);
    return good;
}

bool ColumnFormula::ok() {
    // A busy document is refused before apply runs. Otherwise closing follows the result flag that
    // apply keeps, not apply's return value.
    if (m_doc.busy) {
        errorBox(QStringLiteral("Calculation in progress. Please wait."));
        return false;
    }
    apply();
    return m_result;
}

bool ColumnFormula::canClose() const {
    if (!m_doc.busy) return true;
    errorBox(QStringLiteral("Calculation in progress. Please wait."));
    return false;
}

// ---------------------------------------------------------------------------
// Create Series

bool ColumnSeries::canOpen(Document& doc, int target) {
    const doc_data_t* d = doc.data();
    if (!d || target < 0 || target >= d->data_count) {
        reportError(QStringLiteral("Cannot show the 'Create series' dialog: invalid column.\r\n"));
        return false;
    }
    return true;
}

ColumnSeries::ColumnSeries(Document& doc, int target)
    : m_doc(doc), m_change(doc, Document::Change::End::ByCommand), m_target(target) {}

// The written count is cleared first, so every refusal leaves written() at 0.
bool ColumnSeries::ok() {
    m_written = 0;
    int n = 0;
    if (toEnabled) {
        if (!(from < to) || !(increment > 0)) {
            errorBox(QStringLiteral("Invalid From/To values."));
            return false;
        }
        // The increment must be below the span, which asks for at least two steps: From 0, To 1
        // refuses an Increment of 1.
        if (increment >= to - from) {
            errorBox(QStringLiteral("Invalid Increment value."));
            return false;
        }
        // The number of steps, forgiving the rounding of the division (1.1 /
        // 0.1 is 11.000000000000002, which must not give a 13th point).
        const double steps = (to - from) / increment;
        const double whole = std::ceil(steps - 1e-9 * steps);
        if (!(whole + 1 >= 1 && whole + 1 <= ColumnFormula::kMaxPoints)) {
            errorBox(QStringLiteral("Invalid number of points."));
            return false;
        }
        n = static_cast<int>(whole) + 1;
    }
    doc_data_t* d = m_doc.data();
    vector_t* t = d && m_target >= 0 && m_target < d->data_count ? &d->data[m_target] : nullptr;
    if (!t || !t->values || t->count < 1 || t->count > ColumnFormula::kMaxPoints) {
        errorBox(QStringLiteral("Invalid column."));
        return true;
    }
    // n comes only from From, To and Increment. When To is disabled, or the column is shorter than
    // n, the column's full length is written instead.
    const int count = toEnabled && t->count >= n ? n : t->count;
    double value = from;
    for (int i = 0; i < count; ++i) {
        // Example: From 1, Multiplier 2, Increment 0 writes 1, 2, 4, 8, …. With a Multiplier other
        // than 1 the values need not end at To.
        if (i > 0) value = value * multiplier + increment;
        writePoint(*t, i, value);
    }
    m_written = count;
    m_doc.setModifiedFlag(true);
    m_doc.updateAllViews();
    return true;
}

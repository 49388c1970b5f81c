/*
 * Edits one column's label, number format and heading mode, taken from the data table (table 0) or
 * the fit table (any other value). The constructor loads the column into the public fields.
 * apply() checks those fields and writes them back into the column's vector_t, and also relabels
 * the data column's fit counterpart when it has one. step() applies the current column and then
 * loads a neighbour. Every access goes back through column(), so the index and table are checked
 * against the document's current counts each time.
 */
#include "shell/column_properties.h"

#include "core/document.h"
#include "core/output.h"
#include "core/services.h"
#include "libmath/ml_number.h"
#include "libmath/ml_vector.h"

namespace {

// The length comes from ml_u16_len, with the field's capacity as its bound.
QString fieldText(const char16_t* field, int capacity) {
    return QString::fromUtf16(field, ml_u16_len(field, capacity));
}

std::u16string_view view(const QString& text) {
    // The view points into the QString's own UTF-16 buffer and is valid only while that QString
    // lives. In apply the temporary from buildFormat lives until the end of the full expression,
    // so the copy is made in time.
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                               static_cast<size_t>(text.size()));
}

// A digit count of "Pre:" or "Suf:": 0..9, else -1.
int digitCount(const QString& text) {
    bool ok = false;
    // Trimming lets " 5 " pass. "10", "-1", "" and "x" all give -1.
    const int v = text.trimmed().toInt(&ok);
    return ok && v >= 0 && v <= 9 ? v : -1;
}

}  // namespace

bool ColumnProperties::canOpen(Document& doc, int table, int index) {
    const doc_data_t* d = doc.data();
    // A document without data counts as zero columns and is rejected.
    const int count = d == nullptr ? 0 : table == 0 ? d->data_count : d->fit_count;
    if (count >= 1 && count <= DOC_MAX_COLUMNS && index >= 0 && index < count) return true;
    reportError(QStringLiteral("Cannot show the properties dialog: invalid column.\r\n"));
    return false;
}

// load() does nothing for an invalid index, which would leave the fields at their defaults.
// canOpen performs that check first.
ColumnProperties::ColumnProperties(Document& doc, int table, int index)
    : m_doc(doc), m_change(doc, Document::Change::End::ByCommand), m_table(table), m_index(index) {
    load(index);
}

int ColumnProperties::count() const {
    const doc_data_t* d = m_doc.data();
    if (d == nullptr) return 0;
    const int n = m_table == 0 ? d->data_count : d->fit_count;
    // Clamping keeps a negative or oversized count from letting column() index past
    // DOC_MAX_COLUMNS.
    return std::clamp(n, 0, DOC_MAX_COLUMNS);
}

vector_t* ColumnProperties::column(int index) const {
    doc_data_t* d = m_doc.data();
    if (d == nullptr || index < 0 || index >= count()) return nullptr;
    return m_table == 0 ? &d->data[index] : &d->fit[index];
}

vector_t* ColumnProperties::fitCounterpart(const vector_t& c) const {
    doc_data_t* d = m_doc.data();
    // Only data-table columns with a nonzero partner_id can have a fit counterpart.
    if (d == nullptr || m_table != 0 || c.partner_id == 0) return nullptr;
    auto fitWithId = [d](int id) -> vector_t* {
        for (int i = 0; i < d->fit_count && i < DOC_MAX_COLUMNS; ++i)
            if (id != 0 && d->fit[i].id == id) return &d->fit[i];
        return nullptr;
    };
    vector_t* partner = fitWithId(c.partner_id);
    if (partner == nullptr) return nullptr;
    // A Y column's partner is its counterpart; an X column's counterpart is
    // the X column of that partner.
    const bool isX = (c.role & 0xf0) == ML_ROLE_X;
    // Example: an X data column whose partner_id is 7 finds fit column id 7, then returns the fit
    // column whose id is that column's x_id.
    return isX ? fitWithId(partner->x_id) : partner;
}

void ColumnProperties::load(int index) {
    const vector_t* c = column(index);
    if (c == nullptr) return;
    m_index = index;
    label = fieldText(c->label, ML_VECTOR_LABEL_LEN);
    const QString format = fieldText(c->format, ML_VECTOR_FORMAT_LEN);
    kind = Kind::None;
    // The first 'e' or 'f' in any case decides the kind: "%8.3E" loads as Scientific, and a format
    // with neither letter loads as None.
    for (QChar ch : format) {
        const QChar lower = ch.toLower();
        if (lower == u'e' || lower == u'f') {
            kind = lower == u'e' ? Kind::Scientific : Kind::Decimal;
            break;
        }
    }
    int width = 0, precision = 0;
    // If parsing fails, both counts fall back to 0, so Pre and Suf show "0".
    if (ml_parse_format(c->format, &width, &precision) != 0) width = precision = 0;
    pre = QString::number(width);
    suf = QString::number(precision);
    // Only the high nibble decides the heading. Any unrecognised value loads as Label.
    switch (c->heading_mode & 0xf0) {
        case ML_HEADING_NAME:
            heading = Heading::Name;
            break;
        case ML_HEADING_BOTH:
            heading = Heading::Both;
            break;
        default:
            heading = Heading::Label;
            break;
    }
    m_doc.updateAllViews();
}

// Examples: Decimal with 8 and 3 gives "%8.3f", 5 and 0 gives "%5.0f", 0 and 2 gives "%.2f", and
// Scientific with 0 and 0 gives "%e". Kind::None ends in 'f'.
QString ColumnProperties::buildFormat(Kind kind, int width, int precision) {
    QString f = QStringLiteral("%");
    if (width != 0 && precision != 0)
        f += QStringLiteral("%1.%2").arg(width).arg(precision);
    else if (width != 0)
        f += QStringLiteral("%1.0").arg(width);
    else if (precision != 0)
        f += QStringLiteral(".%1").arg(precision);
    return f + (kind == Kind::Scientific ? u'e' : u'f');
}

bool ColumnProperties::apply() {
    vector_t* c = column(m_index);
    if (c == nullptr) return false;
    const int width = digitCount(pre);
    const int precision = digitCount(suf);
    // Both counts are checked before anything is written, so a rejected value leaves the column
    // untouched.
    if (width < 0 || precision < 0) {
        OutputLog* log = currentOutputLog();
        // Without a current output log and its services, no message is shown and the call just
        // returns false.
        if (UiServices* ui = log ? log->services() : nullptr)
            ui->messageBox(nullptr, QStringLiteral("Please enter an integer between 0 and 9."),
                           ui->mainWindowTitle(), MessageIcon::Error);
        return false;
    }
    // Without a kind the column keeps its own conversion letter.
    Kind k = kind;
    if (k == Kind::None) {
        const QString old = fieldText(c->format, ML_VECTOR_FORMAT_LEN);
        k = old.contains(u'e', Qt::CaseInsensitive) ? Kind::Scientific : Kind::Decimal;
    }
    ml_u16_copy(c->format, ML_VECTOR_FORMAT_LEN, view(buildFormat(k, width, precision)));
    // The label is cut to 31 characters before being stored, and the same cut text goes to the fit
    // counterpart.
    const QString text = label.left(kMaxLabel);
    ml_u16_copy(c->label, ML_VECTOR_LABEL_LEN, view(text));
    if (vector_t* fit = fitCounterpart(*c)) docDataLabelFitColumn(*fit, text);
    const uint8_t mode = heading == Heading::Name   ? ML_HEADING_NAME
                         : heading == Heading::Both ? ML_HEADING_BOTH
                                                    : ML_HEADING_LABEL;
    // The low nibble of heading_mode is kept and only the high nibble is replaced.
    c->heading_mode = static_cast<uint8_t>((c->heading_mode & 0x0f) | mode);
    m_doc.setModifiedFlag(true);
    m_doc.updateAllViews();
    return true;
}

bool ColumnProperties::step(int direction) {
    if (!apply()) return false;
    // Any negative direction moves back and any other moves forward. At either end the clamp
    // reloads the same column, e.g. index 0 with direction -1 stays at 0.
    const int next = std::clamp(m_index + (direction < 0 ? -1 : 1), 0, std::max(0, count() - 1));
    load(next);
    return true;
}

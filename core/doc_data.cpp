/*
 * Manages doc_data_t, the document's record: freeing its column vectors, stamping its header text,
 * deep-copying one record into another, and reading or writing its note and fit labels. The data
 * and fit columns hold vectors made by ml_vector_create and released by ml_vector_delete.
 * docDataClear releases them before zeroing the record. docDataCopy depends on this: it validates
 * the source, clears the destination, copies the fixed fields byte for byte, then duplicates each
 * column. Any failed column clears the destination again, so a failed copy leaves an empty record.
 */
#include "core/doc_data.h"

#include <cstring>

#include "libmath/ml_number.h"

namespace {

// A deletion error stays in the local status and never reaches the caller.
void deleteColumn(vector_t& column) {
    ml_status local{};
    ml_vector_delete(&column, local);
}

// Copies a column onto an empty record; false when the source has no values
// or the copy fails.
bool copyColumn(vector_t& dest, const vector_t& source) {
    // Both values and masks are required, with a count from 1 to ML_VECTOR_MAX.
    if (!source.values || !source.masks || source.count < 1 || source.count > ML_VECTOR_MAX)
        return false;
    ml_status local{};
    // The new vector takes the source's id and name; ml_vector_dup then fills in its contents.
    ml_vector_create(&dest, source.count, source.id, source.name, local);
    if (local.code != 0) return false;
    ml_vector_dup(&dest, &source, local);
    return local.code == 0;
}

}  // namespace

void docDataClear(doc_data_t& data) {
    // Every slot of both arrays is passed, whatever data_count and fit_count say. The memset then
    // zeroes the counts and pointers.
    for (vector_t& c : data.data) deleteColumn(c);
    for (vector_t& c : data.fit) deleteColumn(c);
    std::memset(static_cast<void*>(&data), 0, sizeof data);
}

void docDataSetHeader(doc_data_t& data, int docNumber) {
    data.version = DOC_FORMAT_VERSION;
    ml_u16_copy(data.software, DOC_SOFTWARE_LEN, DOC_SOFTWARE_NAME);
    ml_u16_copy(data.description, DOC_DESCRIPTION_LEN, DOC_DESCRIPTION);
    ml_u16_copy(data.credit, DOC_CREDIT_LEN, DOC_CREDIT_LINE);
    ml_u16_copy(data.build_date, DOC_BUILD_DATE_LEN, DOC_BUILD_DATE);
    ml_u16_copy(data.build_time, DOC_BUILD_TIME_LEN, DOC_BUILD_TIME);
    ml_u16_copy(data.reserved_text, DOC_RESERVED_TEXT_LEN, u"");
    data.doc_number = docNumber;
}

int docDataCopy(doc_data_t& dest, const doc_data_t& source) {
    // Copying a record onto itself succeeds at once, because clearing dest would also erase the
    // source.
    if (&dest == &source) return 1;
    // The checks come before the clear, so a rejected source leaves dest unchanged. data_count
    // must be at least 1, while fit_count may be 0.
    if (source.data_count < 1 || source.data_count > DOC_MAX_COLUMNS || source.fit_count < 0 ||
        source.fit_count > DOC_MAX_COLUMNS)
        return 0;
    docDataClear(dest);

    dest.version = source.version;
    std::memcpy(dest.software, source.software, sizeof dest.software);
    std::memcpy(dest.description, source.description, sizeof dest.description);
    std::memcpy(dest.credit, source.credit, sizeof dest.credit);
    std::memcpy(dest.build_date, source.build_date, sizeof dest.build_date);
    std::memcpy(dest.build_time, source.build_time, sizeof dest.build_time);
    std::memcpy(dest.reserved_text, source.reserved_text, sizeof dest.reserved_text);
    dest.doc_number = source.doc_number;
    std::memcpy(dest.reserved0, source.reserved0, sizeof dest.reserved0);
    std::memcpy(dest.note, source.note, sizeof dest.note);
    dest.reserved1 = source.reserved1;
    dest.reserved2 = source.reserved2;
    std::memcpy(dest.reserved3, source.reserved3, sizeof dest.reserved3);
    std::memcpy(dest.reserved4, source.reserved4, sizeof dest.reserved4);
    dest.next_id = source.next_id;

    for (int i = 0; i < source.data_count; ++i) {
        if (!copyColumn(dest.data[i], source.data[i])) {
            docDataClear(dest);
            return 0;
        }
        dest.stats[i] = source.stats[i];
        // The count grows with each copied column. If a later column fails, dest is cleared anyway
        // and 0 is returned.
        dest.data_count = i + 1;
    }
    for (int i = 0; i < source.fit_count; ++i) {
        if (!copyColumn(dest.fit[i], source.fit[i])) {
            docDataClear(dest);
            return 0;
        }
        dest.fit_count = i + 1;
    }
    // Copies fit_count - 1 fit entries, capped at DOC_MAX_FITS. For example, a fit_count of 3
    // copies fits[0] and fits[1], and a fit_count of 0 or 1 copies none.
    for (int i = 0; i < source.fit_count - 1 && i < DOC_MAX_FITS; ++i)
        dest.fits[i] = source.fits[i];
    return 1;
}

QString docDataNote(const doc_data_t& data) {
    return QString::fromStdU16String(ml_u16_field(data.note, DOC_NOTE_LEN));
}

void docDataSetNote(doc_data_t& data, const QString& note) {
    ml_u16_copy(data.note, DOC_NOTE_LEN, note.toStdU16String());
}

void docDataLabelFitColumn(vector_t& fit, const QString& label) {
    // A label under 26 characters gets " - Fit" appended, so "I (A)" becomes "I (A) - Fit". A
    // longer label is replaced by the column's own name.
    const QString text = label.size() < 26
                             ? label + QStringLiteral(" - Fit")
                             : QString::fromStdU16String(ml_u16_field(fit.name, ML_VECTOR_NAME_LEN));
    ml_u16_copy(fit.label, ML_VECTOR_LABEL_LEN, text.toStdU16String());
}

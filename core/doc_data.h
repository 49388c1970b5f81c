#pragma once
// doc_data_t: the data record of an I-V document — header texts, note, the two
// data columns (voltage, current), the two fit columns, the statistics of the
// data columns and the fit record. Document files store it in parts (see
// core/doc_file.h); the undo and redo snapshots and document duplication copy
// it with docDataCopy.
//
// The record owns the arrays of its columns: release them with docDataClear
// before dropping a record that holds columns.

#include <QString>
#include <cstdint>

#include "libmath/ml_fit_record.h"
#include "libmath/ml_stats.h"
#include "libmath/ml_vector.h"

inline constexpr int DOC_MAX_COLUMNS = 2;  //!< columns per table (data, fit)
inline constexpr int DOC_MAX_FITS = 1;     //!< fit records (data column count - 1)
inline constexpr int DOC_SOFTWARE_LEN = 64;
inline constexpr int DOC_DESCRIPTION_LEN = 256;
inline constexpr int DOC_CREDIT_LEN = 256;
inline constexpr int DOC_BUILD_DATE_LEN = 64;
inline constexpr int DOC_BUILD_TIME_LEN = 64;
inline constexpr int DOC_RESERVED_TEXT_LEN = 256;
inline constexpr int DOC_NOTE_LEN = 1024;  //!< units of the note field (1023 characters)
inline constexpr int DOC_NEW_POINTS = 51;  //!< rows of a new document's columns

// Header values of a document made by this program.
inline constexpr int32_t DOC_FORMAT_VERSION = 8256;  // 0x2040: major version 2
inline constexpr char16_t DOC_SOFTWARE_NAME[] = u"Junctiometer";
inline constexpr char16_t DOC_DESCRIPTION[] = u"Current-Voltage Characteristic Analysis software.";
// The maker's credit line: written into every document and required on reading.
inline constexpr char16_t DOC_CREDIT_LINE[] =
    u"Junctiometer was written by the Junctiometer developers.";
inline constexpr char16_t DOC_BUILD_DATE[] = u"Dec 30 2012";
inline constexpr char16_t DOC_BUILD_TIME[] = u"01:21:11";

// The two tables of a document's columns, as the accessors number them.
inline constexpr int DOC_TABLE_DATA = 0;
inline constexpr int DOC_TABLE_FIT = 1;

struct doc_data_t {
    int32_t version;                                //!< bits 12..15: major version
    char16_t software[DOC_SOFTWARE_LEN];            //!< "Junctiometer"
    char16_t description[DOC_DESCRIPTION_LEN];      //!< DOC_DESCRIPTION
    char16_t credit[DOC_CREDIT_LEN];                //!< DOC_CREDIT_LINE
    char16_t build_date[DOC_BUILD_DATE_LEN];        //!< "Dec 30 2012"
    char16_t build_time[DOC_BUILD_TIME_LEN];        //!< "01:21:11"
    char16_t reserved_text[DOC_RESERVED_TEXT_LEN];  //!< must be empty
    int32_t doc_number;                             //!< number of the default title
    uint8_t reserved0[512];                         //!< zero, copied through
    char16_t note[DOC_NOTE_LEN];                    //!< the note, at most 1023 characters
    int32_t reserved1;                              //!< zero, copied through
    uint8_t reserved2;                              //!< zero, copied through
    uint8_t reserved3[28];                          //!< zero, copied through
    uint8_t reserved4[28];                          //!< zero, copied through
    int32_t next_id;                                //!< id the next created column gets
    int32_t data_count;                             //!< data columns in use (2)
    int32_t fit_count;                              //!< fit columns in use (2)
    vector_t data[DOC_MAX_COLUMNS];                 //!< voltage (X), current (Y)
    vector_t fit[DOC_MAX_COLUMNS];                  //!< fitted voltage (X), current (Y)
    stats_t stats[DOC_MAX_COLUMNS];                 //!< statistics of each data column
    fit_t fits[DOC_MAX_FITS];                       //!< the fit of the current column
};

// Releases the columns of the record and zeroes it whole.
void docDataClear(doc_data_t& data);

// Sets the header fields of a new document: version, software name,
// description, credit line, build date and time, empty reserved text, and the
// document number.
void docDataSetHeader(doc_data_t& data, int docNumber);

// Deep copy (undo and redo snapshots, duplication, saving). The source must have
// 1 or 2 data columns and 0 to 2 fit columns, each with values, else the copy
// fails. The destination's columns are deleted first; then the header texts, the
// document number, the reserved fields, the note, the next column id and the
// column counts are copied; each column is created with the source's count, id
// and name and duplicated with ml_vector_dup (the formula is not carried); the
// statistics of each data column are copied, and the first (fit column count - 1)
// fit records. Returns 1, or 0 when the copy failed (the destination is then
// left cleared).
int docDataCopy(doc_data_t& dest, const doc_data_t& source);

// The note as text (cut at its field) and the note set from text (cut at 1023
// characters).
QString docDataNote(const doc_data_t& data);
void docDataSetNote(doc_data_t& data, const QString& note);

// The label of a data column's fit counterpart: the data column's `label`
// followed by " - Fit" when the label is shorter than 26 characters, else the
// fit column's own name. Written into `fit`.
void docDataLabelFitColumn(vector_t& fit, const QString& label);

#pragma once
// The "Statistics" dialog (ColumnStatisticsDialog) without its window: the statistics of
// one column of a document, the texts of its read-only boxes and its Copy
// text; and the document's column sort that the datasheet's sort commands call.

#include <QString>
#include <cstdint>

#include "libmath/ml_stats.h"
#include "libmath/ml_vector.h"

class Document;

class ColumnStatistics {
public:
    static constexpr int kMaxPoints = 512;  //!< longest column the dialog takes

    // The boxes' texts in the order of the Copy text after "Points".
    struct Texts {
        QString points, minimum, maximum, sum, mean, median, variance, stdDev, varCoeff, rms,
            skewness, kurtosis;
    };

    // Dialog opening on a column of `doc` and its statistics record (both
    // owned by the document). A missing column or record logs
    // "Cannot show the statistics dialog: invalid column.\r\n", a column of
    // fewer than 1 or more than 512 points "Cannot show the statistics dialog:
    // invalid column dimension.\r\n" (time stamp, error box); both return false
    // (the dialog closes), as does a missing document (no message). Otherwise
    // the status code of the document's status record is cleared, the record's
    // points count set, ml_stats run on all the column's values (masked points
    // included) and the texts made: points as an integer, every other value as
    // the libmath number rule writes it (at most 31 characters). When ml_stats
    // fails the record keeps its values and the texts show them.
    bool open(Document* doc, const vector_t* column, stats_t* record);

    const Texts& texts() const { return m_texts; }

    // Copy: "Points\tMin\tMax\tSum\tMean\tMedian\tVariance\tStdDev\tVarCoeff\tRMS\t
    // Skewness\tKurtosis\r\n", then the points count and the eleven texts
    // separated by tabs, and "\r\n" (plain text; UTF-8 on the clipboard).
    QString copyText() const;

private:
    Texts m_texts;
};

// The document's column sort: table 0 (data columns) or 1 (fit columns),
// the key column's index, ascending (1) or descending (0), and optional
// companion flags (one byte per column: 1 = reorder this column with the key).
// Calls ml_vector_sort over the table's columns up to the first column's last
// index with the document's status record (code cleared first); logs
// "Column sorting done.\r\n" and returns 1, or logs "Column sorting error: "
// with the libmath message and "\r\n" and returns 0 (time stamp, no box). Another
// table or a key outside the table answers 0 without a message.
int sortDocumentColumns(Document& doc, int table, int key, int ascending,
                        const uint8_t* companions);

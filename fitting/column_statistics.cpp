/*
 * Computes a column's statistics for the Statistics dialog, keeps their display texts, and sorts a
 * document table's columns. open checks the column and runs ml_stats into the caller's record
 * through the document host's shared status record. It then formats each result. copyText joins
 * the stored texts, and a failed open returns before changing them, so copyText shows the last
 * successful open. sortDocumentColumns passes the whole table to ml_vector_sort and reports the
 * outcome in the log.
 */
#include "fitting/column_statistics.h"

#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "fitting/box_text.h"

bool ColumnStatistics::open(Document* doc, const vector_t* column, stats_t* record) {
    if (!doc) return false;
    if (!column || !record) {
        reportError(QStringLiteral("Cannot show the statistics dialog: invalid column.\r\n"));
        return false;
    }
    if (column->count < 1 || column->count > kMaxPoints) {
        reportError(
            QStringLiteral("Cannot show the statistics dialog: invalid column dimension.\r\n"));
        return false;
    }
    ml_status& status = doc->host().status();
    // The status record belongs to the host, so its code is cleared first. ml_stats's result is
    // not checked here, so the texts show whatever the record holds afterwards.
    status.code = 0;
    record->points = column->count;
    ml_stats(column->values, column->count, record, status);

    using fitting::numberText;
    // Points is printed as a plain integer; every other value goes through numberText with its
    // default capacity.
    m_texts.points = QString::number(record->points);
    m_texts.minimum = numberText(record->minimum);
    m_texts.maximum = numberText(record->maximum);
    m_texts.sum = numberText(record->sum);
    m_texts.mean = numberText(record->mean);
    m_texts.median = numberText(record->median);
    m_texts.variance = numberText(record->variance);
    m_texts.stdDev = numberText(record->std_dev);
    m_texts.varCoeff = numberText(record->var_coeff);
    m_texts.rms = numberText(record->rms);
    m_texts.skewness = numberText(record->skewness);
    m_texts.kurtosis = numberText(record->kurtosis);
    return true;
}

QString ColumnStatistics::copyText() const {
    const QString tab = QStringLiteral("\t");
    const Texts& t = m_texts;
    return QStringLiteral(
               "Points\tMin\tMax\tSum\tMean\tMedian\tVariance\tStdDev\tVarCoeff\tRMS\tSkewness\t"
               "Kurtosis\r\n") +
           t.points + tab + t.minimum + tab + t.maximum + tab + t.sum + tab + t.mean + tab +
           t.median + tab + t.variance + tab + t.stdDev + tab + t.varCoeff + tab + t.rms + tab +
           t.skewness + tab + t.kurtosis + QStringLiteral("\r\n");
}

int sortDocumentColumns(Document& doc, int table, int key, int ascending,
                        const uint8_t* companions) {
    // Only the data and fit tables can be sorted; any other table id returns 0 without a log line.
    if (table != DOC_TABLE_DATA && table != DOC_TABLE_FIT) return 0;
    int count = 0;
    vector_t* columns = doc.getColumns(table, &count);
    if (!columns || key < 0 || key >= count) return 0;
    ml_status& status = doc.host().status();
    status.code = 0;
    // The last index is one less than the first column's count, so the first column's length sets
    // the span sorted in every column of the table.
    ml_vector_sort(columns, count, key, ascending, companions, columns[0].count - 1, status);
    // Success is judged from the shared status code, which was cleared just before the call.
    if (status.code == 0) {
        logLine(QStringLiteral("Column sorting done.\r\n"));
        return 1;
    }
    logLine(QStringLiteral("Column sorting error: ") +
            QString::fromStdU16String(ml_status_message(status)) + QStringLiteral("\r\n"));
    return 0;
}

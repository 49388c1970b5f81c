// Application's ASCII exchange: the I-V import, the export and the file preview.
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/application.h"
#include "core/safe_file.h"
#include "core/services.h"
#include "libfile/fl_ascii.h"
#include "libfile/fl_text.h"
#include "libmath/ml_number.h"

namespace {

constexpr double kVoltageLimit = 100.0;  // V
constexpr qint64 kPreviewMinSize = 5;
constexpr qint64 kPreviewMaxSize = 63487;
constexpr int kPreviewMaxLines = 512;
constexpr int kPreviewMaxLine = 61;  // characters with the line feed

const char16_t kNotCharacteristic[] =
    u"Current-Voltage data not valid (Please verify the ASCII file content).";
const char16_t kNoCurrent[] =
    u"No current read: every row holds one field (Please verify the ASCII delimiter).";

QString statusText(const ml_status& status) {
    return QString::fromStdU16String(ml_status_message(status));
}

// A usable characteristic: every voltage row has a current; voltages lie in
// [-100, 100] and increase strictly, currents lie within the limit.
bool isCharacteristic(const vector_t* columns, int count, double currentLimit) {
    if (columns == nullptr || count < 2) return false;
    const vector_t& v = columns[0];
    const vector_t& i = columns[1];
    if (v.values == nullptr || i.values == nullptr || v.count < 1 || i.count < v.count)
        return false;
    for (int r = 0; r < v.count; ++r) {
        if (!(v.values[r] >= -kVoltageLimit && v.values[r] <= kVoltageLimit)) return false;
        if (r > 0 && !(v.values[r] > v.values[r - 1])) return false;
        if (!(i.values[r] >= -currentLimit && i.values[r] <= currentLimit)) return false;
    }
    return true;
}

// A sweep measured from high to low voltage (as many tracers run it): when
// every voltage is below the one before, the rows are put in ascending order,
// currents and mask bytes with their voltages. True when it reversed them.
bool reverseDescendingSweep(vector_t* columns, int count) {
    if (columns == nullptr || count < 2) return false;
    vector_t& v = columns[0];
    vector_t& i = columns[1];
    if (v.values == nullptr || i.values == nullptr || v.count < 2 || i.count != v.count)
        return false;
    for (int r = 1; r < v.count; ++r)
        if (!(v.values[r] < v.values[r - 1])) return false;
    for (vector_t* c : {&v, &i}) {
        std::reverse(c->values, c->values + c->count);
        if (c->masks) std::reverse(c->masks, c->masks + c->count);
    }
    return true;
}

// Forward and reverse sweeps in one file (hysteresis): the voltages rise
// strictly to a turning row and then fall strictly to the end, or fall and then
// rise. The turning row (the extreme voltage) is the last of the first sweep;
// the second sweep is every row after it (which may start at the same voltage
// again). Each sweep holds at least kMinSweepRows rows; otherwise the file is
// no file of two sweeps.
struct SweepSplit {
    bool found = false;
    int turn = 0;         //!< last row of the first sweep
    int secondFirst = 0;  //!< first row of the second sweep
    bool firstRising = true;
};

constexpr int kMinSweepRows = 3;

// Only the rows the file gave count: a column that kept points beyond them
// (the reader cuts columns only when more than 2 rows were read) is no file of
// two sweeps.
SweepSplit findTwoSweeps(const vector_t* columns, int count, int rowsRead) {
    SweepSplit split;
    if (columns == nullptr || count < 2) return split;
    const vector_t& v = columns[0];
    const vector_t& i = columns[1];
    const int n = v.count;
    if (v.values == nullptr || i.values == nullptr || n < 2 * kMinSweepRows || i.count != n ||
        n != rowsRead)
        return split;
    const bool rising = v.values[1] > v.values[0];
    auto onward = [&](int r, bool up) {
        return up ? v.values[r] > v.values[r - 1] : v.values[r] < v.values[r - 1];
    };
    if (!onward(1, rising)) return split;
    int turn = 1;
    while (turn + 1 < n && onward(turn + 1, rising)) ++turn;
    if (turn + 1 >= n || turn + 1 < kMinSweepRows) return split;
    const int second = turn + 1;
    for (int r = second + 1; r < n; ++r)
        if (!onward(r, !rising)) return split;
    if (n - second < kMinSweepRows) return split;
    split.found = true;
    split.turn = turn;
    split.secondFirst = second;
    split.firstRising = rising;
    return split;
}

// Keeps rows first..last of both columns (values and mask bytes).
bool keepRows(vector_t* columns, int first, int last, ml_status& status) {
    for (int c = 0; c < 2; ++c) {
        vector_t* column = &columns[c];
        if (last + 1 < column->count) ml_vector_rem(column, last + 1, column->count - 1, status);
        if (status.code == 0 && first > 0) ml_vector_rem(column, 0, first - 1, status);
        if (status.code != 0) return false;
    }
    return true;
}

}  // namespace

bool isPhotocurrentPositive(const vector_t& voltage, const vector_t& current) {
    const int n = std::min(voltage.count, current.count);
    if (voltage.values == nullptr || current.values == nullptr || n < 2) return false;
    int first = 0, last = n - 1;
    for (int k = 1; k < n; ++k) {
        if (voltage.values[k] < voltage.values[first]) first = k;
        if (voltage.values[k] > voltage.values[last]) last = k;
    }
    return current.values[first] > 0 && current.values[last] < current.values[first];
}

bool Application::importIvFile(const QString& path, vector_t* columns, int columnCount, int* rowsRead,
                             char16_t* note) {
    m_status.code = 0;
    m_lastImportSweeps = 1;
    m_lastImportPath = path;
    QString sweepNote;
    int rows = 0;
    int columnsRead = 0;
    const int read = fl_import_asciiv(columns, path.toStdU16String(), columnCount, &rows, note,
                                      m_options.delimiter, m_options.rows_to_skip,
                                      m_options.read_titles, m_status, &columnsRead);
    if (rowsRead) *rowsRead = rows;
    bool valid = false;
    bool reversed = false;
    if (read > 0 && m_status.code == 0) {
        // Rows of one field (a one-column file, or another delimiter than the
        // file's) give voltages only: the currents would stay as they were.
        if (columnsRead < 2) {
            ml_status_set_message(m_status, kNoCurrent);
        } else {
            if (m_importCurrentScale != 1 && columnCount >= 2 && columns[1].values)
                for (int r = 0; r < columns[1].count; ++r)
                    columns[1].values[r] *= m_importCurrentScale;
            const SweepSplit split = findTwoSweeps(columns, columnCount, rows);
            if (split.found) {
                const int rowCount = columns[0].count;
                const bool second = m_importSweep == 2;
                const int first = second ? split.secondFirst : 0;
                const int last = second ? rowCount - 1 : split.turn;
                const bool forward = split.firstRising != second;
                sweepNote = QStringLiteral(
                                "The file holds two sweeps (%1 then %2): the %3 (%4, rows %5 to "
                                "%6 of the data) was taken.\r\n")
                                .arg(split.firstRising ? QStringLiteral("forward")
                                                       : QStringLiteral("reverse"))
                                .arg(split.firstRising ? QStringLiteral("reverse")
                                                       : QStringLiteral("forward"))
                                .arg(second ? QStringLiteral("second") : QStringLiteral("first"))
                                .arg(forward ? QStringLiteral("forward") : QStringLiteral("reverse"))
                                .arg(first + 1)
                                .arg(last + 1);
                m_lastImportSweeps = 2;
                keepRows(columns, first, last, m_status);
            }
            if (m_status.code == 0) {
                reversed = reverseDescendingSweep(columns, columnCount);
                valid = isCharacteristic(columns, columnCount, m_importCurrentLimit);
            }
            if (!valid && m_status.code == 0) ml_status_set_message(m_status, kNotCharacteristic);
        }
    }
    const QString message = statusText(m_status);
    if (!valid) {
        m_lastImportSweeps = 1;
        m_log.reportError(message);
        m_log.logContinuation(QStringLiteral("\r\n"));
        return false;
    }
    ml_vector_set_text(columns[0].label, ML_VECTOR_LABEL_LEN, u"V (V)");
    ml_vector_set_text(columns[0].format, ML_VECTOR_FORMAT_LEN, u"%.9f");
    ml_vector_set_text(columns[1].label, ML_VECTOR_LABEL_LEN, u"I (A)");
    ml_vector_set_text(columns[1].format, ML_VECTOR_FORMAT_LEN, u"%.5e");
    m_log.logLine(message);
    m_log.logContinuation(QStringLiteral("\r\n"));
    if (!sweepNote.isEmpty()) m_log.logContinuation(sweepNote);
    // A tracer's file in the other sign convention: the user decides (the
    // second sweep of a file takes the answer given for the first).
    if (m_importSignQuestion && isPhotocurrentPositive(columns[0], columns[1])) {
        UiServices* ui = m_log.services();
        bool turn = false;
        if (m_importSweep == 2 && m_lastSignAnswer.has_value()) {
            turn = *m_lastSignAnswer;
        } else if (ui != nullptr) {
            turn = ui->askYesNo(
                nullptr,
                QStringLiteral("The photocurrent of this file is positive (the current falls from "
                               "the lowest voltage towards open circuit).\r\nTurn the sign of "
                               "the currents into the program's convention ?"),
                ui->mainWindowTitle());
        }
        m_lastSignAnswer = turn;
        if (turn) {
            // (0 - I: a current of 0 stays +0, not -0.)
            for (int r = 0; r < columns[1].count; ++r)
                columns[1].values[r] = 0.0 - columns[1].values[r];
            m_log.logContinuation(
                QStringLiteral("The photocurrent was positive: the currents were taken "
                               "with the other sign.\r\n"));
        }
    }
    if (reversed)
        m_log.logContinuation(
            QStringLiteral("The voltages were in descending order: the rows were "
                           "put in ascending order.\r\n"));
    return true;
}

bool Application::exportIvFile(const QString& path, const vector_t* columns, int columnCount) {
    m_status.code = 0;
    const int rows = fl_export_asciiv(path.toStdU16String(), columns, columnCount,
                                      m_options.delimiter, m_status);
    const bool ok = rows > 0 && m_status.code == 0;
    if (ok)
        m_log.logLine(statusText(m_status));
    else
        m_log.reportError(statusText(m_status));
    m_log.logContinuation(QStringLiteral("\r\n"));
    return ok;
}

int Application::previewTextFile(const QString& path, TextSink* box, int* linesRead,
                               bool windowsLineEnds) {
    m_log.logLine(QStringLiteral("Data reading...\r\n"));
    m_operationInProgress = 1;
    m_shell->announce(QStringLiteral("Operation in progress..."));
    auto finish = [this](int result) {
        m_operationInProgress = 0;
        m_shell->announce(QStringLiteral("Done."));
        return result;
    };
    auto fail = [this, &finish](const QString& text) {
        m_log.reportError(text);
        return finish(0);
    };

    if (box == nullptr) return fail(QStringLiteral("Couldn't read file: invalid data.\r\n"));
    if (path.size() < 5 || path.size() > 256)
        return fail(QStringLiteral("Couldn't read file: invalid file name.\r\n"));
    // A folder, pipe or device is no text file (and a pipe would block the opening).
    QFile file;
    QString why;
    if (!openRegularFile(file, path, &why))
        return fail(QStringLiteral("Couldn't read file: %1\r\n").arg(why));
    const qint64 size = file.size();
    if (size < kPreviewMinSize || size > kPreviewMaxSize)
        return fail(QStringLiteral("Couldn't read file: invalid size.\r\n"));
    const QByteArray bytes = file.read(size);
    if (bytes.size() != size) return fail(QStringLiteral("Couldn't read text file.\r\n"));

    const std::u16string text = fl_decode_text(std::string_view(bytes.constData(), bytes.size()));
    const QString lineEnd = windowsLineEnds ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString shown;
    int lines = 0;
    size_t pos = 0;
    while (pos < text.size() && lines < kPreviewMaxLines) {
        size_t end = text.find(u'\n', pos);
        const size_t next = end == std::u16string::npos ? text.size() : end + 1;
        if (end == std::u16string::npos) end = text.size();
        size_t contentEnd = end;
        if (contentEnd > pos && text[contentEnd - 1] == u'\r') --contentEnd;
        ++lines;
        const size_t length = contentEnd - pos + 1;  // with its line feed
        if (length < 2 || length > kPreviewMaxLine) break;
        shown += QString::fromStdU16String(text.substr(pos, contentEnd - pos)) + lineEnd;
        pos = next;
    }
    box->setText(shown);
    box->moveCaretToEnd();
    m_log.logLine(QStringLiteral("Text file read: %1 lines.\r\n").arg(lines));
    if (linesRead) *linesRead = lines;
    return finish(1);
}

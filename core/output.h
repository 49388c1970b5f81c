#pragma once
// The output log and the status-bar text: how every part of the program
// reports progress and failures.
//
// write (text, options):
//   - nothing happens while the main window does not exist or is hidden, or when
//     the output window cannot be created (the text is not even logged);
//   - a text of fewer than 2 or more than 256 characters is ignored;
//   - a log longer than 8192 characters loses its first 256 characters and then
//     everything up to and including the next line feed;
//   - with a time stamp, the libmath status code is set back to 0 and
//     "[hh:mm:ss] " (local time) is written before the text;
//   - the output window shows the whole log;
//   - with a message box the text, less one trailing line end (see
//     cutLineEnd), is shown in a box captioned with the main window's title,
//     with the options' icon;
//   - with a status pane the same cut text goes to that pane.
// Callers pass texts ending in "\r\n". The usual forms have their own names:
// reportError (time stamp, error box), reportWarning (time stamp, warning
// box), logLine (time stamp only) and logContinuation (neither: a line that
// goes on from the previous one).
//
// showStatusMessage (text, pane): while the main window exists and is shown and the
// text has at most 256 characters: a text of fewer than 2 characters empties the
// pane, any other text goes to it cut like a message box's text.
//
// The log belongs to the application. The free functions (writeOutput, reportError,
// reportWarning, logLine, logContinuation, showStatusMessage) write to the calling thread's
// log: the one installed for the thread with ScopedOutputLog, else the process's
// (setProcessOutputLog). With neither, they do nothing.

#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

#include "core/services.h"
#include "libmath/ml_status.h"

// What the output log does with a text besides adding it to the log.
struct OutputOptions {
    static constexpr int kNoStatusPane = -1;

    bool timeStamp = false;                 //!< "[hh:mm:ss] " before it; clears the status code
    std::optional<MessageIcon> messageBox;  //!< also shown in a box with this icon
    int statusPane = kNoStatusPane;         //!< also shown in this status pane (>= 0)
};

class OutputLog {
public:
    static constexpr int kMaxLogLength = 8192;  //!< the log is trimmed beyond this
    static constexpr int kTrimLength = 256;     //!< characters removed first when trimming
    static constexpr int kMaxTextLength = 256;  //!< longest text accepted
    static constexpr int kMinTextLength = 2;    //!< shortest text accepted

    using Clock = std::function<QTime()>;

    // `services` and `status` may be null (no window: nothing is logged; no
    // status record: nothing is cleared). Neither is owned.
    explicit OutputLog(UiServices* services = nullptr, ml_status* status = nullptr);

    void setServices(UiServices* services) { m_services = services; }
    UiServices* services() const { return m_services; }
    void setStatus(ml_status* status) { m_status = status; }
    ml_status* status() const { return m_status; }
    // The local time used for time stamps (QTime::currentTime by default).
    void setClock(Clock clock);

    void write(const QString& text, const OutputOptions& options);
    // A time-stamped entry also shown in a box with the error or warning icon.
    void reportError(const QString& text);
    void reportWarning(const QString& text);
    // A time-stamped entry of the log alone.
    void logLine(const QString& text);
    // An entry without time stamp, going on from the previous one.
    void logContinuation(const QString& text);
    void statusMessage(const QString& text, int pane);

    // The accumulated log.
    const QString& text() const { return m_log; }
    // The log split at its line ends ("\r\n" or "\n"), without a last empty line.
    QStringList lines() const;
    void clear() { m_log.clear(); }

    // A text less its line end for a box or a pane: it ends before its
    // second-last character when that is a carriage return or a line feed,
    // otherwise before its last character when that is one.
    static QString cutLineEnd(const QString& text);

private:
    UiServices* m_services;
    ml_status* m_status;
    Clock m_clock;
    QString m_log;
};

// The process's log (the application's); null clears it. Not owned.
void setProcessOutputLog(OutputLog* log);
// The log that the free functions write to on the calling thread (may be null).
OutputLog* currentOutputLog();

// Makes `log` the calling thread's log for the lifetime of the guard (the
// command line's parallel jobs each keep their own log).
class ScopedOutputLog {
public:
    explicit ScopedOutputLog(OutputLog* log);
    ~ScopedOutputLog();
    ScopedOutputLog(const ScopedOutputLog&) = delete;
    ScopedOutputLog& operator=(const ScopedOutputLog&) = delete;

private:
    OutputLog* m_previous;
};

// The calling thread's log's write, reportError, ... (nothing without a log).
void writeOutput(const QString& text, const OutputOptions& options);
void reportError(const QString& text);
void reportWarning(const QString& text);
void logLine(const QString& text);
void logContinuation(const QString& text);
void showStatusMessage(const QString& text, int pane);

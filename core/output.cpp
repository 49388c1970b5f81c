/*
 * Keeps the output log's text and sends each entry to the output window, and optionally to a
 * message box and a status pane, all through UiServices. OutputLog::write is the one path for
 * entries; the named reporters only choose its options. The free functions pick a log per thread:
 * a ScopedOutputLog guard sets a thread_local pointer that overrides the process-wide atomic one,
 * and it restores the previous pointer on destruction, so guards can nest.
 */
#include "core/output.h"

#include <atomic>

#include "core/services.h"

namespace {

// Atomic because any thread may read it through currentOutputLog while another thread installs or
// clears it.
std::atomic<OutputLog*> g_processLog{nullptr};
thread_local OutputLog* t_threadLog = nullptr;

bool isLineEnd(QChar c) {
    return c == u'\r' || c == u'\n';
}

}  // namespace

OutputLog::OutputLog(UiServices* services, ml_status* status)
    : m_services(services), m_status(status), m_clock([] { return QTime::currentTime(); }) {}

void OutputLog::setClock(Clock clock) {
    m_clock = clock ? std::move(clock) : Clock([] { return QTime::currentTime(); });
}

QString OutputLog::cutLineEnd(const QString& text) {
    const qsizetype n = text.size();
    // Example: for "abc\r\n" (n=5), text[3] is '\r', so "abc" is returned; for "abc\n" (n=4),
    // text[2] is 'c' and text[3] is '\n', so "abc" is returned as well.
    if (n >= 2 && isLineEnd(text[n - 2])) return text.left(n - 2);
    if (n >= 1 && isLineEnd(text[n - 1])) return text.left(n - 1);
    return text;
}

void OutputLog::write(const QString& text, const OutputOptions& options) {
    if (!m_services || !m_services->mainWindowExists() || !m_services->mainWindowVisible()) return;
    if (!m_services->ensureOutputWindow()) return;
    if (text.size() < kMinTextLength || text.size() > kMaxTextLength) return;

    // Trimming comes before the new text is appended, so the log can exceed 8192 by up to one
    // entry. Cutting through the next line feed makes the kept log start at the beginning of a
    // line.
    if (m_log.size() > kMaxLogLength) {
        m_log.remove(0, kTrimLength);
        const qsizetype lf = m_log.indexOf(u'\n');
        if (lf >= 0) m_log.remove(0, lf + 1);
    }
    if (options.timeStamp) {
        // Only a time-stamped entry resets the libmath status code, and only when a status record
        // is attached.
        if (m_status) m_status->code = 0;
        const QTime now = m_clock();
        m_log += QStringLiteral("[%1:%2:%3] ")
                     .arg(now.hour(), 2, 10, QLatin1Char('0'))
                     .arg(now.minute(), 2, 10, QLatin1Char('0'))
                     .arg(now.second(), 2, 10, QLatin1Char('0'));
    }
    m_log += text;
    m_services->showOutputLog(m_log);

    if (options.messageBox)
        m_services->messageBox(nullptr, cutLineEnd(text), m_services->mainWindowTitle(),
                               *options.messageBox);
    if (options.statusPane >= 0)
        m_services->setStatusPaneText(options.statusPane, cutLineEnd(text));
}

void OutputLog::reportError(const QString& text) {
    write(text, {.timeStamp = true, .messageBox = MessageIcon::Error});
}

void OutputLog::reportWarning(const QString& text) {
    write(text, {.timeStamp = true, .messageBox = MessageIcon::Warning});
}

void OutputLog::logLine(const QString& text) {
    OutputOptions options;
    options.timeStamp = true;
    write(text, options);
}

void OutputLog::logContinuation(const QString& text) {
    write(text, {});
}

void OutputLog::statusMessage(const QString& text, int pane) {
    if (!m_services || !m_services->mainWindowExists() || !m_services->mainWindowVisible()) return;
    if (text.size() > kMaxTextLength) return;
    // A text that is too short still reaches the pane, as an empty string, so a one-character
    // message clears the pane.
    if (text.size() < kMinTextLength)
        m_services->setStatusPaneText(pane, QString());
    else
        m_services->setStatusPaneText(pane, cutLineEnd(text));
}

QStringList OutputLog::lines() const {
    QString normalised = m_log;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList out = normalised.split(u'\n');
    // Without this, a log ending in a line end would give a trailing empty element.
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

void setProcessOutputLog(OutputLog* log) {
    g_processLog.store(log);
}

OutputLog* currentOutputLog() {
    return t_threadLog ? t_threadLog : g_processLog.load();
}

ScopedOutputLog::ScopedOutputLog(OutputLog* log) : m_previous(t_threadLog) {
    t_threadLog = log;
}

ScopedOutputLog::~ScopedOutputLog() {
    t_threadLog = m_previous;
}

void writeOutput(const QString& text, const OutputOptions& options) {
    if (OutputLog* log = currentOutputLog()) log->write(text, options);
}

void reportError(const QString& text) {
    if (OutputLog* log = currentOutputLog()) log->reportError(text);
}

void reportWarning(const QString& text) {
    if (OutputLog* log = currentOutputLog()) log->reportWarning(text);
}

void logLine(const QString& text) {
    if (OutputLog* log = currentOutputLog()) log->logLine(text);
}

void logContinuation(const QString& text) {
    if (OutputLog* log = currentOutputLog()) log->logContinuation(text);
}

void showStatusMessage(const QString& text, int pane) {
    if (OutputLog* log = currentOutputLog()) log->statusMessage(text, pane);
}

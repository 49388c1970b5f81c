/*
 * Holds the calculator console as a single text whose last line is the prompt and the typed input.
 * enter() passes that input to the line interpreter, appends the answer and a new prompt, and
 * trims the oldest lines past kTextLimit. The history list and its cursor are kept beside the
 * text; setInput rewrites the last line for Up and Down. Files are read and written one byte per
 * character with CR LF breaks. Saving, replaying and the history file reuse the same line limits,
 * and replay feeds the file's prompt lines back through run().
 */
#include "console/console_session.h"

#include <QFile>
#include <QFileInfo>

#include "console/line_interpreter.h"
#include "core/output.h"
#include "core/safe_file.h"
#include "core/services.h"

namespace {

// One byte per character, as the console's files hold them.
QByteArray eightBit(const QString& text) {
    // Latin-1 characters keep their byte, so 'é' (U+00E9) is written as 0xE9; anything beyond
    // U+00FF, such as '€', becomes '?'.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) bytes.append(c.unicode() < 256 ? static_cast<char>(c.unicode()) : '?');
    return bytes;
}

// The lines of an 8-bit file: a CR LF pair or a lone LF ends a line; `ended`
// tells for each line whether a line break followed it.
QStringList splitLines(const QByteArray& bytes, std::vector<bool>* ended = nullptr) {
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        // "ab\r\ncd" gives "ab" (ended) and "cd" (not ended). A final "\n" adds no empty line
        // after it, and a CR without a following LF stays in the line.
        qsizetype end = bytes.indexOf('\n', start);
        const bool hasBreak = end >= 0;
        if (!hasBreak) end = bytes.size();
        qsizetype stop = end;
        if (hasBreak && stop > start && bytes[stop - 1] == '\r') --stop;
        lines.append(QString::fromLatin1(bytes.constData() + start, stop - start));
        if (ended) ended->push_back(hasBreak);
        start = end + 1;
    }
    return lines;
}

}  // namespace

ConsoleSession::ConsoleSession(LineInterpreter& interpreter)
    : m_interpreter(interpreter), m_text(prompt()) {}

int ConsoleSession::inputStart() const {
    // Assumes the last line starts with the prompt, as every path that writes m_text leaves it.
    return static_cast<int>(m_text.lastIndexOf(u'\n') + 1 + prompt().size());
}

QString ConsoleSession::input() const {
    const qsizetype lineStart = m_text.lastIndexOf(u'\n') + 1;
    const QString line = m_text.mid(lineStart);
    return line.startsWith(prompt()) ? line.mid(prompt().size()) : QString();
}

void ConsoleSession::setInput(const QString& input) {
    const qsizetype lineStart = m_text.lastIndexOf(u'\n') + 1;
    // maxInput() (252 characters) plus the 2-character prompt keeps the line within kMaxLine, so
    // the enter() that follows accepts it.
    QString typed = input.left(maxInput());
    // The input is one line.
    typed.replace(u'\r', u' ').replace(u'\n', u' ');
    m_text.truncate(lineStart);
    m_text += prompt() + typed;
}

bool ConsoleSession::enter() {
    const qsizetype lineStart = m_text.lastIndexOf(u'\n') + 1;
    const QString line = m_text.mid(lineStart);
    if (line.isEmpty() || line.size() > kMaxLine || line.size() < prompt().size() ||
        !line.startsWith(prompt()))
        return false;
    QString input = line.mid(prompt().size());
    const QString entry = input;
    // The ';' is removed only for the run; the history keeps the entry as typed, ';' included.
    const bool silent = input.endsWith(u';');
    if (silent) input.chop(1);

    QString answer;
    m_interpreter.run(input, answer);
    if (!silent && !answer.isEmpty()) m_text += u'\n' + answer;
    if (!entry.isEmpty()) addToHistory(entry);
    // Puts the cursor one past the newest entry, so the next Up shows the newest.
    m_historyCursor = static_cast<int>(m_history.size());
    m_text += u'\n' + prompt();
    trimText();
    return true;
}

bool ConsoleSession::run(const QString& input) {
    setInput(input);
    return enter();
}

void ConsoleSession::addToHistory(const QString& entry) {
    // The oldest entry is dropped at 16 entries; duplicate entries are kept.
    if (m_history.size() >= kHistorySize) m_history.removeFirst();
    m_history.append(entry);
}

void ConsoleSession::trimText() {
    if (m_text.size() <= kTextLimit) return;
    // Drop whole lines from the top until the text fits; the last line stays.
    qsizetype cut = m_text.size() - kTextLimit;
    const qsizetype lastLine = m_text.lastIndexOf(u'\n') + 1;
    // Searching from cut-1 lets a break sitting exactly at the cut point end the removal there.
    // Example: 8200 characters give cut 8, so removal reaches the first '\n' at index 7 or later.
    // With no later break, everything before the last line goes.
    qsizetype at = m_text.indexOf(u'\n', cut - 1);
    if (at < 0 || at + 1 > lastLine) at = lastLine - 1;
    m_text.remove(0, at + 1);
}

void ConsoleSession::historyUp() {
    const int n = static_cast<int>(m_history.size());
    if (n == 0) return;
    // With 3 entries, starting from cursor 3 (just after Enter), Up gives 2, 1, 0 and then wraps
    // back to 2.
    m_historyCursor = m_historyCursor <= 0 || m_historyCursor > n ? n - 1 : m_historyCursor - 1;
    setInput(m_history[m_historyCursor]);
}

void ConsoleSession::historyDown() {
    const int n = static_cast<int>(m_history.size());
    if (n == 0) return;
    // Starting from cursor 3 (just after Enter), Down jumps to the oldest entry (0). From the
    // newest (2) it also wraps to 0.
    m_historyCursor = m_historyCursor < 0 || m_historyCursor >= n - 1 ? 0 : m_historyCursor + 1;
    setInput(m_history[m_historyCursor]);
}

void ConsoleSession::loadHistory(const QString& path) {
    QFile file;
    if (!openRegularFile(file, path)) return;
    const qint64 size = file.size();
    // A missing, unreadable or badly sized file returns before clear(), so the current history
    // stays.
    if (size < 2 || size > kMaxHistoryBytes) return;
    std::vector<bool> ended;
    const QStringList lines = splitLines(file.readAll(), &ended);
    m_history.clear();
    // The limit of 16 counts file lines, so a skipped line still takes one of the 16 places.
    for (qsizetype i = 0; i < lines.size() && i < kHistorySize; ++i) {
        const qsizetype n = lines[i].size();
        const bool ok = ended[static_cast<size_t>(i)] ? n >= 1 && n <= kMaxLine
                                                       : n >= 2 && n <= kMaxLine + 1;
        if (ok) m_history.append(lines[i]);
    }
    m_historyCursor = static_cast<int>(m_history.size());
}

bool ConsoleSession::storeHistory(const QString& path) const {
    // One entry or none deletes the file, and that counts as success.
    if (m_history.size() < 2) {
        QFile::remove(path);
        return true;
    }
    SafeFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (const QString& entry : m_history) file.write(eightBit(entry) + "\r\n");
    return file.commit();
}

void ConsoleSession::reset() {
    m_history.clear();
    m_historyCursor = 0;
    m_text = prompt();
    m_interpreter.state().resetVariables();
}

bool ConsoleSession::save(const QString& path) {
    const QStringList lines = m_text.split(u'\n');
    if (lines.size() > kMaxSavedLines) {
        reportWarning(QStringLiteral("Cannot save console content.\r\n"));
        return false;
    }
    SafeFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        reportError(QStringLiteral("Cannot save console file: %1\r\n").arg(file.errorString()));
        return false;
    }
    // Lines shorter than 3 characters are left out, which includes a bare "$ " prompt and blank
    // lines. The logged count is every line of the text, not only those written.
    for (const QString& line : lines)
        if (line.size() >= 3 && line.size() <= kMaxLine + 1) file.write(eightBit(line) + "\r\n");
    if (!file.commit()) {
        reportWarning(QStringLiteral("Cannot save console content.\r\n"));
        return false;
    }
    logLine(QStringLiteral("Console file saved: %1 lines.\r\n").arg(lines.size()));
    return true;
}

bool ConsoleSession::replay(const QString& path) {
    QFile file;
    QString why;
    if (!openRegularFile(file, path, &why)) {
        reportWarning(QStringLiteral("Cannot read console file: %1\r\n").arg(why));
        return false;
    }
    // Reset comes before the size and read checks, so a refused file still leaves the console,
    // history and variables cleared.
    reset();
    const qint64 size = file.size();
    if (size < kMinReplayBytes || size > kMaxReplayBytes) {
        reportWarning(QStringLiteral("Cannot read console file: invalid size.\r\n"));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != size) {
        reportWarning(QStringLiteral("Cannot read console file.\r\n"));
        return false;
    }
    int taken = 0;
    for (const QString& line : splitLines(bytes)) {
        // The line count includes answer lines; only lines starting with '$' run. Each run adds
        // its answer and history entry exactly as typed input would.
        if (taken >= kMaxReplayLines || line.size() < 2 || line.size() > kMaxLine + 1) break;
        ++taken;
        if (line.startsWith(prompt().front())) run(line.mid(prompt().size()));
    }
    logLine(QStringLiteral("Console file read: %1 lines.\r\n").arg(taken));
    return true;
}

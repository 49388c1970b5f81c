#pragma once
// The calculator console without its window: the terminal text (the last
// line holds the prompt "$ " and the line being typed), Enter through the
// line interpreter, the history of the last 16 lines with its file
// "ConsoleHistory.par", saving the console's text and replaying the command
// lines of such a file, and Reset.
//
// The window (console/widgets) shows text() and keeps the user's edits to the
// input after the prompt; everything else happens here. Lines are separated by
// "\n" in the text; files use CR LF and one byte per character (characters
// beyond Latin-1 are written as '?').
//
// File problems are logged with a time stamp: "Console file saved: %d
// lines." and "Console file read: %d lines." to the log only, "Cannot save
// console file: %s" with an error box, the other failures with a warning box.

#include <QString>
#include <QStringList>

class LineInterpreter;

class ConsoleSession {
public:
    static constexpr int kTextLimit = 8192;     //!< characters the console text holds
    static constexpr int kHistorySize = 16;     //!< lines the history keeps
    static constexpr int kMaxLine = 254;        //!< longest last line Enter takes
    static constexpr int kMaxSavedLines = 1024; //!< a longer console is not saved
    static constexpr int kMaxReplayLines = 1024;
    static constexpr qint64 kMinReplayBytes = 5;
    static constexpr qint64 kMaxReplayBytes = 262144;
    static constexpr qint64 kMaxHistoryBytes = 4096;

    static QString prompt() { return QStringLiteral("$ "); }
    static QString historyFileName() { return QStringLiteral("ConsoleHistory.par"); }

    // Works with `interpreter`, which must outlive the session. The text starts
    // with the prompt.
    explicit ConsoleSession(LineInterpreter& interpreter);

    // ---- the text ----
    QString text() const { return m_text; }
    // The typed part of the last line (after the prompt).
    QString input() const;
    // Replaces the typed part of the last line; cut to what Enter can take.
    void setInput(const QString& input);
    // Where the typed part starts in text().
    int inputStart() const;
    // The longest input the last line can hold.
    static int maxInput() { return kMaxLine - static_cast<int>(prompt().size()); }

    // Enter: the input runs through the line interpreter (a trailing ';' runs
    // it silently), its answer is written on the next line, a non-empty input
    // goes into the history, and a new prompt follows. When the text grows
    // past 8192 characters its oldest lines are dropped. Returns false (and
    // changes nothing) when the last line is too long or lacks the prompt.
    bool enter();
    // Types `input` into the last line and runs it, as Enter does.
    bool run(const QString& input);

    // ---- history ----
    const QStringList& history() const { return m_history; }
    // Up: the previous entry (from the first, the newest) into the input.
    void historyUp();
    // Down: the next entry (from the newest, the first) into the input.
    void historyDown();
    // Reads the history file: when it exists and holds 2 to 4096 bytes, each
    // line of 1 to 254 characters (2 to 255 for a last line without a line
    // break) is an entry, at most 16; other lines are skipped.
    void loadHistory(const QString& path);
    // Writes the history file (one entry per line) when 2 to 16 entries are
    // kept; otherwise deletes it. False when it cannot be written.
    bool storeHistory(const QString& path) const;

    // ---- commands ----
    // Reset: the history emptied, the text back to the prompt, the calculator
    // variables reset (value 0, unset, names back to their letters).
    void reset();
    // Save As: every line of 3 to 255 characters, CR LF after each. A text of
    // more than 1024 lines is not saved ("Cannot save console content.").
    bool save(const QString& path);
    // Open: the console is reset, then every line of the file that starts with
    // '$' is run as typed (its text after the prompt); answers are skipped.
    // Reading stops at the end, at the 1025th line or at a line of fewer than
    // 2 or more than 255 characters. A file of fewer than 5 or more than
    // 262144 bytes is refused after the reset.
    bool replay(const QString& path);

    int lineCount() const { return static_cast<int>(m_text.count(u'\n')) + 1; }

private:
    void addToHistory(const QString& entry);
    void trimText();

    LineInterpreter& m_interpreter;
    QString m_text;
    QStringList m_history;
    int m_historyCursor = 0;
};

/*
 * Exercises ConsoleSession over a LineInterpreter. It covers the console text with its "$ "
 * prompts, the input line, the sixteen-entry history and its file, saving the text to a file and
 * replaying a saved file. The Console fixture gives each test a fresh CalculatorState, a recording
 * UI for message boxes, an output log on the state's status and a temporary directory. path, write
 * and read reach files in that directory, and logged drops the time stamps from the log lines.
 */
#include "console/console_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <string>

#include "console/line_interpreter.h"
#include "core/output.h"
#include "core/recording_services.h"
#include "tests/support/test_support.h"

namespace {

// Members are built in declaration order: the interpreter after state, the console after the
// interpreter, and the log after ui and state.
struct Console : ::testing::Test {
    CalculatorState state;
    LineInterpreter interpreter{state};
    ConsoleSession console{interpreter};
    RecordingServices ui;
    OutputLog log{&ui, &state.status};
    ScopedOutputLog scope{&log};
    jmtest::TempDir dir;

    QString path(const char* name) { return QString::fromStdString(dir.file(name).string()); }
    void write(const char* name, const std::string& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    std::string read(const char* name) { return jmtest::readFile(dir.file(name)); }
    // The log's lines without their time stamps.
    QStringList logged() const {
        QStringList out;
        // Pieces come from splitting on CRLF, with empty ones dropped; section(' ', 1) keeps
        // everything after the first blank-separated field.
        for (QString line : log.text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            out << line.section(u' ', 1);
        return out;
    }
};

TEST_F(Console, EnterWritesTheAnswerAndANewPrompt) {
    EXPECT_EQ(console.text(), QStringLiteral("$ "));
    EXPECT_TRUE(console.run(QStringLiteral("1+2")));
    EXPECT_EQ(console.text(), QStringLiteral("$ 1+2\n3\n$ "));
    EXPECT_EQ(console.input(), QString());

    // A trailing ';' runs silently, and the history keeps it.
    EXPECT_TRUE(console.run(QStringLiteral("a=5;")));
    // The trailing ';' writes no answer line, yet the assignment still runs.
    EXPECT_TRUE(console.text().endsWith(QStringLiteral("$ 1+2\n3\n$ a=5;\n$ ")));
    EXPECT_EQ(console.history(), (QStringList{QStringLiteral("1+2"), QStringLiteral("a=5;")}));
    EXPECT_TRUE(state.slot('a').set);
    EXPECT_EQ(state.slot('a').value, 5.0);

    // An empty line gives a new prompt and no history entry.
    EXPECT_TRUE(console.run(QString()));
    EXPECT_TRUE(console.text().endsWith(QStringLiteral("\n$ ")));
    EXPECT_EQ(console.history().size(), 2);
}

TEST_F(Console, InputIsCutToWhatTheLineHolds) {
    console.setInput(QString(400, u'1'));
    EXPECT_EQ(console.input().size(), ConsoleSession::maxInput());
    console.setInput(QStringLiteral("1\n+2"));
    // The line break becomes a blank, and the input starts at 2, after "$ ".
    EXPECT_EQ(console.input(), QStringLiteral("1 +2"));
    EXPECT_EQ(console.inputStart(), 2);
}

TEST_F(Console, HistoryKeepsSixteenAndWraps) {
    for (int i = 1; i <= 17; ++i) console.run(QString::number(i));
    ASSERT_EQ(console.history().size(), 16);
    // Seventeen runs push out the oldest entry, "1". Moving past either end wraps: down from the
    // newest gives the oldest, and up from the oldest gives the newest.
    EXPECT_EQ(console.history().front(), QStringLiteral("2"));
    console.historyUp();
    EXPECT_EQ(console.input(), QStringLiteral("17"));
    console.historyDown();  // from the newest to the first
    EXPECT_EQ(console.input(), QStringLiteral("2"));
    console.historyUp();  // from the first to the newest
    EXPECT_EQ(console.input(), QStringLiteral("17"));
    console.historyUp();
    EXPECT_EQ(console.input(), QStringLiteral("16"));
}

TEST_F(Console, LongSessionsDropTheirOldestLines) {
    // 1500 runs give about 3000 lines, far over the limit; the text is cut at a line start, either
    // a prompt or the answer "2".
    for (int i = 0; i < 1500; ++i) console.run(QStringLiteral("1+1"));
    EXPECT_LE(console.text().size(), ConsoleSession::kTextLimit);
    // Whole lines go.
    EXPECT_TRUE(console.text().startsWith(QStringLiteral("$ 1+1\n")) ||
                console.text().startsWith(QStringLiteral("2\n$ 1+1\n")));
    EXPECT_TRUE(console.text().endsWith(QStringLiteral("\n$ ")));
}

TEST_F(Console, HistoryFileRoundTripAndLimits) {
    const QString file = path("ConsoleHistory.par");
    console.run(QStringLiteral("1+2"));
    console.run(QStringLiteral("b=3"));
    ASSERT_TRUE(console.storeHistory(file));
    // Each entry is written followed by CRLF.
    EXPECT_EQ(read("ConsoleHistory.par"), "1+2\r\nb=3\r\n");

    ConsoleSession again(interpreter);
    again.loadHistory(file);
    EXPECT_EQ(again.history(), console.history());
    again.historyUp();
    EXPECT_EQ(again.input(), QStringLiteral("b=3"));

    // One entry is not kept: the file goes.
    ConsoleSession one(interpreter);
    one.run(QStringLiteral("4"));
    // A one-entry history removes the file instead of writing it.
    ASSERT_TRUE(one.storeHistory(file));
    EXPECT_FALSE(QFile::exists(file));

    struct Case {
        const char* name;
        std::string bytes;
        QStringList entries;
    } const cases[] = {
        {"empty lines and an overlong one are skipped",
         "x\r\n\r\n" + std::string(255, '1') + "\r\ny\n", {"x", "y"}},
        {"a last line without a break needs two characters", "ab\r\nc", {"ab"}},
        {"at most sixteen lines are read", "1\n2\n3\n4\n5\n6\n7\n8\n9\na\nb\nc\nd\ne\nf\ng\nh\ni\n",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d", "e", "f", "g"}},
        {"a file over 4096 bytes is ignored", std::string(4097, 'x'), {}},
        {"a one-byte file is ignored", "x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("h.par", c.bytes);
        ConsoleSession s(interpreter);
        s.loadHistory(path("h.par"));
        EXPECT_EQ(s.history(), c.entries);
    }
}

TEST_F(Console, ResetClearsTextHistoryAndVariables) {
    console.run(QStringLiteral("speed=3"));
    // "speed" took slot a, so reset must bring it back unset and named "a".
    ASSERT_EQ(state.namedCount, 1);
    console.reset();
    EXPECT_EQ(console.text(), QStringLiteral("$ "));
    EXPECT_TRUE(console.history().isEmpty());
    EXPECT_EQ(state.namedCount, 0);
    EXPECT_FALSE(state.slot('a').set);
    EXPECT_EQ(state.slot('a').name, QStringLiteral("a"));
}

TEST_F(Console, SaveWritesLinesOfThreeCharactersOrMore) {
    console.run(QStringLiteral("1+2"));
    console.run(QStringLiteral("2*4"));
    ASSERT_TRUE(console.save(path("c.txt")));
    // The bare prompt of the last line and the one-digit answers are left out.
    EXPECT_EQ(read("c.txt"), "$ 1+2\r\n$ 2*4\r\n");
    // The text has five lines ("$ 1+2", "3", "$ 2*4", "8" and the bare "$ "), and the log counts
    // all five, though only two are written.
    EXPECT_EQ(logged(), QStringList{QStringLiteral("Console file saved: 5 lines.")});
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST_F(Console, SaveRefusesTooManyLinesAndReportsUnwritableFiles) {
    // Each run adds a prompt line and the answer "4", so 600 runs give over 1200 lines. The save
    // is refused before any file is created.
    for (int i = 0; i < 600; ++i) console.run(QStringLiteral("2+2"));  // two short lines each
    ASSERT_GT(console.lineCount(), ConsoleSession::kMaxSavedLines);
    EXPECT_FALSE(console.save(path("c.txt")));
    EXPECT_FALSE(QFile::exists(path("c.txt")));
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].icon, MessageIcon::Warning);
    EXPECT_EQ(logged().last(), QStringLiteral("Cannot save console content."));

    console.reset();
    // A file in a missing directory fails with an error box, not a warning.
    EXPECT_FALSE(console.save(path("missing/c.txt")));
    EXPECT_EQ(ui.messageBoxes.back().icon, MessageIcon::Error);
    EXPECT_TRUE(logged().last().startsWith(QStringLiteral("Cannot save console file: ")));
}

TEST_F(Console, ReplayRunsOnlyThePromptLines) {
    console.run(QStringLiteral("a=2"));
    console.run(QStringLiteral("a*3"));
    ASSERT_TRUE(console.save(path("c.txt")));
    console.reset();
    ASSERT_FALSE(state.slot('a').set);

    ASSERT_TRUE(console.replay(path("c.txt")));
    // Replaying the two saved prompt lines recomputes a and rebuilds both the text and the
    // history.
    EXPECT_EQ(console.text(), QStringLiteral("$ a=2\n2\n$ a*3\n6\n$ "));
    EXPECT_EQ(console.history(), (QStringList{QStringLiteral("a=2"), QStringLiteral("a*3")}));
    // The one-digit answers were not saved: the file holds two lines.
    EXPECT_EQ(logged().last(), QStringLiteral("Console file read: 2 lines."));

    // Reading stops at a line of fewer than two characters.
    write("d.txt", "$ 1+1\r\n\r\n$ 2+2\r\n");
    // The empty line stops reading, so "$ 2+2" never runs and one line is counted.
    ASSERT_TRUE(console.replay(path("d.txt")));
    EXPECT_EQ(console.text(), QStringLiteral("$ 1+1\n2\n$ "));
    EXPECT_EQ(logged().last(), QStringLiteral("Console file read: 1 lines."));
}

TEST_F(Console, ReplayRefusesFilesOfTheWrongSize) {
    console.run(QStringLiteral("1+2"));
    write("big.txt", std::string(300000, 'x'));
    EXPECT_FALSE(console.replay(path("big.txt")));
    // The console is reset before the size check, so even a refused file clears the earlier text.
    EXPECT_EQ(console.text(), QStringLiteral("$ "));  // reset first
    EXPECT_EQ(logged().last(), QStringLiteral("Cannot read console file: invalid size."));
    EXPECT_EQ(ui.messageBoxes.back().icon, MessageIcon::Warning);

    write("small.txt", "$ 1");
    // A three-byte file and a missing file are refused as well.
    EXPECT_FALSE(console.replay(path("small.txt")));
    EXPECT_FALSE(console.replay(path("none.txt")));
    EXPECT_TRUE(logged().last().startsWith(QStringLiteral("Cannot read console file: ")));
}

}  // namespace

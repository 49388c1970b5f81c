/*
 * Tests the output log. Each entry is appended to a text log, optionally prefixed with a clock
 * stamp, and mirrored through the recording services to an output window, a message box and a
 * status pane. A stamped entry also zeroes the code of the status the log was given. Entries
 * outside 2 to 256 characters change nothing, and so do entries made while the main window is
 * missing or hidden or the output window cannot be created. The log drops its oldest whole lines
 * once it grows too long. The free functions write to the calling thread's log before the
 * process-wide one.
 */
#include "core/output.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/recording_services.h"

namespace {

// Each test gets fresh recording services, a zeroed status and a log bound to both, so nothing
// carries over between tests.
struct OutputFixture : ::testing::Test {
    RecordingServices ui;
    ml_status status{};
    OutputLog log{&ui, &status};

    void SetUp() override {
        // A fixed clock makes the stamp always "[09:05:07] ", which is 11 characters; the length
        // test below relies on that count.
        log.setClock([] { return QTime(9, 5, 7); });
    }
};

using OutputTest = OutputFixture;

TEST_F(OutputTest, TimeStampedLineIsLoggedAndClearsPendingLibraryError) {
    status.code = 1;
    log.logLine(QStringLiteral("Data read.\r\n"));
    EXPECT_EQ(log.text(), QStringLiteral("[09:05:07] Data read.\r\n"));
    EXPECT_EQ(status.code, 0);
    // After each entry the output window receives the whole log, not just the new text.
    EXPECT_EQ(ui.outputWindowText, log.text());
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_TRUE(ui.statusPanes.empty());
}

TEST_F(OutputTest, LineWithoutTimeStampLeavesLibraryErrorPending) {
    status.code = 1;
    log.logContinuation(QStringLiteral("continued\r\n"));
    EXPECT_EQ(log.text(), QStringLiteral("continued\r\n"));
    EXPECT_EQ(status.code, 1);
}

TEST_F(OutputTest, IgnoresTextsOutsideTwoTo256Characters) {
    struct Case {
        int length;
        bool logged;
    } cases[] = {{0, false}, {1, false}, {2, true}, {256, true}, {257, false}, {300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        log.clear();
        status.code = 1;
        log.write(QString(c.length, u'x'),
                  {.timeStamp = true, .messageBox = MessageIcon::Error, .statusPane = 0});
        // The 11 is the stamp prefix, so for example 256 characters give a log of 267.
        EXPECT_EQ(log.text().size(), c.logged ? c.length + 11 : 0);
        // An ignored text does not clear the status either.
        EXPECT_EQ(status.code, c.logged ? 0 : 1);
    }
    // Only the lengths 2 and 256 got through, so exactly two boxes were shown.
    EXPECT_EQ(ui.messageBoxes.size(), 2u);
}

TEST_F(OutputTest, NothingHappensWhileMainWindowIsMissingOrHidden) {
    struct Case {
        bool exists, visible, creatable;
    } cases[] = {{false, false, true}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.exists << c.visible << c.creatable);
        RecordingServices hidden;
        hidden.windowExists = c.exists;
        hidden.windowVisible = c.visible;
        hidden.outputWindowCreatable = c.creatable;
        OutputLog l(&hidden, &status);
        status.code = 1;
        l.write(QStringLiteral("Failure.\r\n"),
                {.timeStamp = true, .messageBox = MessageIcon::Error, .statusPane = 0});
        l.statusMessage(QStringLiteral("Saved."), 0);
        EXPECT_TRUE(l.text().isEmpty());
        EXPECT_EQ(status.code, 1);
        EXPECT_TRUE(hidden.messageBoxes.empty());
        // The status bar needs only the main window, not the output window.
        EXPECT_EQ(hidden.statusPanes.size(), c.exists && c.visible ? 1u : 0u);
    }
}

TEST_F(OutputTest, OutputWindowIsCreatedOnceAndShowsWholeLog) {
    log.logContinuation(QStringLiteral("one\r\n"));
    log.logContinuation(QStringLiteral("two\r\n"));
    // The first entry creates the window and the second reuses it.
    EXPECT_EQ(ui.outputWindowCreations, 1);
    EXPECT_EQ(ui.outputWindowText, QStringLiteral("one\r\ntwo\r\n"));
    // Closing the window (the shell forgets it) makes the next entry open a fresh one.
    ui.outputWindowOpen = false;
    log.logContinuation(QStringLiteral("three\r\n"));
    EXPECT_EQ(ui.outputWindowCreations, 2);
    EXPECT_EQ(ui.outputWindowText, QStringLiteral("one\r\ntwo\r\nthree\r\n"));
}

TEST_F(OutputTest, MessageBoxAndPaneGetTextWithoutItsLineEnd) {
    struct Case {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("Cannot open document.\r\n"), QStringLiteral("Cannot open document.")},
        {QStringLiteral("single lf\n"), QStringLiteral("single lf")},
        {QStringLiteral("single cr\r"), QStringLiteral("single cr")},
        {QStringLiteral("no end"), QStringLiteral("no end")},
        // The rule looks at the second-last character first.
        {QStringLiteral("two\nx"), QStringLiteral("two")},
        {QStringLiteral("Cannot create a new document.\r\nInvalid frame.\r\n"),
         QStringLiteral("Cannot create a new document.\r\nInvalid frame.")},
    };
    // The example "two\nx" ends in 'x', but its second-last character is '\n', so the cut is made
    // there and drops the 'x' too. The text "Cannot open document.\r\n" is cut at its '\r', which
    // takes both characters away.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ui.messageBoxes.clear();
        ui.statusPanes.clear();
        log.write(c.text, {.timeStamp = true, .messageBox = MessageIcon::Error, .statusPane = 3});
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        EXPECT_EQ(ui.messageBoxes[0].text, c.shown);
        // With no window title set, the caption is the services' default title.
        EXPECT_EQ(ui.messageBoxes[0].caption, QStringLiteral("Junctiometer"));
        ASSERT_EQ(ui.statusPanes.size(), 1u);
        EXPECT_EQ(ui.statusPanes[0].pane, 3);
        EXPECT_EQ(ui.statusPanes[0].text, c.shown);
    }
}

TEST_F(OutputTest, MessageBoxShowsTheOptionsIcon) {
    ui.windowTitle = QStringLiteral("Junctiometer - Junctiometer 1");
    for (MessageIcon icon : {MessageIcon::Warning, MessageIcon::Error, MessageIcon::Information}) {
        SCOPED_TRACE(static_cast<int>(icon));
        ui.messageBoxes.clear();
        // A box is shown even without a stamp or a status pane.
        log.write(QStringLiteral("text\r\n"), {.timeStamp = false, .messageBox = icon});
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        EXPECT_EQ(ui.messageBoxes[0].icon, icon);
        EXPECT_EQ(ui.messageBoxes[0].caption, ui.windowTitle);
    }
}

// The named forms: which of them stamp the entry and which show a box.
TEST_F(OutputTest, NamedFormsStampAndShowAsTheirNamesSay) {
    struct Case {
        const char* name;
        // A pointer to a member function lets one loop call each named form with the same text.
        void (OutputLog::*form)(const QString&);
        bool stamped;
        std::optional<MessageIcon> box;
    } cases[] = {
        {"reportError", &OutputLog::reportError, true, MessageIcon::Error},
        {"reportWarning", &OutputLog::reportWarning, true, MessageIcon::Warning},
        {"logLine", &OutputLog::logLine, true, std::nullopt},
        {"logContinuation", &OutputLog::logContinuation, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        ui.messageBoxes.clear();
        ui.statusPanes.clear();
        status.code = 1;
        (log.*c.form)(QStringLiteral("Done.\r\n"));
        // The status code tells the stamped forms apart: only the stamped ones zero it.
        EXPECT_EQ(log.text(),
                  c.stamped ? QStringLiteral("[09:05:07] Done.\r\n") : QStringLiteral("Done.\r\n"));
        EXPECT_EQ(status.code, c.stamped ? 0 : 1);
        ASSERT_EQ(ui.messageBoxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(ui.messageBoxes[0].icon, *c.box);
            EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("Done."));
        }
        // None of the named forms writes to a status pane.
        EXPECT_TRUE(ui.statusPanes.empty());
    }
}

TEST_F(OutputTest, LongLogLosesItsOldestWholeLines) {
    // 100 lines of 100 characters each ("NNN" + 95 dots + "\r\n").
    for (int i = 0; i < 100; ++i) {
        // The index is zero-padded to three digits so that it can be read back from a kept line.
        QString line = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        line += QString(95, u'.') + QStringLiteral("\r\n");
        ASSERT_EQ(line.size(), 100);
        log.logContinuation(line);
        // After any entry the log is at most the limit plus one 100-character entry.
        EXPECT_LE(log.text().size(), OutputLog::kMaxLogLength + 100);
    }
    // Every trim removes whole lines: the log always starts at a line start.
    EXPECT_TRUE(log.text().endsWith(QStringLiteral("099") + QString(95, u'.') + "\r\n"));
    const QStringList lines = log.lines();
    // lines() splits at line ends and drops them, so each 100-character entry gives 98 characters.
    for (const QString& l : lines) EXPECT_EQ(l.size(), 98) << l.toStdString();
    // The first line kept follows the last one removed.
    const int first = lines.first().left(3).toInt();
    // Kept lines are consecutive and end at 99, so the first index plus the count gives 100.
    EXPECT_EQ(first + lines.size(), 100);
    EXPECT_GT(first, 0);
}

TEST_F(OutputTest, TrimStartsOnlyBeyond8192Characters) {
    // 81 lines of 100 characters plus one of 92 make exactly 8192.
    for (int i = 0; i < 81; ++i) log.logContinuation(QString(98, u'a') + "\r\n");
    log.logContinuation(QString(90, u'b') + "\r\n");
    ASSERT_EQ(log.text().size(), 8192);
    // At exactly 8192 characters nothing is removed yet.
    log.logContinuation(QStringLiteral("c\r\n"));
    ASSERT_EQ(log.text().size(), 8195);
    // Beyond it the next text first removes 256 characters and the rest of that line.
    log.logContinuation(QStringLiteral("new\r\n"));
    // The 8195-character log is trimmed before appending. Removing 256 characters covers two full
    // lines (200) and 56 of the third, and the rest of that line (44) goes too, so 300 are
    // removed. Adding 5 then gives 7900.
    EXPECT_EQ(log.text().size(), 8195 - 300 + 5);
    // The fourth 'a' line now starts the log.
    EXPECT_TRUE(log.text().startsWith(QString(98, u'a') + "\r\n"));
    EXPECT_TRUE(log.text().endsWith(QStringLiteral("c\r\nnew\r\n")));
}

TEST_F(OutputTest, StatusMessageRules) {
    struct Case {
        QString text;
        bool shown;
        QString paneText;
    } cases[] = {
        {QStringLiteral("Junctiometer document saved."), true,
         QStringLiteral("Junctiometer document saved.")},
        {QStringLiteral("Done.\r\n"), true, QStringLiteral("Done.")},
        {QStringLiteral("x"), true, QString()},
        {QString(), true, QString()},
        {QString(256, u'y'), true, QString(256, u'y')},
        {QString(257, u'y'), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        ui.statusPanes.clear();
        // Shown here means the pane is set at all. Texts under 2 characters, including an empty
        // one, set the pane to empty text, while texts over 256 set nothing.
        log.statusMessage(c.text, 0);
        if (!c.shown) {
            EXPECT_TRUE(ui.statusPanes.empty());
            continue;
        }
        ASSERT_EQ(ui.statusPanes.size(), 1u);
        EXPECT_EQ(ui.statusPanes[0].pane, 0);
        EXPECT_EQ(ui.statusPanes[0].text, c.paneText);
    }
    // Status messages never enter the log.
    EXPECT_TRUE(log.text().isEmpty());
}

TEST(OutputRouting, FreeFunctionsWriteToThreadLogElseProcessLog) {
    RecordingServices ui;
    // With no status given, these logs have no error code to clear.
    OutputLog processLog(&ui, nullptr), threadLog(&ui, nullptr), otherThreadLog(&ui, nullptr);
    // No process log is installed yet, so this entry goes nowhere.
    logContinuation(QStringLiteral("lost\r\n"));  // no log installed: nothing happens
    setProcessOutputLog(&processLog);
    logContinuation(QStringLiteral("p1\r\n"));
    {
        // The scoped log takes this thread's entries until the block ends.
        ScopedOutputLog scope(&threadLog);
        logContinuation(QStringLiteral("t1\r\n"));
        // The other thread installs its own log, so its entry reaches neither the outer thread's
        // log nor the process log.
        std::thread other([&] {
            ScopedOutputLog inner(&otherThreadLog);
            logContinuation(QStringLiteral("o1\r\n"));
        });
        other.join();
    }
    // After the scope ends, entries go to the process log again.
    logContinuation(QStringLiteral("p2\r\n"));
    // The status message goes through the process log's services, hence the single pane.
    showStatusMessage(QStringLiteral("Done."), 0);
    // Removing the process log keeps later tests from writing into this one.
    setProcessOutputLog(nullptr);
    EXPECT_EQ(processLog.text(), QStringLiteral("p1\r\np2\r\n"));
    EXPECT_EQ(threadLog.text(), QStringLiteral("t1\r\n"));
    EXPECT_EQ(otherThreadLog.text(), QStringLiteral("o1\r\n"));
    ASSERT_EQ(ui.statusPanes.size(), 1u);
}

TEST(OutputLines, SplitsAtLineEnds) {
    RecordingServices ui;
    OutputLog log(&ui, nullptr);
    log.setClock([] { return QTime(23, 59, 1); });
    log.logLine(QStringLiteral("Data read from file: 3 lines.\r\n"));
    // A bare line end gives one empty line, and no extra empty element follows the final line end.
    log.logContinuation(QStringLiteral("\r\n"));
    EXPECT_EQ(log.lines(),
              QStringList({QStringLiteral("[23:59:01] Data read from file: 3 lines."), QString()}));
}

}  // namespace

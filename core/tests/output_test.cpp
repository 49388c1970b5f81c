#include "core/output.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/recording_services.h"

namespace {

struct OutputFixture : ::testing::Test {
    RecordingServices ui;
    ml_status status{};
    OutputLog log{&ui, &status};

    void SetUp() override {
        log.setClock([] { return QTime(9, 5, 7); });
    }
};

using OutputTest = OutputFixture;

TEST_F(OutputTest, TimeStampedLineIsLoggedAndClearsPendingLibraryError) {
    status.code = 1;
    log.output(QStringLiteral("Data read.\r\n"), 1, 0, 1, -1);
    EXPECT_EQ(log.text(), QStringLiteral("[09:05:07] Data read.\r\n"));
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(ui.outputWindowText, log.text());
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_TRUE(ui.statusPanes.empty());
}

TEST_F(OutputTest, LineWithoutTimeStampLeavesLibraryErrorPending) {
    status.code = 1;
    log.output(QStringLiteral("continued\r\n"), 0, 0, 1, -1);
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
        log.output(QString(c.length, u'x'), 1, 1, 2, 0);
        EXPECT_EQ(log.text().size(), c.logged ? c.length + 11 : 0);
        // An ignored text does not clear the status either.
        EXPECT_EQ(status.code, c.logged ? 0 : 1);
    }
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
        l.output(QStringLiteral("Failure.\r\n"), 1, 1, 2, 0);
        l.statusMessage(QStringLiteral("Saved."), 0);
        EXPECT_TRUE(l.text().isEmpty());
        EXPECT_EQ(status.code, 1);
        EXPECT_TRUE(hidden.messageBoxes.empty());
        // The status bar needs only the main window, not the output window.
        EXPECT_EQ(hidden.statusPanes.size(), c.exists && c.visible ? 1u : 0u);
    }
}

TEST_F(OutputTest, OutputWindowIsCreatedOnceAndShowsWholeLog) {
    log.output(QStringLiteral("one\r\n"), 0, 0, 1, -1);
    log.output(QStringLiteral("two\r\n"), 0, 0, 1, -1);
    EXPECT_EQ(ui.outputWindowCreations, 1);
    EXPECT_EQ(ui.outputWindowText, QStringLiteral("one\r\ntwo\r\n"));
    // Closing the window (the shell forgets it) makes the next Output open a fresh one.
    ui.outputWindowOpen = false;
    log.output(QStringLiteral("three\r\n"), 0, 0, 1, -1);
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ui.messageBoxes.clear();
        ui.statusPanes.clear();
        log.output(c.text, 1, 1, 2, 3);
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        EXPECT_EQ(ui.messageBoxes[0].text, c.shown);
        EXPECT_EQ(ui.messageBoxes[0].caption, QStringLiteral("Junctiometer"));
        ASSERT_EQ(ui.statusPanes.size(), 1u);
        EXPECT_EQ(ui.statusPanes[0].pane, 3);
        EXPECT_EQ(ui.statusPanes[0].text, c.shown);
    }
}

TEST_F(OutputTest, MessageBoxIconFollowsIconArgument) {
    struct Case {
        int icon;
        MessageIcon expected;
    } cases[] = {{1, MessageIcon::Warning},
                 {2, MessageIcon::Error},
                 {0, MessageIcon::Information},
                 {3, MessageIcon::Information},
                 {-1, MessageIcon::Information}};
    ui.windowTitle = QStringLiteral("Junctiometer - Junctiometer 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        ui.messageBoxes.clear();
        log.output(QStringLiteral("text\r\n"), 0, 1, c.icon, -1);
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        EXPECT_EQ(ui.messageBoxes[0].icon, c.expected);
        EXPECT_EQ(ui.messageBoxes[0].caption, ui.windowTitle);
    }
}

TEST_F(OutputTest, LongLogLosesItsOldestWholeLines) {
    // 100 lines of 100 characters each ("NNN" + 95 dots + "\r\n").
    for (int i = 0; i < 100; ++i) {
        QString line = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        line += QString(95, u'.') + QStringLiteral("\r\n");
        ASSERT_EQ(line.size(), 100);
        log.output(line, 0, 0, 1, -1);
        EXPECT_LE(log.text().size(), OutputLog::kMaxLogLength + 100);
    }
    // Every trim removes whole lines: the log always starts at a line start.
    EXPECT_TRUE(log.text().endsWith(QStringLiteral("099") + QString(95, u'.') + "\r\n"));
    const QStringList lines = log.lines();
    for (const QString& l : lines) EXPECT_EQ(l.size(), 98) << l.toStdString();
    // The first line kept follows the last one removed.
    const int first = lines.first().left(3).toInt();
    EXPECT_EQ(first + lines.size(), 100);
    EXPECT_GT(first, 0);
}

TEST_F(OutputTest, TrimStartsOnlyBeyond8192Characters) {
    for (int i = 0; i < 81; ++i) log.output(QString(98, u'a') + "\r\n", 0, 0, 1, -1);
    log.output(QString(90, u'b') + "\r\n", 0, 0, 1, -1);
    ASSERT_EQ(log.text().size(), 8192);
    // At exactly 8192 characters nothing is removed yet.
    log.output(QStringLiteral("c\r\n"), 0, 0, 1, -1);
    ASSERT_EQ(log.text().size(), 8195);
    // Beyond it the next text first removes 256 characters and the rest of that line.
    log.output(QStringLiteral("new\r\n"), 0, 0, 1, -1);
    EXPECT_EQ(log.text().size(), 8195 - 300 + 5);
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
        log.statusMessage(c.text, 0);
        if (!c.shown) {
            EXPECT_TRUE(ui.statusPanes.empty());
            continue;
        }
        ASSERT_EQ(ui.statusPanes.size(), 1u);
        EXPECT_EQ(ui.statusPanes[0].pane, 0);
        EXPECT_EQ(ui.statusPanes[0].text, c.paneText);
    }
    EXPECT_TRUE(log.text().isEmpty());
}

TEST(OutputRouting, FreeFunctionsWriteToThreadLogElseProcessLog) {
    RecordingServices ui;
    OutputLog processLog(&ui, nullptr), threadLog(&ui, nullptr), otherThreadLog(&ui, nullptr);
    Output(QStringLiteral("lost\r\n"), 0, 0, 1, -1);  // no log installed: nothing happens
    setProcessOutputLog(&processLog);
    Output(QStringLiteral("p1\r\n"), 0, 0, 1, -1);
    {
        ScopedOutputLog scope(&threadLog);
        Output(QStringLiteral("t1\r\n"), 0, 0, 1, -1);
        std::thread other([&] {
            ScopedOutputLog inner(&otherThreadLog);
            Output(QStringLiteral("o1\r\n"), 0, 0, 1, -1);
        });
        other.join();
    }
    Output(QStringLiteral("p2\r\n"), 0, 0, 1, -1);
    showStatusMessage(QStringLiteral("Done."), 0);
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
    log.output(QStringLiteral("Data read from file: 3 lines.\r\n"), 1, 0, 1, -1);
    log.output(QStringLiteral("\r\n"), 0, 0, 1, -1);
    EXPECT_EQ(log.lines(),
              QStringList({QStringLiteral("[23:59:01] Data read from file: 3 lines."), QString()}));
}

}  // namespace

/*
 * Checks the import helpers and dialogs: the file-info line, the delimiter captions and their
 * mapping, the round trip of ImportOptions through the application options, and the two dialogs,
 * where choosing or opening a file previews it and counts its rows, and OK stores the options and
 * imports into the document.
 */
#include "shell/import_dialogs.h"

#include <gtest/gtest.h>

#include <QFile>

#include "core/tests/app_test_support.h"

namespace {

using apptest::AppEnvironment;
using apptest::qpath;

// A title line and eight data lines: nine rows counted, eight points once titles are read.
const std::string kCurve = "V\tI\n-0.1\t-0.76\n0\t-0.76\n0.1\t-0.75\n0.2\t-0.74\n0.3\t-0.7\n"
                           "0.4\t-0.6\n0.5\t-0.3\n0.55\t0\n";

TEST(ImportFileInfo, SizeInBytesOrKilobytesAndBothTimes) {
    const QDateTime created(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QDateTime modified(QDate(2025, 12, 31), QTime(23, 59, 1));
    EXPECT_EQ(importFileInfoText(900, created, modified),
              QStringLiteral("Size: 900 B, Created: 05/03/2024 14:07:09, Modified: 31/12/2025 "
                             "23:59:01"));
    EXPECT_TRUE(importFileInfoText(1024, created, modified).startsWith(QStringLiteral("Size: 1024 B,")));
    // 5000 bytes show as 4 KB (5000 / 1024 is about 4.9, shown as 4), while 1024 bytes still show
    // in bytes.
    EXPECT_TRUE(importFileInfoText(5000, created, modified).startsWith(QStringLiteral("Size: 4 KB,")));
    // No creation time: the modification time stands for it.
    EXPECT_EQ(importFileInfoText(10, QDateTime(), modified),
              QStringLiteral("Size: 10 B, Created: 31/12/2025 23:59:01, Modified: 31/12/2025 "
                             "23:59:01"));
}

TEST(ImportOptionsText, DelimitersAndSettingsRoundTrip) {
    EXPECT_EQ(importDelimiterCaptions(),
              (QStringList{QStringLiteral("TAB"), QStringLiteral(";"), QStringLiteral("SPACE")}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(importDelimiterIndex(importDelimiterOf(i)), i);
    // Only the three listed delimiters map to their own index.
    EXPECT_EQ(importDelimiterIndex(u','), 0);  // anything else reads as TAB

    app_options_t options{};
    ImportOptions o;
    o.delimiter = 1;
    o.rowsToSkip = QStringLiteral("3");
    // A rows text that is not a number is stored as 0.
    o.rows = QStringLiteral("x");
    o.readTitles = true;
    o.store(options);
    EXPECT_EQ(options.delimiter, u';');
    EXPECT_EQ(options.rows_to_skip, 3);
    EXPECT_EQ(options.import_rows, 0);
    EXPECT_EQ(options.read_titles, 1);
    const ImportOptions back = ImportOptions::of(options);
    EXPECT_EQ(back.delimiter, 1);
    EXPECT_EQ(back.rowsToSkip, QStringLiteral("3"));
    EXPECT_TRUE(back.readTitles);
}

// Each test gets a new, empty document from the application.
struct ImportDialogs : ::testing::Test, AppEnvironment {
    Document* doc = nullptr;
    void SetUp() override {
        doc = app->onFileNew();
        ASSERT_NE(doc, nullptr);
    }
};

TEST_F(ImportDialogs, ChosenFileIsPreviewedAndImportedWithTheOptions) {
    const QString path = qpath(writeText("curve.txt", kCurve));
    ASSERT_TRUE(ImportAsciiDialog::canOpen(*doc));
    ImportAsciiDialog dialog(*app, *doc);
    StringTextSink preview;
    ASSERT_TRUE(dialog.choose(path, preview));
    EXPECT_TRUE(preview.text.startsWith(QStringLiteral("V\tI\n-0.1\t-0.76\n")));
    // The row count includes the title line: nine for eight points.
    EXPECT_EQ(dialog.options.rows, QStringLiteral("9"));
    EXPECT_EQ(dialog.fileName(), path);
    EXPECT_TRUE(dialog.fileInfo().startsWith(QStringLiteral("Size: ")));

    dialog.options.readTitles = true;
    dialog.options.delimiter = 0;
    ASSERT_TRUE(dialog.ok());
    EXPECT_EQ(app->options().read_titles, 1);
    EXPECT_EQ(app->options().import_rows, 9);
    // Eight points because the first line was read as titles; the last current, row 7 of column 1,
    // is the file's 0.
    EXPECT_EQ(doc->getColumnLength(0, 0), 8);
    EXPECT_EQ(doc->getValue(0, 1, 7), 0.0);

    // Paths of fewer than 5 characters are not previewed.
    EXPECT_FALSE(dialog.choose(QStringLiteral("a.tx"), preview));

    // OK before any file was chosen: a message, and the document keeps its data.
    ImportAsciiDialog none(*app, *doc);
    // Counted first, so a new message box shows up as growth.
    const size_t boxes = ui.messageBoxes.size();
    EXPECT_FALSE(none.ok());
    EXPECT_GT(ui.messageBoxes.size(), boxes);
    EXPECT_EQ(doc->getColumnLength(0, 0), 8);
}

TEST_F(ImportDialogs, DroppedFileNeedsAReadableFile) {
    ImportDropDialog missing(*app, *doc);
    // The file name was never written, so the open must fail with a message.
    EXPECT_FALSE(missing.open(qpath(dir.file("none.txt"))));
    ASSERT_FALSE(ui.messageBoxes.empty());
    EXPECT_EQ(ui.messageBoxes.back().text.left(20), QStringLiteral("Couldn't read file: "));

    const QString path = qpath(writeText("dropped.txt", kCurve));
    ImportDropDialog dialog(*app, *doc);
    ASSERT_TRUE(dialog.open(path));
    EXPECT_EQ(dialog.fileName(), path);
    dialog.options.readTitles = true;
    EXPECT_TRUE(dialog.ok());
    // Titles read, so column 1 holds the eight data lines.
    EXPECT_EQ(doc->getColumnLength(0, 1), 8);

}

}  // namespace

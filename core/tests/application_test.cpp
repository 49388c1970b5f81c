// The application's state, start-up from its settings folder and its
// document management: New, Open, recent files, Duplicate, Copy and Paste
// Format.
#include "core/application.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <cstring>
#include <functional>

#include "core/settings_files.h"
#include "core/tests/app_test_support.h"
#include "tests/support/test_support.h"

namespace {

using apptest::AppEnvironment;
using apptest::qpath;

// These are the texts the error boxes must show at the limit. Lines are split by "\r\n", and the
// duplicate message is shorter than the other two.
const QString kTooManyNew = QStringLiteral(
    "Cannot create a new document.\r\nMaximum number of documents in this Junctiometer version "
    "reached.");
const QString kTooManyOpen = QStringLiteral(
    "Cannot open document.\r\nMaximum number of documents in this Junctiometer version reached.");
const QString kTooManyDuplicate =
    QStringLiteral("Cannot duplicate document.\r\nMaximum number of documents reached.");

// The fixture's environment constructor starts an application on its own temporary settings
// folder. fill() stops the test as soon as a New fails.
struct AppTest : ::testing::Test, AppEnvironment {
    Application& a() { return *app; }
    void fill(int count) {
        for (int i = 0; i < count; ++i) ASSERT_NE(a().onFileNew(), nullptr);
    }
};

// initInstance is expected to create the settings folder, and the document counter starts at 1
// rather than 0.
TEST_F(AppTest, StartsWithItsInitialState) {
    EXPECT_EQ(a().openDocuments(), 0);
    EXPECT_EQ(a().documentCounter(), 1);
    EXPECT_FALSE(a().formatHeld());
    EXPECT_EQ(a().fixedFormat(), QStringLiteral("%.9f"));
    EXPECT_EQ(a().sciFormat(), QStringLiteral("%.5e"));
    EXPECT_EQ(a().status().code, 0);
    EXPECT_EQ(a().status().iteration_limit, 256);
    EXPECT_TRUE(std::filesystem::is_directory(settings()));
    EXPECT_TRUE(a().documents().empty());
}

// Both files are written with non-default values, and then the application is restarted to read
// them. The 99 iterations pass through loadSettingsFile into the status limit and into a new
// document's first fit. The frame colour proves the graph file passed validation.
TEST_F(AppTest, StartUpTakesTheSettingsFiles) {
    app_options_t options;
    appOptionsSetDefaults(options);
    options.angle_unit = 2;
    options.default_fit.iterations = 99;
    options.default_fit.damping = 0.25;
    ASSERT_TRUE(saveSettingsFile(qpath(settings()), options));
    auto graph = std::make_unique<pl_graph>();
    pl_set_defaults(graph.get());
    graph->image.frame_color = pl_rgb{1, 2, 3};
    ASSERT_TRUE(saveDefaultGraphFile(qpath(settings()), *graph));

    stop();
    start();
    EXPECT_EQ(a().options().angle_unit, 2);
    EXPECT_EQ(a().status().iteration_limit, 99);
    Document* doc = a().onFileNew();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->data()->fits[0].iterations, 99);
    EXPECT_EQ(doc->data()->fits[0].damping, 0.25);
    EXPECT_EQ(doc->graph().image.frame_color, (pl_rgb{1, 2, 3}));
}

TEST_F(AppTest, ExitWritesTheSettings) {
    a().options().import_rows = 77;
    a().onExit();
    std::string bytes = jmtest::readFile(settings() / "options.par");
    ASSERT_EQ(bytes.size(), 1408u);
    int32_t rows = 0;
    // Offset 188 is where the test expects the import row count, read as a host-order 32-bit
    // integer.
    std::memcpy(&rows, bytes.data() + 188, 4);
    EXPECT_EQ(rows, 77);
}

// The counter is not reset when documents close, so the document created after closing both is
// number 3.
TEST_F(AppTest, NewDocumentsAreNumberedByACounterThatOnlyGrows) {
    Document* first = a().onFileNew();
    Document* second = a().onFileNew();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getBaseTitle(), QStringLiteral("Junctiometer 1"));
    EXPECT_EQ(second->getBaseTitle(), QStringLiteral("Junctiometer 2"));
    EXPECT_TRUE(first->isModified());
    EXPECT_EQ(a().activeDocument(), second);
    EXPECT_EQ(a().openDocuments(), 2);
    EXPECT_EQ(shell.framesShown, 2);
    a().closeDocument(first);
    a().closeDocument(second);
    EXPECT_EQ(a().openDocuments(), 0);
    EXPECT_EQ(a().activeDocument(), nullptr);
    Document* third = a().onFileNew();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getBaseTitle(), QStringLiteral("Junctiometer 3"));
}

// With 16 documents open each way of making a document is refused with its
// message; after one is closed, it works again.
TEST_F(AppTest, SixteenDocumentsAreTheLimit) {
    auto file = writeDocument("kept.ivm");
    // Each case pairs a way of creating a document with the message expected when the limit is
    // reached.
    struct Case {
        const char* name;
        QString message;
        std::function<Document*(AppTest&)> run;
    } cases[] = {
        {"new", kTooManyNew, [](AppTest& t) { return t.a().onFileNew(); }},
        {"open", kTooManyOpen,
         [&file](AppTest& t) {
             t.ui.chosenFiles.push_back(qpath(file));
             return t.a().onFileOpen();
         }},
        {"recent file", kTooManyOpen,
         [&file](AppTest& t) {
             // The recent list is reset to this one file so that index 0 always names it.
             t.a().recentFiles().clear();
             t.a().addToRecentFileList(qpath(file));
             return t.a().onOpenRecentFile(0);
         }},
        {"duplicate", kTooManyDuplicate, [](AppTest& t) { return t.a().onDuplicate(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (!a().documents().empty()) a().closeDocument(a().documents().back().get());
        fill(16);
        ui.messageBoxes.clear();
        ui.chosenFiles.clear();
        EXPECT_EQ(c.run(*this), nullptr);
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        EXPECT_EQ(ui.messageBoxes[0].text, c.message);
        EXPECT_EQ(ui.messageBoxes[0].icon, MessageIcon::Error);
        EXPECT_EQ(a().openDocuments(), 16);
        // After one document is closed, the last one is made active so that Duplicate has a
        // source. The retried run should then bring the count back to 16.
        a().closeDocument(a().documents().front().get());
        a().setActiveDocument(a().documents().back().get());
        // The queue is emptied again so that the retried run sees only the file its own lambda
        // pushes.
        ui.chosenFiles.clear();
        EXPECT_NE(c.run(*this), nullptr);
        EXPECT_EQ(a().openDocuments(), 16);
    }
}

// With createFrame refusing, every way of making a document must fail with the frame message and
// leave the one existing document alone. The empty dialog list shows that Open checks the frame
// before asking for a file.
TEST_F(AppTest, RefusedFramesLeaveNoDocument) {
    ASSERT_NE(a().onFileNew(), nullptr);
    shell.frameFails = true;
    ui.chosenFiles.push_back(qpath(writeDocument("a.ivm")));
    struct Case {
        QString message;
        std::function<Document*()> run;
    } cases[] = {
        {QStringLiteral("Cannot create a new document.\r\nInvalid frame."),
         [this] { return a().onFileNew(); }},
        {QStringLiteral("Cannot open document.\r\nInvalid frame."),
         [this] { return a().onFileOpen(); }},
        {QStringLiteral("Cannot duplicate document.\r\nInvalid frame."),
         [this] { return a().onDuplicate(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(c.run(), nullptr);
        EXPECT_EQ(lastBox(), c.message.toStdString());
        EXPECT_EQ(a().documents().size(), 1u);
        EXPECT_EQ(a().openDocuments(), 1);
    }
    // The open dialog never came up.
    EXPECT_TRUE(ui.fileDialogs.empty());
}

// The pending file is used by the next New. A document file opens unmodified and titled by its
// base name. A text file is imported with no document path, and its title drops everything after
// the first point. import_rows becomes 3, the number of data lines after the header, and the
// counter still rises once per New.
TEST_F(AppTest, NewOpensThePendingFile) {
    auto ivm = writeDocument("pending.ivm");
    auto txt = writeText("measured.cell.txt", "V\tI\n0.1\t-0.5\n0.2\t-0.4\n0.3\t-0.2\n");
    const int counter = a().documentCounter();

    ASSERT_TRUE(a().setFileToOpen(qpath(ivm)));
    Document* opened = a().onFileNew();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->getPath(), qpath(ivm));
    EXPECT_EQ(opened->getBaseTitle(), QStringLiteral("pending"));
    EXPECT_FALSE(opened->isModified());
    EXPECT_FALSE(a().isFileToOpenPending());
    EXPECT_EQ(a().fileToOpen(), QString());

    ASSERT_TRUE(a().setFileToOpen(qpath(txt)));
    Document* imported = a().onFileNew();
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->getBaseTitle(), QStringLiteral("measured"));
    EXPECT_EQ(imported->getPath(), QString());
    EXPECT_EQ(imported->getPathName(), qpath(txt));
    EXPECT_FALSE(imported->isModified());
    // This value sits in the second column at the third data row.
    EXPECT_EQ(imported->data()->data[1].values[2], -0.2);
    EXPECT_EQ(a().options().import_rows, 3);
    EXPECT_EQ(a().documentCounter(), counter + 2);

    // The next New makes an ordinary document.
    Document* plain = a().onFileNew();
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->isModified());
}

// The "-" fields make the import fail, yet the pending file is cleared and the frame created for
// it is destroyed. The length rule rejects 5 and 249 characters but accepts 248, and a 5-character
// command-line path opens nothing.
TEST_F(AppTest, PendingFileIsConsumedEvenWhenNewFails) {
    auto bad = writeText("bad.txt", "1.0\t-\n2.0\t-\n");
    ASSERT_TRUE(a().setFileToOpen(qpath(bad)));
    EXPECT_EQ(a().onFileNew(), nullptr);
    EXPECT_EQ(lastBox(), "Data format not valid.");
    EXPECT_FALSE(a().isFileToOpenPending());
    EXPECT_TRUE(a().documents().empty());
    EXPECT_EQ(a().openDocuments(), 0);
    EXPECT_EQ(shell.framesDestroyed, 1);
    // The command line accepts 6 to 248 characters only.
    EXPECT_FALSE(a().setFileToOpen(QStringLiteral("a.ivm")));
    EXPECT_FALSE(a().setFileToOpen(QString(249, u'x')));
    EXPECT_TRUE(a().setFileToOpen(QString(248, u'x')));
    EXPECT_EQ(a().openCommandLineFile(QStringLiteral("x.ivm")), nullptr);
}

TEST_F(AppTest, CommandLineFileIsOpened) {
    auto ivm = writeDocument("cmdline.ivm");
    Document* doc = a().openCommandLineFile(qpath(ivm));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->getPath(), qpath(ivm));
}

// With the dialog flag set, a text file goes through the drop dialog. A cancel leaves the flag at
// 1, and a success clears it to 0. Later opens read the file directly, and the row count of 5 is
// replaced by the file's 3 rows.
TEST_F(AppTest, OpenedTextFilesGoThroughTheImportDialogUntilOneSucceeds) {
    auto txt = writeText("dialog.txt", "V\tI\n0.1\t-0.5\n0.2\t-0.4\n0.3\t-0.2\n");
    a().options().import_dialog = 1;

    shell.dropDialogResult = false;  // cancelled
    ui.chosenFiles.push_back(qpath(txt));
    EXPECT_EQ(a().onFileOpen(), nullptr);
    EXPECT_EQ(shell.dropDialogs, 1);
    EXPECT_EQ(a().options().import_dialog, 1);

    shell.dropDialogResult = true;
    ui.chosenFiles.push_back(qpath(txt));
    EXPECT_NE(a().onFileOpen(), nullptr);
    EXPECT_EQ(shell.dropDialogs, 2);
    EXPECT_EQ(a().options().import_dialog, 0);

    // From now on the file is read directly with the saved settings.
    a().options().import_rows = 5;
    ui.chosenFiles.push_back(qpath(txt));
    Document* doc = a().onFileOpen();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(shell.dropDialogs, 2);
    EXPECT_EQ(a().options().import_rows, 3);
    EXPECT_EQ(doc->data()->data[0].count, 3);
}

// The text extension is matched regardless of case, while unknown extensions and a 40000-byte
// ".ivm" file are refused. The semicolon file fails under the tab delimiter. Every failure,
// including a cancelled dialog, destroys exactly one frame, which shows the frame is created
// before the dialog.
TEST_F(AppTest, OpenChoosesByExtension) {
    auto ivm = writeDocument("doc.ivm");
    auto txt = writeText("DATA.TXT", "V\tI\n0.1\t-0.5\n0.2\t-0.4\n0.3\t-0.2\n");
    auto csv = writeText("data.csv", "0.1;-0.5\n0.2;-0.4\n");
    auto other = writeText("notes.xyz", "0.1\t-0.5\n0.2\t-0.4\n");
    auto broken = writeText("broken.ivm", std::string(40000, 'x'));
    struct Case {
        std::optional<QString> chosen;
        bool opens;
    } cases[] = {
        {std::nullopt, false},  {qpath(ivm), true},  {qpath(txt), true}, {qpath(other), false},
        {qpath(broken), false}, {qpath(csv), false},  // tab delimiter: one field per line, then no
                                                      // characteristic
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.value_or(QStringLiteral("cancelled")).toStdString());
        const size_t before = a().documents().size();
        const int destroyed = shell.framesDestroyed;
        ui.chosenFiles.push_back(c.chosen);
        Document* doc = a().onFileOpen();
        EXPECT_EQ(doc != nullptr, c.opens);
        EXPECT_EQ(a().documents().size(), before + (c.opens ? 1 : 0));
        EXPECT_EQ(shell.framesDestroyed, destroyed + (c.opens ? 0 : 1));
    }
    // The filter uses '|' separators between descriptions and patterns and ends with a double bar.
    const FileDialogRequest& request = ui.fileDialogs.back();
    EXPECT_EQ(request.kind, FileDialogRequest::Kind::Open);
    EXPECT_TRUE(request.mustExist);
    EXPECT_EQ(request.filter,
              QStringLiteral("Junctiometer Document (*.ivm)|*.ivm|ASCII Files "
                             "(*.txt;*.dat;*.csv)|*.txt;*.dat;*.csv|All files (*.*)|*.*||"));
    // Only the document file was added to the recent list; the imported text file was not.
    EXPECT_EQ(a().documents().at(0)->getPath(), qpath(ivm));
    EXPECT_EQ(a().recentFiles().entries(), QStringList{qpath(ivm)});
}

// Opening a path that is already open returns null and activates the existing document instead.
// Opening it from the recent list returns that same document.
TEST_F(AppTest, OpeningAnOpenDocumentBringsItForward) {
    auto ivm = writeDocument("twice.ivm");
    ui.chosenFiles.push_back(qpath(ivm));
    Document* first = a().onFileOpen();
    ASSERT_NE(first, nullptr);
    ui.chosenFiles.push_back(qpath(ivm));
    EXPECT_EQ(a().onFileOpen(), nullptr);
    EXPECT_EQ(a().documents().size(), 1u);
    ASSERT_EQ(shell.activated.size(), 1u);
    EXPECT_EQ(shell.activated[0], first);
    // A recent file that is open is activated too, without a new document.
    EXPECT_EQ(a().onOpenRecentFile(0), first);
    EXPECT_EQ(a().documents().size(), 1u);
    EXPECT_EQ(shell.activated.size(), 2u);
}

// Index 5 is beyond the list and returns null. The ".abc" entry fails and is removed, which shifts
// the text file to index 0 and the document to index 1.
TEST_F(AppTest, RecentFilesOpenByTheirEnding) {
    auto ivm = writeDocument("recent.ivm");
    auto txt = writeText("recent.txt", "V\tI\n0.1\t-0.5\n0.2\t-0.4\n0.3\t-0.2\n");
    RecentFileList& list = a().recentFiles();
    list.setEntries({qpath(dir.file("other.abc")), qpath(txt), qpath(ivm)});
    EXPECT_EQ(a().onOpenRecentFile(5), nullptr);
    EXPECT_EQ(a().onOpenRecentFile(0), nullptr);
    EXPECT_EQ(list.size(), 2);  // the entry that is no document or text file is gone
    Document* text = a().onOpenRecentFile(0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getBaseTitle(), QStringLiteral("recent"));
    Document* doc = a().onOpenRecentFile(1);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->getPath(), qpath(ivm));
}

// Only lower-case ".ivm" paths of 7 to 127 characters are added, and paths are compared with case.
// A path already listed keeps its place instead of moving to the front. A fifth entry pushes out
// the last one. Existing entries are not filtered, but a list of more than 8 is emptied first. An
// Application with no shell is enough for these rules.
TEST(addToRecentFileList, TakesOnlyIvmPathsAndNoDuplicates) {
    struct Case {
        const char* name;
        QStringList before;
        QString path;
        QStringList after;
    } cases[] = {
        {"ivm path goes first", {"/d/b.ivm"}, "/d/a.ivm", {"/d/a.ivm", "/d/b.ivm"}},
        {"upper-case extension does nothing", {}, "/d/A.IVM", {}},
        {"text file does nothing", {}, "/d/a.txt", {}},
        {"same path twice keeps one entry",
         {"/d/b.ivm", "/d/a.ivm"},
         "/d/a.ivm",
         {"/d/b.ivm", "/d/a.ivm"}},
        {"letter case counts", {"/d/a.ivm"}, "/D/a.ivm", {"/D/a.ivm", "/d/a.ivm"}},
        {"six characters are too short", {}, "ab.ivm", {}},
        {"seven characters are enough", {}, "abc.ivm", {"abc.ivm"}},
        {"127 characters", {}, QString(123, u'p') + ".ivm", {QString(123, u'p') + ".ivm"}},
        {"128 characters are too long", {}, QString(124, u'p') + ".ivm", {}},
        {"four entries at most",
         {"/1.ivm1", "/d/2.ivm", "/d/3.ivm", "/d/4.ivm"},
         "/d/5.ivm",
         {"/d/5.ivm", "/1.ivm1", "/d/2.ivm", "/d/3.ivm"}},
        {"a list above 8 entries is emptied first",
         {"a", "b", "c", "d", "e", "f", "g", "h", "/d/a.ivm"},
         "/d/a.ivm",
         {"/d/a.ivm"}},
    };
    Application app;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.recentFiles().setEntries(c.before);
        app.addToRecentFileList(c.path);
        EXPECT_EQ(app.recentFiles().entries(), c.after);
    }
}

// The same INI file is rewritten for each case. Loading keeps order, drops missing files and keeps
// at most four entries, but a stored list of nine or more is discarded entirely.
TEST(RecentFileList, LoadsAtMostFourExistingEntries) {
    jmtest::TempDir dir;
    QStringList existing;
    for (int i = 0; i < 6; ++i) {
        auto p = dir.file("f" + std::to_string(i) + ".ivm");
        jmtest::writeFile(p, "x");
        existing << qpath(p);
    }
    QSettings settings(qpath(dir.file("recent.ini")), QSettings::IniFormat);
    struct Case {
        const char* name;
        QStringList stored;
        QStringList loaded;
    } cases[] = {
        {"kept in order", {existing[0], existing[1]}, {existing[0], existing[1]}},
        {"missing files dropped", {qpath(dir.file("gone.ivm")), existing[2]}, {existing[2]}},
        {"four at most", existing.mid(0, 6), existing.mid(0, 4)},
        {"nine or more discarded",
         existing + QStringList{existing[0], existing[1], existing[2]},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecentFileList stored;
        stored.setEntries(c.stored);
        stored.save(settings);
        RecentFileList list;
        list.load(settings);
        EXPECT_EQ(list.entries(), c.loaded);
    }
}

// The data and the note are copied. The graph comes from the default record, so it has one curve
// and the default frame colour instead of the source's red.
TEST_F(AppTest, DuplicateCopiesTheDataNotTheGraph) {
    Document* source = a().onFileNew();
    ASSERT_NE(source, nullptr);
    source->setValue(0, 1, 5, -0.25);
    source->setNote(QStringLiteral("cell 12"));
    source->graph().image.frame_color = pl_rgb{200, 0, 0};
    Document* copy = a().onDuplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->getValue(0, 1, 5), -0.25);
    EXPECT_EQ(copy->getNote(), QStringLiteral("cell 12"));
    EXPECT_TRUE(copy->isModified());
    EXPECT_EQ(copy->graph().image.curve_count, 1);
    EXPECT_EQ(copy->graph().image.frame_color, a().defaultGraphRecord().image.frame_color);
    EXPECT_EQ(a().activeDocument(), copy);
    EXPECT_EQ(a().openDocuments(), 2);

    // Without an active document nothing happens.
    a().setActiveDocument(nullptr);
    EXPECT_EQ(a().onDuplicate(), nullptr);
    EXPECT_EQ(a().documents().size(), 2u);
}

// Paste Format before any Copy Format does nothing and leaves the target unmodified. After
// copying, the area colour is pasted as an undoable change, and no message box appears.
TEST_F(AppTest, PasteFormatAppliesTheCopiedAppearance) {
    Document* from = a().onFileNew();
    Document* to = a().onFileNew();
    ASSERT_TRUE(from && to);
    to->setModifiedFlag(false);
    EXPECT_TRUE(a().canCopyFormat());
    EXPECT_FALSE(a().canPasteFormat());
    a().onPasteFormat();
    EXPECT_FALSE(to->isModified());

    from->graph().image.area_color = pl_rgb{5, 6, 7};
    a().setActiveDocument(from);
    a().onCopyFormat();
    EXPECT_TRUE(a().canPasteFormat());
    a().setActiveDocument(to);
    a().onPasteFormat();
    EXPECT_EQ(to->graph().image.area_color, (pl_rgb{5, 6, 7}));
    EXPECT_TRUE(to->isModified());
    EXPECT_TRUE(to->isUndoAvailable());
    EXPECT_TRUE(ui.messageBoxes.empty());
}

// saveDefaultGraph prepares the application's own record in place, so the record itself ends with
// no texts and one vertical line. The file has the full record size.
TEST_F(AppTest, SaveDefaultGraphWritesThePreparedDefault) {
    a().defaultGraphRecord().image.text_count = 3;
    a().saveDefaultGraph();
    EXPECT_EQ(std::filesystem::file_size(settings() / "plotdef.par"), 35616u);
    EXPECT_EQ(a().defaultGraphRecord().image.text_count, 0);
    EXPECT_EQ(a().defaultGraphRecord().image.vline_count, 1);
}

}  // namespace

// The application's I-V import, export and file preview, and the document's
// ASCII commands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QRegularExpression>
#include <cmath>
#include <cstring>

#include "core/ascii_commands.h"
#include "core/application.h"
#include "core/document.h"
#include "core/tests/app_test_support.h"
#include "libmath/ml_number.h"
#include "tests/support/test_support.h"

namespace {

using apptest::AppEnvironment;
using apptest::qpath;

// Shared message for every refusal of the characteristic check: voltages out of order or repeated,
// a current beyond the import limit, a voltage out of range, or a file that is not one or two
// clean sweeps. The tests compare both the error box and the log line against it.
const QString kNotCharacteristic =
    QStringLiteral("Current-Voltage data not valid (Please verify the ASCII file content).");
// Shown when every row splits into a single field, as when a space-separated file is read with the
// tab delimiter, so that no current column could be filled.
const QString kNoCurrent = QStringLiteral(
    "No current read: every row holds one field (Please verify the ASCII delimiter).");

// The fixture owns a fresh application environment per test; app, ui, shell, dir, writeText and
// lastBox used below come from AppEnvironment. The scripted ui records message boxes and questions
// and replays queued answers and chosen files.
struct AsciiTest : ::testing::Test, AppEnvironment {
    Application& a() { return *app; }
    // Creates a document through the File New handler; a null result is recorded as a test
    // failure.
    Document* newDoc() {
        Document* doc = a().onFileNew();
        EXPECT_NE(doc, nullptr);
        return doc;
    }
    // Every call writes the text to the same in.txt in the temporary folder, so each import
    // replaces the previous input file. The document's own columns, count and note are the import
    // targets; the row count is discarded.
    bool importInto(Document& doc, const std::string& text) {
        doc_data_t& d = *doc.data();
        int rows = 0;
        return a().importIvFile(qpath(writeText("in.txt", text)), d.data, d.data_count, &rows,
                                d.note);
    }
};

// The expected log reads 12:34:56 because the environment's log clock is fixed, while the note's
// date is only matched by pattern below.
TEST_F(AsciiTest, ImportsACharacteristicWithItsFormatsAndLog) {
    // With titles off, the first row is read as data, giving 3 rows rather than 2.
    a().options().read_titles = 0;
    Document* doc = newDoc();
    // Both outputs are cleared after the document is created, so only what the import itself
    // reports is checked.
    ui.messageBoxes.clear();
    a().outputLog().clear();
    EXPECT_TRUE(importInto(*doc, "0.1\t-0.002\n0.2\t-0.001\n0.3\t0.0005\n"));
    const doc_data_t& d = *doc->data();
    EXPECT_EQ(d.data[0].count, 3);
    EXPECT_EQ(ml_u16_field(d.data[0].label, ML_VECTOR_LABEL_LEN), u"V (V)");
    EXPECT_EQ(ml_u16_field(d.data[0].format, ML_VECTOR_FORMAT_LEN), u"%.9f");
    EXPECT_EQ(ml_u16_field(d.data[1].label, ML_VECTOR_LABEL_LEN), u"I (A)");
    EXPECT_EQ(ml_u16_field(d.data[1].format, ML_VECTOR_FORMAT_LEN), u"%.5e");
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_EQ(a().outputLog().text(),
              QStringLiteral("[12:34:56] Data read from file: 3 lines.\r\n"));
    // The note holds the time of the reading and the path.
    const QString note = doc->getNote();
    // The note must be exactly a bracketed dd/mm/yyyy hh:mm:ss stamp, CRLF, a path ending in
    // in.txt, CRLF.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral(R"(^\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\]\r\n.*in\.txt\r\n$)"))
                    .match(note)
                    .hasMatch())
        << note.toStdString();
}

// Each row pairs an input with the one message its refusal must produce; the one-column and
// space-separated cases give kNoCurrent rather than kNotCharacteristic.
TEST_F(AsciiTest, RefusesWhatIsNoCharacteristic) {
    a().options().read_titles = 0;
    struct Case {
        const char* name;
        std::string text;
        QString message;
    } cases[] = {
        {"voltages out of order", "0.1\t-0.1\n0.3\t-0.2\n0.2\t-0.3\n", kNotCharacteristic},
        {"equal voltages", "0.1\t-0.1\n0.1\t-0.2\n0.3\t-0.3\n", kNotCharacteristic},
        {"current above the limit", "0.1\t-0.1\n0.2\t10001\n0.3\t-0.3\n", kNotCharacteristic},
        {"voltage of 101 V", "0.1\t-0.1\n0.2\t-0.1\n101\t-0.3\n", kNotCharacteristic},
        {"library failure", "0.1\t-\n", QStringLiteral("Data format not valid.")},
        // Regression: rows of one field read voltages only, and the import
        // succeeded with the currents the document had (a new one's are empty).
        {"one column", "0.1\n0.2\n0.3\n", kNoCurrent},
        {"space-separated read with tabs", "0.1 -0.1\n0.2 -0.2\n0.3 -0.3\n", kNoCurrent},
    };
    // A fresh document per case, closed at the end, keeps one case's data from feeding the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document* doc = newDoc();
        ui.messageBoxes.clear();
        a().outputLog().clear();
        EXPECT_FALSE(importInto(*doc, c.text));
        // Exactly one error box is required; ASSERT stops the case before messageBoxes[0] is read
        // on an empty list.
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        EXPECT_EQ(ui.messageBoxes[0].text, c.message);
        EXPECT_EQ(ui.messageBoxes[0].icon, MessageIcon::Error);
        // The log line is the same message behind the fixed timestamp, ended by CRLF.
        EXPECT_EQ(a().outputLog().text(), "[12:34:56] " + c.message + "\r\n");
        a().closeDocument(doc);
    }
}

// Rows are reversed as pairs: 0.3/0.05, 0.2/-0.2, 0.1/-0.3, -0.1/-0.31 become -0.1/-0.31 first and
// 0.3/0.05 last, and a log line says so.
TEST_F(AsciiTest, DescendingSweepIsPutInAscendingOrder) {
    a().options().read_titles = 0;
    Document* doc = newDoc();
    ASSERT_TRUE(importInto(*doc, "0.3\t0.05\n0.2\t-0.2\n0.1\t-0.3\n-0.1\t-0.31\n"));
    const doc_data_t& d = *doc->data();
    ASSERT_EQ(d.data[0].count, 4);
    const double v[4] = {-0.1, 0.1, 0.2, 0.3}, i[4] = {-0.31, -0.3, -0.2, 0.05};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(d.data[0].values[r], v[r]) << r;
        EXPECT_EQ(d.data[1].values[r], i[r]) << r;
    }
    EXPECT_TRUE(a().outputLog().text().contains(QStringLiteral(
        "The voltages were in descending order: the rows were put in ascending order.")));
}

// The module file has voltages up to 41 V and a current of -13.5 A, accepted at the default limit.
// After the limit is set to 10, |-13.5| exceeds it and the file is refused, while currents of
// exactly -10 and 10 pass, so the bound is inclusive.
TEST_F(AsciiTest, CurrentLimitCoversModulesAndKeepsTheEarlierCheckSelectable) {
    a().options().read_titles = 0;
    const std::string module = "-1\t-13.5\n20\t-13.2\n41\t0.5\n";
    Document* doc = newDoc();
    EXPECT_TRUE(importInto(*doc, module));
    EXPECT_EQ(doc->data()->data[1].values[0], -13.5);
    a().setImportCurrentLimit(10);
    ui.messageBoxes.clear();
    EXPECT_FALSE(importInto(*doc, module));
    EXPECT_EQ(lastBox(), kNotCharacteristic.toStdString());
    EXPECT_TRUE(importInto(*doc, "0.1\t-10\n0.2\t-9\n0.3\t10\n"));  // the ends are within
}

// Forward and reverse sweeps in one file: either sweep, in ascending order,
// with the rows it came from in the log; what is not two clean sweeps is
// refused as before.
TEST_F(AsciiTest, FileOfTwoSweepsGivesTheChosenSweep) {
    // In each case the chosen sweep is returned in ascending voltage order. For forward then
    // reverse, sweep 2 takes rows 4 to 6 (0.15, 0.05, 0) and reorders them to 0, 0.05, 0.15 with
    // currents -1.1, -0.95, -0.6. When the turning voltage 0.2 appears twice, its second row (0.2,
    // -0.4) starts the reverse sweep.
    a().options().read_titles = 0;
    struct Case {
        const char* name;
        std::string text;
        int sweep;
        std::vector<double> v, i;
        const char* note;
    } cases[] = {
        {"forward then reverse, first", "0\t-1\n0.1\t-0.9\n0.2\t-0.5\n0.15\t-0.6\n0.05\t-0.95\n0\t-1.1\n",
         1, {0, 0.1, 0.2}, {-1, -0.9, -0.5},
         "The file holds two sweeps (forward then reverse): the first (forward, rows 1 to 3 of the "
         "data) was taken."},
        {"forward then reverse, second", "0\t-1\n0.1\t-0.9\n0.2\t-0.5\n0.15\t-0.6\n0.05\t-0.95\n0\t-1.1\n",
         2, {0, 0.05, 0.15}, {-1.1, -0.95, -0.6},
         "The file holds two sweeps (forward then reverse): the second (reverse, rows 4 to 6 of "
         "the data) was taken."},
        {"turning voltage measured twice", "0\t-1\n0.1\t-0.9\n0.2\t-0.5\n0.2\t-0.4\n0.1\t-0.8\n0\t-1.1\n",
         2, {0, 0.1, 0.2}, {-1.1, -0.8, -0.4},
         "The file holds two sweeps (forward then reverse): the second (reverse, rows 4 to 6 of "
         "the data) was taken."},
        {"reverse then forward, first", "0.2\t-0.5\n0.1\t-0.9\n0\t-1\n0.05\t-0.95\n0.1\t-0.85\n0.2\t-0.45\n",
         1, {0, 0.1, 0.2}, {-1, -0.9, -0.5},
         "The file holds two sweeps (reverse then forward): the first (reverse, rows 1 to 3 of "
         "the data) was taken."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document* doc = newDoc();
        a().outputLog().clear();
        // The sweep choice is application state read by the import; 1 takes the first sweep in the
        // file, 2 the second.
        a().setImportSweep(c.sweep);
        ASSERT_TRUE(importInto(*doc, c.text)) << lastBox();
        // The import records how many sweeps it found, here two in every case.
        EXPECT_EQ(a().lastImportSweeps(), 2);
        const doc_data_t& d = *doc->data();
        ASSERT_EQ(d.data[0].count, int(c.v.size()));
        ASSERT_EQ(d.data[1].count, int(c.v.size()));
        for (size_t r = 0; r < c.v.size(); ++r) {
            EXPECT_EQ(d.data[0].values[r], c.v[r]) << r;
            EXPECT_EQ(d.data[1].values[r], c.i[r]) << r;
        }
        EXPECT_TRUE(a().outputLog().text().contains(QString::fromUtf8(c.note)))
            << a().outputLog().text().toStdString();
        a().closeDocument(doc);
    }
    // Restored to the first sweep before the refusal cases and for anything that runs later in
    // this fixture.
    a().setImportSweep(1);
    // Too short a second sweep, or a third direction: no characteristic.
    for (const char* text : {"0\t-1\n0.1\t-0.9\n0.2\t-0.5\n0.15\t-0.6\n0.1\t-0.7\n",
                             "0\t-1\n0.1\t-0.9\n0.2\t-0.5\n0.1\t-0.6\n0\t-0.7\n0.1\t-0.6\n"}) {
        Document* doc = newDoc();
        ui.messageBoxes.clear();
        EXPECT_FALSE(importInto(*doc, text)) << text;
        EXPECT_EQ(lastBox(), kNotCharacteristic.toStdString());
        EXPECT_EQ(a().lastImportSweeps(), 1);
        a().closeDocument(doc);
    }
}

// A file of two sweeps opened as a document gives a second document with the
// other sweep.
TEST_F(AsciiTest, OpeningAFileOfTwoSweepsOpensBoth) {
    // Opening the file adds two documents: the returned one holds the forward sweep (first current
    // -1), and the active one holds the reverse sweep, reordered so voltage index 2 is 0.15 and
    // the first current is -1.1.
    a().options().read_titles = 0;
    const auto path = writeText("loop.txt", "0\t-1\n0.1\t-0.9\n0.2\t-0.5\n0.15\t-0.6\n0.05\t-0.95\n0\t-1.1\n");
    const size_t before = a().documents().size();
    Document* first = a().openCommandLineFile(qpath(path));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(a().documents().size(), before + 2);
    Document* second = a().activeDocument();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(first->data()->data[1].values[0], -1.0);
    EXPECT_EQ(second->data()->data[1].values[0], -1.1);
    EXPECT_EQ(second->data()->data[0].values[2], 0.15);
    // Opening both sweeps leaves the user's sweep choice at 1 afterwards.
    EXPECT_EQ(a().importSweep(), 1);
}

// A file in the other sign convention: the user is asked; Yes turns the
// currents, No keeps them; the command line switches the question off.
TEST_F(AsciiTest, PositivePhotocurrentAsksWhetherToTurnTheSign) {
    // The tracer file has +1 A at 0 V, the opposite sign convention, so a question is asked; one
    // scripted answer is queued per pass.
    a().options().read_titles = 0;
    const std::string tracer = "0\t1\n0.3\t0\n0.6\t-0.1\n";
    for (QuestionAnswer answer : {QuestionAnswer::Yes, QuestionAnswer::No}) {
        Document* doc = newDoc();
        ui.questions.clear();
        ui.answers = {answer};
        a().outputLog().clear();
        ASSERT_TRUE(importInto(*doc, tracer));
        ASSERT_EQ(ui.questions.size(), 1u);
        EXPECT_TRUE(ui.questions[0].text.startsWith(
            QStringLiteral("The photocurrent of this file is positive")));
        const bool yes = answer == QuestionAnswer::Yes;
        EXPECT_EQ(doc->data()->data[1].values[0], yes ? -1.0 : 1.0);
        // Negating 0 would give -0; the import must keep the zero current at +0.
        EXPECT_FALSE(std::signbit(doc->data()->data[1].values[1]));  // 0 stays +0
        EXPECT_EQ(a().outputLog().text().contains(QStringLiteral("taken with the other sign")), yes);
        a().closeDocument(doc);
    }
    // The program's own convention and dark curves ask nothing.
    for (const char* text : {"0\t-1\n0.3\t-0.9\n0.6\t0.1\n", "0\t0\n0.3\t1e-6\n0.6\t1e-3\n"}) {
        Document* doc = newDoc();
        ui.questions.clear();
        EXPECT_TRUE(importInto(*doc, text));
        EXPECT_TRUE(ui.questions.empty()) << text;
        a().closeDocument(doc);
    }
    // With the question switched off, the tracer file is imported unasked and its currents keep
    // the sign they were read with (+1 A).
    a().setImportSignQuestion(false);
    Document* doc = newDoc();
    ui.questions.clear();
    ASSERT_TRUE(importInto(*doc, tracer));
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(doc->data()->data[1].values[0], 1.0);
}

// The sample is read with the default options, so its titles row is not taken as data; it holds 26
// data rows, the first -0.2057 V and -0.764 A.
TEST_F(AsciiTest, ImportsTheSampleMeasurementWithItsTitles) {
    Document* doc = newDoc();
    const std::string sample = jmtest::readFile(std::filesystem::path(JM_TEST_DATA_DIR) / ".." /
                                                ".." / "examples" / "rtc-france-33C.txt");
    ASSERT_FALSE(sample.empty());
    ASSERT_TRUE(importInto(*doc, sample));
    const doc_data_t& d = *doc->data();
    EXPECT_EQ(d.data[0].count, 26);
    EXPECT_EQ(d.data[0].values[0], -0.2057);
    EXPECT_EQ(d.data[1].values[0], -0.764);
    // The titles row named the columns before the check gave them the fixed labels.
    EXPECT_EQ(ml_u16_field(d.data[1].label, ML_VECTOR_LABEL_LEN), u"I (A)");
}

// The first 14 characters are the two labels, a tab, CRLF, and the tab of the first row's empty
// cells.
TEST_F(AsciiTest, ExportReportsSuccessAndFailure) {
    Document* doc = newDoc();
    const doc_data_t& d = *doc->data();
    a().outputLog().clear();
    auto path = dir.file("out.txt");
    EXPECT_TRUE(a().exportIvFile(qpath(path), d.data, 2));
    EXPECT_EQ(a().outputLog().text(), QStringLiteral("[12:34:56] Data writing...\r\n"));
    // A new document's cells are empty: only the labels and the delimiters.
    std::string text = jmtest::readFile(path);
    EXPECT_EQ(text.substr(0, 14), "V (V)\tI (A)\r\n\t");
    EXPECT_TRUE(ui.messageBoxes.empty());

    a().outputLog().clear();
    // A path inside a missing folder cannot be opened; the failure is shown in a box and logged.
    EXPECT_FALSE(a().exportIvFile(qpath(dir.file("no/such/folder.txt")), d.data, 2));
    EXPECT_EQ(lastBox(), "Cannot open file.");
    EXPECT_EQ(a().outputLog().text(), QStringLiteral("[12:34:56] Cannot open file.\r\n"));
}

// Titles are on, so the "V\tI" row is skipped and four data rows remain; the current of the last
// row, 0.5, sits at column 1, row 3. The chosen file is queued for the open dialog the command
// shows.
TEST_F(AsciiTest, ImportCommandReplacesTheDataAndTheDataCurve) {
    Document* doc = newDoc();
    // Cleared first so the test can see that the import marks the document modified again.
    doc->setModifiedFlag(false);
    a().options().read_titles = 1;
    auto path = writeText("meas.txt", "V\tI\n-0.1\t-0.7\n0.2\t-0.6\n0.5\t0.1\n0.6\t0.5\n");
    ui.chosenFiles.push_back(qpath(path));
    int updates = 0;
    // Counts view refreshes caused by the import; at least one is required.
    QObject::connect(doc, &Document::viewsUpdated, [&updates] { ++updates; });
    EXPECT_TRUE(onImportAscii(a(), *doc));
    EXPECT_EQ(doc->getColumnLength(0, 0), 4);
    EXPECT_EQ(doc->getValue(0, 1, 3), 0.5);
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(doc->dataChanged, 1);
    EXPECT_EQ(doc->rescaleRequest, 1);
    EXPECT_TRUE(doc->isUndoAvailable());
    EXPECT_GE(updates, 1);
    EXPECT_EQ(shell.notesReloaded, 1);
    EXPECT_EQ(shell.performancesMarked, 1);
    // After import the graph is rebuilt with a single curve plotting the data current, plus one
    // vertical and one horizontal line.
    const plot_t& g = doc->graph().image;
    EXPECT_EQ(g.curve_count, 1);
    EXPECT_EQ(g.invalid, 0);
    EXPECT_EQ(g.curves[0].y_id, doc->data()->data[1].id);
    EXPECT_EQ(g.vline_count, 1);
    EXPECT_EQ(g.hline_count, 1);
    const FileDialogRequest& request = ui.fileDialogs.back();
    EXPECT_TRUE(request.mustExist);
    EXPECT_EQ(request.filter, QStringLiteral("ASCII Files (*.txt;*.dat;*.csv)|*.txt;*.dat;*.csv|"
                                             "All files (*.*)|*.*||"));
    // Undo brings back the new document's 51 rows.
    doc->undo();
    EXPECT_EQ(doc->getColumnLength(0, 0), 51);
}

// The bad value "x" in the fourth row fails the import after three rows were written. The document
// must come back as it was: 51 rows, the edited -0.125 current, the -1 V first voltage, and not
// modified.
TEST_F(AsciiTest, FailedImportCommandRestoresTheDocument) {
    Document* doc = newDoc();
    doc->setValue(0, 1, 0, -0.125);
    doc->setModifiedFlag(false);
    a().options().read_titles = 0;
    // Reads three rows, then fails: the columns were written half-way.
    auto path = writeText("half.txt", "0.1\t-0.5\n0.2\t-0.4\n0.3\t-0.2\n0.4\tx\n");
    EXPECT_FALSE(importAsciiFile(a(), *doc, qpath(path)));
    EXPECT_EQ(lastBox(), "Data format not valid.");
    EXPECT_EQ(doc->getColumnLength(0, 0), 51);
    EXPECT_EQ(doc->getValue(0, 1, 0), -0.125);
    EXPECT_EQ(doc->getValue(0, 0, 0), -1.0);
    EXPECT_FALSE(doc->isModified());
    // A fresh snapshot was taken: undo is available and changes nothing.
    EXPECT_TRUE(doc->isUndoAvailable());
    // No redo is available and busy is back to 0, so the failed import leaves no pending state
    // behind.
    EXPECT_FALSE(doc->isRedoAvailable());
    EXPECT_EQ(doc->busy, 0);
    // A cancelled dialog imports nothing.
    EXPECT_FALSE(onImportAscii(a(), *doc));
}

// A busy document refuses both the direct import and the dialog command; zero dialogs shows the
// dialog was never opened.
TEST_F(AsciiTest, BusyDocumentIsNotImportedInto) {
    Document* doc = newDoc();
    doc->busy = 1;
    auto path = writeText("busy.txt", "V\tI\n0.1\t-0.5\n0.2\t-0.4\n0.3\t-0.2\n");
    EXPECT_FALSE(importAsciiFile(a(), *doc, qpath(path)));
    EXPECT_EQ(doc->getColumnLength(0, 0), 51);
    EXPECT_FALSE(onImportAsciiDialog(a(), *doc));
    EXPECT_EQ(shell.dialogs, 0);
}

// A shell dialogResult of nullopt stands for no dialog shown, and nothing changes. With true, the
// command imports and counts one performance mark and one data change.
TEST_F(AsciiTest, ImportDialogCommandKeepsOrRestoresTheData) {
    Document* doc = newDoc();
    doc->setValue(0, 1, 0, -0.125);
    // The headless shell has no dialog: nothing is imported.
    shell.dialogResult = std::nullopt;
    EXPECT_FALSE(onImportAsciiDialog(a(), *doc));
    EXPECT_EQ(shell.dialogs, 1);
    EXPECT_EQ(doc->getValue(0, 1, 0), -0.125);
    shell.dialogResult = true;
    EXPECT_TRUE(onImportAsciiDialog(a(), *doc));
    EXPECT_EQ(shell.performancesMarked, 1);
    EXPECT_EQ(doc->dataChanged, 1);
}

// Delimiter 59 is the ASCII semicolon, as the written lines confirm.
TEST_F(AsciiTest, ExportCommandWritesTheDataColumns) {
    Document* doc = newDoc();
    a().options().delimiter = 59;
    // Masks are cleared on every row of both columns so all 51 rows are exported; current r is
    // r×1e-3, so row 50 writes 5.00e-02.
    for (int r = 0; r < 51; ++r) {
        doc->setValue(0, 1, r, r * 1e-3);
        doc->setMask(0, 0, r, 0);
        doc->setMask(0, 1, r, 0);
    }
    auto path = dir.file("export.csv");
    ui.chosenFiles.push_back(qpath(path));
    EXPECT_TRUE(onExportData(a(), *doc));
    const FileDialogRequest& request = ui.fileDialogs.back();
    // The save dialog accepts a new file name and asks before overwriting an existing one.
    EXPECT_FALSE(request.mustExist);
    EXPECT_TRUE(request.overwritePrompt);
    ASSERT_FALSE(ui.statusPanes.empty());
    EXPECT_EQ(ui.statusPanes.back().text, QStringLiteral("Data exported."));
    EXPECT_EQ(ui.statusPanes.back().pane, 0);
    auto lines = jmtest::splitLines(jmtest::readFile(path));
    // 52 lines are one labels line plus 51 rows, voltages from -1.000 to 1.000.
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[0], "V (V);I (A)");
    EXPECT_EQ(lines[1], "-1.000;0.00e+00");
    EXPECT_EQ(lines[51], "1.000;5.00e-02");
    // Cancelled: nothing.
    EXPECT_FALSE(onExportData(a(), *doc));
}

// Each preview replaces the box's text. lines starts at -1 so a preview that fails without setting
// a count can be detected. windows selects CRLF or LF line ends in the box.
struct PreviewTest : AsciiTest {
    StringTextSink box;
    int lines = -1;
    int preview(const std::filesystem::path& path, bool windows = true) {
        return a().previewTextFile(qpath(path), &box, &lines, windows);
    }
};

// The file mixes CRLF and LF ends and holds a UTF-8 micro sign. The box shows it as U+00B5, with
// every end made CRLF (or LF when windows is false). Three lines are counted, the progress
// announcements open and close, and no operation is left in progress.
TEST_F(PreviewTest, ShowsTheFirstLines) {
    auto path = writeText("p.txt",
                          "V (V)\tI (\xC2\xB5"
                          "A)\r\n0.1\t-2\r\n0.2\t-1\n");
    a().outputLog().clear();
    EXPECT_EQ(preview(path), 1);
    EXPECT_EQ(box.text, QStringLiteral("V (V)\tI (\u00B5A)\r\n0.1\t-2\r\n0.2\t-1\r\n"));
    EXPECT_TRUE(box.caretAtEnd);
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(a().outputLog().text(),
              QStringLiteral("[12:34:56] Data reading...\r\n[12:34:56] Text file read: 3 "
                             "lines.\r\n"));
    EXPECT_EQ(shell.announcements,
              (QStringList{QStringLiteral("Operation in progress..."), QStringLiteral("Done.")}));
    EXPECT_EQ(a().operationInProgress(), 0);
    EXPECT_EQ(preview(path, false), 1);
    EXPECT_EQ(box.text, QStringLiteral("V (V)\tI (\u00B5A)\n0.1\t-2\n0.2\t-1\n"));
}

// lines counts up to and including the line that stops the preview, while shown counts displayed
// lines. For "abc\n\nxyz\n", the empty line is counted (2) but not shown (1). A line of 60
// characters plus its line feed is shown, one of 61 plus its line feed is not. 600 lines stop at
// 512. A last line without a line feed is still counted and shown.
TEST_F(PreviewTest, StopsAtTheFirstUnfitLineOrAfter512) {
    std::string many;
    for (int i = 0; i < 600; ++i) many += "1\t2\n";
    struct Case {
        const char* name;
        std::string text;
        int lines;
        int shown;
    } cases[] = {
        {"empty line", "abc\n\nxyz\n", 2, 1},
        {"61 characters with the line feed", std::string(60, 'a') + "\nb\n", 2, 2},
        {"62 characters", "x\n" + std::string(61, 'a') + "\nb\n", 2, 1},
        {"512 lines", many, 512, 512},
        {"no final line feed", "abc\ndef", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The CRLF count matches shown in each case, so the box does not accumulate text from
        // earlier cases.
        EXPECT_EQ(preview(writeText("s.txt", c.text)), 1);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(box.text.count(QStringLiteral("\r\n")), c.shown);
    }
}

// Each failure returns 0, gives one box with its reason, leaves lines at -1, and still ends with
// "Done." and no operation in progress. A null box is reported even for the 4-byte file, before
// its size. Paths of 4 or 257 characters are refused by name. Folders and pipes are denied access.
// 4 and 63488 bytes are refused by size.
TEST_F(PreviewTest, ReportsWhyAFileCannotBeShown) {
    auto small = writeText("tiny.txt", "1\t2");
    auto big = writeText("big.txt", std::string(63488, '1'));
    auto limit = writeText("limit.txt", std::string(63487, '1'));
    auto fifo = dir.file("pipe.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        QString path;
        bool box;
        QString message;
    } cases[] = {
        {"no box", qpath(small), false, QStringLiteral("Couldn't read file: invalid data.")},
        {"short path", QStringLiteral("a.tx"), true,
         QStringLiteral("Couldn't read file: invalid file name.")},
        {"long path", QString(257, u'a'), true,
         QStringLiteral("Couldn't read file: invalid file name.")},
        {"missing", qpath(dir.file("missing.txt")), true,
         QStringLiteral("Couldn't read file: No such file or directory")},
        {"folder", qpath(dir.path()), true, QStringLiteral("Couldn't read file: access denied.")},
        {"pipe", qpath(fifo), true, QStringLiteral("Couldn't read file: access denied.")},
        {"4 bytes", qpath(small), true, QStringLiteral("Couldn't read file: invalid size.")},
        {"63488 bytes", qpath(big), true, QStringLiteral("Couldn't read file: invalid size.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell.announcements.clear();
        lines = -1;
        EXPECT_EQ(a().previewTextFile(c.path, c.box ? &box : nullptr, &lines, true), 0);
        EXPECT_EQ(lastBox(), c.message.toStdString());
        EXPECT_EQ(lines, -1);
        EXPECT_EQ(shell.announcements.last(), QStringLiteral("Done."));
        EXPECT_EQ(a().operationInProgress(), 0);
    }
    // 63487 bytes are still shown (one line too long to show).
    EXPECT_EQ(preview(limit), 1);
    EXPECT_EQ(lines, 1);
}

}  // namespace

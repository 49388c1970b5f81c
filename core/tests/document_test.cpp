/*
 * Tests Document against a DocEnvironment host and a recording UI. The cases cover the record a
 * new document builds (header texts, four 51-point columns, one fit record, graph settings),
 * accessors given indices outside their tables, one-level undo and redo through Document::Change,
 * titles, and opening and saving ".ivm" files with their questions and status messages. Undo is
 * checked by comparing the whole files that writeDocumentFile produces before and after each edit.
 * Signal emissions are counted with SignalCount. The host's counters and recent files live in each
 * DocEnvironment, so each test builds its own environment.
 */
#include "core/document.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cstring>
#include <functional>

#include "core/doc_file.h"
#include "doc_test_support.h"
#include "libmath/ml_number.h"
#include "tests/support/test_support.h"

using docfixture::DocEnvironment;
using docfixture::qpath;

namespace {

// Counts the emissions of a signal.
struct SignalCount {
    // Starts at 0, so a test reads the number of emissions since the counter was made.
    int count = 0;
    template <class Signal>
    SignalCount(Document* doc, Signal signal) {
        // The lambda captures this, so the SignalCount must outlive every emission it counts.
        // Passing doc as the context object ends the connection when the document is destroyed.
        QObject::connect(doc, signal, doc, [this] { ++count; });
    }
};

// Turns a fixed-capacity UTF-16 record field into a QString so it can be compared with literals.
// The capacity passed is the field's declared length constant.
QString text(const char16_t* field, int capacity) {
    return QString::fromStdU16String(ml_u16_field(field, capacity));
}

TEST(NewDocument, HasHeaderColumnsAndFitRecordOfANewDocument) {
    DocEnvironment env;
    auto doc = env.newDocument();
    ASSERT_TRUE(doc);
    const doc_data_t& d = *doc->data();

    EXPECT_EQ(d.version, 8256);
    EXPECT_EQ(text(d.software, DOC_SOFTWARE_LEN), QStringLiteral("Junctiometer"));
    EXPECT_EQ(text(d.description, DOC_DESCRIPTION_LEN),
              QStringLiteral("Current-Voltage Characteristic Analysis software."));
    EXPECT_EQ(text(d.build_date, DOC_BUILD_DATE_LEN), QStringLiteral("Dec 30 2012"));
    EXPECT_EQ(text(d.build_time, DOC_BUILD_TIME_LEN), QStringLiteral("01:21:11"));
    EXPECT_TRUE(text(d.reserved_text, DOC_RESERVED_TEXT_LEN).isEmpty());
    EXPECT_EQ(d.doc_number, 1);
    EXPECT_TRUE(doc->getNote().isEmpty());
    // next_id 5 follows the four column ids 1 to 4 checked below.
    EXPECT_EQ(d.next_id, 5);
    EXPECT_EQ(d.data_count, 2);
    EXPECT_EQ(d.fit_count, 2);

    // partner_id links data column k with fit column k in both directions (1 with 3, 2 with 4).
    // x_id is 0 for an X column, and for a Y column it is the id of its own table's X column (1
    // for data, 3 for fit).
    struct Expected {
        const vector_t& column;
        int id, xId, partnerId;
        const char* name;
        const char* label;
        const char* format;
        uint8_t role;
    } columns[] = {
        {d.data[0], 1, 0, 3, "A", "V (V)", "%.3f", ML_ROLE_X},
        {d.data[1], 2, 1, 4, "B", "I (A)", "%.2e", ML_ROLE_Y},
        {d.fit[0], 3, 0, 1, "A", "V (V)", "%.3f", ML_ROLE_X},
        {d.fit[1], 4, 3, 2, "B", "I (A)", "%.2e", ML_ROLE_Y},
    };
    for (const Expected& e : columns) {
        SCOPED_TRACE(e.id);
        const vector_t& c = e.column;
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.x_id, e.xId);
        EXPECT_EQ(c.partner_id, e.partnerId);
        EXPECT_EQ(text(c.name, ML_VECTOR_NAME_LEN), QString::fromUtf8(e.name));
        EXPECT_EQ(text(c.label, ML_VECTOR_LABEL_LEN), QString::fromUtf8(e.label));
        EXPECT_EQ(text(c.format, ML_VECTOR_FORMAT_LEN), QString::fromUtf8(e.format));
        EXPECT_EQ(c.role, e.role);
        EXPECT_EQ(c.count, 51);
        // Adding the data curve to the graph sets the current column's state to 0.
        EXPECT_EQ(c.status, &c == &d.data[1] ? 0 : 0xFF);
        for (int i = 0; i < 51; ++i) {
            // Every mask starts at 0xFF, so its lower bits are set and no point counts as holding
            // data.
            EXPECT_EQ(c.masks[i], 0xFF);
            // X values are -1 + i*2/50: i = 0 gives -1, i = 25 gives 0 and i = 50 gives 1, which
            // the three checks below pin exactly. Y values start at 0.
            const double expected = (e.role == ML_ROLE_X) ? -1.0 + i * 2.0 / 50 : 0.0;
            EXPECT_DOUBLE_EQ(c.values[i], expected);
        }
    }
    EXPECT_DOUBLE_EQ(d.data[0].values[0], -1.0);
    EXPECT_DOUBLE_EQ(d.data[0].values[25], 0.0);
    EXPECT_DOUBLE_EQ(d.data[0].values[50], 1.0);

    const fit_t& f = d.fits[0];
    // The fit record's id 2 equals the id of data[1], the "I (A)" data column.
    EXPECT_EQ(f.id, 2);
    // One diode with series resistance: model 83 with IS2 and n2 held.
    EXPECT_EQ(f.model_id, 83);
    EXPECT_EQ(f.param_count, 7);
    EXPECT_EQ(f.model_variant, ML_FIT_VARIANT_ONE_DIODE_RS);
    const double params[8] = {0.001, 1e6, 1e-12, 1, 0, 2, 10, 0};
    const double extra[8] = {0, 300, -10, 10, 1.12, 1e-12, 1e-12, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f.params[i], params[i]) << i;
        EXPECT_EQ(f.extra[i], extra[i]) << i;
        // free_flags is 1 at every index except 4 and 5.
        EXPECT_EQ(f.free_flags[i], i == 4 || i == 5 ? 0 : 1) << i;
        EXPECT_EQ(f.errors[i], 0.0);
    }
    EXPECT_EQ(f.iterations, 256);
    EXPECT_EQ(f.damping, 10.0);
    EXPECT_EQ(f.points, 51);
    const stats_t zero{};
    // The check compares bytes, so every byte of the first statistics block must be zero, not only
    // its named fields.
    EXPECT_EQ(std::memcmp(&d.stats[0], &zero, sizeof(stats_t)), 0);

    // The title takes document number 1. A new document has no path, nothing to undo or redo, and
    // shows no message box.
    EXPECT_EQ(doc->getTitle(), QStringLiteral("Junctiometer 1"));
    EXPECT_TRUE(doc->getPath().isEmpty());
    EXPECT_FALSE(doc->isUndoAvailable());
    EXPECT_FALSE(doc->isRedoAvailable());
    EXPECT_TRUE(env.messages().isEmpty());
}

TEST(NewDocument, FitDefaultsComeFromTheApplication) {
    DocEnvironment env;
    // The host's fit defaults replace the 256 iterations and damping of 10 seen in a plain new
    // document.
    env.host.setFitDefaults(100, 0.5);
    auto doc = env.newDocument();
    EXPECT_EQ(doc->getFitRecord(0)->iterations, 100);
    EXPECT_EQ(doc->getFitRecord(0)->damping, 0.5);
}

TEST(NewDocument, GraphHasTheDataCurveAndTheNewDocumentSettings) {
    DocEnvironment env;
    // A default graph with its own colours shows through where the new
    // document does not set anything.
    plot_t& def = env.host.defaultGraphRecord().image;
    // Distinct colour triples let the checks below tell which values come from the default graph.
    // The vertical lines take the bottom axis's major grid colour, the horizontal lines take the
    // left axis's, and the frame takes the frame colour.
    def.axes[PL_AXIS_BOTTOM].major_grid_color = {1, 2, 3};
    def.axes[PL_AXIS_LEFT].major_grid_color = {4, 5, 6};
    def.frame_color = {7, 8, 9};
    auto doc = env.newDocument();
    const plot_t& g = doc->graph().image;

    EXPECT_EQ(g.curve_count, 1);
    EXPECT_EQ(g.active_curve, 0);
    EXPECT_EQ(g.curves[0].x_id, 1);
    EXPECT_EQ(g.curves[0].y_id, 2);
    // Besides the ids in the stored image, the run-time curve points straight at the record's data
    // columns.
    EXPECT_EQ(doc->graph().run.curves[0].x, &doc->data()->data[0]);
    EXPECT_EQ(doc->graph().run.curves[0].y, &doc->data()->data[1]);
    EXPECT_EQ(g.invalid, 0);
    EXPECT_EQ(g.frame_color, (pl_rgb{7, 8, 9}));

    EXPECT_EQ(text(g.title.text, PL_TEXT_LEN), QStringLiteral("Current-Voltage Characteristic"));
    EXPECT_EQ(g.show_title, 0);
    const pl_axis& bottom = g.axes[PL_AXIS_BOTTOM];
    EXPECT_EQ(text(bottom.title.text, PL_TEXT_LEN), QStringLiteral("Voltage (V)"));
    EXPECT_EQ(bottom.min, -1.0);
    EXPECT_EQ(bottom.max, 1.0);
    EXPECT_EQ(text(bottom.format, PL_FORMAT_LEN), QStringLiteral("%.3f"));
    EXPECT_EQ(bottom.scale, PL_SCALE_LINEAR);
    const pl_axis& left = g.axes[PL_AXIS_LEFT];
    EXPECT_EQ(text(left.title.text, PL_TEXT_LEN), QStringLiteral("Current (A)"));
    EXPECT_EQ(left.min, -0.001);
    EXPECT_EQ(left.max, 0.001);
    EXPECT_EQ(text(left.format, PL_FORMAT_LEN), QStringLiteral("%.2e"));
    EXPECT_EQ(left.scale, PL_SCALE_LINEAR);
    EXPECT_EQ(left.absolute, 0);

    // The first curve draws symbols with no line style. The second curve slot is prepared with a
    // line and no symbol.
    EXPECT_EQ(g.curves[0].line & 0xF0, PL_STYLE_NONE);
    EXPECT_EQ(g.curves[0].symbol, 0x21);
    EXPECT_EQ(g.curves[0].symbol_size, 2);
    EXPECT_EQ(g.curves[0].symbol_color, (pl_rgb{0, 0, 255}));
    EXPECT_EQ(g.curves[1].symbol, 0);
    EXPECT_EQ(g.curves[1].line, 0x11);
    EXPECT_EQ(g.curves[1].line_width, 2);
    EXPECT_EQ(g.curves[1].line_color, (pl_rgb{255, 0, 0}));

    // All three slots of each line set get width 2 and the default graph's colour, but only one of
    // each is counted, with zero ends and not hidden.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.vlines[i].width, 2);
        EXPECT_EQ(g.vlines[i].color, (pl_rgb{1, 2, 3}));
        EXPECT_EQ(g.hlines[i].width, 2);
        EXPECT_EQ(g.hlines[i].color, (pl_rgb{4, 5, 6}));
    }
    EXPECT_EQ(g.vline_count, 1);
    EXPECT_EQ(g.hline_count, 1);
    EXPECT_EQ(g.vlines[0].ends, (pl_box{0, 0, 0, 0}));
    EXPECT_EQ(g.hlines[0].ends, (pl_box{0, 0, 0, 0}));
    EXPECT_FALSE(pl_is_hidden(g.vlines[0].flags));
    EXPECT_FALSE(pl_is_hidden(g.hlines[0].flags));
}

TEST(NewDocument, CountersGiveEachDocumentTheNextNumber) {
    DocEnvironment env;
    auto first = env.newDocument();
    auto second = env.newDocument();
    EXPECT_EQ(first->getTitle(), QStringLiteral("Junctiometer 1"));
    EXPECT_EQ(second->getTitle(), QStringLiteral("Junctiometer 2"));
    EXPECT_EQ(env.host.openDocuments(), 2);
    // Closing lowers the open count but not the host's counter, so the third document still gets
    // number 3, both in its title and in doc_number.
    first->onCloseDocument();
    second->onCloseDocument();
    EXPECT_EQ(env.host.openDocuments(), 0);
    auto third = env.newDocument();
    EXPECT_EQ(third->getTitle(), QStringLiteral("Junctiometer 3"));
    EXPECT_EQ(third->data()->doc_number, 3);
}

// When setOpenedFromText is set, onNewDocument hands the path to host.importer, which still sees
// the flag as true. Afterwards the flag is cleared. The title is the file name up to its first
// point ("cell" from "cell.33C.txt"), the path name keeps the text path, and that path goes into
// the recent files.
TEST(NewDocument, ReadsTextFileThroughTheImportSeam) {
    DocEnvironment env;
    QString seenPath;
    env.host.importer = [&](Document& doc, const QString& path) {
        seenPath = path;
        EXPECT_TRUE(doc.isOpenedFromText());
        doc.setValue(0, 0, 0, -0.5);
        return true;
    };
    Document doc(env.host);
    const QString path = QStringLiteral("/data/cell.33C.txt");
    doc.setOpenedFromText(true, path);
    ASSERT_TRUE(doc.onNewDocument());
    EXPECT_EQ(seenPath, path);
    EXPECT_EQ(doc.getValue(0, 0, 0), -0.5);
    EXPECT_FALSE(doc.isOpenedFromText());
    EXPECT_EQ(doc.getTitle(), QStringLiteral("cell"));
    EXPECT_EQ(doc.getPathName(), path);
    EXPECT_TRUE(doc.getPath().isEmpty());  // the first Save asks for an ".ivm" name
    EXPECT_EQ(env.host.recentFiles(), QStringList{path});
    EXPECT_EQ(env.host.openDocuments(), 1);
    EXPECT_EQ(doc.graph().image.curve_count, 1);
}

// A failed import makes onNewDocument return false and leaves no open document. The host's counter
// is still 1, so no number was taken.
TEST(NewDocument, IsAbandonedWhenTheTextFileCannotBeRead) {
    DocEnvironment env;
    env.host.importer = [](Document&, const QString&) { return false; };
    Document doc(env.host);
    doc.setOpenedFromText(true, QStringLiteral("/data/broken.txt"));
    EXPECT_FALSE(doc.onNewDocument());
    EXPECT_EQ(env.host.openDocuments(), 0);
    EXPECT_EQ(env.host.documentCounter(), 1);
}

TEST(NewDocument, ShortTextPathKeepsDefaultTitle) {
    DocEnvironment env;
    env.host.importer = [](Document&, const QString&) { return true; };
    Document doc(env.host);
    // "a.txt" is too short to give a title (see the "a.ivm" case of titleFromPath), so the default
    // title stays and no path name is kept.
    doc.setOpenedFromText(true, QStringLiteral("a.txt"));  // 5 characters
    ASSERT_TRUE(doc.onNewDocument());
    EXPECT_EQ(doc.getTitle(), QStringLiteral("Junctiometer 1"));
    EXPECT_TRUE(doc.getPathName().isEmpty());
}

// The tables are 0 and 1, the columns 0 and 1, and the rows 0 to 50. Outside these, getters give 0
// or null, setters return 0, and the string argument is left alone. Column-level calls take no
// row, so they run only for the row-0 cases, where the table or column is the bad index.
TEST(Accessors, GiveNeutralResultsOutsideTheirTables) {
    DocEnvironment env;
    auto doc = env.newDocument();
    QString s = QStringLiteral("unchanged");
    struct Case {
        int table, column, row;
    } cases[] = {{2, 0, 0}, {-1, 0, 0}, {0, 2, 0}, {0, -1, 0}, {1, 2, 0}, {0, 0, 51}, {1, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.table << "," << c.column << "," << c.row);
        EXPECT_EQ(doc->getValue(c.table, c.column, c.row), 0.0);
        EXPECT_EQ(doc->setValue(c.table, c.column, c.row, 5.0), 0);
        EXPECT_EQ(doc->getMask(c.table, c.column, c.row), 0);
        EXPECT_EQ(doc->setMask(c.table, c.column, c.row, 0), 0);
        if (c.row == 0) {
            EXPECT_EQ(doc->getColumnLength(c.table, c.column), 0);
            EXPECT_EQ(doc->clearColumnStatus(c.table, c.column), 0);
            EXPECT_EQ(doc->getFormat(c.table, c.column, s), 0);
            EXPECT_EQ(doc->getColumnHeading(c.table, c.column, s), 0);
            EXPECT_EQ(doc->getStats(c.table, c.column), nullptr);
        }
    }
    EXPECT_EQ(s, QStringLiteral("unchanged"));
    EXPECT_EQ(doc->getStats(1, 0), nullptr);  // statistics exist for data columns only
    EXPECT_EQ(doc->getFitRecord(1), nullptr);
    EXPECT_EQ(doc->getFitRecord(-1), nullptr);
    // insertRow fails with -1 for table 2. deleteRow fails with -1 for row 51, one past the last
    // row.
    EXPECT_EQ(doc->insertRow(2, 0), -1);
    EXPECT_EQ(doc->deleteRow(0, 51), -1);
    // count is set to 7 beforehand to show that a failing getColumns resets it to 0.
    int count = 7;
    EXPECT_EQ(doc->getColumns(2, &count), nullptr);
    EXPECT_EQ(count, 0);

    // A Document with no onNewDocument call has no record. Its accessors give the same neutral
    // results, and a Change made on it leaves nothing to undo.
    Document empty(env.host);  // no record yet
    EXPECT_EQ(empty.getValue(0, 0, 0), 0.0);
    EXPECT_EQ(empty.getColumns(0, &count), nullptr);
    EXPECT_EQ(empty.findColumn(0, 0, 0), nullptr);
    EXPECT_EQ(empty.getFitRecord(0), nullptr);
    EXPECT_EQ(empty.insertRow(0, 0), -1);
    { Document::Change change(empty, Document::Change::End::ByCommand); }
    EXPECT_FALSE(empty.isUndoAvailable());
}

TEST(Accessors, ReadAndWriteValuesMasksAndFormats) {
    DocEnvironment env;
    auto doc = env.newDocument();
    // setValue returns 1 on success, and the last row (50) is inside the table.
    EXPECT_EQ(doc->setValue(1, 1, 50, 2.5), 1);
    EXPECT_EQ(doc->getValue(1, 1, 50), 2.5);
    EXPECT_EQ(doc->getColumnLength(1, 1), 51);

    // Masks: the whole byte is stored; lower bits 0 mean the column holds data.
    EXPECT_EQ(doc->setMask(0, 0, 3, 0xF1), 1);
    EXPECT_EQ(doc->getMask(0, 0, 3), 0xF1);
    // 0xF1 has its lower bits set, so the column's status stays 0xFF. 0x10 has lower bits 0, so
    // the status drops to 0.
    EXPECT_EQ(doc->data()->data[0].status, 0xFF);
    EXPECT_EQ(doc->setMask(0, 0, 4, 0x10), 1);
    EXPECT_EQ(doc->getMask(0, 0, 4), 0x10);
    EXPECT_EQ(doc->data()->data[0].status, 0);
    EXPECT_EQ(doc->clearColumnStatus(1, 0), 1);
    EXPECT_EQ(doc->data()->fit[0].status, 0);

    QString format;
    EXPECT_EQ(doc->getFormat(0, 1, format), 1);
    EXPECT_EQ(format, QStringLiteral("%.2e"));
    int count = 0;
    // getColumns returns the table's own column array and sets the count to 2.
    EXPECT_EQ(doc->getColumns(1, &count), doc->data()->fit);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(doc->getStats(0, 1), &doc->data()->stats[1]);
    EXPECT_EQ(doc->getFitRecord(0), &doc->data()->fits[0]);
}

// findColumn looks for the id first and falls back to the index when no column in the table has
// that id (0, -4 or 99 here). It gives null for an index or table out of range. An id match wins
// even when the index points at another column, as in {0, 0, 2} and {1, 1, 3}.
TEST(Accessors, FindColumnByIdElseByIndex) {
    DocEnvironment env;
    auto doc = env.newDocument();
    doc_data_t& d = *doc->data();
    struct Case {
        int table, index, id;
        const vector_t* expected;
    } cases[] = {
        {0, 0, 2, &d.data[1]},  // the id wins over the index
        {1, 1, 3, &d.fit[0]},   {0, 1, 0, &d.data[1]}, {0, 0, -4, &d.data[0]},
        {0, 1, 99, &d.data[1]},  // no column with that id: the index
        {0, 5, 99, nullptr},    {1, 2, 0, nullptr},    {3, 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.table << "," << c.index << "," << c.id);
        EXPECT_EQ(doc->findColumn(c.table, c.index, c.id), c.expected);
    }
}

// In label mode the heading is the label alone, and in name mode the name alone. In both mode it
// is "[" + name + role letter + "] " + label. The X and Y roles add a letter, but the companion
// role adds none ("[B]"). Extra bits 0x05 beside ML_HEADING_BOTH change nothing, and a mode of
// 0x30 gives the label alone.
TEST(Accessors, ColumnHeadingFollowsHeadingMode) {
    DocEnvironment env;
    auto doc = env.newDocument();
    struct Case {
        int table, column;
        uint8_t mode, role;
        const char* expected;
    } cases[] = {
        {0, 0, ML_HEADING_LABEL, ML_ROLE_X, "V (V)"},
        {0, 0, ML_HEADING_NAME, ML_ROLE_X, "A"},
        {0, 0, ML_HEADING_BOTH, ML_ROLE_X, "[AX] V (V)"},
        {0, 1, ML_HEADING_BOTH | 0x05, ML_ROLE_Y, "[BY] I (A)"},
        {1, 1, ML_HEADING_BOTH, ML_ROLE_Y_COMPANION, "[B] I (A)"},
        {1, 0, 0x30, ML_ROLE_X, "V (V)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        vector_t* col = doc->findColumn(c.table, c.column, 0);
        col->heading_mode = c.mode;
        col->role = c.role;
        QString heading;
        EXPECT_EQ(doc->getColumnHeading(c.table, c.column, heading), 1);
        EXPECT_EQ(heading, QString::fromUtf8(c.expected));
    }
}

TEST(Accessors, InsertAndDeleteRowsInEveryColumnOfTheTable) {
    DocEnvironment env;
    auto doc = env.newDocument();
    // Clearing every mask first makes the inserted row's 0xFF masks stand out from their
    // neighbours.
    for (int i = 0; i < 51; ++i) doc->setMask(0, 0, i, 0), doc->setMask(0, 1, i, 0);
    // insertRow(0, 9) puts a new row after row 9 in both data columns and returns its index, 10.
    // The new row holds 0 and mask 0xFF. The old row 10 moves to 11 and keeps its value -1 +
    // 10*0.04 = -0.6.
    EXPECT_EQ(doc->insertRow(0, 9), 10);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(doc->getColumnLength(0, c), 52);
        EXPECT_EQ(doc->getValue(0, c, 10), 0.0);
        EXPECT_EQ(doc->getMask(0, c, 10), 0xFF);
        EXPECT_EQ(doc->getMask(0, c, 11), 0);
    }
    EXPECT_DOUBLE_EQ(doc->getValue(0, 0, 11), -1.0 + 10 * 0.04);
    EXPECT_EQ(doc->getColumnLength(1, 0), 51);  // the other table is untouched
    // Row 60 is past the end of the now 52-row table, so insertRow refuses it.
    EXPECT_EQ(doc->insertRow(0, -1), 0);        // -1 inserts a first row
    EXPECT_EQ(doc->getMask(0, 0, 0), 0xFF);
    EXPECT_EQ(doc->insertRow(0, 60), -1);

    // deleteRow returns the deleted index. Removing the first row moves the earlier inserted row
    // back to 10, and deleting row 10 then removes it. The table is back to 51 rows with -0.6 at
    // row 10.
    EXPECT_EQ(doc->deleteRow(0, 0), 0);
    EXPECT_EQ(doc->deleteRow(0, 10), 10);
    EXPECT_EQ(doc->getColumnLength(0, 1), 51);
    EXPECT_DOUBLE_EQ(doc->getValue(0, 0, 10), -1.0 + 10 * 0.04);
}

// Every editing action, undone, gives back the record as it was and, redone,
// the changed record: compared as the bytes the writer produces.
TEST(UndoRedo, UndoRestoresAndRedoReappliesEachEdit) {
    DocEnvironment env;
    jmtest::TempDir dir;
    auto doc = env.newDocument();
    // Each snapshot removes the old file before writing, so the returned bytes come only from this
    // write. Comparing whole files covers every field the writer stores, not only the one each
    // edit touches.
    auto bytesOf = [&](const char* name) {
        const QString p = qpath(dir.file(name));
        QFile::remove(p);
        EXPECT_EQ(writeDocumentFile(p, doc->data(), &doc->graph()), 1);
        return jmtest::readFile(dir.file(name));
    };
    struct Edit {
        const char* name;
        std::function<void(Document&)> apply;
    } edits[] = {
        {"value", [](Document& d) { d.setValue(0, 1, 7, 0.25); }},
        {"mask", [](Document& d) { d.setMask(0, 0, 3, 0x01); }},
        {"insert", [](Document& d) { d.insertRow(0, 20); }},
        {"delete", [](Document& d) { d.deleteRow(1, 0); }},
        {"note", [](Document& d) { d.setNote(QStringLiteral("measured at 33 C")); }},
        {"fit", [](Document& d) { d.getFitRecord(0)->params[0] = 0.76; }},
        {"stats", [](Document& d) { d.getStats(0, 0)->points = 51; }},
        {"label",
         [](Document& d) {
             // The fit, stats and label edits write through pointers into the record, bypassing
             // Document's setters, yet they are undone and redone all the same.
             ml_vector_set_text(d.findColumn(0, 1, 0)->label, ML_VECTOR_LABEL_LEN, u"I (mA)");
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        const std::string before = bytesOf("before.ivm");
        {
            // Undo becomes available as soon as the Change is constructed, before the edit is
            // applied.
            Document::Change change(*doc);
            EXPECT_TRUE(doc->isUndoAvailable());
            e.apply(*doc);
        }
        const std::string changed = bytesOf("changed.ivm");
        // Without this, an edit that changed nothing would make the undo and redo comparisons
        // prove nothing.
        ASSERT_NE(changed, before);
        doc->undo();
        // One undo leaves nothing further to undo, because only one level is kept.
        EXPECT_FALSE(doc->isUndoAvailable());
        EXPECT_TRUE(doc->isRedoAvailable());
        EXPECT_EQ(bytesOf("undone.ivm"), before);
        doc->redo();
        EXPECT_EQ(bytesOf("redone.ivm"), changed);
        EXPECT_TRUE(doc->isUndoAvailable());
        EXPECT_FALSE(doc->isRedoAvailable());
    }
    // The graph's curve still refers to the document's own columns.
    EXPECT_EQ(doc->graph().run.curves[0].y, &doc->data()->data[1]);
}

// MarkAndUpdate sets the modified mark and emits viewsUpdated once when the change ends. Mark sets
// the mark only, and ByCommand does neither. While the change is open nothing is marked or
// emitted. revert() restores the value, leaves the document unmodified and emits one update. Undo
// stays available in every case.
TEST(UndoRedo, AChangeEndsAsItsCommandAsks) {
    using End = Document::Change::End;
    const struct {
        const char* name;
        End end;
        bool revert;
        bool modified;
        int updates;  // of the views, when the change ends
    } cases[] = {
        {"mark and update", End::MarkAndUpdate, false, true, 1},
        {"mark only", End::Mark, false, true, 0},
        {"by the command", End::ByCommand, false, false, 0},
        {"reverted", End::MarkAndUpdate, true, false, 1},  // the Undo's update
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocEnvironment env;
        auto doc = env.newDocument();
        // Starting unmodified lets each case show whether its end sets the mark.
        doc->setModifiedFlag(false);
        SignalCount updates(doc.get(), &Document::viewsUpdated);
        {
            Document::Change change(*doc, c.end);
            EXPECT_TRUE(doc->isUndoAvailable());
            doc->setValue(0, 1, 0, 0.25);
            EXPECT_FALSE(doc->isModified());
            EXPECT_EQ(updates.count, 0);
            if (c.revert) change.revert();
        }
        EXPECT_EQ(doc->isModified(), c.modified);
        EXPECT_EQ(updates.count, c.updates);
        EXPECT_EQ(doc->getValue(0, 1, 0), c.revert ? 0.0 : 0.25);
        EXPECT_TRUE(doc->isUndoAvailable());
        EXPECT_FALSE(doc->isRedoAvailable());
    }
}

TEST(UndoRedo, OneLevelOnlyAndANewChangeDropsTheRedo) {
    DocEnvironment env;
    auto doc = env.newDocument();
    SignalCount updates(doc.get(), &Document::viewsUpdated);

    // With no Change made yet, undo emits nothing and leaves the value at 0.
    doc->undo();  // nothing to undo right after creation
    EXPECT_EQ(updates.count, 0);
    EXPECT_EQ(doc->getValue(0, 1, 0), 0.0);

    // Changes whose command marks nothing, so that only Undo updates the views.
    constexpr auto kUnmarked = Document::Change::End::ByCommand;
    {
        Document::Change change(*doc, kUnmarked);
        doc->setValue(0, 1, 0, 1.0);
    }
    {
        Document::Change change(*doc, kUnmarked);
        doc->setValue(0, 1, 0, 2.0);
    }
    // Undo restores 1.0, the value before the second change, and emits one update. A second undo
    // has nothing left and emits nothing.
    doc->undo();
    EXPECT_EQ(doc->getValue(0, 1, 0), 1.0);
    EXPECT_EQ(updates.count, 1);
    doc->undo();  // only one step
    EXPECT_EQ(doc->getValue(0, 1, 0), 1.0);
    EXPECT_EQ(updates.count, 1);

    {
        // A change made after an undo drops the redo. redo() then does nothing and the value stays
        // 3.0, and undo returns to 1.0, the value before this change.
        Document::Change change(*doc, kUnmarked);  // a new change after an Undo
        doc->setValue(0, 1, 0, 3.0);
    }
    EXPECT_FALSE(doc->isRedoAvailable());
    doc->redo();
    EXPECT_EQ(doc->getValue(0, 1, 0), 3.0);
    doc->undo();
    EXPECT_EQ(doc->getValue(0, 1, 0), 1.0);
    // Undo and Redo leave the modified mark alone.
    EXPECT_FALSE(doc->isModified());
}

TEST(UndoRedo, UndoRightAfterOpeningDoesNothing) {
    DocEnvironment env;
    jmtest::TempDir dir;
    const QString path = qpath(dir.file("doc.ivm"));
    {
        auto doc = env.newDocument();
        doc->setValue(0, 1, 1, 0.5);
        ASSERT_EQ(writeDocumentFile(path, doc->data(), &doc->graph()), 1);
    }
    Document opened(env.host);
    ASSERT_TRUE(opened.onOpenDocument(path));
    // Opening starts with no undo step, so undo keeps the saved 0.5.
    opened.undo();
    EXPECT_EQ(opened.getValue(0, 1, 1), 0.5);
    EXPECT_FALSE(opened.isRedoAvailable());
}

TEST(Title, ModifiedMarkAndInvalidTitles) {
    DocEnvironment env;
    auto doc = env.newDocument();
    SignalCount titles(doc.get(), &Document::titleChanged);
    // Setting the modified flag appends "*" to the title, and each of the two toggles emits
    // titleChanged once.
    doc->setModifiedFlag(true);
    EXPECT_EQ(doc->getTitle(), QStringLiteral("Junctiometer 1*"));
    doc->setModifiedFlag(false);
    EXPECT_EQ(doc->getTitle(), QStringLiteral("Junctiometer 1"));
    EXPECT_EQ(titles.count, 2);

    struct Case {
        QString title, expected;
    } cases[] = {{QString(), QStringLiteral("Junctiometer")},
                 {QString(256, u'x'), QStringLiteral("Junctiometer")},
                 {QString(255, u'x'), QString(255, u'x')},
                 {QStringLiteral("cell"), QStringLiteral("cell")}};
    for (const Case& c : cases) {
        // An empty title or one of 256 characters falls back to "Junctiometer". A title of 255
        // characters is kept.
        doc->setTitle(c.title);
        EXPECT_EQ(doc->getBaseTitle(), c.expected);
    }
}

TEST(Title, FromPathIsFileNameUpToItsFirstPoint) {
    struct Case {
        const char* path;
        const char* title;
    } cases[] = {
        {"/home/u/cell.ivm", "cell"},      {"/home/u/cell.33C.txt", "cell"},
        {"/home/u/noext", "noext"},        {"a.ivm", ""},  // 5 characters: too short
        {"/home/my.dir/run1.ivm", "run1"},
    };
    // titleFromPath takes the file name up to its first point and ignores points in directory
    // names. A 5-character path gives an empty title.
    for (const Case& c : cases)
        EXPECT_EQ(Document::titleFromPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.title))
            << c.path;
    // A 256-character path whose file name has 255 characters and no point also gives an empty
    // title.
    EXPECT_TRUE(Document::titleFromPath(QStringLiteral("/") + QString(255, u'a')).isEmpty());
}

TEST(OpenDocument, TakesTitlePathAndCounters) {
    DocEnvironment env;
    jmtest::TempDir dir;
    const QString path = qpath(dir.file("run7.ivm"));
    {
        auto doc = env.newDocument();
        ASSERT_EQ(writeDocumentFile(path, doc->data(), &doc->graph()), 1);
        doc->onCloseDocument();
    }
    Document doc(env.host);
    SignalCount updates(&doc, &Document::viewsUpdated);
    ASSERT_TRUE(doc.onOpenDocument(path));
    EXPECT_EQ(doc.getTitle(), QStringLiteral("run7"));
    EXPECT_EQ(doc.getPath(), path);
    // The opened record keeps the file's doc_number 1, yet the host's counter reaches 3 after one
    // new document and this open. Opening emits viewsUpdated once, and the reopened graph holds
    // two curves.
    EXPECT_EQ(doc.data()->doc_number, 1);  // the file's own number
    EXPECT_EQ(env.host.recentFiles(), QStringList{path});
    EXPECT_EQ(env.host.openDocuments(), 1);
    EXPECT_EQ(env.host.documentCounter(), 3);
    EXPECT_EQ(updates.count, 1);
    EXPECT_EQ(doc.graph().image.curve_count, 2);
}

TEST(OpenDocument, AlreadyOpenDocumentIsActivatedInstead) {
    DocEnvironment env;
    jmtest::TempDir dir;
    const QString path = qpath(dir.file("open.ivm"));
    auto doc = env.newDocument();
    ASSERT_EQ(writeDocumentFile(path, doc->data(), &doc->graph()), 1);
    // With the path listed as open, onOpenDocument returns false and only asks the host to
    // activate that path. No message appears and the open count stays 1.
    env.host.openPaths << path;
    Document second(env.host);
    EXPECT_FALSE(second.onOpenDocument(path));
    EXPECT_EQ(env.host.activatedPaths, QStringList{path});
    EXPECT_TRUE(env.messages().isEmpty());
    EXPECT_EQ(env.host.openDocuments(), 1);
}

TEST(OpenDocument, MissingIs1At300KIsFilledIn) {
    struct Case {
        double extra5, is1, expected;
    } cases[] = {
        {0.0, 2e-10, 2e-10}, {1e-43, 1.0, 1.0},    {0.0, 1e-43, 1e-12},
        {0.0, 2.0, 1e-12},   {5e-11, 1e-9, 5e-11},  // present: kept
    };
    // extra[5] 0 is filled from params[2] (2e-10). extra[5] 1e-43 also counts as missing, so
    // params[2] 1.0 is copied. params[2] values of 1e-43 or 2.0 are not copied, and 1e-12 is used
    // instead. A present 5e-11 is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extra5 << " " << c.is1);
        DocEnvironment env;
        jmtest::TempDir dir;
        const QString path = qpath(dir.file("is1.ivm"));
        auto doc = env.newDocument();
        doc->getFitRecord(0)->extra[5] = c.extra5;
        doc->getFitRecord(0)->params[2] = c.is1;
        ASSERT_EQ(writeDocumentFile(path, doc->data(), &doc->graph()), 1);
        Document opened(env.host);
        ASSERT_TRUE(opened.onOpenDocument(path));
        EXPECT_EQ(opened.getFitRecord(0)->extra[5], c.expected);
    }
}

TEST(OpenDocument, RefusedFileLeavesNoDocument) {
    DocEnvironment env;
    jmtest::TempDir dir;
    // A 100-byte file is refused: onOpenDocument returns false, shows "Cannot open document." and
    // leaves no open document.
    jmtest::writeFile(dir.file("short.ivm"), std::string(100, 'x'));
    Document doc(env.host);
    EXPECT_FALSE(doc.onOpenDocument(qpath(dir.file("short.ivm"))));
    EXPECT_EQ(env.messages(), QStringList{QStringLiteral("Cannot open document.")});
    EXPECT_EQ(env.host.openDocuments(), 0);
}

struct SaveFixture : ::testing::Test {
    DocEnvironment env;
    jmtest::TempDir dir;
    std::unique_ptr<Document> doc = env.newDocument();
    QString path(const char* name) const { return qpath(dir.file(name)); }
    // Counts the "saved" texts shown in status pane 0, so each successful save adds exactly one.
    int savedMessages() const {
        int n = 0;
        for (const auto& p : env.ui.statusPanes)
            if (p.pane == 0 && p.text == QStringLiteral("Junctiometer document saved.")) ++n;
        return n;
    }
};

TEST_F(SaveFixture, SaveAsksForANameThenWritesThere) {
    doc->setModifiedFlag(true);
    const QString title = doc->getBaseTitle();
    env.ui.chosenFiles.push_back(path("first.ivm"));
    // The first Save has no path, so it opens a file dialog whose answer comes from chosenFiles.
    // The written file is 44637 bytes.
    EXPECT_TRUE(doc->onFileSave());
    ASSERT_EQ(env.ui.fileDialogs.size(), 1u);
    const FileDialogRequest& r = env.ui.fileDialogs[0];
    EXPECT_EQ(r.filter, QStringLiteral("Junctiometer Document (*.ivm)||"));
    // The document's name is proposed, as Save As does.
    EXPECT_EQ(r.initialName, title + QStringLiteral(".ivm"));
    EXPECT_EQ(r.defaultExtension, QStringLiteral("ivm"));
    EXPECT_FALSE(r.mustExist);
    EXPECT_EQ(fileSizeOf(path("first.ivm")), 44637);
    EXPECT_EQ(doc->getPath(), path("first.ivm"));
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(savedMessages(), 1);
    // Like Save As, the first Save retitles the document and adds the file
    // to the recent files.
    EXPECT_EQ(doc->getTitle(), QStringLiteral("first"));
    EXPECT_EQ(env.host.recentFiles().count(path("first.ivm")), 1);

    // Saving again writes to the same file without a dialog, over the read-only file.
    doc->setValue(0, 1, 0, 1e-3);
    doc->setModifiedFlag(true);
    EXPECT_TRUE(doc->onFileSave());
    EXPECT_EQ(env.ui.fileDialogs.size(), 1u);
    EXPECT_TRUE(env.ui.questions.empty());
    EXPECT_EQ(savedMessages(), 2);
    // Saving again shows no dialog and no overwrite question, and it adds the same path to the
    // recent files a second time.
    EXPECT_EQ(env.host.recentFiles().count(path("first.ivm")), 2);
}

TEST_F(SaveFixture, SaveWritesNothingForOtherExtensionsOrCancel) {
    doc->setModifiedFlag(true);
    // A name without the ".ivm" extension is refused: nothing is written and the modified mark
    // stays.
    env.ui.chosenFiles.push_back(path("data.txt"));
    EXPECT_FALSE(doc->onFileSave());
    EXPECT_FALSE(QFile::exists(path("data.txt")));
    EXPECT_TRUE(doc->isModified());
    EXPECT_FALSE(doc->onFileSaveAs());  // the dialog is cancelled (no scripted file)
    env.ui.chosenFiles.push_back(path("data2.txt"));
    EXPECT_FALSE(doc->onFileSaveAs());
    EXPECT_FALSE(QFile::exists(path("data2.txt")));
    EXPECT_EQ(savedMessages(), 0);
}

TEST_F(SaveFixture, ExistingFileIsReplacedOnlyAfterYes) {
    jmtest::writeFile(dir.file("old.ivm"), "old contents");
    struct Case {
        QuestionAnswer answer;
        bool written;
    } cases[] = {
        {QuestionAnswer::No, false}, {QuestionAnswer::Cancel, false}, {QuestionAnswer::Yes, true}};
    // The existing file brings one question with Cancel as the default. No and Cancel leave the
    // 12-byte old contents in place, and only Yes writes the 44637-byte document and retitles it
    // "old".
    for (const Case& c : cases) {
        env.ui.questions.clear();
        env.ui.chosenFiles.push_back(path("old.ivm"));
        env.ui.answers.push_back(c.answer);
        EXPECT_EQ(doc->onFileSaveAs(), c.written);
        ASSERT_EQ(env.ui.questions.size(), 1u);
        EXPECT_EQ(env.ui.questions[0].text, QStringLiteral("File already exists. Overwrite it ?"));
        EXPECT_TRUE(env.ui.questions[0].defaultCancel);
        EXPECT_EQ(fileSizeOf(path("old.ivm")), c.written ? 44637 : 12);
    }
    EXPECT_EQ(doc->getTitle(), QStringLiteral("old"));
}

TEST_F(SaveFixture, SaveAsRetitlesAndClearsModifiedMark) {
    doc->setModifiedFlag(true);
    // The title stops at the first point, so "renamed.v2.ivm" gives "renamed". The recent files
    // then hold just this path.
    env.ui.chosenFiles.push_back(path("renamed.v2.ivm"));
    EXPECT_TRUE(doc->onFileSaveAs());
    EXPECT_EQ(doc->getTitle(), QStringLiteral("renamed"));
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(env.host.recentFiles(), QStringList{path("renamed.v2.ivm")});
    EXPECT_EQ(savedMessages(), 1);
}

TEST_F(SaveFixture, SaveCopiesTheNoteWindowTextFirst) {
    // aboutToSave is emitted before the file is written, so a note set by its handler is saved and
    // read back on opening.
    QObject::connect(doc.get(), &Document::aboutToSave, doc.get(),
                     [this] { doc->setNote(QStringLiteral("typed in the note window")); });
    env.ui.chosenFiles.push_back(path("note.ivm"));
    ASSERT_TRUE(doc->onFileSave());
    Document opened(env.host);
    ASSERT_TRUE(opened.onOpenDocument(path("note.ivm")));
    EXPECT_EQ(opened.getNote(), QStringLiteral("typed in the note window"));
}

TEST_F(SaveFixture, ClosingAModifiedDocumentAsksFirst) {
    struct Case {
        QuestionAnswer answer;
        bool closes;
        bool modifiedAfter;
    } cases[] = {{QuestionAnswer::Cancel, false, true},
                 {QuestionAnswer::No, true, false},
                 {QuestionAnswer::Yes, true, false}};
    // Cancel keeps the document open and modified. No closes it and drops the mark. Yes asks to
    // save, and even though the scripted Save dialog is cancelled, saveModified returns true with
    // the mark cleared.
    for (const Case& c : cases) {
        doc->setModifiedFlag(true);
        env.ui.questions.clear();
        env.ui.answers.push_back(c.answer);
        env.ui.chosenFiles.push_back(std::nullopt);  // Yes: the Save dialog is cancelled
        EXPECT_EQ(doc->saveModified(), c.closes);
        ASSERT_EQ(env.ui.questions.size(), 1u);
        EXPECT_EQ(env.ui.questions[0].text, QStringLiteral("Save document before closing ?"));
        EXPECT_EQ(doc->isModified(), c.modifiedAfter);
        env.ui.chosenFiles.clear();
    }
    // Unmodified: no question.
    env.ui.questions.clear();
    EXPECT_TRUE(doc->saveModified());
    EXPECT_TRUE(env.ui.questions.empty());
    // A hidden main window drops the modified mark without asking.
    doc->setModifiedFlag(true);
    env.ui.windowVisible = false;
    EXPECT_TRUE(doc->saveModified());
    EXPECT_TRUE(env.ui.questions.empty());
    EXPECT_FALSE(doc->isModified());
}

}  // namespace

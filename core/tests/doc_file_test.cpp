#include "core/doc_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>

#include "doc_test_support.h"
#include "libmath/ml_number.h"
#include "tests/support/test_support.h"

using docfixture::DocEnvironment;
using docfixture::qpath;

namespace {

// ---- reading the bytes of a written file ----

int32_t i32At(const std::string& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

double f64At(const std::string& b, size_t at) {
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

// The zero-terminated UTF-16LE text of a field of `units` units.
QString textAt(const std::string& b, size_t at, int units) {
    QString s;
    for (int i = 0; i < units; ++i) {
        const char16_t c = char16_t(uint8_t(b[at + 2 * i]) | (uint8_t(b[at + 2 * i + 1]) << 8));
        if (c == 0) break;
        s += QChar(c);
    }
    return s;
}

// ---- building expected bytes independently of the record structs ----

struct Bytes {
    std::string b;
    explicit Bytes(size_t n) : b(n, '\0') {}
    void i32(size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }
    void f64(size_t at, double v) { std::memcpy(&b[at], &v, 8); }
    void u8(size_t at, uint8_t v) { b[at] = char(v); }
    void text(size_t at, const char16_t* t) {
        for (size_t i = 0; t[i]; ++i) {
            b[at + 2 * i] = char(t[i] & 0xFF);
            b[at + 2 * i + 1] = char(t[i] >> 8);
        }
    }
};

constexpr size_t kDataV = 4625;

size_t dataColumn(int index, int n) {
    return kDataV + index * (304 + 9 * size_t(n));
}
size_t fitColumn(int index, int n, int m) {
    return 5265 + 18 * size_t(n) + index * (304 + 9 * size_t(m));
}
size_t statsAt(int n, int m) {
    return 5905 + 18 * size_t(n + m);
}
size_t fitRecordAt(int n, int m) {
    return 6145 + 18 * size_t(n + m);
}
size_t graphAt(int n, int m) {
    return 7153 + 18 * size_t(n + m);
}

struct DocFileTest : ::testing::Test {
    DocEnvironment env;
    jmtest::TempDir dir;
    QString path(const char* name) const { return qpath(dir.file(name)); }
    std::string bytes(const char* name) const { return jmtest::readFile(dir.file(name)); }
    int write(const Document& doc, const char* name) {
        return writeDocumentFile(path(name), doc.data(), &doc.graph());
    }
};

TEST_F(DocFileTest, NewDocumentSavesTo44637BytesWithItsSectionsInPlace) {
    auto doc = env.newDocument();
    ASSERT_EQ(write(*doc, "new.ivm"), 1);
    const std::string b = bytes("new.ivm");
    ASSERT_EQ(b.size(), 44637u);
    EXPECT_EQ(docFileSize(51, 51), 44637);
    EXPECT_TRUE(env.messages().isEmpty());

    struct Marker {
        size_t at;
        const char* text;
    } markers[] = {{1924, "KovraDoc_ADM"},    {4593, "KovraDoc_DATA"},   {6151, "KovraDoc_FitCol"},
                   {7709, "KovraDoc_StatsC"}, {7949, "KovraDoc_FitRep"}, {8957, "KovraDoc_PLOT"},
                   {44605, "KovraDoc_END"}};
    for (const Marker& m : markers) {
        SCOPED_TRACE(m.text);
        EXPECT_EQ(textAt(b, m.at, 16), QString::fromUtf8(m.text));
        // The rest of the 32 bytes is zero.
        const size_t used = 2 * std::strlen(m.text);
        EXPECT_EQ(b.substr(m.at + used, 32 - used), std::string(32 - used, '\0'));
    }

    // Administration block.
    EXPECT_EQ(i32At(b, 0), 8256);
    EXPECT_EQ(textAt(b, 4, 64), QStringLiteral("Junctiometer"));
    EXPECT_EQ(textAt(b, 132, 256),
              QStringLiteral("Current-Voltage Characteristic Analysis software."));
    EXPECT_EQ(textAt(b, 644, 256), QString::fromStdU16String(DOC_CREDIT_LINE));
    EXPECT_EQ(textAt(b, 1156, 64), QStringLiteral("Dec 30 2012"));
    EXPECT_EQ(textAt(b, 1284, 64), QStringLiteral("01:21:11"));
    EXPECT_EQ(b.substr(1412, 512), std::string(512, '\0'));
    EXPECT_EQ(i32At(b, 1956), 1);
    EXPECT_EQ(b.substr(1960, 512 + 2048 + 4 + 1 + 56), std::string(2621, '\0'));
    EXPECT_EQ(i32At(b, 4581), 5);
    EXPECT_EQ(i32At(b, 4585), 2);
    EXPECT_EQ(i32At(b, 4589), 2);

    // Ids as renumbered for the file: data voltage 1, data current 2, fit current 3,
    // fit voltage 4, with the links following.
    const size_t dv = dataColumn(0, 51), di = dataColumn(1, 51);
    const size_t fv = fitColumn(0, 51, 51), fi = fitColumn(1, 51, 51);
    EXPECT_EQ(i32At(b, dv), 1);
    EXPECT_EQ(i32At(b, di), 2);
    EXPECT_EQ(i32At(b, di + 4), 1);  // x id
    EXPECT_EQ(i32At(b, di + 8), 3);  // partner: the fit current
    EXPECT_EQ(i32At(b, fi), 3);
    EXPECT_EQ(i32At(b, fi + 4), 4);  // x id: the fit voltage
    EXPECT_EQ(i32At(b, fv), 4);
    for (size_t c : {dv, di, fv, fi}) {
        EXPECT_EQ(i32At(b, c + 16), 1);    // renumber mark
        EXPECT_EQ(i32At(b, c + 280), 51);  // count
        EXPECT_EQ(i32At(b, c + 292), 0);   // values slot
        EXPECT_EQ(i32At(b, c + 296), 0);   // masks slot
        EXPECT_EQ(b.substr(c + 304 + 51 * 8, 51), std::string(51, '\xff'));
    }
    EXPECT_EQ(f64At(b, dv + 304), -1.0);
    EXPECT_EQ(f64At(b, dv + 304 + 50 * 8), 1.0);
    // The document keeps its own ids.
    EXPECT_EQ(doc->data()->fit[1].id, 4);
    // The graph record as the plot library reset it: no curves, mark clear.
    const size_t g = graphAt(51, 51);
    EXPECT_EQ(uint8_t(b[g]), PL_FORMAT_MARK);
    EXPECT_EQ(i32At(b, g + 5576), 0);
    EXPECT_EQ(i32At(b, g + 35088), 0);
    EXPECT_EQ(textAt(b, g + 126, 256), QStringLiteral("Current-Voltage Characteristic"));
}

// The stored records, against bytes laid out by hand from the file format's
// offset tables.
TEST_F(DocFileTest, RecordsAreStoredByteForByte) {
    auto doc = env.newDocument();
    doc_data_t& d = *doc->data();
    fit_t& f = d.fits[0];
    f.id = 2;
    f.model_id = 82;
    f.param_count = 7;
    f.model_variant = 1;
    for (int i = 0; i < 8; ++i) {
        f.params[i] = 1.5 + i;
        f.errors[i] = 0.25 * i;
        f.free_flags[i] = i % 2;
        f.extra[i] = -3.0 * i;
    }
    f.iterations = 77;
    f.damping = 0.001;
    f.chi = 4.5e-7;
    f.reserved2 = 9;
    f.points = 51;
    stats_t& s = d.stats[1];
    s.reserved = 3;
    s.computed = 1;
    s.sorted = 1;
    s.points = 51;
    const double values[11] = {-1, 1, 0, 0, 0.1, 0.5, 0.34, 0.58, 1e9, -0.2, 1.7};
    std::memcpy(&s.minimum, values, sizeof values);
    vector_t& di = d.data[1];
    ml_vector_set_text(di.label, ML_VECTOR_LABEL_LEN, u"I (mA)");
    ml_vector_set_text(di.formula, ML_VECTOR_FORMULA_LEN, u"x*2");  // not carried
    di.heading_mode = 0x21;
    di.range_first = 3;
    di.range_last = 40;
    di.companion_id = 0;
    ASSERT_EQ(write(*doc, "records.ivm"), 1);
    const std::string b = bytes("records.ivm");

    Bytes fit(976);
    fit.i32(0, 2);
    fit.i32(4, 82);
    fit.i32(712, 7);
    fit.i32(716, 1);  // the model variant
    for (int i = 0; i < 8; ++i) {
        fit.f64(720 + 8 * i, 1.5 + i);
        fit.f64(784 + 8 * i, 0.25 * i);
        fit.i32(848 + 4 * i, i % 2);
        fit.f64(880 + 8 * i, -3.0 * i);
    }
    fit.i32(944, 77);
    fit.f64(952, 0.001);
    fit.f64(960, 4.5e-7);
    fit.u8(968, 9);
    fit.i32(972, 51);
    EXPECT_EQ(b.substr(fitRecordAt(51, 51), 976), fit.b);

    Bytes stats(104);
    stats.i32(0, 3);
    stats.u8(4, 1);
    stats.u8(5, 1);
    stats.i32(8, 51);
    for (int i = 0; i < 11; ++i) stats.f64(16 + 8 * i, values[i]);
    EXPECT_EQ(b.substr(statsAt(51, 51) + 104, 104), stats.b);
    EXPECT_EQ(b.substr(statsAt(51, 51), 104), std::string(104, '\0'));

    Bytes header(304);
    header.i32(0, 2);       // id
    header.i32(4, 1);       // x id
    header.i32(8, 3);       // partner id
    header.i32(16, 1);      // renumber mark
    header.u8(20, 0x20);    // role
    header.text(22, u"B");  // name
    header.text(54, u"I (mA)");
    header.text(118, u"%.2e");
    header.i32(280, 51);
    header.i32(284, 3);
    header.i32(288, 40);
    header.u8(300, 0);  // status: holds data (the data curve is on the graph)
    header.u8(301, 0x21);
    EXPECT_EQ(b.substr(dataColumn(1, 51), 304), header.b);
}

// Fields a round trip must keep (the next column id is set by the reader).
void expectEqualRecords(const doc_data_t& a, const doc_data_t& b) {
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(std::memcmp(a.software, b.software, sizeof a.software), 0);
    EXPECT_EQ(std::memcmp(a.build_date, b.build_date, sizeof a.build_date), 0);
    EXPECT_EQ(a.doc_number, b.doc_number);
    EXPECT_EQ(std::memcmp(a.reserved0, b.reserved0, sizeof a.reserved0), 0);
    EXPECT_EQ(std::memcmp(a.note, b.note, sizeof a.note), 0);
    EXPECT_EQ(a.reserved1, b.reserved1);
    EXPECT_EQ(a.reserved2, b.reserved2);
    EXPECT_EQ(std::memcmp(a.reserved3, b.reserved3, sizeof a.reserved3), 0);
    ASSERT_EQ(a.data_count, b.data_count);
    ASSERT_EQ(a.fit_count, b.fit_count);
    auto sameColumn = [](const vector_t& x, const vector_t& y) {
        EXPECT_EQ(x.count, y.count);
        EXPECT_EQ(std::memcmp(x.label, y.label, sizeof x.label), 0);
        EXPECT_EQ(std::memcmp(x.name, y.name, sizeof x.name), 0);
        EXPECT_EQ(std::memcmp(x.format, y.format, sizeof x.format), 0);
        EXPECT_EQ(x.role, y.role);
        EXPECT_EQ(x.heading_mode, y.heading_mode);
        EXPECT_EQ(x.range_first, y.range_first);
        EXPECT_EQ(x.range_last, y.range_last);
        EXPECT_EQ(std::memcmp(x.values, y.values, sizeof(double) * size_t(x.count)), 0);
        EXPECT_EQ(std::memcmp(x.masks, y.masks, size_t(x.count)), 0);
    };
    for (int i = 0; i < a.data_count; ++i) {
        SCOPED_TRACE(i);
        sameColumn(a.data[i], b.data[i]);
        EXPECT_EQ(std::memcmp(&a.stats[i], &b.stats[i], sizeof(stats_t)), 0);
    }
    for (int i = 0; i < a.fit_count; ++i) sameColumn(a.fit[i], b.fit[i]);
    EXPECT_EQ(std::memcmp(&a.fits[0], &b.fits[0], sizeof(fit_t)), 0);
}

TEST_F(DocFileTest, RoundTripKeepsRecordAndGraph) {
    struct Case {
        const char* name;
        int dataPoints, fitPoints;
    } cases[] = {{"small", 7, 3}, {"mixed", 300, 120}, {"largest", 8192, 8192}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = env.newDocument();
        docfixture::resizeColumns(*doc, c.dataPoints, c.fitPoints);
        doc->setNote(QStringLiteral("Cell 4, 1000 W/m2,\r\nµ-crystalline"));
        doc->getStats(0, 0)->points = c.dataPoints;
        doc->getStats(0, 0)->mean = 0.125;
        doc->getFitRecord(0)->chi = 3e-5;
        plot_t& g = doc->graph().image;
        ml_u16_copy(g.axes[PL_AXIS_LEFT].title.text, PL_TEXT_LEN, u"Current (mA)");
        g.axes[PL_AXIS_LEFT].scale = PL_SCALE_LOG;
        g.axes[PL_AXIS_LEFT].min = 1e-6;
        g.text_count = 1;
        ml_u16_copy(g.texts[0].text, PL_TEXT_LEN, u"ISC = 0.76 A");
        g.texts[0].owner = 2;

        ASSERT_EQ(write(*doc, "a.ivm"), 1);
        EXPECT_EQ(fileSizeOf(path("a.ivm")), docFileSize(c.dataPoints, c.fitPoints));

        Document read(env.host);
        ASSERT_TRUE(read.onOpenDocument(path("a.ivm"))) << env.messages().join(u'|').toStdString();
        expectEqualRecords(*doc->data(), *read.data());
        EXPECT_EQ(read.data()->next_id, 5);
        const plot_t& rg = read.graph().image;
        EXPECT_EQ(rg.curve_count, 2);
        EXPECT_EQ(read.graph().run.curves[1].y, &read.data()->fit[1]);
        EXPECT_EQ(rg.text_count, 1);
        EXPECT_EQ(ml_u16_field(rg.axes[PL_AXIS_LEFT].title.text, PL_TEXT_LEN), u"Current (mA)");

        // What was read writes the same bytes again.
        ASSERT_EQ(write(read, "b.ivm"), 1);
        EXPECT_TRUE(bytes("a.ivm") == bytes("b.ivm"));
        read.onCloseDocument();
        doc->onCloseDocument();
    }
    EXPECT_TRUE(env.messages().isEmpty());
}

// Regression: the reader refused every file above 99096 bytes although the
// writer makes files of up to 337713 bytes (four columns of 8192 points), so
// a document with more than 3127 rows in all was saved but could not be opened
// again.
TEST_F(DocFileTest, ReaderAcceptsEveryFileSizeTheWriterMakes) {
    auto doc = env.newDocument();
    docfixture::resizeColumns(*doc, 8192, 8192);
    ASSERT_EQ(write(*doc, "largest.ivm"), 1);
    EXPECT_EQ(fileSizeOf(path("largest.ivm")), DOC_FILE_MAX_SIZE);
    Document read(env.host);
    EXPECT_TRUE(read.onOpenDocument(path("largest.ivm")));
    EXPECT_EQ(read.getColumnLength(1, 1), 8192);

    // One byte more is refused before the file is opened.
    std::string b = bytes("largest.ivm");
    jmtest::writeFile(dir.file("toolarge.ivm"), b + '\0');
    Document refused(env.host);
    EXPECT_FALSE(refused.onOpenDocument(path("toolarge.ivm")));
    EXPECT_EQ(env.messages(), QStringList{QStringLiteral("Cannot open document.")});
}

TEST_F(DocFileTest, fileSizeOf) {
    EXPECT_EQ(fileSizeOf(path("missing.ivm")), 0);
    jmtest::writeFile(dir.file("seven.txt"), "1234567");
    EXPECT_EQ(fileSizeOf(path("seven.txt")), 7);
    EXPECT_EQ(fileSizeOf(qpath(dir.path())), 0);
}

// Regression: a named pipe given as a document blocked for ever (the size
// check opened it, which waits for a writer). It is refused at once, as a
// folder is. (The watchdog turns a hang into a failure.)
TEST_F(DocFileTest, NamedPipesAndFoldersAreRefusedUnopened) {
    ASSERT_EQ(::mkfifo(dir.file("pipe.ivm").c_str(), 0600), 0);
    for (const QString& refused : {path("pipe.ivm"), qpath(dir.path())}) {
        SCOPED_TRACE(refused.toStdString());
        const int result = jmtest::runInChild(
            [&] {
                if (fileSizeOf(refused) != 0) return 1;
                Document doc(env.host);
                if (doc.onOpenDocument(refused)) return 2;
                return env.messages() == QStringList{QStringLiteral("Cannot open document.")} ? 0
                                                                                             : 3;
            },
            {.watchdogSeconds = 60});
        EXPECT_EQ(result, 0);
    }
}

// The damaged files of tests/data/ivm (made from new.ivm by make_corpus.py).
TEST(DocFileCorpus, EachDamagedFileGivesItsMessage) {
    const QString format = QStringLiteral("Cannot open document: invalid file format.");
    const QString version = QStringLiteral("Cannot open document: invalid file version.");
    const QString size = QStringLiteral("Cannot open document.");
    struct Case {
        const char* file;
        QString message;  // empty: the file is accepted
        std::function<void(Document&)> check;
    } cases[] = {
        {"new.ivm", {}, [](Document& d) { EXPECT_EQ(d.getColumnLength(0, 0), 51); }},
        // A document from before the fit record's model choice.
        {"classic_fit.ivm", {}, [](Document& d) {
             const fit_t& fit = d.data()->fits[0];
             EXPECT_EQ(fit.model_id, 81);
             EXPECT_EQ(fit.param_count, 4);
             EXPECT_EQ(fit.model_variant, 0);
         }},
        {"version_3000.ivm", version, {}},
        {"version_2fff.ivm", {}, {}},
        {"software_upper_case.ivm", {}, {}},
        {"software_other.ivm", format, {}},
        {"description_other.ivm", format, {}},
        {"credit_other.ivm", format, {}},
        {"reserved_text_set.ivm", format, {}},
        {"marker_adm_wrong.ivm", format, {}},
        {"doc_number_0.ivm", format, {}},
        {"reserved_negative.ivm", format, {}},
        {"next_id_0.ivm", format, {}},
        {"data_count_1.ivm", format, {}},
        {"fit_count_3.ivm", format, {}},
        {"unterminated_texts.ivm",
         {},
         [](Document& d) {
             EXPECT_EQ(d.getNote(), QString(1023, u'n'));
             EXPECT_EQ(ml_u16_field(d.data()->build_date, DOC_BUILD_DATE_LEN),
                       std::u16string(63, u'd'));
             QString heading;
             d.getColumnHeading(0, 0, heading);
             EXPECT_EQ(heading, QString(31, u'L'));
         }},
        {"marker_data_wrong.ivm", format, {}},
        {"marker_fitcol_wrong.ivm", format, {}},
        {"marker_stats_wrong.ivm", format, {}},
        {"marker_fitrep_wrong.ivm", format, {}},
        {"marker_plot_wrong.ivm", format, {}},
        {"marker_end_wrong.ivm", format, {}},
        {"marker_case.ivm", {}, {}},
        {"column_count_0.ivm", format, {}},
        {"column_count_8193.ivm", format, {}},
        {"column_format_s.ivm", format, {}},
        {"column_format_empty.ivm", format, {}},
        {"column_id_0.ivm", format, {}},
        {"column_link_negative.ivm", format, {}},
        {"column_values_nan.ivm",
         {},
         [](Document& d) {
             EXPECT_TRUE(std::isnan(d.getValue(0, 0, 0)));
             EXPECT_TRUE(std::isinf(d.getValue(0, 0, 1)));
         }},
        // Regression: 10 or more digits of width or precision overflowed the
        // format check of every column (info, export, render, analyse).
        {"column_format_wide.ivm",
         {},
         [](Document& d) {
             EXPECT_EQ(ml_u16_field(d.data()->data[0].format, ML_VECTOR_FORMAT_LEN),
                       u"%99999999999999");  // 16 units cut to the field
         }},
        {"column_format_precise.ivm", {}, {}},
        {"plot_title_font_min.ivm",
         {},
         [](Document& d) { EXPECT_EQ(d.graph().image.axes[1].title.font.size, INT32_MIN); }},
        {"plot_counts_200.ivm",
         {},
         [](Document& d) {
             const plot_t& g = d.graph().image;
             EXPECT_EQ(g.curve_count, 2);  // the document's two curves, added after reading
             for (int32_t n : {g.vline_count, g.hline_count, g.text_count, g.line_count,
                               g.rect_count, g.ellipse_count}) {
                 EXPECT_GE(n, 0);
                 EXPECT_LE(n, 16);
             }
             EXPECT_LE(g.max_points, 1024);
         }},
        {"plot_invalid_mark.ivm", format, {}},
        {"plot_axis_range_empty.ivm", format, {}},
        {"truncated_37539.ivm", size, {}},
        {"truncated_37540.ivm", format, {}},
        {"truncated_in_end.ivm", format, {}},
        {"trailing_bytes.ivm", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DocEnvironment env;
        Document doc(env.host);
        const QString path = QStringLiteral(JM_TEST_DATA_DIR "/ivm/") + QString::fromUtf8(c.file);
        ASSERT_TRUE(QFile::exists(path));
        const bool ok = doc.onOpenDocument(path);
        EXPECT_EQ(ok, c.message.isEmpty());
        if (ok) {
            EXPECT_TRUE(env.messages().isEmpty());
            if (c.check) c.check(doc);
        } else {
            EXPECT_EQ(env.messages(), QStringList{c.message});
            // Nothing of a refused file stays in the record.
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(doc.data()->data[i].values, nullptr);
                EXPECT_EQ(doc.data()->fit[i].values, nullptr);
            }
            EXPECT_EQ(env.host.openDocuments(), 0);
        }
    }
}

TEST_F(DocFileTest, FileCutInAnySectionIsRefused) {
    // Columns large enough that every section lies beyond the smallest size read.
    auto doc = env.newDocument();
    docfixture::resizeColumns(*doc, 2000, 2000);
    ASSERT_EQ(write(*doc, "full.ivm"), 1);
    const std::string full = bytes("full.ivm");
    const size_t n = 2000, m = 2000;
    struct Cut {
        const char* where;
        size_t length;
    } cuts[] = {
        {"data current values", dataColumn(1, n) + 304 + 8 * 1900},
        {"data current masks", dataColumn(1, n) + 304 + 8 * n + 5},
        {"fit column marker", 5233 + 18 * n + 10},
        {"fit voltage header", fitColumn(0, n, m) + 100},
        {"fit current masks", fitColumn(1, n, m) + 304 + 8 * m + 1},
        {"statistics marker", statsAt(n, m) - 16},
        {"statistics", statsAt(n, m) + 150},
        {"fit record marker", fitRecordAt(n, m) - 1},
        {"fit record", fitRecordAt(n, m) + 500},
        {"graph marker", graphAt(n, m) - 20},
        {"graph", graphAt(n, m) + 20000},
        {"end marker", full.size() - 1},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.where);
        ASSERT_GE(c.length, size_t(DOC_FILE_MIN_SIZE));
        jmtest::writeFile(dir.file("cut.ivm"), full.substr(0, c.length));
        env.ui.messageBoxes.clear();
        Document read(env.host);
        EXPECT_FALSE(read.onOpenDocument(path("cut.ivm")));
        EXPECT_EQ(env.messages(),
                  QStringList{QStringLiteral("Cannot open document: invalid file format.")});
    }
}

TEST_F(DocFileTest, SavedFileIsReadOnlyAndCanBeSavedOverAgain) {
    auto doc = env.newDocument();
    ASSERT_EQ(write(*doc, "ro.ivm"), 1);
    // (WriteUser says what the current user may do, which for root is anything.)
    const QFile::Permissions p = QFile::permissions(path("ro.ivm"));
    EXPECT_FALSE(p & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    EXPECT_TRUE(p & QFile::ReadOwner);
    doc->setValue(0, 1, 0, 0.5);
    ASSERT_EQ(write(*doc, "ro.ivm"), 1);
    EXPECT_FALSE(QFile::permissions(path("ro.ivm")) & QFile::WriteOwner);
    Document read(env.host);
    ASSERT_TRUE(read.onOpenDocument(path("ro.ivm")));
    EXPECT_EQ(read.getValue(0, 1, 0), 0.5);
    // Nothing but the document is left in the folder.
    EXPECT_EQ(QDir(qpath(dir.path())).entryList(QDir::Files), QStringList{"ro.ivm"});
}

TEST_F(DocFileTest, WriterReportsItsFailures) {
    auto doc = env.newDocument();
    // No folder to create the file in.
    EXPECT_EQ(writeDocumentFile(path("missing/x.ivm"), doc->data(), &doc->graph()), 0);
    EXPECT_EQ(env.messages(),
              QStringList{QStringLiteral("Cannot save document: file opening failed.")});

    // A column that cannot be copied (8193 points after an insertion into a full one).
    env.ui.messageBoxes.clear();
    docfixture::resizeColumns(*doc, 8192, 51);
    ASSERT_EQ(doc->insertRow(0, 0), 1);
    ASSERT_EQ(doc->getColumnLength(0, 0), 8193);
    EXPECT_EQ(write(*doc, "big.ivm"), 0);
    EXPECT_EQ(env.messages(), QStringList{QStringLiteral("Cannot save document: invalid data.")});
    EXPECT_FALSE(QFile::exists(path("big.ivm")));

    // Missing arguments and other column counts: 0 without a message.
    env.ui.messageBoxes.clear();
    doc_data_t oneColumn{};
    docDataCopy(oneColumn, *env.newDocument()->data());
    oneColumn.fit_count = 1;
    EXPECT_EQ(writeDocumentFile(path("c.ivm"), &oneColumn, &doc->graph()), 0);
    EXPECT_EQ(writeDocumentFile(path("c.ivm"), nullptr, &doc->graph()), 0);
    EXPECT_EQ(writeDocumentFile(path("c.ivm"), doc->data(), nullptr), 0);
    EXPECT_EQ(writeDocumentFile(QString(), doc->data(), &doc->graph()), 0);
    EXPECT_TRUE(env.messages().isEmpty());
    docDataClear(oneColumn);
}

// Regression: a graph whose axis range fails the reader's check (minimum not
// below maximum) was written anyway, and the reader then refused the whole
// document. The writer now refuses such a graph with its own message and
// leaves the old file as it was.
TEST_F(DocFileTest, GraphTheReaderWouldRefuseIsNotSaved) {
    auto doc = env.newDocument();
    ASSERT_EQ(write(*doc, "good.ivm"), 1);
    const std::string before = bytes("good.ivm");
    doc->graph().image.axes[0].min = 1;
    doc->graph().image.axes[0].max = 1;
    env.ui.messageBoxes.clear();
    EXPECT_EQ(write(*doc, "good.ivm"), 0);
    EXPECT_EQ(env.messages(), QStringList{QStringLiteral("Cannot save document: invalid data.")});
    EXPECT_EQ(bytes("good.ivm"), before);
}

// Regression: saving wrote over the old file in place, so a save that failed
// half-way (a full disk, a size limit) destroyed the last good document. The
// new file is now written beside it and replaces it only when complete.
TEST_F(DocFileTest, FailedSaveLeavesTheOldFileUntouched) {
    auto doc = env.newDocument();
    ASSERT_EQ(write(*doc, "keep.ivm"), 1);
    const std::string before = bytes("keep.ivm");
    docfixture::resizeColumns(*doc, 4000, 4000);

    // The child process may write at most 60000 bytes per file: the larger
    // document fails half-way.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{60000, 60000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int written = write(*doc, "keep.ivm");
        const bool reported =
            env.messages() == QStringList{QStringLiteral("Cannot save document.")};
        _exit(written == 0 && reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save was not reported as specified";
    EXPECT_TRUE(bytes("keep.ivm") == before);
    EXPECT_FALSE(QFile::permissions(path("keep.ivm")) & QFile::WriteOwner);
    EXPECT_EQ(QDir(qpath(dir.path())).entryList(QDir::Files), QStringList{"keep.ivm"});
    Document read(env.host);
    EXPECT_TRUE(read.onOpenDocument(path("keep.ivm")));
}

TEST(AdmBlock, ChecksTextsBeforeVersionAndVersionBeforeTheRest) {
    DocEnvironment env;
    auto doc = env.newDocument();
    QByteArray good;
    {
        QBuffer out(&good);
        out.open(QIODevice::WriteOnly);
        ASSERT_EQ(transferAdmBlock(out, *doc->data(), AdmTransfer::Write), 1);
    }
    ASSERT_EQ(good.size(), DOC_ADM_BLOCK_SIZE);
    auto patch = [&](std::initializer_list<std::pair<int, QByteArray>> changes) {
        QByteArray b = good;
        for (const auto& [at, raw] : changes) b.replace(at, raw.size(), raw);
        return b;
    };
    const QByteArray badVersion = QByteArray::fromHex("00300000");
    const QByteArray badText = QByteArray("X\0", 2);
    const QByteArray badMarker = QByteArray("Y\0", 2);
    const QByteArray zero = QByteArray(4, '\0');
    struct Case {
        const char* what;
        QByteArray block;
        const char* message;
    } cases[] = {
        {"good", good, nullptr},
        {"text and version", patch({{4, badText}, {0, badVersion}}),
         "Cannot open document: invalid file format."},
        {"version and marker", patch({{0, badVersion}, {1924, badMarker}}),
         "Cannot open document: invalid file version."},
        {"version and count", patch({{0, badVersion}, {4585, zero}}),
         "Cannot open document: invalid file version."},
        {"short", good.left(DOC_ADM_BLOCK_SIZE - 1), "Cannot open document: invalid file format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.ui.messageBoxes.clear();
        QByteArray in = c.block;
        QBuffer buffer(&in);
        buffer.open(QIODevice::ReadOnly);
        doc_data_t record{};
        EXPECT_EQ(transferAdmBlock(buffer, record, AdmTransfer::Read), c.message ? 0 : 1);
        EXPECT_EQ(env.messages(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
    }
}

TEST(Renumbering, FollowsXColumnsPartnersAndTheFitRecord) {
    DocEnvironment env;
    auto doc = env.newDocument();
    doc_data_t d{};
    ASSERT_EQ(docDataCopy(d, *doc->data()), 1);
    // Ids as they may stand after editing: voltage 7, current 9 (x id 7),
    // fit voltage 12, fit current 15 (x id 12); the fit record carries the
    // fit current's id.
    d.data[0].id = 7;
    d.data[0].partner_id = 12;
    d.data[1].id = 9;
    d.data[1].x_id = 7;
    d.data[1].partner_id = 15;
    d.fit[0].id = 12;
    d.fit[1].id = 15;
    d.fit[1].x_id = 12;
    d.fits[0].id = 15;
    renumberColumnIds(d);
    EXPECT_EQ(d.data[0].id, 1);
    EXPECT_EQ(d.data[1].id, 2);
    EXPECT_EQ(d.data[1].x_id, 1);
    EXPECT_EQ(d.data[1].partner_id, 3);
    EXPECT_EQ(d.fit[1].id, 3);
    EXPECT_EQ(d.fit[1].x_id, 4);
    EXPECT_EQ(d.fit[0].id, 4);
    EXPECT_EQ(d.fits[0].id, 3);
    for (const vector_t& c : {d.data[0], d.data[1], d.fit[0], d.fit[1]})
        EXPECT_EQ(c.renumber_mark, 1);

    // A current column without a partner, or without fit columns, loses it.
    d.data[1].partner_id = -1;
    renumberColumnIds(d);
    EXPECT_EQ(d.data[1].partner_id, 0);
    EXPECT_EQ(d.fit[0].renumber_mark, 0);  // never reached
    docDataClear(d);
}

}  // namespace

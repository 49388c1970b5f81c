// ASCII import and export of columns.
#include "libfile/fl_ascii.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "libfile/fl_text.h"
#include "libmath/ml_number.h"
#include "tests/support/test_support.h"

namespace {

// Converts a path to the UTF-16 form that fl_import_asciiv and fl_export_asciiv take. It goes
// through the path's narrow string, so non-ASCII names must already be UTF-8 there.
std::u16string u16(const std::filesystem::path& p) {
    return ml_from_utf8(p.string());
}
// Turns status messages and labels back into UTF-8 so they can be compared with narrow string
// literals.
std::string u8(std::u16string_view s) {
    return ml_to_utf8(s);
}

// A set of columns as a document holds them: `points` points each, values 0,
// every cell empty (mask 255), status byte 255.
class Columns {
public:
    // Builds each column with ml_vector_create from a zeroed record. Column k gets the one-letter
    // name 'A'+k and the id k+1. Every mask is set to 255 and the status to 255, so a test can
    // tell cells and columns an import wrote (mask 0, status 0) from ones it left alone.
    Columns(int count, int points) : m_columns(static_cast<size_t>(count)) {
        for (int k = 0; k < count; ++k) {
            vector_t& c = m_columns[static_cast<size_t>(k)];
            std::memset(static_cast<void*>(&c), 0, sizeof c);
            ml_status status{};
            ml_status_init(status);
            // Two units: the letter and its terminator. Column 0 is "A", column 1 is "B".
            const char16_t name[2] = {static_cast<char16_t>(u'A' + k), 0};
            ml_vector_create(&c, points, k + 1, name, status);
            EXPECT_EQ(status.code, 0);
            for (int i = 0; i < points; ++i) {
                c.values[i] = 0;
                c.masks[i] = 255;
            }
            // 255 lets ChecksItsArgumentsAndTheFileSize prove that a refused call left the column
            // untouched, and lets ReadsTwoTabSeparatedColumnsWithoutTitles see it set to 0.
            c.status = 255;
        }
    }
    // Frees every column through ml_vector_delete; the status of the delete is not checked.
    ~Columns() {
        for (auto& c : m_columns) {
            ml_status status{};
            ml_vector_delete(&c, status);
        }
    }
    // Two copies would both pass the same records to ml_vector_delete, so copying is refused.
    Columns(const Columns&) = delete;
    Columns& operator=(const Columns&) = delete;

    // Pointer to the first record, the array form both the import and the export expect.
    vector_t* data() { return m_columns.data(); }
    vector_t& operator[](int k) { return m_columns[static_cast<size_t>(k)]; }
    // Copies the first c.count values, so the result's length also shows the count the import left
    // behind.
    std::vector<double> values(int k) {
        const vector_t& c = m_columns[static_cast<size_t>(k)];
        return std::vector<double>(c.values, c.values + c.count);
    }
    // Same as values(), widened to int so the result compares directly with std::vector<int>
    // literals.
    std::vector<int> masks(int k) {
        const vector_t& c = m_columns[static_cast<size_t>(k)];
        return std::vector<int>(c.masks, c.masks + c.count);
    }

private:
    std::vector<vector_t> m_columns;
};

// One import with the usual settings and a fresh status record.
struct ImportResult {
    int rows = 0;
    // Starts at -1 so a call that never writes its row output can be told from one that wrote 0.
    int rowsOut = -1;
    int code = 0;
    std::string message;
};

// Each test gets its own temporary folder and status record; the folder is removed with the
// fixture.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override { ml_status_init(status); }

    // Writes the bytes as given under the folder. Calls that use the default name reuse one path,
    // so a later write replaces the earlier file.
    std::filesystem::path write(const std::string& bytes, const std::string& name = "in.txt") {
        auto path = dir.file(name);
        jmtest::writeFile(path, bytes);
        return path;
    }

    // Defaults to the usual settings: tab delimiter, no skipped lines, no titles, no log.
    ImportResult run(Columns& columns, int count, const std::filesystem::path& path,
                     char16_t delimiter = FL_DELIMITER_TAB, int skip = 0, int titles = 0,
                     char16_t* log = nullptr) {
        ImportResult r;
        // Cleared before each call. Otherwise a failure from an earlier run in the same test would
        // count as a pending error, and the import would then do nothing (see
        // PendingErrorChangesNothing).
        status.code = 0;
        r.rows = fl_import_asciiv(columns.data(), u16(path), count, &r.rowsOut, log, delimiter,
                                  skip, titles, status);
        r.code = status.code;
        r.message = u8(ml_status_message(status));
        return r;
    }

    jmtest::TempDir dir;
    ml_status status{};
};

TEST_F(ImportTest, ReadsTwoTabSeparatedColumnsWithoutTitles) {
    Columns columns(2, 51);
    // Lines end in CR LF. The CR right before each LF is dropped when the line is read, so the
    // last field of a row ends cleanly.
    auto r = run(columns, 2, write("0.1\t-0.002\r\n0.2\t-0.001\r\n0.3\t0.0005\r\n0.4\t12345\r\n"));
    EXPECT_EQ(r.rows, 4);
    EXPECT_EQ(r.rowsOut, 4);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.message, "Data read from file: 4 lines.");
    EXPECT_EQ(columns.values(0), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(columns.values(1), (std::vector<double>{-0.002, -0.001, 0.0005, 12345}));
    EXPECT_EQ(columns.masks(0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(columns[0].status, 0);
    EXPECT_EQ(columns[1].status, 0);
    // The voltages all fit the fixed format; 12345 switched the currents to scientific.
    EXPECT_EQ(ml_u16_field(columns[0].format, ML_VECTOR_FORMAT_LEN), ml_fixed_format());
    EXPECT_EQ(ml_u16_field(columns[1].format, ML_VECTOR_FORMAT_LEN), ml_sci_format());
}

// The first value, 1e-9, chooses the scientific format. The test expects 0.5 and 0.25 not to
// switch it back, although both would fit the fixed format.
TEST_F(ImportTest, ScientificFormatStaysOnceChosen) {
    Columns columns(1, 51);
    run(columns, 1, write("1e-9\n0.5\n0.25\n"));
    EXPECT_EQ(ml_u16_field(columns[0].format, ML_VECTOR_FORMAT_LEN), ml_sci_format());
}

TEST_F(ImportTest, CutsColumnsToTheRowsReadOnlyWhenMoreThanTwo) {
    struct Case {
        int rows;
        int expectedCount;
    } cases[] = {{10, 10}, {3, 3}, {2, 51}, {1, 51}, {51, 51}, {60, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        Columns columns(2, 51);
        // Marks row 40 of the second column. It is checked only where the count stays 51 and fewer
        // than 41 rows are read, because otherwise the import overwrites row 40 or cuts it off.
        columns[1].values[40] = 7.5;
        std::string text;
        for (int i = 0; i < c.rows; ++i)
            text += std::to_string(i) + ".5\t" + std::to_string(-i) + ".25\n";
        auto r = run(columns, 2, write(text));
        EXPECT_EQ(r.rows, c.rows);
        EXPECT_EQ(columns[0].count, c.expectedCount);
        EXPECT_EQ(columns[1].count, c.expectedCount);
        EXPECT_EQ(columns[0].values[c.rows - 1], c.rows - 1 + 0.5);
        if (c.expectedCount == 51 && c.rows < 51) {
            // Rows beyond those read keep what they held.
            EXPECT_EQ(columns[1].values[40], 7.5);
            EXPECT_EQ(columns[1].masks[40], 255);
        }
    }
}

// 8200 lines are written, but 8192 rows are expected, with code 0. Reaching the cap ends the read
// without counting as an error, and the 51-point columns grow to 8192.
TEST_F(ImportTest, StopsAfter8192Rows) {
    Columns columns(2, 51);
    std::string text;
    for (int i = 0; i < 8200; ++i) text += std::to_string(i) + "\t0.25\n";
    auto r = run(columns, 2, write(text));
    EXPECT_EQ(r.rows, 8192);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(columns[0].count, 8192);
    EXPECT_EQ(columns[0].values[8191], 8191);
}

// Each case reads into columns of one point. Both one-row and two-row results then show their
// exact rows through values(). For instance, "1,5" reads as 1 because the comma is trailing text
// after a number.
TEST_F(ImportTest, ReadsFieldsByTheirDelimiter) {
    struct Case {
        const char* name;
        std::string text;
        char16_t delimiter;
        std::vector<double> a, b;
    } cases[] = {
        {"runs of semicolons count as one", "1;;2\n3;4;\n", FL_DELIMITER_SEMICOLON, {1, 3}, {2, 4}},
        {"leading blanks and tabs skipped", " \t 1.5\t2.5\n", FL_DELIMITER_TAB, {1.5}, {2.5}},
        {"spaces", "  -1e-3   4e2  \n", FL_DELIMITER_SPACE, {-1e-3}, {400}},
        {"trailing text after a number ignored", "1.5V\t2.5A\n", FL_DELIMITER_TAB, {1.5}, {2.5}},
        {"text that is not a number reads as 0", "volt\t2.5\n", FL_DELIMITER_TAB, {0}, {2.5}},
        {"single digits", "7\t0\n1\t2\n", FL_DELIMITER_TAB, {7, 1}, {0, 2}},
        {"decimal point, never a comma", "1,5;2.5\n", FL_DELIMITER_SEMICOLON, {1}, {2.5}},
        {"a blank after a semicolon", "1.5; 2\n", FL_DELIMITER_SEMICOLON, {1.5}, {2}},
        {"fields beyond the columns ignored", "1\t2\n3\t4\t5\n", FL_DELIMITER_TAB, {1, 3}, {2, 4}},
        {"a whitespace line ends the data", "1\t2\n \t \n3\t4\n", FL_DELIMITER_TAB, {1}, {2}},
        {"a short line ends the data", "1\t2\n\n3\t4\n", FL_DELIMITER_TAB, {1}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Columns columns(2, 1);
        auto r = run(columns, 2, write(c.text), c.delimiter);
        EXPECT_EQ(r.code, 0) << r.message;
        EXPECT_EQ(columns.values(0), c.a);
        EXPECT_EQ(columns.values(1), c.b);
    }
}

// The original reader gave a one-character field the value of its character
// code minus that of "0": a "-" placeholder became -3 and "a" became 49. A
// field that reads as NaN slipped through the infinity check.
TEST_F(ImportTest, RefusesFieldsThatAreNotNumbers) {
    // Every case expects 0 rows and code 1. Too many fields for the columns, and a first line with
    // no field at all, give "Data size outside limits."; every other case gives "Data format not
    // valid."
    struct Case {
        const char* name;
        std::string text;
        char16_t delimiter;
        std::string message;
    } cases[] = {
        {"dash placeholder", "0.1\t-\n", FL_DELIMITER_TAB, "Data format not valid."},
        {"letter", "0.1\ta\n0.2\t1\n", FL_DELIMITER_TAB, "Data format not valid."},
        {"dash in a later row", "0.1\t1\n0.2\t-\n", FL_DELIMITER_TAB, "Data format not valid."},
        {"nan", "0.1\tnan\n", FL_DELIMITER_TAB, "Data format not valid."},
        {"signed nan", "0.1\t-NaN\n", FL_DELIMITER_TAB, "Data format not valid."},
        {"infinity", "0.1\tinf\n", FL_DELIMITER_TAB, "Data format not valid."},
        {"overflow", "0.1\t1e999\n", FL_DELIMITER_TAB, "Data format not valid."},
        {"underflow", "0.1\t1e-999\n", FL_DELIMITER_TAB, "Data format not valid."},
        {"32 characters", "0.1\t0.000000000000000000000000000001\n", FL_DELIMITER_TAB,
         "Data format not valid."},
        {"empty first field", "; 12\n", FL_DELIMITER_SEMICOLON, "Data format not valid."},
        {"three fields for two columns", "1\t2\t3\n", FL_DELIMITER_TAB,
         "Data size outside limits."},
        {"first line too short", "1\n2\t3\n", FL_DELIMITER_TAB, "Data format not valid."},
        {"first line without fields", "    \n1\t2\n", FL_DELIMITER_TAB,
         "Data size outside limits."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Columns columns(2, 51);
        auto r = run(columns, 2, write(c.text), c.delimiter);
        EXPECT_EQ(r.rows, 0);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.message, c.message);
    }
}

// The 31-character field is "0." followed by 28 zeros and a 1, which is 1e-29. One more zero makes
// 32 characters, which the previous test expects to be refused.
TEST_F(ImportTest, AcceptsThirtyOneCharacterFields) {
    Columns columns(2, 1);
    auto r = run(columns, 2, write("0.1\t0.00000000000000000000000000001\n"));
    EXPECT_EQ(r.code, 0) << r.message;
    EXPECT_DOUBLE_EQ(columns[1].values[0], 1e-29);
}

// A second file and a fifo are created as inputs that must be refused. Refused sizes and kinds all
// give the same message as a missing file. This matches fl_file_size, which returns 0 for a
// missing file, a folder and a pipe: its stat check rejects anything that is not a regular file
// before fopen, so the fifo, which has no writer, is never opened.
TEST_F(ImportTest, ChecksItsArgumentsAndTheFileSize) {
    Columns columns(2, 51);
    auto file = write("0.1\t0.2\n");
    auto fifo = dir.file("pipe.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int rows = -1;
    struct Case {
        const char* name;
        vector_t* columns;
        int count;
        int* rowsOut;
        std::u16string path;
        std::string message;
    } cases[] = {
        {"no columns", nullptr, 2, &rows, u16(file), "Invalid column."},
        {"no count", columns.data(), 0, &rows, u16(file), "Invalid column."},
        {"no rows output", columns.data(), 2, nullptr, u16(file), "Invalid column."},
        {"27 columns", columns.data(), 27, &rows, u16(file), "Data size outside limits."},
        {"negative count", columns.data(), -1, &rows, u16(file), "Data size outside limits."},
        {"missing file", columns.data(), 2, &rows, u16(dir.file("none.txt")),
         "Data size outside limits."},
        {"four bytes", columns.data(), 2, &rows, u16(write("1\t2\n", "four.txt")),
         "Data size outside limits."},
        {"a folder", columns.data(), 2, &rows, u16(dir.path()), "Data size outside limits."},
        {"a pipe", columns.data(), 2, &rows, u16(fifo), "Data size outside limits."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        status.code = 0;
        // The delimiter is passed as 9, the tab character code.
        EXPECT_EQ(fl_import_asciiv(c.columns, c.path, c.count, c.rowsOut, nullptr, 9, 0, 0, status),
                  0);
        EXPECT_EQ(status.code, 1);
        EXPECT_EQ(u8(ml_status_message(status)), c.message);
    }
    // None of the refused calls touched the columns, so the status keeps the 255 set by Columns.
    EXPECT_EQ(columns[0].status, 255);
}

// A status that already holds code 1 makes the import return 0. The row output stays at -1, the
// earlier message stays, and the first mask stays 255.
TEST_F(ImportTest, PendingErrorChangesNothing) {
    Columns columns(2, 51);
    status.code = 1;
    ml_status_set_message(status, u"earlier");
    int rows = -1;
    EXPECT_EQ(fl_import_asciiv(columns.data(), u16(write("0.1\t0.2\n")), 2, &rows, nullptr, 9, 0, 0,
                               status),
              0);
    EXPECT_EQ(rows, -1);
    EXPECT_EQ(u8(ml_status_message(status)), "earlier");
    EXPECT_EQ(columns[0].masks[0], 255);
}

TEST_F(ImportTest, TraceSwitchAppendsTheRoutineName) {
    Columns columns(2, 51);
    // g_trace is shared by the whole process, so it is switched off again right after the run,
    // before any later test can see it.
    fl_set_trace(1);
    auto r = run(columns, 2, write("0.1\t-\n"));
    fl_set_trace(0);
    EXPECT_EQ(r.message, "Data format not valid.   [fl_import_asciiv]");
}

TEST_F(ImportTest, ColumnsReceivingTheFirstRowMustHoldValues) {
    Columns columns(2, 51);
    // Column 1 receives the first row's second field. Its value array is saved here and restored
    // before the columns' destructor runs, so ml_vector_delete frees the real arrays.
    vector_t copy = columns[1];
    columns[1].values = nullptr;
    columns[1].count = 0;
    auto r = run(columns, 2, write("0.1\t0.2\n"));
    columns[1] = copy;
    EXPECT_EQ(r.message, "Invalid column.");
}

TEST_F(ImportTest, TitlesBecomeLabels) {
    struct Case {
        const char* name;
        std::string text;
        char16_t delimiter;
        std::u16string a, b;
    } cases[] = {
        {"tab", "V (V)\tI (A)\n0.1\t0.2\n", FL_DELIMITER_TAB, u"V (V)", u"I (A)"},
        {"leading blanks skipped", "  \tVolt\tAmp\n0.1\t0.2\n", FL_DELIMITER_TAB, u"Volt", u"Amp"},
        {"runs of delimiters", "U;;;I\n0.1;0.2\n", FL_DELIMITER_SEMICOLON, u"U", u"I"},
        {"space delimiter splits at blanks", "V (V) I\n0.1 0.2\n", FL_DELIMITER_SPACE, u"V",
         u"(V)"},
        {"UTF-8 micro sign",
         "V (V)\tI (\xC2\xB5"
         "A)\n0.1\t0.2\n",
         FL_DELIMITER_TAB, u"V (V)", u"I (\u00B5A)"},
        {"Latin-1 micro sign",
         "V (V)\tI (\xB5"
         "A)\n0.1\t0.2\n",
         FL_DELIMITER_TAB, u"V (V)", u"I (\u00B5A)"},
        {"31 characters", "V\t" + std::string(31, 'i') + "\n0.1\t0.2\n", FL_DELIMITER_TAB, u"V",
         std::u16string(31, u'i')},
        {"a 32nd character ends the titles", "V\t" + std::string(32, 'i') + "\n0.1\t0.2\n",
         FL_DELIMITER_TAB, u"V", u"old"},
        {"empty first title", ";I\n0.1;0.2\n", FL_DELIMITER_SEMICOLON, u"old", u"old"},
        {"short line", "V\n0.1\t0.2\n", FL_DELIMITER_TAB, u"old", u"old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Columns columns(2, 51);
        // Each label is preset to "old" so that a title the import leaves out stays visible.
        for (int k = 0; k < 2; ++k)
            ml_vector_set_text(columns[k].label, ML_VECTOR_LABEL_LEN, u"old");
        auto r = run(columns, 2, write(c.text), c.delimiter, 0, 1);
        EXPECT_EQ(r.code, 0) << r.message;
        EXPECT_EQ(ml_u16_field(columns[0].label, ML_VECTOR_LABEL_LEN), c.a);
        EXPECT_EQ(ml_u16_field(columns[1].label, ML_VECTOR_LABEL_LEN), c.b);
    }
}

TEST_F(ImportTest, SkippedLinesGoToTheLogAfterTheTimeAndPath) {
    Columns columns(2, 51);
    // Two lines are skipped and the third is read as titles, which leaves two data rows.
    auto path = write("Cell 7\r\nT = 300 K\r\nV\tI\r\n0.1\t0.2\r\n0.3\t0.4\r\n");
    char16_t log[FL_LOG_CAPACITY];
    // The log is preset so the test shows the import replaces it rather than appending; the time
    // stamp must match at position 0.
    ml_u16_copy(log, FL_LOG_CAPACITY, u"previous note");
    auto r = run(columns, 2, path, FL_DELIMITER_TAB, 2, 1, log);
    EXPECT_EQ(r.rows, 2);
    std::string text = u8(ml_u16_field(log, FL_LOG_CAPACITY));
    // Expects a bracketed time stamp, then CR LF, the file path, CR LF, and each skipped line
    // ended by CR LF.
    std::regex pattern(R"(\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\]\r\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, pattern));
    EXPECT_EQ(m.position(0), 0);
    EXPECT_EQ(text.substr(static_cast<size_t>(m.length(0))),
              path.string() + "\r\nCell 7\r\nT = 300 K\r\n");
    EXPECT_EQ(ml_u16_field(columns[1].label, ML_VECTOR_LABEL_LEN), u"I");
}

TEST_F(ImportTest, LogStaysBelowItsCapacity) {
    Columns columns(2, 51);
    std::string text;
    // 40 lines of 60 characters give 40 × 61 = 2440 units of skipped text, before the time stamp
    // and path.
    for (int i = 0; i < 40; ++i) text += std::string(60, 'h') + "\n";
    text += "0.1\t0.2\n";
    char16_t log[FL_LOG_CAPACITY];
    auto r = run(columns, 2, write(text), FL_DELIMITER_TAB, 40, 0, log);
    EXPECT_EQ(r.rows, 1);
    int length = ml_u16_len(log, FL_LOG_CAPACITY);
    // The log must stay short of its capacity yet within 64 units of it, and must end on a line
    // feed, so only whole lines are kept.
    EXPECT_LT(length, FL_LOG_CAPACITY);
    EXPECT_GT(length, FL_LOG_CAPACITY - 64);
    EXPECT_EQ(log[length - 1], u'\n');
}

TEST_F(ImportTest, SkipCountBeyondTheFileEndsQuickly) {
    Columns columns(2, 51);
    // The skip count is far beyond the file's single line. The test expects a format error because
    // no data is left, and its name expects the skip to stop at the end of the file.
    auto r = run(columns, 2, write("0.1\t0.2\n"), FL_DELIMITER_TAB, 2000000000, 0);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.message, "Data format not valid.");
}

// A row without a current used to shift every later current one row up
// against its voltage; each value must stay in its own row.
// The caller learns how many columns received values: rows of one field (a
// one-column file, or fields split by another delimiter) give voltages only.
TEST_F(ImportTest, ReportsTheColumnsThatReceivedValues) {
    // Three columns are built but 2 is passed as the count. "another delimiter" splits on tabs, so
    // each line is one field such as "0.1 -0.5", which reads as 0.1 with trailing text ignored.
    const struct {
        const char* what;
        std::string text;
        int columnsRead;
    } cases[] = {
        {"one column", "0.1\n0.2\n0.3\n", 1},
        {"another delimiter", "0.1 -0.5\n0.2 -0.4\n0.3 -0.3\n", 1},
        {"two columns", "0.1\t-0.5\n0.2\t-0.4\n", 2},
        {"a later row wider", "0.1\n0.2\t-0.4\n", 2},
        {"more fields than columns", "0.1\t-0.5\t7\t8\n", 0},
        {"a failure", "x\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Columns columns(3, 51);
        const auto path = write(c.text);
        int rows = 0;
        int columnsRead = -1;
        // A fresh record shadowing the fixture's status, zero-initialised rather than set up with
        // ml_status_init.
        ml_status status{};
        fl_import_asciiv(columns.data(), u16(path), 2, &rows, nullptr, FL_DELIMITER_TAB, 0, 0,
                         status, &columnsRead);
        EXPECT_EQ(columnsRead, c.columnsRead);
    }
}

TEST_F(ImportTest, ValuesStayInTheirRowsWhenARowLacksAField) {
    Columns columns(2, 2);
    // The third row has no current. The second column must get 0 with mask 255 at index 2, and the
    // 40 must stay at index 3.
    auto r = run(columns, 2, write("1\t10\n2\t20\n3.0\n4\t40\n"));
    EXPECT_EQ(r.rows, 4);
    EXPECT_EQ(columns.values(0), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(columns.values(1), (std::vector<double>{10, 20, 0, 40}));
    EXPECT_EQ(columns.masks(1), (std::vector<int>{0, 0, 255, 0}));

    // Missing at the end: the column still reaches the last row.
    Columns tail(2, 2);
    // The last two rows both lack a current, yet the second column still reaches count 4, with
    // masks 255 in its last two cells.
    r = run(tail, 2, write("1\t10\n2\t20\n3.0\n4.0\n"));
    EXPECT_EQ(r.rows, 4);
    EXPECT_EQ(tail.values(1), (std::vector<double>{10, 20, 0, 0}));
    EXPECT_EQ(tail.masks(1), (std::vector<int>{0, 0, 255, 255}));
}

TEST(ExportTest, WritesLabelsAndRowsWithEmptyCellsEmpty) {
    jmtest::TempDir dir;
    Columns columns(2, 3);
    ml_vector_set_text(columns[0].label, ML_VECTOR_LABEL_LEN, u"V (V)");
    ml_vector_set_text(columns[1].label, ML_VECTOR_LABEL_LEN, u"I (\u00B5A)");
    ml_vector_set_text(columns[0].format, ML_VECTOR_FORMAT_LEN, u"%.3f");
    ml_vector_set_text(columns[1].format, ML_VECTOR_FORMAT_LEN, u"%.2e");
    for (int i = 0; i < 3; ++i) {
        columns[0].values[i] = 0.1 * (i + 1);
        columns[1].values[i] = -0.002 * (i + 1);
        columns[0].masks[i] = 0;
        // Masks in row order are 0, 255 and 1. Only 255 writes an empty cell, so the mask-1 value
        // −6.00e-03 is still printed.
        columns[1].masks[i] = i == 1 ? 255 : (i == 2 ? 1 : 0);
    }
    ml_status status{};
    ml_status_init(status);
    auto path = dir.file("out.txt");
    EXPECT_EQ(fl_export_asciiv(u16(path), columns.data(), 2, FL_DELIMITER_TAB, status), 3);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(u8(ml_status_message(status)), "Data writing...");
    // The labels come first, every line ends in CR LF, and the micro sign is written as the UTF-8
    // bytes C2 B5.
    EXPECT_EQ(jmtest::readFile(path),
              "V (V)\tI (\xC2\xB5"
              "A)\r\n0.100\t-2.00e-03\r\n0.200\t\r\n0.300\t-6.00e-03\r\n");
}

TEST(ExportTest, UnsafeFormatsPrintWithTheDefault) {
    jmtest::TempDir dir;
    Columns columns(1, 1);
    ml_vector_set_text(columns[0].label, ML_VECTOR_LABEL_LEN, u"A");
    // Neither conversion prints a double, and the expected output "2.500" is what a three-decimal
    // fixed format gives.
    ml_vector_set_text(columns[0].format, ML_VECTOR_FORMAT_LEN, u"%s%n");
    columns[0].values[0] = 2.5;
    columns[0].masks[0] = 0;
    ml_status status{};
    ml_status_init(status);
    auto path = dir.file("out.txt");
    EXPECT_EQ(fl_export_asciiv(u16(path), columns.data(), 1, FL_DELIMITER_SEMICOLON, status), 1);
    EXPECT_EQ(jmtest::readFile(path), "A\r\n2.500\r\n");
}

TEST(ExportTest, RefusesBadColumnsAndReportsFileFailures) {
    jmtest::TempDir dir;
    Columns same(2, 3);
    Columns unlike(2, 3);
    ml_status scratch{};
    // Adding a value to the second column gives it a count that differs from the first; the
    // scratch status is not checked.
    ml_vector_add(&unlike[1], 1.0, scratch);
    // A zeroed record whose count is 3 but whose arrays are null.
    vector_t noArrays{};
    noArrays.count = 3;
    struct Case {
        const char* name;
        const vector_t* columns;
        int count;
        std::u16string path;
        std::string message;
    } cases[] = {
        {"no columns", nullptr, 2, u16(dir.file("a.txt")), "Invalid column."},
        {"no count", same.data(), 0, u16(dir.file("a.txt")), "Invalid column."},
        {"27 columns", same.data(), 27, u16(dir.file("a.txt")), "Invalid column."},
        {"unlike counts", unlike.data(), 2, u16(dir.file("a.txt")), "Invalid column dimension."},
        {"no arrays", &noArrays, 1, u16(dir.file("a.txt")), "Invalid column."},
        {"folder missing", same.data(), 2, u16(dir.file("none") / "a.txt"), "Cannot open file."},
        {"disk full", same.data(), 2, u"/dev/full", "Cannot write file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ml_status status{};
        ml_status_init(status);
        EXPECT_EQ(fl_export_asciiv(c.path, c.columns, c.count, 9, status), 0);
        EXPECT_EQ(status.code, 1);
        EXPECT_EQ(u8(ml_status_message(status)), c.message);
    }
}

TEST(ExportTest, ExportedFileImportsBackToTheSameValues) {
    jmtest::TempDir dir;
    const char16_t delimiters[] = {FL_DELIMITER_TAB, FL_DELIMITER_SEMICOLON, FL_DELIMITER_SPACE};
    for (char16_t delimiter : delimiters) {
        SCOPED_TRACE(static_cast<int>(delimiter));
        Columns out(2, 100);
        ml_vector_set_text(out[0].label, ML_VECTOR_LABEL_LEN, u"V");
        ml_vector_set_text(out[1].label, ML_VECTOR_LABEL_LEN, u"I");
        for (int k = 0; k < 2; ++k)
            ml_vector_set_text(out[k].format, ML_VECTOR_FORMAT_LEN, u"%.17g");
        for (int i = 0; i < 100; ++i) {
            out[0].values[i] = -0.2 + i * 0.00731;
            out[1].values[i] = std::exp(out[0].values[i] * 21.3) * 1e-9 - 0.76;
            out[0].masks[i] = out[1].masks[i] = 0;
        }
        ml_status status{};
        ml_status_init(status);
        auto path = dir.file("round.txt");
        ASSERT_EQ(fl_export_asciiv(u16(path), out.data(), 2, delimiter, status), 100);
        // 51-point columns must grow to the 100 exported rows. The titles flag reads the label
        // line, and the one-word labels survive the space delimiter.
        Columns in(2, 51);
        int rows = 0;
        status.code = 0;
        EXPECT_EQ(
            fl_import_asciiv(in.data(), u16(path), 2, &rows, nullptr, delimiter, 0, 1, status),
            100);
        EXPECT_EQ(in.values(0), out.values(0));
        EXPECT_EQ(in.values(1), out.values(1));
        EXPECT_EQ(ml_u16_field(in[1].label, ML_VECTOR_LABEL_LEN), u"I");
    }
}

// Regression: the export opened its file for writing at once, so a write that
// failed (a full disk; here a file-size limit) destroyed the previous file and
// left a partial one. It is now replaced only by a complete new file.
TEST(ExportTest, AFailedWriteLeavesThePreviousFile) {
    jmtest::TempDir dir;
    const auto path = dir.file("data.txt");
    jmtest::writeFile(path, "previous\r\n");
    // Each row is at least one character, a tab, another character and CR LF, so 8000 rows take at
    // least 40000 bytes. That is twice the 20000-byte limit the child process runs under.
    Columns out(2, 8000);
    for (int i = 0; i < 8000; ++i) {
        out[0].values[i] = i * 1e-3;
        out[1].values[i] = -0.5;
        out[0].masks[i] = out[1].masks[i] = 0;
    }
    const int result = jmtest::runInChild(
        [&] {
            ml_status status{};
            // Runs in a child so the file-size limit never applies to the test process. The child
            // returns 0 only for the expected failure result and message.
            const int rows = fl_export_asciiv(u16(path), out.data(), 2, 9, status);
            return rows == 0 && u8(ml_status_message(status)) == "Cannot write file." ? 0 : 1;
        },
        {.fileSize = 20000});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(jmtest::readFile(path), "previous\r\n");
    // A single folder entry means no temporary or partial file was left beside data.txt.
    EXPECT_EQ(jmtest::folderEntries(dir.path()).size(), 1u);
}

// Under a German locale the C library writes and reads decimal commas; text
// files keep the decimal point whatever the user's locale.
TEST(ExportTest, DecimalPointIndependentOfTheLocale) {
    // Copied into a std::string because the next setlocale call may overwrite the text that this
    // pointer refers to.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    jmtest::TempDir dir;
    Columns out(2, 2);
    ml_vector_set_text(out[0].label, ML_VECTOR_LABEL_LEN, u"A");
    ml_vector_set_text(out[1].label, ML_VECTOR_LABEL_LEN, u"B");
    ml_vector_set_text(out[0].format, ML_VECTOR_FORMAT_LEN, u"%.3f");
    ml_vector_set_text(out[1].format, ML_VECTOR_FORMAT_LEN, u"%.2e");
    for (int i = 0; i < 2; ++i) {
        out[0].values[i] = 0.5 + i;
        out[1].values[i] = -1.25e-3 * (i + 1);
        out[0].masks[i] = out[1].masks[i] = 0;
    }
    ml_status status{};
    ml_status_init(status);
    auto path = dir.file("de.txt");
    EXPECT_EQ(fl_export_asciiv(u16(path), out.data(), 2, FL_DELIMITER_SEMICOLON, status), 2);
    const std::string text = jmtest::readFile(path);
    Columns in(2, 1);
    int rows = 0;
    status.code = 0;
    const int read = fl_import_asciiv(in.data(), u16(path), 2, &rows, nullptr,
                                      FL_DELIMITER_SEMICOLON, 0, 1, status);
    // The previous locale is restored right after the import, so only the export and the import
    // ran under the German locale.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(text, "A;B\r\n0.500;-1.25e-03\r\n1.500;-2.50e-03\r\n");
    EXPECT_EQ(read, 2);
    EXPECT_EQ(in.values(0), (std::vector<double>{0.5, 1.5}));
    EXPECT_EQ(in.values(1), (std::vector<double>{-1.25e-3, -2.5e-3}));
}

// Malformed and hostile files: each gives a result or a message, never a
// crash, a hang or an access outside the columns (run under the sanitizers).
TEST_F(ImportTest, MalformedFilesNeverCrash) {
    std::string binary;
    // Since 131 is odd, each run of 256 bytes holds every byte value exactly once, including NUL,
    // CR, LF and bytes that are invalid UTF-8.
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
    std::string manyFields;
    // 400 fields of "1\t" make 800 units plus a line feed, which is under FL_LINE_MAX (830). The
    // line is therefore read whole and only its field count is too large.
    for (int i = 0; i < 400; ++i) manyFields += "1\t";
    std::string manyRows;
    // Every third row, where i % 3 is 0, has one field; the others have three.
    for (int i = 0; i < 300; ++i) manyRows += std::to_string(i) + (i % 3 ? "\t1\t2\n" : "\n");
    struct Case {
        const char* name;
        std::string bytes;
        char16_t delimiter;
        int skip;
        int titles;
    } cases[] = {
        {"binary", binary, FL_DELIMITER_TAB, 0, 1},
        {"binary skipped", binary, FL_DELIMITER_TAB, 5, 1},
        {"nul bytes", std::string("0.1\t\0\0\0\n0.2\t1\n", 14), FL_DELIMITER_TAB, 0, 0},
        {"nul delimiter",
         std::string("0.1\0"
                     "0.2\n1\0"
                     "2\n",
                     12),
         0, 0, 1},
        {"line feed delimiter", "0.1\t0.2\n", u'\n', 0, 1},
        {"digit delimiter", "0.1\t0.2\n10203\n", u'0', 0, 0},
        {"only delimiters", ";;;;;;;;\n;;;;\n", FL_DELIMITER_SEMICOLON, 0, 1},
        {"only blanks", "          \n      \n", FL_DELIMITER_SPACE, 0, 1},
        {"400 fields", manyFields + "\n" + manyFields + "\n", FL_DELIMITER_TAB, 0, 1},
        {"400 fields after a good row", "1\t2\n" + manyFields + "\n", FL_DELIMITER_TAB, 0, 0},
        {"ragged rows", manyRows, FL_DELIMITER_TAB, 0, 0},
        {"huge line", std::string(100000, '7') + "\n1\t2\n", FL_DELIMITER_TAB, 0, 0},
        {"huge line skipped", std::string(100000, '7') + "\n1\t2\n", FL_DELIMITER_TAB, 1, 0},
        {"carriage returns only", std::string(5000, '\r'), FL_DELIMITER_TAB, 0, 0},
        {"invalid UTF-8 digits", "\xC3\x28\t\xA0\xA1\n", FL_DELIMITER_TAB, 0, 0},
        {"surrogates in titles", "\xF0\x9F\x98\x80\t\xF0\x9F\x98\x80\n1\t2\n", FL_DELIMITER_TAB, 0,
         1},
        {"header only", "V (V)\tI (A)\n", FL_DELIMITER_TAB, 0, 1},
        {"negative skip", "1\t2\n", FL_DELIMITER_TAB, -5, 0},
        {"big titles flag", "a\tb\n1\t2\n", FL_DELIMITER_TAB, 0, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs with one, two and 26 columns, 26 being the most the import accepts.
        for (int count : {1, 2, 26}) {
            Columns columns(count, 51);
            char16_t log[FL_LOG_CAPACITY] = {};
            auto r = run(columns, count, write(c.bytes), c.delimiter, c.skip, c.titles, log);
            // Code 0 must come with at least one row, and an error must come with none.
            EXPECT_EQ(r.code == 0, r.rows > 0) << r.message;
            EXPECT_LT(ml_u16_len(log, FL_LOG_CAPACITY), FL_LOG_CAPACITY);
            // Every column must keep a count from 1 to ML_VECTOR_MAX and a terminated label,
            // whatever the input.
            for (int k = 0; k < count; ++k) {
                EXPECT_GE(columns[k].count, 1);
                EXPECT_LE(columns[k].count, ML_VECTOR_MAX);
                EXPECT_LT(ml_u16_len(columns[k].label, ML_VECTOR_LABEL_LEN), ML_VECTOR_LABEL_LEN);
            }
        }
    }
}

}  // namespace

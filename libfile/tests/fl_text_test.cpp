// The line reader and the encoding decision of text files.
#include "libfile/fl_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libmath/ml_number.h"
#include "tests/support/test_support.h"

namespace {

std::u16string u16(const std::filesystem::path& p) {
    return ml_from_utf8(p.string());
}

// Every line fl_read_line gives for a file, in order, until it returns 0.
std::vector<std::u16string> readAll(const std::filesystem::path& path) {
    // Reading stops at the first 0, which fl_read_line returns both at the end and for a too-long
    // line. The guard ends the loop if 0 never comes, and each line is checked to end its string
    // right after its n characters.
    fl_text_file file;
    std::vector<std::u16string> lines;
    if (!fl_open_text(file, u16(path))) return lines;
    // A line of 829 characters plus its line feed fits this buffer; one of 830 characters does
    // not.
    char16_t buffer[FL_LINE_CAPACITY];
    for (int guard = 0; guard < 10000; ++guard) {
        int n = fl_read_line(file, buffer);
        if (n == 0) break;
        EXPECT_EQ(std::u16string(buffer).size(), static_cast<size_t>(n));
        lines.emplace_back(buffer, static_cast<size_t>(n));
    }
    fl_close_text(file);
    return lines;
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> lines;
};

// A carriage return is dropped only right before a line feed or at the end of the file, and an
// inner one stays. A last line without a feed gets one, and an empty file gives no line.
TEST(FlReadLine, SplitsLinesAsTheImportSeesThem) {
    const std::string longest(829, 'x');
    const LineCase cases[] = {
        {"lf", "a\nbc\n", {u"a\n", u"bc\n"}},
        {"crlf drops the carriage return", "a\r\nbc\r\n", {u"a\n", u"bc\n"}},
        {"last line gets a line feed", "a\nlast", {u"a\n", u"last\n"}},
        {"carriage return before the end", "a\r", {u"a\n"}},
        {"inner carriage return kept", "a\rb\n", {u"a\rb\n"}},
        {"empty line", "\n\nx\n", {u"\n", u"\n", u"x\n"}},
        {"empty file", "", {}},
        {"830 characters with the line feed", longest + "\n", {std::u16string(829, u'x') + u"\n"}},
    };
    // Every case rewrites the same file.
    jmtest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = dir.file("lines.txt");
        jmtest::writeFile(path, c.bytes);
        EXPECT_EQ(readAll(path), c.lines);
    }
}

// The 830 characters overflow the buffer, so the read gives 0 with too_long set and at_end clear,
// which tells it apart from the end; it also skips the rest of that line with its CRLF. The read
// after "next" gives 0 with at_end set.
TEST(FlReadLine, TooLongLineGivesZeroAndTheNextReadStartsOnTheNextLine) {
    jmtest::TempDir dir;
    auto path = dir.file("long.txt");
    jmtest::writeFile(path, std::string(830, 'y') + "\r\nnext\n");
    fl_text_file file;
    ASSERT_EQ(fl_open_text(file, u16(path)), 1);
    char16_t buffer[FL_LINE_CAPACITY];
    EXPECT_EQ(fl_read_line(file, buffer), 0);
    EXPECT_TRUE(file.too_long);
    EXPECT_FALSE(file.at_end);
    EXPECT_EQ(fl_read_line(file, buffer), 5);
    EXPECT_EQ(std::u16string(buffer), u"next\n");
    EXPECT_FALSE(file.too_long);
    EXPECT_EQ(fl_read_line(file, buffer), 0);
    EXPECT_TRUE(file.at_end);
    fl_close_text(file);
}

// The encoding is chosen at opening (file.utf8) for the whole file. The byte order mark yields no
// character, and the character outside the BMP becomes a surrogate pair of two code units.
TEST(FlReadLine, ReadsUtf8WhenTheWholeFileIsValidUtf8) {
    jmtest::TempDir dir;
    auto path = dir.file("utf8.txt");
    // A byte order mark, a micro sign, and a character outside the BMP.
    jmtest::writeFile(path,
                      "\xEF\xBB\xBFI (\xC2\xB5"
                      "A)\n\xF0\x9F\x98\x80\n");
    fl_text_file file;
    ASSERT_EQ(fl_open_text(file, u16(path)), 1);
    EXPECT_TRUE(file.utf8);
    fl_close_text(file);
    auto lines = readAll(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"I (\u00B5A)\n");
    EXPECT_EQ(lines[1], u"\U0001F600\n");
}

// One invalid sequence anywhere makes each byte a code unit of the same value, so 0xB5 still reads
// as the micro sign, and the overlong and surrogate bytes come through one by one.
TEST(FlReadLine, ReadsOtherFilesByteForByteAsLatin1) {
    jmtest::TempDir dir;
    auto path = dir.file("latin1.txt");
    // The Latin-1 micro sign is not valid UTF-8; nor is the overlong slash
    // or the encoded surrogate further down, which must not be decoded.
    jmtest::writeFile(path,
                      "I (\xB5"
                      "A)\n\xC0\xAF\xED\xA0\x80\n");
    auto lines = readAll(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"I (\u00B5A)\n");
    EXPECT_EQ(lines[1], u"\u00C0\u00AF\u00ED\u00A0\u0080\n");
}

// The 829 two-byte signs take 1658 bytes but make only 829 characters, so with its line feed the
// line of 830 fits.
TEST(FlReadLine, LineLimitCountsCharactersNotBytes) {
    jmtest::TempDir dir;
    auto path = dir.file("micro.txt");
    std::string micro829;
    for (int i = 0; i < 829; ++i) micro829 += "\xC2\xB5";
    jmtest::writeFile(path, micro829 + "\n");
    auto lines = readAll(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 830u);
}

// 0xF4 0x8F 0xBF 0xBF encodes U+10FFFF, the highest code point; a lead byte of 0xF5 starts no
// valid sequence.
TEST(FlIsUtf8, AcceptsWellFormedAndRefusesMalformedSequences) {
    struct Case {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"\xC2\xB5", true},
        {"\xE2\x82\xAC", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xB5", false},              // a lone continuation byte
        {"\xC2", false},              // cut short
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(fl_is_utf8(c.bytes), c.valid);
    }
}

// A missing file, a folder and an empty name all give 0, just as an empty file would.
TEST(FlFileSize, GivesZeroForMissingFilesAndFolders) {
    jmtest::TempDir dir;
    auto path = dir.file("five.txt");
    jmtest::writeFile(path, "12345");
    EXPECT_EQ(fl_file_size(u16(path)), 5);
    EXPECT_EQ(fl_file_size(u16(dir.file("missing.txt"))), 0);
    EXPECT_EQ(fl_file_size(u16(dir.path())), 0);
    EXPECT_EQ(fl_file_size(u""), 0);
}

// A failed open leaves stream null, and fl_read_line on such a file returns 0.
TEST(FlOpenText, RefusesFoldersAndMissingFiles) {
    jmtest::TempDir dir;
    fl_text_file file;
    EXPECT_EQ(fl_open_text(file, u16(dir.path())), 0);
    EXPECT_EQ(file.stream, nullptr);
    EXPECT_EQ(fl_open_text(file, u16(dir.file("missing.txt"))), 0);
    char16_t buffer[FL_LINE_CAPACITY];
    EXPECT_EQ(fl_read_line(file, buffer), 0);
}

}  // namespace

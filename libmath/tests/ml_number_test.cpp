/*
 * Tests the number helpers: tidying printed numbers in place, turning doubles into text with the
 * fixed or scientific format, checking user format strings, reading doubles and format digits,
 * stripping blanks, rounding limits, UTF-8 conversion and resetting the status record. The fixed
 * format, the scientific format and the trace flag are global settings that ml_status_init puts
 * back to their defaults, so any test that changes them calls it again before it ends. Otherwise
 * later tests would inherit the change.
 */
#include "libmath/ml_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

// resize adds one zero unit because ml_tidy_number works in place on a zero-terminated buffer.
// Building the result from c_str() keeps only the text up to the first zero, so a shortened number
// drops its old tail.
std::u16string tidy(std::u16string text, int* result = nullptr) {
    text.resize(text.size() + 1);
    int r = ml_tidy_number(text.data());
    if (result) *result = r;
    return std::u16string(text.c_str());
}

// The expected result is the length of the shortened text, and 0 whenever the number is left as it
// is. Replacing an infinity by ∞ or a NaN by ? also gives 0. For example, "1.50000e+005" loses the
// mantissa zeros ("1.5") and the exponent zeros ("+5"), giving "1.5e+5" with result 6.
TEST(TidyNumber, ShortensPrintedNumbers) {
    struct Case {
        std::u16string in, out;
        int result;
    } cases[] = {
        {u"1.500000000", u"1.5", 3},
        {u"100.000000000", u"100", 3},
        {u"1.50000e+005", u"1.5e+5", 6},
        {u"1.50000e+05", u"1.5e+5", 6},
        {u"1.00000e-012", u"1e-12", 5},
        {u"1.00000e-12", u"1e-12", 5},
        {u"2.50000e+000", u"2.5", 3},
        {u"2.50000e+00", u"2.5", 3},
        {u"1.23000e+123", u"1.23e+123", 9},
        {u"1.5e05", u"1.5e5", 5},
        {u"1.5e005", u"1.5e5", 5},
        {u"0.000000000", u"0", 1},
        {u"-0.000", u"0", 1},
        {u"-2.500", u"-2.5", 4},
        {u"12", u"12", 0},  // no point, no exponent
        {u"1", u"1", 0},    // too short to touch
        {u"1.#INF00000", u"\u221E", 0},
        {u"inf", u"\u221E", 0},
        {u"-inf", u"\u221E", 0},
        {u"1.#IND00000", u"?", 0},
        {u"-nan", u"?", 0},
        {u"nan", u"?", 0},
        {u"1e+999", u"1e+999", 0},  // out of range: left alone
    };
    for (const auto& k : cases) {
        // The conversion keeps the low byte of each unit, which is enough for these all-ASCII
        // inputs.
        SCOPED_TRACE(std::string(k.in.begin(), k.in.end()));
        // Starting at -1 makes a call that never writes the result show up as a mismatch.
        int r = -1;
        EXPECT_EQ(tidy(k.in, &r), k.out);
        EXPECT_EQ(r, k.result);
    }
}

// The text has a point after its first digit, so it would otherwise shrink to "0"; at 65
// characters it must come back unchanged.
TEST(TidyNumber, LeavesOverlongTextsAlone) {
    std::u16string longText(65, u'0');
    longText[1] = u'.';
    EXPECT_EQ(tidy(longText), longText);
}

// kind is 0 for the fixed format and 1 for the scientific one, and format receives the format that
// was used. 9999.5 stays fixed while 12345.6 and 1e-4 switch to scientific, and infinity and NaN
// are reported as scientific.
TEST(NumberToText, ChoosesFormatByMagnitude) {
    ml_status st;
    ml_status_init(st);
    struct Case {
        double value;
        std::u16string text;
        int kind;
        std::u16string format;
    } cases[] = {
        {12345.6, u"1.23456e+4", 1, u"%.5e"},
        {0.5, u"0.5", 0, u"%.9f"},
        {0, u"0", 0, u"%.9f"},
        {-3.25, u"-3.25", 0, u"%.9f"},
        {1e-4, u"1e-4", 1, u"%.5e"},
        {9999.5, u"9999.5", 0, u"%.9f"},
        {std::numeric_limits<double>::infinity(), u"\u221E", 1, u"%.5e"},
        {std::nan(""), u"?", 1, u"%.5e"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value);
        char16_t text[64], format[ML_FORMAT_CAPACITY];
        int kind = -1;
        // The code is set to 1 before each call and expected to be 0 afterwards: unlike the array
        // routines, this call runs despite a pending code and clears it.
        st.code = 1;
        int n = ml_number_to_text(k.value, text, 64, format, &kind, &st);
        EXPECT_EQ(std::u16string(text), k.text);
        // The return value is the number of characters written, without the terminator.
        EXPECT_EQ(n, static_cast<int>(k.text.size()));
        EXPECT_EQ(kind, k.kind);
        EXPECT_EQ(std::u16string(format), k.format);
        EXPECT_EQ(st.code, 0);
    }
}

TEST(NumberToText, ReportsScientificWhenFixedTextReadsAsZero) {
    ml_status st;
    ml_status_init(st);
    // With two decimals, 0.001 prints as "0.00", which the tidying step shortens to "0".
    ml_set_fixed_format(u"%.2f");
    char16_t text[32], format[ML_FORMAT_CAPACITY];
    int kind = -1;
    ml_number_to_text(0.001, text, 32, format, &kind, &st);
    EXPECT_EQ(std::u16string(text), u"0");  // the text itself stays
    // Because a nonzero value came out reading as zero, the reported kind and format are the
    // scientific ones, even though the text was not redone.
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(std::u16string(format), u"%.5e");
    // This puts the global fixed format back to "%.9f" for the tests that follow.
    ml_status_init(st);
}

// Null format, kind and status pointers are accepted. A capacity of 0 or of 257 is refused with 0
// and leaves the buffer untouched.
TEST(NumberToText, RefusesBadCapacityAndCutsToFit) {
    char16_t text[4] = {u'x', 0, 0, 0};
    EXPECT_EQ(ml_number_to_text(1.5, text, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ml_number_to_text(1.5, text, 257, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(text[0], u'x');
    // With room for 3 units, "1.25" is cut to "1." plus its terminator, and 2 is returned.
    EXPECT_EQ(ml_number_to_text(1.25, text, 3, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(std::u16string(text), u"1.");
}

// A format is accepted with one f, e or G conversion, optional flags, width and precision,
// surrounding text and "%%". It is refused for any other conversion, a second conversion, a "*",
// an l or L modifier, or a three-digit width or precision such as "%123f" or "%.100f".
TEST(SafeFormatter, AcceptsOnlyOneFloatingConversion) {
    struct Case {
        std::u16string format;
        bool safe;
    } cases[] = {
        {u"%.3f", true},       {u"%f", true},        {u"%-+#012.5e", true}, {u"%G", true},
        {u"V = %.2f V", true}, {u"%.1f %%", true},   {u"%s", false},        {u"%d", false},
        {u"%n", false},        {u"%.3f%.3f", false}, {u"abc", false},       {u"%", false},
        {u"%123f", false},     {u"%.100f", false},   {u"%*.3f", false},     {u"%lf", false},
        {u"%.3Lf", false},     {u"", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.format.begin(), k.format.end()));
        EXPECT_EQ(ml_format_is_safe(k.format), k.safe);
    }
    // For a refused format, ml_format_number falls back to three decimals instead of using the
    // given text.
    EXPECT_EQ(ml_format_number(u"%s", 2.0), u"2.000");
    EXPECT_EQ(ml_format_number(u"%n", 2.0), u"2.000");
    EXPECT_EQ(ml_format_number(u"%.2e", 150000.0), u"1.50e+05");
    EXPECT_EQ(ml_format_number(u"%.1f %%", 12.34), u"12.3 %");
    // "%99.99f" is accepted. 1e300 prints as 301 integer digits, a point and 99 decimals, which is
    // 401 characters, so the output is not cut to a fixed buffer.
    EXPECT_EQ(ml_format_number(u"%99.99f", 1e300).size(), 401u);
}

TEST(SafeFormatter, IgnoresTheUsersLocale) {
    // Under a locale with a decimal comma, numbers keep their point both ways.
    const char* de = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (de == nullptr) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    EXPECT_EQ(ml_format_number(u"%.2f", 1.5), u"1.50");
    // This overload takes only the value and returns the text as a string.
    EXPECT_EQ(ml_number_to_text(2.25), u"2.25");
    EXPECT_DOUBLE_EQ(ml_parse_double(u"1.25", nullptr, nullptr), 1.25);
    std::setlocale(LC_ALL, "C");
}

// A text of exactly one character is read as its code minus that of "0", so "-" gives -3 and "A"
// gives 17 (65 - 48). Leading blanks are skipped, reading stops at the first unusable character,
// and an out-of-range value gives HUGE_VAL with the overflow flag set.
TEST(ParseDouble, ReadsNumbersWithTheOneCharacterRule) {
    struct Case {
        std::u16string text;
        double value;
        int overflow;
        size_t used;
    } cases[] = {
        {u"", 0, 0, 0},           {u"7", 7, 0, 1},
        {u"-", -3, 0, 1},  // one character: its code minus that of "0"
        {u"A", 17, 0, 1},         {u"1.5e3", 1500, 0, 5},
        {u"  -2.5x", -2.5, 0, 6}, {u"1e999", HUGE_VAL, 1, 5},
        {u"inf", HUGE_VAL, 1, 3}, {u"12\u00B5", 12, 0, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.text.begin(), k.text.end()));
        int overflow = -1;
        const char16_t* end = nullptr;
        // Exact comparison is intended; HUGE_VAL compares equal to the infinity that the parser
        // returns.
        EXPECT_EQ(ml_parse_double(k.text.c_str(), &overflow, &end), k.value);
        EXPECT_EQ(overflow, k.overflow);
        EXPECT_EQ(static_cast<size_t>(end - k.text.c_str()), k.used);
    }
}

// name is used only to build the test-case names in the generator lambda at the end of the
// instantiation.
struct FormatCase {
    const char* name;
    const char16_t* format;
    int result, whole, decimals;
};

class ParseFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ParseFormat, ReadsDigitsAndRefusesMalformed) {
    const FormatCase& k = GetParam();
    int whole = 0, decimals = 0;
    EXPECT_EQ(ml_parse_format(k.format, &whole, &decimals), k.result);
    // The digits are checked only on success, since a refused format makes no promise about them.
    if (k.result == 0) {
        EXPECT_EQ(whole, k.whole);
        EXPECT_EQ(decimals, k.decimals);
    }
}

// Widths and precisions above the limit are clamped to ML_FORMAT_DIGITS_MAX instead of wrapping,
// while a nine-digit value passes unchanged; the 14-digit precision is still refused outright.
INSTANTIATE_TEST_SUITE_P(
    Formats, ParseFormat,
    ::testing::Values(FormatCase{"Decimals", u"%.3f", 0, 0, 3},
                      FormatCase{"WidthAndDecimals", u"%2.5e", 0, 2, 5},
                      FormatCase{"WidthOnly", u"%10f", 0, 10, 0},
                      FormatCase{"NoDigits", u"%f", -1, 0, 0},
                      FormatCase{"NoPercent", u".3f", -1, 0, 0},
                      FormatCase{"OtherFirst", u"x.3f", -1, 0, 0},
                      FormatCase{"NoText", nullptr, -1, 0, 0},
                      FormatCase{"TooManyDigits", u"%.12345678901234f", -1, 0, 0},
                      // Regression: 10 or more digits overflowed the value (stored
                      // formats reach here through every column check).
                      FormatCase{"HugeWidth", u"%99999999999999f", 0, ML_FORMAT_DIGITS_MAX, 0},
                      FormatCase{"HugePrecision", u"%.9999999999999f", 0, 0, ML_FORMAT_DIGITS_MAX},
                      FormatCase{"WidthAboveIntMax", u"%2147483648.1f", 0, ML_FORMAT_DIGITS_MAX, 1},
                      FormatCase{"NineDigitWidth", u"%999999999.5e", 0, 999999999, 5}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(StripBlanks, RemovesWhiteSpace) {
    char16_t text[] = u" 1 +\t2\n ";
    // The return value is the count of removed characters: two spaces, a tab, a newline and a
    // final space make 5, leaving "1+2".
    EXPECT_EQ(ml_strip_blanks(text), 5);
    EXPECT_EQ(std::u16string(text), u"1+2");
    char16_t empty[] = u"";
    EXPECT_EQ(ml_strip_blanks(empty), 0);
}

// 2.0000001 shows that a value within a tiny distance of a round number goes to that number in
// both directions. 0, 100 and 1e40 come back unchanged.
TEST(RoundLimits, KeepFewSignificantDigits) {
    struct Case {
        double in, down, up;
    } cases[] = {
        {0.35, 0.3, 0.4},   {3.7, 3, 4}, {3.2, 3, 4},     {35.5, 35, 36},    {-0.35, -0.4, -0.3},
        {-3.5, -3, -4},     {0, 0, 0},   {100, 100, 100}, {2.0000001, 2, 2}, {0.0042, 0.004, 0.005},
        {1e40, 1e40, 1e40},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.in);
        // Both rounding calls change their argument in place, so each one gets its own copy.
        double d = k.in, u = k.in;
        ml_round_down(d);
        ml_round_up(u);
        // The nearest double of the rounded decimal, not merely a close one.
        EXPECT_EQ(d, k.down);
        EXPECT_EQ(u, k.up);
    }
}

TEST(Utf, RoundTripsAndReplacesInvalidBytes) {
    // The text mixes characters from the Basic Multilingual Plane with one that needs a surrogate
    // pair, so both UTF-8 paths are exercised.
    std::u16string text = u"I (\u00B5A) \u221E \U0001F600";
    EXPECT_EQ(ml_from_utf8(ml_to_utf8(text)), text);
    // The literal is split because "b" is a hex digit and would otherwise extend the \xFF escape.
    EXPECT_EQ(ml_from_utf8("a\xFF"
                           "b"),
              u"a\uFFFDb");
    // The incomplete three-byte sequence gives one replacement character per byte, not one for the
    // whole sequence.
    EXPECT_EQ(ml_from_utf8("\xE2\x88"), u"\uFFFD\uFFFD");
}

TEST(StatusInit, ResetsRecordFormatsAndTrace) {
    ml_status st;
    st.code = 5;
    ml_set_fixed_format(u"%.2f");
    ml_set_sci_format(u"%.1e");
    ml_set_trace(1);
    // Besides the record fields, the call resets the global fixed format, the global scientific
    // format and the trace flag, as the following checks show.
    ml_status_init(st);
    EXPECT_EQ(st.code, 0);
    EXPECT_EQ(st.stop, 0);
    EXPECT_EQ(st.show_progress, 1);
    EXPECT_EQ(st.echo, 0);
    EXPECT_EQ(st.iteration_limit, 256);
    EXPECT_EQ(st.tolerance, 1e-9);
    EXPECT_EQ(st.rel_tolerance, 0.001);
    EXPECT_EQ(ml_fixed_format(), u"%.9f");
    EXPECT_EQ(ml_sci_format(), u"%.5e");
    EXPECT_EQ(ml_trace(), 0);
    std::u16string longText(300, u'x');
    // Messages are cut to 255 characters.
    ml_status_set_message(st, longText);
    EXPECT_EQ(ml_status_message(st).size(), 255u);
}

}  // namespace

/*
 * Checks the two text helpers behind a real-number box. The filter drops every character such a
 * box refuses and cuts the text to the given length. The parser accepts only a complete, finite
 * number.
 */
#include "core/number_box.h"

#include <gtest/gtest.h>

TEST(NumberBox, FilterKeepsWhatARealNumberBoxKeeps) {
    EXPECT_EQ(filterRealBoxText(QStringLiteral("abc0.7x6/*"), 20), QStringLiteral("0.76"));
    EXPECT_EQ(filterRealBoxText(QStringLiteral("-1,5E+3 ;"), 20), QStringLiteral("-1,5E+3 ;"));
    EXPECT_EQ(filterRealBoxText(QStringLiteral("123456789"), 6), QStringLiteral("123456"));
}

TEST(NumberBox, OnlyAWholeFiniteNumberIsANumber) {
    double v = 0;
    EXPECT_TRUE(isNumberText(QStringLiteral(" -1.5e-3 "), &v));
    EXPECT_DOUBLE_EQ(v, -1.5e-3);
    EXPECT_TRUE(isNumberText(QStringLiteral("7"), &v));
    EXPECT_EQ(v, 7.0);
    // Each of these fails: nothing to read, a sign or dot alone, a comma, an exponent with no
    // digits, a trailing sign, or an exponent too large to stay finite.
    for (const char* text : {"", " ", "-", "+", ".", "e", "1..2", "1,5", "1e", "0.7-", "1e999"})
        EXPECT_FALSE(isNumberText(QString::fromLatin1(text))) << text;
}

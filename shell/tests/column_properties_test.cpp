/*
 * Tests ColumnProperties against a freshly created Document. RecordingServices captures the
 * message boxes of an OutputLog that ScopedOutputLog makes current. The cases cover building a
 * format string from a kind and two digits, applying edits and reading them back (including the
 * label copied to a fit column), refusing bad digits, stepping through columns, and the checks
 * canOpen makes before the dialog opens.
 */
#include "shell/column_properties.h"

#include <gtest/gtest.h>

#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "core/recording_services.h"
#include "libmath/ml_number.h"

namespace {

// Turns a fixed-size UTF-16 field of a column into a QString, using ml_u16_len's length within the
// capacity, so a field that fills its whole capacity is still read.
QString text(const char16_t* field, int capacity) {
    return QString::fromUtf16(field, ml_u16_len(field, capacity));
}

// Members are built in declaration order, and each one uses earlier ones: the log needs ui and the
// host's status, the scope needs the log, and the document needs the host. SetUp makes every test
// start from a new document.
struct Properties : ::testing::Test {
    RecordingServices ui;
    BasicDocumentHost host;
    OutputLog log{&ui, &host.status()};
    ScopedOutputLog scope{&log};
    Document doc{host};
    void SetUp() override { ASSERT_TRUE(doc.onNewDocument()); }
    vector_t& data(int i) { return doc.data()->data[i]; }
    vector_t& fit(int i) { return doc.data()->fit[i]; }
};

// A width of 0 drops the width, and a precision of 0 is kept only when a width is given: Decimal
// 5,0 gives "%5.0f", while Scientific 0,0 gives a bare "%e".
TEST_F(Properties, FormatsFromKindAndDigits) {
    using K = ColumnProperties::Kind;
    struct Case {
        K kind;
        int width, precision;
        const char* format;
    } const cases[] = {
        {K::Decimal, 1, 6, "%1.6f"}, {K::Decimal, 0, 3, "%.3f"}, {K::Scientific, 2, 0, "%2.0e"},
        {K::Scientific, 0, 0, "%e"},  {K::Decimal, 5, 0, "%5.0f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(ColumnProperties::buildFormat(c.kind, c.width, c.precision),
                  QString::fromLatin1(c.format));
    }
}

TEST_F(Properties, LoadsAppliesAndLabelsTheFitCounterpart) {
    ASSERT_TRUE(ColumnProperties::canOpen(doc, 0, 1));
    ColumnProperties p(doc, 0, 1);
    EXPECT_EQ(p.label, text(data(1).label, ML_VECTOR_LABEL_LEN));
    p.label = QStringLiteral("Current (A)");
    p.kind = ColumnProperties::Kind::Decimal;
    // Decimal with digits "0" and "3" should yield "%.3f", the same string buildFormat gives for
    // width 0 and precision 3.
    p.pre = QStringLiteral("0");
    p.suf = QStringLiteral("3");
    p.heading = ColumnProperties::Heading::Both;
    ASSERT_TRUE(p.apply());
    EXPECT_EQ(text(data(1).format, ML_VECTOR_FORMAT_LEN), QStringLiteral("%.3f"));
    EXPECT_EQ(text(data(1).label, ML_VECTOR_LABEL_LEN), QStringLiteral("Current (A)"));
    // Only the upper four bits of heading_mode hold the heading choice, so the lower bits are
    // masked off before the comparison.
    EXPECT_EQ(data(1).heading_mode & 0xf0, ML_HEADING_BOTH);
    EXPECT_TRUE(doc.isModified());
    // The fit column of the current takes the label with " - Fit".
    bool labelled = false;
    for (int i = 0; i < doc.data()->fit_count; ++i)
        labelled |= text(fit(i).label, ML_VECTOR_LABEL_LEN) == QStringLiteral("Current (A) - Fit");
    EXPECT_TRUE(labelled);

    // A label of 26 characters or more leaves the fit column its own name.
    p.label = QString(30, u'x');
    ASSERT_TRUE(p.apply());
    for (int i = 0; i < doc.data()->fit_count; ++i)
        EXPECT_FALSE(text(fit(i).label, ML_VECTOR_LABEL_LEN).startsWith(QStringLiteral("xxx")));

    // A second dialog on the same column reads the kind, digits and heading back from what apply
    // stored.
    ColumnProperties again(doc, 0, 1);
    EXPECT_EQ(again.kind, ColumnProperties::Kind::Decimal);
    EXPECT_EQ(again.pre, QStringLiteral("0"));
    EXPECT_EQ(again.suf, QStringLiteral("3"));
    EXPECT_EQ(again.heading, ColumnProperties::Heading::Both);
}

// "12" fails with the range message and leaves the stored format unchanged, and a non-digit "a" is
// refused too.
TEST_F(Properties, DigitsOutsideZeroToNineAreRefused) {
    ColumnProperties p(doc, 0, 0);
    const QString before = text(data(0).format, ML_VECTOR_FORMAT_LEN);
    p.pre = QStringLiteral("12");
    EXPECT_FALSE(p.apply());
    EXPECT_EQ(ui.messageBoxes.back().text, QStringLiteral("Please enter an integer between 0 and 9."));
    EXPECT_EQ(text(data(0).format, ML_VECTOR_FORMAT_LEN), before);
    p.pre = QStringLiteral("a");
    EXPECT_FALSE(p.apply());
}

// step applies pending edits before it moves, as the label stored on column 0 shows. Further steps
// past the last column still succeed and leave the index at the last one.
TEST_F(Properties, StepsStayWithinTheSet) {
    ColumnProperties p(doc, 0, 0);
    const int last = p.count() - 1;
    ASSERT_GE(last, 1);
    p.label = QStringLiteral("Voltage");
    ASSERT_TRUE(p.step(+1));
    EXPECT_EQ(p.index(), 1);
    EXPECT_EQ(text(data(0).label, ML_VECTOR_LABEL_LEN), QStringLiteral("Voltage"));  // applied
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(p.step(+1));
    EXPECT_EQ(p.index(), last);
    ASSERT_TRUE(p.step(-1));
    EXPECT_EQ(p.index(), last - 1);
}

// Column 7 and -1 are outside set 0. The message is checked after the second refusal, and set 1
// column 0 opens.
TEST_F(Properties, OpeningNeedsAColumnOfTheSet) {
    EXPECT_FALSE(ColumnProperties::canOpen(doc, 0, 7));
    EXPECT_FALSE(ColumnProperties::canOpen(doc, 0, -1));
    EXPECT_EQ(ui.messageBoxes.back().text,
              QStringLiteral("Cannot show the properties dialog: invalid column."));
    EXPECT_TRUE(ColumnProperties::canOpen(doc, 1, 0));
}

}  // namespace

/*
 * Checks ColumnStatistics, which open() fills from one data column into a stats record and formats
 * as texts and a tab-separated copy. The tests cover masked points being counted, columns of one
 * or two values, and refused columns reported through messages. They also check
 * sortDocumentColumns, which sorts a table by a key column, moves the flagged companion columns
 * along, answers 1 or 0 and writes the outcome to the log.
 */
#include "fitting/column_statistics.h"

#include <gtest/gtest.h>

#include "fitting_test_support.h"

using fittest::Environment;

namespace {

TEST(StatisticsDialog, ValuesOfTheColumnIncludingMaskedPoints) {
    Environment env;
    auto doc = env.newDocument();
    fittest::setData(*doc, {1, 2, 3, 4}, {0, 0, 0, 0});
    // Point 4 is masked yet still counted: 4 points with a sum of 10.
    doc->data()->data[0].masks[3] = ML_MASK_MASKED;
    ColumnStatistics stats;
    stats_t* record = doc->getStats(0, 0);
    ASSERT_TRUE(stats.open(doc.get(), &doc->data()->data[0], record));
    EXPECT_EQ(record->points, 4);
    // With an even count the median is the mean of the middle pair: (2 + 3) / 2 = 2.5.
    EXPECT_EQ(record->median, 2.5);
    const ColumnStatistics::Texts& t = stats.texts();
    EXPECT_EQ(t.points, QStringLiteral("4"));
    EXPECT_EQ(t.minimum, QStringLiteral("1"));
    EXPECT_EQ(t.maximum, QStringLiteral("4"));
    EXPECT_EQ(t.sum, QStringLiteral("10"));
    EXPECT_EQ(t.mean, QStringLiteral("2.5"));
    EXPECT_EQ(t.median, QStringLiteral("2.5"));
    // The variance divides by n - 1: the squared deviations 2.25 + 0.25 + 0.25 + 2.25 = 5, and 5 /
    // 3 = 1.666666667.
    EXPECT_EQ(t.variance, QStringLiteral("1.666666667"));
    // Values spread evenly around the mean give a skewness of 0.
    EXPECT_EQ(t.skewness, QStringLiteral("0"));
    // The copy is a header row of twelve tab-separated names and then the values in the same
    // order, each row ending in CRLF. The fields not pinned here are taken from texts() so that
    // both forms must agree.
    EXPECT_EQ(
        stats.copyText(),
        QStringLiteral("Points\tMin\tMax\tSum\tMean\tMedian\tVariance\tStdDev\tVarCoeff\tRMS\t"
                       "Skewness\tKurtosis\r\n4\t1\t4\t10\t2.5\t2.5\t1.666666667\t") +
            t.stdDev + QStringLiteral("\t") + t.varCoeff + QStringLiteral("\t") + t.rms +
            QStringLiteral("\t0\t") + t.kurtosis + QStringLiteral("\r\n"));
    EXPECT_EQ(t.rms, QStringLiteral("2.738612788"));  // sqrt(30 / 4)
}

// One ColumnStatistics object is reopened on new data and must recompute everything. A single
// value gives a mean and median of 5 and a variance of 0.
TEST(StatisticsDialog, OneAndTwoValues) {
    Environment env;
    auto doc = env.newDocument();
    ColumnStatistics stats;
    fittest::setData(*doc, {5}, {0});
    ASSERT_TRUE(stats.open(doc.get(), &doc->data()->data[0], doc->getStats(0, 0)));
    EXPECT_EQ(stats.texts().mean, QStringLiteral("5"));
    EXPECT_EQ(stats.texts().median, QStringLiteral("5"));
    EXPECT_EQ(stats.texts().variance, QStringLiteral("0"));
    EXPECT_EQ(stats.texts().skewness, QStringLiteral("0"));  // a fresh record

    fittest::setData(*doc, {1, 3}, {0, 0});
    ASSERT_TRUE(stats.open(doc.get(), &doc->data()->data[0], doc->getStats(0, 0)));
    EXPECT_EQ(stats.texts().mean, QStringLiteral("2"));
    // For 1 and 3, the mean is 2 and the variance is (1 + 1) / (2 - 1) = 2. The std dev is sqrt 2
    // = 1.414213562 and the RMS is sqrt((1 + 9) / 2) = 2.236067977.
    EXPECT_EQ(stats.texts().variance, QStringLiteral("2"));
    EXPECT_EQ(stats.texts().stdDev, QStringLiteral("1.414213562"));
    EXPECT_EQ(stats.texts().rms, QStringLiteral("2.236067977"));
}

// A null column and a column of the fit table (getStats(1, 0)) are both an invalid column. 513
// values are an invalid dimension. A null document is refused without a fourth message.
TEST(StatisticsDialog, RefusesMissingAndOversizedColumns) {
    Environment env;
    auto doc = env.newDocument();
    ColumnStatistics stats;
    EXPECT_FALSE(stats.open(doc.get(), nullptr, doc->getStats(0, 0)));
    EXPECT_FALSE(stats.open(doc.get(), &doc->data()->fit[0], doc->getStats(1, 0)));
    fittest::setData(*doc, std::vector<double>(513, 1.0), std::vector<double>(513, 1.0));
    EXPECT_FALSE(stats.open(doc.get(), &doc->data()->data[0], doc->getStats(0, 0)));
    EXPECT_FALSE(stats.open(nullptr, &doc->data()->data[0], doc->getStats(0, 0)));
    EXPECT_EQ(env.messages(),
              (QStringList{
                  QStringLiteral("Cannot show the statistics dialog: invalid column."),
                  QStringLiteral("Cannot show the statistics dialog: invalid column."),
                  QStringLiteral("Cannot show the statistics dialog: invalid column dimension.")}));
}

// The arguments are table, key column, direction flag and companion flags. Sorting {3,1,2} with
// flag 1 makes column 0 start at 1 and carries 10 along in column 1. Sorting column 1 with flag 0
// then puts 30 first, so 0 sorts in descending order.
TEST(ColumnSort, SortsTheTableAndLogsTheOutcome) {
    Environment env;
    auto doc = env.newDocument();
    fittest::setData(*doc, {3, 1, 2}, {30, 10, 20});
    const uint8_t companions[2] = {1, 1};
    EXPECT_EQ(sortDocumentColumns(*doc, 0, 0, 1, companions), 1);
    EXPECT_EQ(doc->data()->data[0].values[0], 1);
    EXPECT_EQ(doc->data()->data[1].values[0], 10);
    EXPECT_EQ(sortDocumentColumns(*doc, 0, 1, 0, companions), 1);
    EXPECT_EQ(doc->data()->data[1].values[0], 30);
    // Success is logged, with the line ending in CRLF, and shows no message.
    EXPECT_TRUE(env.log.text().contains(QStringLiteral("] Column sorting done.\r\n")));
    EXPECT_TRUE(env.messages().isEmpty());

    // Invalid tables and keys answer 0 silently.
    const QString logBefore = env.log.text();
    // Table 2, key column 2 and key column -1 are all out of range; each returns 0 and adds
    // nothing to the log.
    EXPECT_EQ(sortDocumentColumns(*doc, 2, 0, 1, nullptr), 0);
    EXPECT_EQ(sortDocumentColumns(*doc, 0, 2, 1, nullptr), 0);
    EXPECT_EQ(sortDocumentColumns(*doc, 1, -1, 1, nullptr), 0);
    EXPECT_EQ(env.log.text(), logBefore);
}

// The library's failure is written to the log only; the user sees no message.
TEST(ColumnSort, LibraryFailureIsLogged) {
    Environment env;
    auto doc = env.newDocument();
    fittest::setData(*doc, {3, 1, 2}, {30, 10, 20});
    // Columns of unequal length cannot be sorted together.
    ml_status st;
    // The status is reset before the library call fills it.
    ml_status_reset(st);
    // Removing entries from column 1 leaves it shorter than column 0.
    ml_vector_rem(&doc->data()->data[1], 2, 2, st);
    const uint8_t companions[2] = {1, 1};
    EXPECT_EQ(sortDocumentColumns(*doc, 0, 0, 1, companions), 0);
    EXPECT_TRUE(env.log.text().contains(QStringLiteral("] Column sorting error: ")));
    EXPECT_TRUE(env.messages().isEmpty());
}

}  // namespace

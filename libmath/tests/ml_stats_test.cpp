/*
 * Tests three routines on arrays of up to 8192 doubles: ml_sort and ml_reverse work in place, and
 * ml_stats fills a stats_t record. Each one reports through an ml_status. Invalid arguments give
 * code 1 with "Parameters not valid.", and a code already at 1 makes the routine do nothing and
 * return null. When the global trace flag is on, each message ends with the routine's name. The
 * statistics are checked against hand-worked small cases and against a long double computation on
 * a large sample.
 */
#include "libmath/ml_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

ml_status freshStatus() {
    ml_status status;
    ml_status_reset(status);
    return status;
}

// ---------------------------------------------------------------------------
// ml_sort

std::vector<double> shuffled(int n, unsigned seed, int distinct) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, distinct - 1);
    std::vector<double> v(n);
    for (double& x : v) x = pick(rng) * 0.25 - 3.0;
    return v;
}

// 8192 is the largest accepted count, so the three patterned arrays test the sort at its limit.
TEST(Sort, SortsAscending) {
    std::vector<double> ascending(8192), descending(8192), sawtooth(8192);
    for (int i = 0; i < 8192; ++i) {
        ascending[i] = i;
        descending[i] = 8192 - i;
        sawtooth[i] = i % 17;
    }
    struct Case {
        const char* name;
        std::vector<double> values;
    } cases[] = {
        {"two in order", {1, 2}},
        {"two reversed", {2, 1}},
        {"three", {3, 1, 2}},
        {"seven, insertion only", {5, -1, 4, 4, 0, 9, -7}},
        {"eight, one partition", {8, 7, 6, 5, 4, 3, 2, 1}},
        {"all equal", std::vector<double>(100, 2.5)},
        {"many duplicates", shuffled(1000, 1, 5)},
        {"random", shuffled(8192, 2, 100000)},
        {"ascending 8192", ascending},
        {"descending 8192", descending},
        {"sawtooth", sawtooth},
        {"signed zeros and extremes",
         {0.0, -0.0, 1e308, -1e308, std::numeric_limits<double>::infinity(), 5e-324, -5e-324,
          -std::numeric_limits<double>::infinity(), 3, 2, 1}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> expected = c.values;
        std::sort(expected.begin(), expected.end());
        ml_status status = freshStatus();
        // The sort returns the array it was given and sets the message to "Done.".
        EXPECT_EQ(ml_sort(c.values.data(), static_cast<int>(c.values.size()), status),
                  c.values.data());
        EXPECT_EQ(status.code, 0);
        EXPECT_EQ(ml_status_message(status), u"Done.");
        // Vector equality treats 0.0 and -0.0 as equal, so the relative order of the signed zeros
        // is not checked.
        EXPECT_EQ(c.values, expected);
    }
}

TEST(Sort, OneValueIsLeftAlone) {
    double v = 4;
    ml_status status = freshStatus();
    ml_status_set_message(status, u"before");
    EXPECT_EQ(ml_sort(&v, 1, status), &v);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(v, 4);
    // With one value the sort returns before writing any message, so the previous message stays.
    EXPECT_EQ(ml_status_message(status), u"before");
}

TEST(Sort, RefusesInvalidArguments) {
    std::vector<double> v(8193, 1.0);
    struct Case {
        const char* name;
        double* values;
        int n;
    } cases[] = {{"no values", nullptr, 5}, {"none", v.data(), 0}, {"8193", v.data(), 8193}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ml_status status = freshStatus();
        EXPECT_EQ(ml_sort(c.values, c.n, status), nullptr);
        EXPECT_EQ(status.code, 1);
        EXPECT_EQ(ml_status_message(status), u"Parameters not valid.");
    }
}

TEST(Sort, NaNValuesDoNotBreakIt) {
    // The order around a NaN is not defined, but the sort stays inside the
    // array and keeps every value.
    std::vector<double> v = shuffled(500, 3, 50);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaNs go at every 37th index from 0 to 481, which makes 14 of them, and all 14 must still be
    // present after sorting.
    for (int i = 0; i < 500; i += 37) v[i] = nan;
    ml_status status = freshStatus();
    ASSERT_NE(ml_sort(v.data(), 500, status), nullptr);
    EXPECT_EQ(std::count_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), 14);
}

TEST(ArrayRoutines, DoNothingWhileAnErrorIsPending) {
    double v[3] = {3, 2, 1};
    stats_t st{};
    ml_status status = freshStatus();
    // With code 1 pending, each routine returns null, leaves the array and the record untouched,
    // and keeps the message.
    status.code = 1;
    ml_status_set_message(status, u"pending");
    EXPECT_EQ(ml_sort(v, 3, status), nullptr);
    EXPECT_EQ(ml_reverse(3, v, status), nullptr);
    EXPECT_EQ(ml_stats(v, 3, &st, status), nullptr);
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(st.mean, 0);
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(ml_status_message(status), u"pending");
}

TEST(ArrayRoutines, TraceModeTagsTheirMessages) {
    double v[3] = {3, 2, 1};
    // ml_status_reset keeps the trace flag, so it is set before the status is made. The flag is
    // turned off at the end because it is global.
    ml_set_trace(1);
    ml_status status = freshStatus();
    ml_sort(v, 3, status);
    EXPECT_EQ(ml_status_message(status), u"Done.   [ml_sort]");
    ml_reverse(3, v, status);
    EXPECT_EQ(ml_status_message(status), u"Done.   [ml_reverse]");
    ml_reverse(0, v, status);
    // Error messages are tagged too.
    EXPECT_EQ(ml_status_message(status), u"Parameters not valid.   [ml_reverse]");
    ml_set_trace(0);
}

// ---------------------------------------------------------------------------
// ml_reverse

TEST(Reverse, ReversesInPlace) {
    struct Case {
        std::vector<double> in, out;
    } cases[] = {
        {{1}, {1}},
        {{1, 2}, {2, 1}},
        {{1, 2, 3}, {3, 2, 1}},
        {{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.in.size());
        ml_status status = freshStatus();
        // The count comes before the array in the arguments.
        EXPECT_EQ(ml_reverse(static_cast<int>(c.in.size()), c.in.data(), status), c.in.data());
        EXPECT_EQ(status.code, 0);
        EXPECT_EQ(ml_status_message(status), u"Done.");
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(Reverse, RefusesInvalidArguments) {
    std::vector<double> v(8193, 1.0);
    struct Case {
        double* values;
        int n;
    } cases[] = {{v.data(), 0}, {v.data(), 8193}, {v.data(), -1}, {nullptr, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        ml_status status = freshStatus();
        EXPECT_EQ(ml_reverse(c.n, c.values, status), nullptr);
        EXPECT_EQ(status.code, 1);
        EXPECT_EQ(ml_status_message(status), u"Parameters not valid.");
    }
}

// ---------------------------------------------------------------------------
// ml_stats

TEST(Stats, RecordLayoutIsTheStoredOne) {
    stats_t st{};
    st.computed = 1;
    st.sorted = 1;
    st.points = 0x01020304;
    st.minimum = 1.5;
    st.kurtosis = -2.0;
    unsigned char bytes[ML_STATS_SIZE];
    std::memcpy(bytes, &st, sizeof bytes);
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[5], 1);
    EXPECT_EQ(bytes[8], 0x04);
    EXPECT_EQ(bytes[11], 0x01);
    double d;
    std::memcpy(&d, bytes + 16, 8);
    EXPECT_EQ(d, 1.5);
    std::memcpy(&d, bytes + 96, 8);
    EXPECT_EQ(d, -2.0);
}

struct Expected {
    double minimum, maximum, sum, mean, median, rms, variance, std_dev, var_coeff;
};

// EXPECT_DOUBLE_EQ allows a few units of rounding in the last place.
void expectValues(const stats_t& st, const Expected& e) {
    EXPECT_DOUBLE_EQ(st.minimum, e.minimum);
    EXPECT_DOUBLE_EQ(st.maximum, e.maximum);
    EXPECT_DOUBLE_EQ(st.sum, e.sum);
    EXPECT_DOUBLE_EQ(st.mean, e.mean);
    EXPECT_DOUBLE_EQ(st.median, e.median);
    EXPECT_DOUBLE_EQ(st.rms, e.rms);
    EXPECT_DOUBLE_EQ(st.variance, e.variance);
    EXPECT_DOUBLE_EQ(st.std_dev, e.std_dev);
    EXPECT_DOUBLE_EQ(st.var_coeff, e.var_coeff);
}

// With one or two values, points is set to the count and computed to 1, while skewness and
// kurtosis are left as they were. For {3, 1}: the mean is 2, the deviations are ±1, and the
// variance is 2 / (2 - 1) = 2, so the divisor is n - 1. The rms is sqrt((1 + 9) / 2).
TEST(Stats, OneAndTwoValues) {
    struct Case {
        const char* name;
        std::vector<double> values;
        Expected e;
    } cases[] = {
        {"single 5", {5}, {5, 5, 5, 5, 5, 0, 0, 0, 0}},
        {"1 and 3", {3, 1}, {1, 3, 4, 2, 2, std::sqrt(5.0), 2, std::sqrt(2.0), std::sqrt(2.0) / 2}},
        {"-2 and 2, mean 0", {-2, 2}, {-2, 2, 0, 0, 0, 2, 8, std::sqrt(8.0), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stats_t st{};
        st.skewness = 7;  // not computed for one or two values
        st.kurtosis = 8;
        ml_status status = freshStatus();
        ASSERT_EQ(ml_stats(c.values.data(), static_cast<int>(c.values.size()), &st, status), &st);
        EXPECT_EQ(status.code, 0);
        EXPECT_EQ(st.points, static_cast<int>(c.values.size()));
        EXPECT_EQ(st.computed, 1);
        expectValues(st, c.e);
        EXPECT_EQ(st.skewness, 7);
        EXPECT_EQ(st.kurtosis, 8);
    }
}

// From three values on, points and the message are left alone and computed is 0. Kurtosis is n *
// s4 / s2² - 3 and skewness is sqrt(n) * s3 / s2^1.5, with sums of deviations from the mean. For
// {0, 0, 3}: the deviations are -1, -1 and 2, so s2 = 6 and s3 = 6.
TEST(Stats, ThreeAndMoreValues) {
    struct Case {
        const char* name;
        std::vector<double> values;
        Expected e;
        double skewness, kurtosis;
    } cases[] = {
        {"1 2 3 4",
         {4, 1, 3, 2},
         {1, 4, 10, 2.5, 2.5, std::sqrt(7.5), 5.0 / 3, std::sqrt(5.0 / 3),
          std::sqrt(5.0 / 3) / 2.5},
         0,
         4 * 10.25 / 25 - 3},
        {"odd count, median in the middle",
         {9, 1, 5},
         {1, 9, 15, 5, 5, std::sqrt(107.0 / 3), 16, 4, 0.8},
         0,
         3 * 512.0 / 1024 - 3},
        {"all equal", {2, 2, 2, 2}, {2, 2, 8, 2, 2, 2, 0, 0, 0}, 0, 0},
        {"mean 0", {-1, 0, 1}, {-1, 1, 0, 0, 0, std::sqrt(2.0 / 3), 1, 1, 0}, 0, 3 * 2.0 / 4 - 3},
        {"skewed",
         {0, 0, 3},
         {0, 3, 3, 1, 0, std::sqrt(3.0), 3, std::sqrt(3.0), std::sqrt(3.0)},
         std::sqrt(3.0) * 6 / std::pow(6.0, 1.5),
         3 * 18.0 / 36 - 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stats_t st{};
        st.points = 77;  // the caller's: left alone
        ml_status status = freshStatus();
        ml_status_set_message(status, u"before");
        const std::vector<double> given = c.values;
        ASSERT_EQ(ml_stats(c.values.data(), static_cast<int>(c.values.size()), &st, status), &st);
        EXPECT_EQ(status.code, 0);
        EXPECT_EQ(ml_status_message(status), u"before");
        // The median comes from a sorted copy, so the caller's array keeps its order.
        EXPECT_EQ(c.values, given);  // the values themselves are not sorted
        EXPECT_EQ(st.points, 77);
        EXPECT_EQ(st.computed, 0);
        expectValues(st, c.e);
        EXPECT_NEAR(st.skewness, c.skewness, 1e-15);
        EXPECT_NEAR(st.kurtosis, c.kurtosis, 1e-14);
    }
}

TEST(Stats, SortedFlagTakesTheMedianAsGiven) {
    const double values[5] = {5, 4, 3, 2, 1};
    stats_t st{};
    // With sorted set in the record, the median is read by position without sorting: values[2] is
    // 3 for five values.
    st.sorted = 1;
    ml_status status = freshStatus();
    ml_stats(values, 5, &st, status);
    EXPECT_EQ(st.median, 3);
    const double even[4] = {10, 1, 2, 3};
    ml_stats(even, 4, &st, status);
    EXPECT_EQ(st.median, 1.5);  // (values[1] + values[2]) / 2, not sorted
    st.sorted = 0;
    // With the flag cleared, a sorted copy 1, 2, 3, 10 gives (2 + 3) / 2 = 2.5. The record is
    // reused, so the flag it holds is what each call reads.
    ml_stats(even, 4, &st, status);
    EXPECT_EQ(st.median, 2.5);
}

// The sums against long double, on values with a large common offset (where a
// one-pass variance would lose every digit).
TEST(Stats, MatchesAnIndependentComputation) {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> v(5000);
    // The occasional +3 makes the distribution lopsided, so the skewness and kurtosis under test
    // are not near zero.
    for (double& x : v) x = 1e6 + noise(rng) + (noise(rng) > 1.2 ? 3 : 0);
    long double sum = 0, squares = 0;
    for (double x : v) {
        sum += x;
        squares += static_cast<long double>(x) * x;
    }
    const long double mean = sum / v.size();
    long double s2 = 0, s3 = 0, s4 = 0;
    for (double x : v) {
        const long double d = x - mean;
        s2 += d * d;
        s3 += d * d * d;
        s4 += d * d * d * d;
    }
    stats_t st{};
    ml_status status = freshStatus();
    ASSERT_NE(ml_stats(v.data(), 5000, &st, status), nullptr);
    const long double n = v.size();
    EXPECT_NEAR(st.mean, static_cast<double>(mean), 1e-9);
    EXPECT_NEAR(st.rms, static_cast<double>(std::sqrt(squares / n)), 1e-9);
    // The variance is compared as a ratio so that the tolerance is relative.
    EXPECT_NEAR(st.variance / static_cast<double>(s2 / (n - 1)), 1.0, 1e-9);
    EXPECT_NEAR(st.skewness, static_cast<double>(std::sqrt(n) * s3 / std::pow(s2, 1.5L)), 1e-9);
    EXPECT_NEAR(st.kurtosis, static_cast<double>(n * s4 / (s2 * s2) - 3), 1e-9);
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    // For 5000 values the median is the mean of the two middle sorted values, and it must match
    // exactly.
    EXPECT_EQ(st.median, (sorted[2499] + sorted[2500]) / 2);
    EXPECT_EQ(st.minimum, sorted.front());
    EXPECT_EQ(st.maximum, sorted.back());
}

TEST(Stats, RefusesInvalidArguments) {
    std::vector<double> v(8193, 1.0);
    stats_t st{};
    struct Case {
        const char* name;
        const double* values;
        int n;
        stats_t* record;
    } cases[] = {
        {"no values", nullptr, 3, &st},
        {"no record", v.data(), 3, nullptr},
        {"none", v.data(), 0, &st},
        {"8193", v.data(), 8193, &st},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ml_status status = freshStatus();
        EXPECT_EQ(ml_stats(c.values, c.n, c.record, status), nullptr);
        EXPECT_EQ(status.code, 1);
        EXPECT_EQ(ml_status_message(status), u"Parameters not valid.");
    }
    ml_status status = freshStatus();
    // 8192 values are accepted, and their sum is 8192.
    EXPECT_NE(ml_stats(v.data(), 8192, &st, status), nullptr);
    EXPECT_EQ(st.sum, 8192);
}

}  // namespace

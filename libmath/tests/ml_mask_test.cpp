/*
 * Exercises ml_mask_smooth, which takes a voltage column and a current column of equal length. It
 * masks the current points whose voltage lies outside a From–To range, smooths the currents with a
 * running mean, or does both, and reports through an ml_status. Columns owns the two vectors for
 * one test: it creates them, fills the values and current masks, and deletes them when it goes out
 * of scope. volts and squares supply the data, and run hides the call's argument order. A nonzero
 * status code on entry blocks the call, and masking records the range's first and last index on
 * the voltage column.
 */
#include "libmath/ml_mask.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The two measured columns of a characteristic, released with the object.
struct Columns {
    vector_t v{};
    vector_t i{};

    Columns(const std::vector<double>& volts, const std::vector<double>& amps,
            const std::vector<uint8_t>& masks = {}) {
        // One status serves both creations and is checked once after them, so a failure in either
        // shows up as a nonzero code.
        ml_status status;
        ml_status_reset(status);
        ml_vector_create(&v, static_cast<int>(volts.size()), 1, u"A", status);
        ml_vector_create(&i, static_cast<int>(amps.size()), 2, u"B", status);
        EXPECT_EQ(status.code, 0);
        for (size_t k = 0; k < volts.size(); ++k) {
            v.values[k] = volts[k];
            // Voltage masks start clear because only the current column carries a test's mask
            // pattern, and the masking tests check that voltage masks stay zero.
            v.masks[k] = 0;
        }
        for (size_t k = 0; k < amps.size(); ++k) {
            i.values[k] = amps[k];
            // An empty masks list means all zeros; otherwise the list needs at least as many
            // entries as amps.
            i.masks[k] = masks.empty() ? 0 : masks[k];
        }
    }
    // Cleanup uses its own status, so it never touches the status a test is checking.
    ~Columns() {
        ml_status status;
        ml_status_reset(status);
        ml_vector_delete(&v, status);
        ml_vector_delete(&i, status);
    }
    // Copies are forbidden because each copy's destructor would delete the same two vectors.
    Columns(const Columns&) = delete;
    Columns& operator=(const Columns&) = delete;

    // Both accessors copy count entries out of the current column, so a whole column can be
    // compared to a std::vector in one EXPECT_EQ.
    std::vector<double> currents() const { return {i.values, i.values + i.count}; }
    std::vector<uint8_t> masks() const { return {i.masks, i.masks + i.count}; }
};

// n voltages 0, 0.1, 0.2, ... and currents 0, 1, 4, 9, ...
std::vector<double> volts(int n) {
    std::vector<double> v(n);
    for (int k = 0; k < n; ++k) v[k] = k * 0.1;
    return v;
}
std::vector<double> squares(int n) {
    std::vector<double> y(n);
    for (int k = 0; k < n; ++k) y[k] = k * k;
    return y;
}

// ml_mask_smooth takes the status before From and To and the columns last; run lets the tests
// write mask, smooth, order, range.
int run(Columns& c, uint8_t mask, uint8_t smooth, int k, double from, double to,
        ml_status& status) {
    return ml_mask_smooth(mask, smooth, k, status, from, to, &c.v, &c.i);
}

// The mask byte helpers look at the lower four bits only and keep the upper
// four when they change the state.
TEST(MaskByte, StateIsTheLowerFourBits) {
    struct Case {
        uint8_t byte;
        bool masked, empty, skipped;
    } cases[] = {
        {0x00, false, false, false}, {0x01, true, false, true}, {0x0F, false, true, true},
        {0x21, true, false, true},   {0x3F, false, true, true}, {0x10, false, false, false},
        {0x02, false, false, false}, {0xFF, false, true, true}, {0xF0, false, false, false},
    };
    // A lower nibble of 0x1 means masked and 0xF means empty, and skipped means either one. Other
    // nibbles such as 0x2 count as neither, whatever the upper bits hold.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(ml_mask_is_masked(c.byte), c.masked);
        EXPECT_EQ(ml_mask_is_empty(c.byte), c.empty);
        EXPECT_EQ(ml_mask_is_skipped(c.byte), c.skipped);
    }
    // 0x2F becomes 0x21: the upper nibble 0x20 stays and the state 1 replaces the lower nibble.
    EXPECT_EQ(ml_mask_with_state(0x2F, ML_MASK_MASKED), 0x21);
    EXPECT_EQ(ml_mask_with_state(0x31, ML_MASK_NONE), 0x30);
    EXPECT_EQ(ml_mask_with_state(0x01, ML_MASK_EMPTY), 0x0F);
    vector_t column{};
    column.status = 0xFF;  // a new column's status as written
    // Only 0xFF and 0 are checked: 0xFF reads as never having held data, and 0 as having held it.
    EXPECT_TRUE(ml_column_never_held_data(column));
    EXPECT_FALSE(ml_column_held_data(column));
    column.status = 0;
    EXPECT_FALSE(ml_column_never_held_data(column));
    EXPECT_TRUE(ml_column_held_data(column));
}

TEST(MaskSmooth, MasksThePointsOutsideTheRange) {
    // Upper bits of the mask bytes are carried along; empty and masked points
    // inside the range become plain points.
    std::vector<uint8_t> before = {0x00, 0x10, 0x0F, 0x01, 0x21, 0x00,
                                   0x0F, 0x30, 0x01, 0x00, 0x1F, 0x00};
    Columns c(volts(12), squares(12), before);
    ml_status status;
    ml_status_reset(status);
    // Mask on, smoothing off, order 2. With voltages 0, 0.1, …, 1.1 and From 0.25, To 0.75, points
    // 3 to 7 lie inside. Index 2's 0x0F lies outside and becomes 0x01, index 4's 0x21 lies inside
    // and becomes 0x20, and index 7's 0x30 stays.
    ASSERT_EQ(run(c, 1, 0, 2, 0.25, 0.75, status), 0);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(ml_status_message(status), u"Done.");
    const std::vector<uint8_t> after = {0x01, 0x11, 0x01, 0x00, 0x20, 0x00,
                                        0x00, 0x30, 0x01, 0x01, 0x11, 0x01};
    EXPECT_EQ(c.masks(), after);
    // range_first and range_last are the first and last indices inside the range, at voltages 0.3
    // and 0.7.
    EXPECT_EQ(c.v.range_first, 3);
    EXPECT_EQ(c.v.range_last, 7);
    EXPECT_EQ(c.currents(), squares(12));  // values untouched
    for (int k = 0; k < 12; ++k) EXPECT_EQ(c.v.masks[k], 0);
}

TEST(MaskSmooth, MaskingAgainUnmasksWhatTheNewRangeHolds) {
    Columns c(volts(20), squares(20));
    ml_status status;
    ml_status_reset(status);
    // The first range holds points 8 to 15 and the second holds points 2 to 9. The masks after the
    // second call depend on it alone, so points 2 to 7 lose their mask and points 10 to 15 gain
    // one.
    ASSERT_EQ(run(c, 1, 0, 2, 0.75, 1.55, status), 0);
    ASSERT_EQ(run(c, 1, 0, 2, 0.15, 0.95, status), 0);
    for (int k = 0; k < 20; ++k) {
        const bool inside = k >= 2 && k <= 9;
        EXPECT_EQ(c.i.masks[k], inside ? 0 : 1) << k;
    }
    EXPECT_EQ(c.v.range_first, 2);
    EXPECT_EQ(c.v.range_last, 9);
}

TEST(MaskSmooth, RangeLastIsSetOnlyWhenAPointLiesAbove) {
    // To at the last voltage: no point lies above it.
    Columns c(volts(12), squares(12));
    // The preset 99 shows whether the call writes range_last. From 0.35 gives range_first 4, the
    // first voltage above it.
    c.v.range_last = 99;
    ml_status status;
    ml_status_reset(status);
    ASSERT_EQ(run(c, 1, 0, 2, 0.35, 1.1, status), 0);
    EXPECT_EQ(c.v.range_first, 4);
    EXPECT_EQ(c.v.range_last, 99);
}

TEST(MaskSmooth, RangesItDoesNotApplySilently) {
    // n = 12 voltages 0 ... 1.1.
    struct Case {
        const char* name;
        double from, to;
    } cases[] = {
        {"the whole range", 0.0, 1.1},
        {"wider than the data", -1.0, 2.0},
        {"From below the first voltage", -0.1, 0.5},
        {"To above the last voltage", 0.5, 1.2},
        {"From equal to To", 0.5, 0.5},
        {"From above To", 0.7, 0.3},
        {"narrower than 1 % of the data", 0.5, 0.5 + 0.0109},
    };
    // The data span 1.1 V, so 1 % is 0.011, and a range of 0.0109 is too narrow.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Columns c(volts(12), squares(12));
        // Presets 5 and 6 reveal any write to the range indices; each case must still return 0 and
        // report Done.
        c.v.range_first = 5;
        c.v.range_last = 6;
        ml_status status;
        ml_status_reset(status);
        EXPECT_EQ(run(c, 1, 0, 2, k.from, k.to, status), 0);
        EXPECT_EQ(ml_status_message(status), u"Done.");
        EXPECT_EQ(c.masks(), std::vector<uint8_t>(12, 0));
        EXPECT_EQ(c.v.range_first, 5);
        EXPECT_EQ(c.v.range_last, 6);
    }
    // A little over 1 % of the data range is enough (here no point lies inside).
    Columns c(volts(12), squares(12));
    ml_status status;
    ml_status_reset(status);
    // 0.0112 exceeds 0.011, so this range is applied. No voltage lies between 0.25 and 0.2612, so
    // all twelve points are masked.
    run(c, 1, 0, 2, 0.25, 0.25 + 0.0112, status);
    EXPECT_EQ(c.masks(), std::vector<uint8_t>(12, 1));
}

TEST(MaskSmooth, SmoothsInPlaceLeftToRight) {
    // Order 2 on 12 points: points 2 ... 9 become running means of 5 points,
    // each window already holding the means written before it.
    Columns c(volts(12), squares(12), {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
    std::vector<double> y = squares(12);
    // j runs from 0 to 7 and writes points 2 to 9 in order, so later windows read values already
    // overwritten.
    for (int j = 0; j + 2 < 12 - 2; ++j)
        y[j + 2] = (y[j] + y[j + 1] + y[j + 2] + y[j + 3] + y[j + 4]) / 5;
    ml_status status;
    ml_status_reset(status);
    // Smoothing only, at order 2. The masked points 1, 4 and 10 are averaged like any other, since
    // the expected values ignore masks.
    ASSERT_EQ(run(c, 0, 1, 2, 0, 0, status), 0);
    EXPECT_EQ(ml_status_message(status), u"Done.");
    EXPECT_EQ(c.currents(), y);
    EXPECT_EQ(c.i.values[0], 0);
    EXPECT_EQ(c.i.values[1], 1);
    EXPECT_EQ(c.i.values[10], 100);
    EXPECT_EQ(c.i.values[11], 121);
    // Point 2 becomes (0 + 1 + 4 + 9 + 16) / 5 = 6. Point 3's window then uses that 6, giving (1 +
    // 6 + 9 + 16 + 25) / 5 = 11.4 rather than 11.
    EXPECT_EQ(c.i.values[2], (0 + 1 + 4 + 9 + 16) / 5.0);
    EXPECT_EQ(c.i.values[3], (1 + 6.0 + 9 + 16 + 25) / 5.0);  // the window holds the new point 2
}

TEST(MaskSmooth, SkipsAnOrderOutsideOneToAFifthOfThePoints) {
    struct Case {
        int n, k;
        bool smoothed;
    } cases[] = {{14, 3, false}, {15, 3, true}, {14, 0, false}, {14, -1, false}, {12, 2, true}};
    // An order is used only when it is at least 1 and at most a fifth of the points: 3 exceeds 14
    // / 5 = 2.8 but not 15 / 5 = 3. Skipped orders still return 0.
    for (const Case& k : cases) {
        SCOPED_TRACE("n " + std::to_string(k.n) + " k " + std::to_string(k.k));
        Columns c(volts(k.n), squares(k.n));
        ml_status status;
        ml_status_reset(status);
        EXPECT_EQ(run(c, 0, 1, k.k, 0, 0, status), 0);
        EXPECT_EQ(c.currents() != squares(k.n), k.smoothed);
    }
}

TEST(MaskSmooth, MasksAndSmoothsInOneCall) {
    Columns c(volts(12), squares(12));
    ml_status status;
    ml_status_reset(status);
    // Order 1 averages three points. Point 1 is masked by the range, yet its value still becomes
    // (0 + 1 + 4) / 3.
    ASSERT_EQ(run(c, 1, 1, 1, 0.25, 0.75, status), 0);
    EXPECT_EQ(c.i.masks[0], 1);
    EXPECT_EQ(c.i.masks[5], 0);
    EXPECT_EQ(c.i.values[1], (0 + 1 + 4) / 3.0);
}

TEST(MaskSmooth, FailsOnInvalidArguments) {
    Columns c(volts(12), squares(12));
    Columns eleven(volts(11), squares(11));
    // ML_VECTOR_MAX points are too many and eleven are too few; both cases fail without writing a
    // message of their own.
    Columns many(volts(ML_VECTOR_MAX), squares(ML_VECTOR_MAX));
    Columns shortCurrent(volts(12), squares(13));
    vector_t empty{};
    struct Case {
        const char* name;
        uint8_t mask, smooth;
        vector_t* v;
        vector_t* i;
        const char16_t* message;  // null: the message stays
    } cases[] = {
        {"neither flag", 0, 0, &c.v, &c.i, u"Parameters not valid."},
        {"no voltage column", 1, 1, nullptr, &c.i, u"Parameters not valid."},
        {"no current column", 1, 1, &c.v, nullptr, u"Parameters not valid."},
        {"a column without values", 1, 1, &c.v, &empty, u"Parameters not valid."},
        {"eleven points", 1, 1, &eleven.v, &eleven.i, nullptr},
        {"8192 points", 1, 1, &many.v, &many.i, nullptr},
        {"columns of different lengths", 1, 1, &shortCurrent.v, &shortCurrent.i,
         u"Invalid column dimension."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ml_status status;
        ml_status_reset(status);
        // The message is preset so each case can tell whether the call wrote one.
        ml_status_set_message(status, u"before");
        EXPECT_EQ(ml_mask_smooth(k.mask, k.smooth, 1, status, 0.2, 0.6, k.v, k.i), -1);
        EXPECT_EQ(status.code, 1);
        EXPECT_EQ(ml_status_message(status), k.message ? k.message : u"before");
    }
    // Failed calls leave values and masks as they were.
    EXPECT_EQ(eleven.currents(), squares(11));
    EXPECT_EQ(eleven.masks(), std::vector<uint8_t>(11, 0));
    EXPECT_EQ(c.currents(), squares(12));
}

TEST(MaskSmooth, DoesNothingWhileAnErrorIsPending) {
    Columns c(volts(12), squares(12));
    ml_status status;
    ml_status_reset(status);
    // A code already set makes the call return -1 at once, with message, values and masks
    // unchanged.
    status.code = 1;
    ml_status_set_message(status, u"pending");
    EXPECT_EQ(run(c, 1, 1, 2, 0.25, 0.75, status), -1);
    EXPECT_EQ(ml_status_message(status), u"pending");
    EXPECT_EQ(c.currents(), squares(12));
    EXPECT_EQ(c.masks(), std::vector<uint8_t>(12, 0));
}

}  // namespace

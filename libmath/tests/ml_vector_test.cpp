/*
 * Exercises the vector record routines: creation and deletion, add, insert, remove, reverse, sort,
 * duplication, header images, header checks and trace tags. Each routine reports through an
 * ml_status and does nothing while that status already holds an error, so tests reset it with
 * ml_status_init before each call that is expected to act. Column owns one record for the length
 * of a test. The VectorTest fixture starts every test with a clear status and, at the end,
 * switches off the allocation-failure hook that some tests turn on.
 */
#include "libmath/ml_vector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "libmath/ml_testing.h"

namespace {

// A column record that releases itself.
struct Column {
    // Starts zeroed because ml_vector_create refuses a record that already holds arrays, as
    // CreateRefusesBadSizesAndLiveRecords shows.
    vector_t v{};
    Column() = default;
    Column(std::initializer_list<double> values, std::initializer_list<uint8_t> masks = {}) {
        fill(values, masks);
    }
    void fill(std::initializer_list<double> values, std::initializer_list<uint8_t> masks = {}) {
        ml_status st;
        ml_status_init(st);
        // Every Column gets id 1 and name "A"; the header image test expects that "A" at byte 22.
        ml_vector_create(&v, static_cast<int>(values.size()), 1, u"A", st);
        EXPECT_EQ(st.code, 0);
        int i = 0;
        for (double d : values) v.values[i++] = d;
        // Masks are cleared before the given ones are copied in, so a shorter or empty masks list
        // leaves the remaining points at 0.
        std::memset(v.masks, 0, v.count);
        i = 0;
        for (uint8_t m : masks) v.masks[i++] = m;
    }
    // Uses a fresh status because a pending error blocks deletion too; after
    // PendingErrorBlocksEveryRoutine the fixture's status still holds code 1, and this delete must
    // still release the arrays.
    ~Column() {
        ml_status st;
        ml_status_init(st);
        ml_vector_delete(&v, st);
    }
    // Copies exactly count values, so the comparisons also check the count.
    std::vector<double> values() const { return {v.values, v.values + v.count}; }
    std::vector<uint8_t> masks() const { return {v.masks, v.masks + v.count}; }
};

class VectorTest : public ::testing::Test {
protected:
    void SetUp() override { ml_status_init(st); }
    // -1 switches the failure hook off, so a test that stops early with it on cannot make
    // allocations fail in later tests.
    void TearDown() override { ml_test_fail_allocations_after(-1); }
    std::u16string message() const { return ml_status_message(st); }
    ml_status st;
};

// Compares bytes against a value-initialized record, so any field left set, including a pointer,
// counts as not zeroed.
bool isZeroed(const vector_t& v) {
    vector_t zero{};
    return std::memcmp(&v, &zero, sizeof v) == 0;
}

TEST_F(VectorTest, HeaderImageHasFixedLayout) {
    // The record is the stored header plus the two array pointers, which the image leaves out.
    static_assert(sizeof(vector_t) == ML_VECTOR_HEADER_SIZE + 2 * sizeof(void*));
    Column c{1.0, 2.0};
    vector_t& v = c.v;
    v.id = 0x01020304;
    v.x_id = 5;
    v.partner_id = 6;
    v.companion_id = 7;
    v.renumber_mark = 8;
    v.role = 0x21;
    ml_vector_set_text(v.label, ML_VECTOR_LABEL_LEN, u"V (V)");
    ml_vector_set_text(v.formula, ML_VECTOR_FORMULA_LEN, u"x*2");
    v.status = 255;
    v.heading_mode = 0x20;
    uint8_t image[ML_VECTOR_HEADER_SIZE];
    ml_vector_store_header(v, image);

    // Zero-filled, so every byte the lambdas do not write, including text padding and terminators,
    // must be zero in the image.
    uint8_t expected[ML_VECTOR_HEADER_SIZE] = {};
    // Little-endian: 0x01020304 at offset 0 becomes bytes 04 03 02 01.
    auto put32 = [&](int at, uint32_t x) {
        for (int k = 0; k < 4; ++k) expected[at + k] = static_cast<uint8_t>(x >> (8 * k));
    };
    // Writes UTF-16 little-endian, low byte first, and stops before the terminator, which stays
    // zero.
    auto putText = [&](int at, const char16_t* t) {
        for (int k = 0; t[k]; ++k) {
            expected[at + 2 * k] = static_cast<uint8_t>(t[k] & 0xFF);
            expected[at + 2 * k + 1] = static_cast<uint8_t>(t[k] >> 8);
        }
    };
    put32(0, 0x01020304);
    put32(4, 5);
    put32(8, 6);
    put32(12, 7);
    put32(16, 8);
    expected[20] = 0x21;
    putText(22, u"A");
    putText(54, u"V (V)");
    // The "%.3f" format comes from ml_vector_create, not from this test.
    putText(118, u"%.3f");
    putText(150, u"x*2");
    // These three words match the count of 2 and the range 0 to 1 that create gave this two-point
    // column.
    put32(280, 2);
    put32(284, 0);
    put32(288, 1);
    expected[300] = 255;
    expected[301] = 0x20;
    EXPECT_EQ(0, std::memcmp(image, expected, sizeof image));

    // Loading restores the header fields only; values stays null because the image holds no
    // pointers.
    vector_t back{};
    ml_vector_load_header(back, image);
    EXPECT_EQ(back.id, v.id);
    EXPECT_EQ(back.count, 2);
    EXPECT_EQ(back.values, nullptr);
    EXPECT_EQ(std::u16string(back.label), u"V (V)");
}

TEST_F(VectorTest, CreateSetsHeader) {
    vector_t v{};
    // The 16-character name leaves room for only 15 characters in the record.
    ml_vector_create(&v, 5, 3, u"SixteenCharName!", st);
    ASSERT_EQ(st.code, 0);
    EXPECT_EQ(v.count, 5);
    EXPECT_EQ(v.range_first, 0);
    EXPECT_EQ(v.range_last, 4);
    EXPECT_EQ(v.role, ML_ROLE_Y);
    EXPECT_EQ(v.id, 3);
    EXPECT_EQ(std::u16string(v.name), u"SixteenCharName");  // cut at 15
    EXPECT_EQ(std::u16string(v.format), u"%.3f");
    // Deletion clears the whole record, not only the arrays.
    ml_vector_delete(&v, st);
    EXPECT_TRUE(isZeroed(v));
}

TEST_F(VectorTest, CreateRefusesBadSizesAndLiveRecords) {
    // 0 and -1 are below the smallest size and 8193 is one past ML_VECTOR_MAX; each case leaves
    // the record untouched and zeroed.
    for (int count : {0, -1, 8193}) {
        SCOPED_TRACE(count);
        ml_status_init(st);
        vector_t v{};
        ml_vector_create(&v, count, 1, nullptr, st);
        EXPECT_EQ(st.code, 1);
        EXPECT_EQ(message(), u"Data size outside limits.");
        EXPECT_TRUE(isZeroed(v));
    }
    // A record that already has arrays is refused with the same size message, and its arrays and
    // count stay as they were.
    Column c{1, 2, 3};
    double* before = c.v.values;
    ml_status_init(st);
    ml_vector_create(&c.v, 4, 9, nullptr, st);
    EXPECT_EQ(message(), u"Data size outside limits.");
    EXPECT_EQ(c.v.values, before);
    EXPECT_EQ(c.v.count, 3);
}

TEST_F(VectorTest, PendingErrorBlocksEveryRoutine) {
    Column c{1, 2, 3};
    st.code = 1;
    ml_status_set_message(st, u"earlier");
    // add reports -1 here instead of an index, and no routine replaces the earlier message.
    EXPECT_EQ(ml_vector_add(&c.v, 4, st), -1);
    ml_vector_insert(&c.v, 0, 4, st);
    ml_vector_rem(&c.v, 0, 0, st);
    ml_vector_rev(&c.v, 3, st);
    ml_vector_sort(&c.v, 1, 0, 0, nullptr, 2, st);
    ml_vector_delete(&c.v, st);
    EXPECT_EQ(c.values(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(message(), u"earlier");
    EXPECT_EQ(st.code, 1);
}

TEST_F(VectorTest, AddStopsAt8192WhereInsertStillAccepts) {
    vector_t v{};
    // Create accepts exactly ML_VECTOR_MAX points, so add has no room for one more.
    ml_vector_create(&v, ML_VECTOR_MAX, 1, nullptr, st);
    std::memset(v.masks, 0, v.count);
    ml_vector_add(&v, 1, st);
    EXPECT_EQ(message(), u"Data size outside limits.");
    EXPECT_EQ(v.count, ML_VECTOR_MAX);
    ml_status_init(st);
    // Insert does not check the upper limit, so the count passes the maximum; index 0 puts the new
    // value after point 0, at position 1.
    ml_vector_insert(&v, 0, 7, st);
    EXPECT_EQ(st.code, 0);
    EXPECT_EQ(v.count, ML_VECTOR_MAX + 1);
    EXPECT_EQ(v.values[1], 7);
    ml_vector_delete(&v, st);
}

TEST_F(VectorTest, AddAppendsWithClearMask) {
    Column c{1, 2};
    c.v.range_first = 1;
    // add returns the new point's index, 2 for a third point, and resets the range to cover the
    // whole column, even though range_first was 1.
    EXPECT_EQ(ml_vector_add(&c.v, 3, st), 2);
    EXPECT_EQ(c.values(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(c.v.masks[2], 0);
    EXPECT_EQ(c.v.range_first, 0);
    EXPECT_EQ(c.v.range_last, 2);
}

TEST_F(VectorTest, InsertPlacesAfterIndex) {
    struct Case {
        int index;
        std::vector<double> values;
        std::vector<uint8_t> masks;
        bool done;
    } cases[] = {
        {-1, {9, 1, 2, 3}, {0, 0, 1, 15}, false},
        {0, {1, 9, 2, 3}, {0, 0, 1, 15}, false},
        {2, {1, 2, 3, 9}, {0, 1, 15, 0}, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.index);
        ml_status_init(st);
        Column c{{1, 2, 3}, {0, 1, 15}};
        EXPECT_EQ(ml_vector_insert(&c.v, k.index, 9, st), k.index + 1);
        EXPECT_EQ(st.code, 0);
        EXPECT_EQ(c.values(), k.values);
        EXPECT_EQ(c.masks(), k.masks);
        // Only an insert after the last point sets the message "Done.".
        EXPECT_EQ(message() == u"Done.", k.done);
    }
    // -2 and 3 lie outside -1 to count - 1, so they are refused and the column keeps its 3 points.
    for (int bad : {-2, 3}) {
        ml_status_init(st);
        Column c{1, 2, 3};
        ml_vector_insert(&c.v, bad, 9, st);
        EXPECT_EQ(message(), u"Invalid column index.");
        EXPECT_EQ(c.v.count, 3);
    }
}

TEST_F(VectorTest, RemoveMovesMasksAlong) {
    Column c{{1, 2, 3, 4, 5, 6}, {0, 0, 1, 1, 0, 1}};
    // Removes points 2 to 3, both inclusive, whichever argument comes first, and returns the new
    // last index, 3. The masks of 5 and 6 move down with them.
    EXPECT_EQ(ml_vector_rem(&c.v, 3, 2, st), 3);
    EXPECT_EQ(c.values(), (std::vector<double>{1, 2, 5, 6}));
    EXPECT_EQ(c.masks(), (std::vector<uint8_t>{0, 0, 0, 1}));
    EXPECT_EQ(c.v.range_last, 3);
}

TEST_F(VectorTest, RemoveEverythingZeroesRecord) {
    Column one{5};
    // Removing every point is not an error: the call returns -1 and the record is zeroed as if
    // deleted.
    EXPECT_EQ(ml_vector_rem(&one.v, 0, 0, st), -1);
    EXPECT_EQ(st.code, 0);
    EXPECT_TRUE(isZeroed(one.v));
    Column all{1, 2, 3};
    ml_vector_rem(&all.v, 2, 0, st);
    EXPECT_TRUE(isZeroed(all.v));
}

TEST_F(VectorTest, RemoveRefusesIndicesOutside) {
    // Each pair has an index outside 0 to count - 1; (2, 2), a single point at the end, is valid.
    for (auto [a, b] : {std::pair{-1, 0}, {0, 3}, {3, 3}}) {
        ml_status_init(st);
        Column c{1, 2, 3};
        ml_vector_rem(&c.v, a, b, st);
        EXPECT_EQ(message(), u"Invalid column.");
        EXPECT_EQ(c.v.count, 3);
    }
    ml_status_init(st);
    Column c{1, 2, 3};
    ml_vector_rem(&c.v, 2, 2, st);
    EXPECT_EQ(message(), u"Done.");  // the last point alone
}

TEST_F(VectorTest, DuplicateTakesSourceSizeAndHeaderButNotFormula) {
    // A destination smaller than the source (5) and one larger (20) both end with the source's 10
    // points.
    for (int destSize : {5, 20}) {
        SCOPED_TRACE(destSize);
        ml_status_init(st);
        vector_t src{}, dst{};
        ml_vector_create(&src, 10, 4, u"S", st);
        ml_vector_create(&dst, destSize, 2, u"D", st);
        for (int i = 0; i < 10; ++i) {
            src.values[i] = i;
            src.masks[i] = static_cast<uint8_t>(i % 2);
        }
        std::memset(dst.masks, 0, dst.count);
        src.partner_id = 11;
        src.heading_mode = 0x10;
        ml_vector_set_text(src.formula, ML_VECTOR_FORMULA_LEN, u"x+1");
        ml_vector_set_text(dst.formula, ML_VECTOR_FORMULA_LEN, u"keep");
        ml_vector_dup(&dst, &src, st);
        ASSERT_EQ(st.code, 0);
        EXPECT_EQ(dst.count, 10);
        EXPECT_EQ(dst.id, 4);
        EXPECT_EQ(dst.partner_id, 11);
        EXPECT_EQ(dst.heading_mode, 0x10);
        EXPECT_EQ(std::u16string(dst.name), u"S");
        EXPECT_EQ(std::u16string(dst.formula), u"keep");
        EXPECT_EQ(0, std::memcmp(dst.values, src.values, 10 * sizeof(double)));
        EXPECT_EQ(0, std::memcmp(dst.masks, src.masks, 10));
        ml_vector_delete(&src, st);
        ml_vector_delete(&dst, st);
    }
}

TEST_F(VectorTest, AllocationFailuresLeaveRecordUsable) {
    // add: the values array grows, the mask array cannot: the record keeps its
    // old count and masks and refers to no released array.
    Column c{{1, 2, 3}, {0, 1, 0}};
    // Allowing one allocation lets the grown values array succeed and the mask array fail; the
    // record must keep its old arrays and count.
    ml_test_fail_allocations_after(1);
    ml_vector_add(&c.v, 4, st);
    ml_test_fail_allocations_after(-1);
    EXPECT_EQ(message(), u"Insufficient memory");
    EXPECT_EQ(c.values(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(c.masks(), (std::vector<uint8_t>{0, 1, 0}));
    ml_status_init(st);
    // Returns 3, the index of a fourth point, so the failed add left a consistent record.
    EXPECT_EQ(ml_vector_add(&c.v, 4, st), 3);  // usable afterwards

    // create: the second allocation fails, nothing is kept.
    ml_status_init(st);
    vector_t v{};
    // The values array is allocated and the mask array fails; create keeps neither.
    ml_test_fail_allocations_after(1);
    ml_vector_create(&v, 10, 1, nullptr, st);
    ml_test_fail_allocations_after(-1);
    EXPECT_EQ(message(), u"Insufficient memory");
    EXPECT_TRUE(isZeroed(v));

    // dup: the destination keeps its old arrays.
    ml_status_init(st);
    Column src{7, 8, 9, 10};
    Column dst{1};
    ml_test_fail_allocations_after(1);
    ml_vector_dup(&dst.v, &src.v, st);
    ml_test_fail_allocations_after(-1);
    EXPECT_EQ(message(), u"Insufficient memory");
    EXPECT_EQ(dst.values(), (std::vector<double>{1}));

    // insert: the first allocation fails, nothing changes.
    ml_status_init(st);
    // Zero allowed allocations makes the very first one fail.
    ml_test_fail_allocations_after(0);
    ml_vector_insert(&src.v, 0, 5, st);
    ml_test_fail_allocations_after(-1);
    EXPECT_EQ(src.values(), (std::vector<double>{7, 8, 9, 10}));
}

TEST_F(VectorTest, ReverseKeepsEmptyEnds) {
    struct Case {
        const char* name;
        std::vector<uint8_t> masks;
        std::vector<double> expected;
    } cases[] = {
        {"empty ends stay", {255, 255, 0, 0, 0, 255}, {1, 2, 5, 4, 3, 6}},
        {"plain", {0, 0, 0, 0, 0, 0}, {6, 5, 4, 3, 2, 1}},
        {"all empty: whole column", {255, 255, 255, 255, 255, 255}, {6, 5, 4, 3, 2, 1}},
        {"one value: from it to the end", {255, 255, 0, 255, 255, 255}, {1, 2, 6, 5, 4, 3}},
        {"one value, last point", {255, 255, 255, 255, 255, 0}, {6, 5, 4, 3, 2, 1}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ml_status_init(st);
        // Built in two steps to exercise the default constructor, whose zeroed record fill then
        // creates.
        Column c;
        c.fill({1, 2, 3, 4, 5, 6});
        std::copy(k.masks.begin(), k.masks.end(), c.v.masks);
        ml_vector_rev(&c.v, 6, st);
        EXPECT_EQ(st.code, 0);
        EXPECT_EQ(c.values(), k.expected);
        EXPECT_EQ(c.masks(), k.masks);  // masks stay in place
    }
    ml_status_init(st);
    // With two points that are both empty, the whole column is still reversed.
    Column two{{1, 2}, {255, 255}};
    ml_vector_rev(&two.v, 2, st);
    EXPECT_EQ(two.values(), (std::vector<double>{2, 1}));
    EXPECT_EQ(message(), u"Done.");
    ml_status_init(st);
    // The point count must not exceed the column's count; a refused call leaves the values as they
    // were.
    ml_vector_rev(&two.v, 3, st);  // more points than the column has
    EXPECT_EQ(message(), u"Data size outside limits.");
    EXPECT_EQ(two.values(), (std::vector<double>{2, 1}));
}

TEST_F(VectorTest, SortAscendingAndDescendingWithCompanion) {
    vector_t cols[2]{};
    ml_vector_create(&cols[0], 3, 1, nullptr, st);
    ml_vector_create(&cols[1], 3, 2, nullptr, st);
    double key[] = {3, 1, 2}, comp[] = {30, 10, 20};
    std::copy(key, key + 3, cols[0].values);
    std::copy(comp, comp + 3, cols[1].values);
    std::memset(cols[0].masks, 0, 3);
    std::memset(cols[1].masks, 0, 3);
    uint8_t moves[] = {1, 1};
    // Key column 0, descending (ascending = 0); moves[1] = 1 makes column 1 follow the key's rows.
    ml_vector_sort(cols, 2, 0, 0, moves, 0, st);
    ASSERT_EQ(st.code, 0);
    EXPECT_EQ(std::vector<double>(cols[0].values, cols[0].values + 3),
              (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(std::vector<double>(cols[1].values, cols[1].values + 3),
              (std::vector<double>{30, 20, 10}));
    // Now column 1 is the ascending key, and column 0 follows it back to 1, 2, 3.
    ml_vector_sort(cols, 2, 1, 1, moves, 2, st);
    EXPECT_EQ(std::vector<double>(cols[0].values, cols[0].values + 3),
              (std::vector<double>{1, 2, 3}));
    for (auto& c : cols) ml_vector_delete(&c, st);
}

TEST_F(VectorTest, SortRefusesMismatchedCompanionWithoutMovingAnything) {
    Column key{3, 1, 2};
    Column other{1, 2};
    vector_t cols[2] = {key.v, other.v};  // shares the arrays; released by the Columns
    uint8_t moves[] = {1, 1};
    // The size check runs before any value moves, so the key keeps its order.
    ml_vector_sort(cols, 2, 0, 1, moves, 0, st);
    EXPECT_EQ(message(), u"Invalid column size.");
    EXPECT_EQ(key.values(), (std::vector<double>{3, 1, 2}));
    // Column counts 0 and 27 are refused, and so are key indices 2 and -1, which lie outside the 2
    // columns.
    for (auto [count, k] : {std::pair{0, 0}, {27, 0}, {2, 2}, {2, -1}}) {
        ml_status_init(st);
        ml_vector_sort(cols, count, k, 1, moves, 0, st);
        EXPECT_EQ(message(), u"Invalid column.");
    }
}

// Regression: sorting descending reversed each companion over the stretch of
// its own empty cells, so a companion with different empty cells was reversed
// over other rows than the key and the rows no longer belonged together.
TEST_F(VectorTest, DescendingSortKeepsRowsTogetherWhenEmptyCellsDiffer) {
    Column key{{5, 1, 4, 2, 3}, {0, 0, 0, 0, 0}};
    Column comp{{50, 10, 40, 20, 30}, {255, 0, 0, 0, 255}};
    vector_t cols[2] = {key.v, comp.v};
    uint8_t moves[] = {1, 1};
    // The key has no empty cells while the companion's ends are empty; the pairs must still line
    // up after the sort.
    ml_vector_sort(cols, 2, 0, 0, moves, 0, st);
    ASSERT_EQ(st.code, 0);
    EXPECT_EQ(key.values(), (std::vector<double>{5, 4, 3, 2, 1}));
    EXPECT_EQ(comp.values(), (std::vector<double>{50, 40, 30, 20, 10}));
}

// A masked point stays masked wherever the sort puts it (the masks once
// stayed in place, so a sort handed a point's mask to another value).
TEST_F(VectorTest, SortMovesTheMasksWithTheirValues) {
    for (int ascending : {1, 0}) {
        SCOPED_TRACE(ascending);
        Column key{{3, 1, 4, 2, 5, 0, 6, 7, 9, 8}, {0, 1, 0, 0, 0, 1, 0, 0, 0, 0}};
        Column comp{{30, 10, 40, 20, 50, 0, 60, 70, 90, 80}, {0, 0, 1, 0, 0, 0, 0, 0, 1, 0}};
        vector_t cols[2] = {key.v, comp.v};
        uint8_t moves[] = {1, 1};
        ml_vector_sort(cols, 2, 0, ascending, moves, 0, st);
        ASSERT_EQ(st.code, 0);
        const std::vector<double> k = key.values(), c = comp.values();
        const std::vector<uint8_t> km = key.masks(), cm = comp.masks();
        for (size_t i = 0; i < k.size(); ++i) {
            // Each companion value was ten times its key, so this pairing must hold after the
            // sort.
            EXPECT_EQ(c[i], 10 * k[i]);
            // Masks were set on keys 1 and 0 and on the companion rows of keys 4 and 9; wherever
            // those rows land, their masks must follow.
            EXPECT_EQ(km[i], (k[i] == 1 || k[i] == 0) ? 1 : 0) << k[i];
            EXPECT_EQ(cm[i], (k[i] == 4 || k[i] == 9) ? 1 : 0) << k[i];
        }
        EXPECT_EQ(k.front(), ascending ? 0 : 9);
    }
}

TEST_F(VectorTest, SortMatchesStdSortOnLargeColumns) {
    // Pseudo-random data with repeats, sorted ascending then descending; the
    // companion holds the original index so that row integrity can be checked.
    const int n = ML_VECTOR_MAX;
    vector_t cols[2]{};
    ml_vector_create(&cols[0], n, 1, nullptr, st);
    ml_vector_create(&cols[1], n, 2, nullptr, st);
    // A fixed-seed linear congruential sequence makes the data repeatable; taking the remainder by
    // 1000 gives values 0 to 999, so the 8192 points contain many repeats.
    uint32_t seed = 12345;
    std::vector<double> original(n);
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        original[i] = static_cast<double>((seed >> 8) % 1000);
        cols[0].values[i] = original[i];
        cols[1].values[i] = i;
        cols[0].masks[i] = cols[1].masks[i] = 0;
    }
    uint8_t moves[] = {1, 1};
    for (int ascending : {1, 0}) {
        // The descending pass sorts the output of the ascending pass, not the original order.
        ml_vector_sort(cols, 2, 0, ascending, moves, 0, st);
        ASSERT_EQ(st.code, 0);
        std::vector<double> sorted = original;
        std::sort(sorted.begin(), sorted.end());
        if (!ascending) std::reverse(sorted.begin(), sorted.end());
        EXPECT_EQ(std::vector<double>(cols[0].values, cols[0].values + n), sorted);
        // The companion's original index must point to a value equal to the key in the same row.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(original[static_cast<int>(cols[1].values[i])], cols[0].values[i]);
    }
    for (auto& c : cols) ml_vector_delete(&c, st);
}

TEST_F(VectorTest, CheckValidatesStoredHeaders) {
    Column c{1, 2, 3};
    EXPECT_EQ(ml_vector_check(&c.v), 0);
    // A reversed range is not an error; check repairs it to 0 to count - 1.
    c.v.range_first = 2;
    c.v.range_last = 1;
    EXPECT_EQ(ml_vector_check(&c.v), 0);
    EXPECT_EQ(c.v.range_first, 0);
    EXPECT_EQ(c.v.range_last, 2);
    struct Case {
        // Each case spoils one field of a valid header; every one must make check return -1.
        const char* what;
        void (*spoil)(vector_t&);
    } cases[] = {
        {"id 0", [](vector_t& v) { v.id = 0; }},
        {"negative x id", [](vector_t& v) { v.x_id = -1; }},
        {"negative partner", [](vector_t& v) { v.partner_id = -1; }},
        {"negative companion", [](vector_t& v) { v.companion_id = -2; }},
        {"short format", [](vector_t& v) { ml_vector_set_text(v.format, 16, u"%f"); }},
        {"no percent", [](vector_t& v) { ml_vector_set_text(v.format, 16, u"x.3f"); }},
        {"unterminated format",
         [](vector_t& v) { std::fill(v.format, v.format + ML_VECTOR_FORMAT_LEN, u'9'); }},
        {"count 0", [](vector_t& v) { v.count = 0; }},
        {"count 8193", [](vector_t& v) { v.count = 8193; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        vector_t h{};
        ml_vector_copy_header(&h, &c.v);
        // Count 3 is set explicitly so that only the spoiled field makes the header invalid.
        h.count = 3;
        k.spoil(h);
        EXPECT_EQ(ml_vector_check(&h), -1);
    }
}

TEST_F(VectorTest, TraceSwitchTagsMessages) {
    ml_set_trace(1);
    vector_t v{};
    ml_vector_create(&v, 0, 1, nullptr, st);
    // With tracing on, the routine's name is appended in brackets after three spaces.
    EXPECT_EQ(message(), u"Data size outside limits.   [ml_vector_create]");
    ml_status_init(st);  // also turns the switch off
    ml_vector_create(&v, 0, 1, nullptr, st);
    EXPECT_EQ(message(), u"Data size outside limits.");
}

}  // namespace

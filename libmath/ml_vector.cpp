/*
 * Manages a column's point arrays: an array of doubles and a parallel array of mask bytes, both
 * malloc-owned and sized to `count`. Create, add, insert, remove and dup obtain memory through
 * jmRealloc, which a thread-local test counter can make fail. After changing the number of points
 * they reset the range to cover every point. Header store and load copy the fixed front of the
 * record byte for byte and clear its slot fields. Sorting moves the key column's values, the
 * chosen companions' values and all their masks row by row. Descending order is an ascending sort
 * followed by a reversal over the key's stretch.
 */
#include "libmath/ml_vector.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libmath/ml_number.h"
#include "libmath/ml_testing.h"

namespace {

const char16_t kInvalidColumn[] = u"Invalid column.";
const char16_t kSizeLimits[] = u"Data size outside limits.";
const char16_t kInvalidIndex[] = u"Invalid column index.";
const char16_t kInvalidSize[] = u"Invalid column size.";
const char16_t kNoMemory[] = u"Insufficient memory";
const char16_t kSortLimit[] = u"Vector sorting limit reached.";
const char16_t kDone[] = u"Done.";

// -1 means allocations never fail; otherwise it counts how many allocations may still succeed on
// this thread.
thread_local int t_allocationsBeforeFailure = -1;

// Once the counter reaches 0 it stays there, so every later allocation fails until
// ml_test_fail_allocations_after changes it. With the counter at 1, the first call succeeds and
// all later calls fail.
bool allocationFails() {
    if (t_allocationsBeforeFailure < 0) return false;
    if (t_allocationsBeforeFailure == 0) return true;
    --t_allocationsBeforeFailure;
    return false;
}

// malloc/realloc that the tests can make fail.
void* jmRealloc(void* old, size_t bytes) {
    if (allocationFails()) return nullptr;
    // A zero request is raised to one byte, so std::realloc is never asked for size 0.
    return std::realloc(old, bytes == 0 ? 1 : bytes);
}

// Clears the pointers too, so any arrays must be freed or handed elsewhere first, or they are
// lost.
void zeroRecord(vector_t* v) {
    std::memset(static_cast<void*>(v), 0, sizeof *v);
}

// Nulls the pointers after freeing, so a second release or a later free of the same record does no
// harm.
void releaseArrays(vector_t* v) {
    std::free(v->values);
    std::free(v->masks);
    v->values = nullptr;
    v->masks = nullptr;
}

// With count 0 the range becomes 0..-1.
void resetRange(vector_t* v) {
    v->range_first = 0;
    v->range_last = v->count - 1;
}

// Status convention: returns false when an error is pending; else sets code 1.
bool enter(ml_status& status) {
    // A pending code makes the routine return without touching anything.
    if (status.code != 0) return false;
    status.code = 1;
    return true;
}

void succeed(ml_status& status) {
    status.code = 0;
}

// The stretch that a reversal covers: from the first point holding a value
// among 0..count-2 to the last one holding a value among start+1..count-1.
void reversalStretch(const uint8_t* masks, int count, int& start, int& end) {
    // If every point from 0 to count-2 has mask 255, start stays 0.
    start = 0;
    for (int i = 0; i <= count - 2; ++i) {
        if (masks[i] != 255) {
            start = i;
            break;
        }
    }
    // Example with count 5 and masks 255,0,0,255,255: start = 1 and end = 2, so only points 1 and
    // 2 are swapped.
    end = count - 1;
    for (int i = count - 1; i >= start + 1; --i) {
        if (masks[i] != 255) {
            end = i;
            break;
        }
    }
}

// Swaps from both ends inward. An empty or single-point stretch is left as it is.
void reverseValues(double* values, int start, int end) {
    while (start < end) std::swap(values[start++], values[end--]);
}

}  // namespace

void ml_test_fail_allocations_after(int successes) {
    t_allocationsBeforeFailure = successes;
}

// Only the first ML_VECTOR_HEADER_SIZE bytes of the record are written.
void ml_vector_store_header(const vector_t& column, uint8_t out[ML_VECTOR_HEADER_SIZE]) {
    std::memcpy(out, &column, ML_VECTOR_HEADER_SIZE);
    // The eight bytes at values_slot are written as zeros, so the stored header does not depend on
    // that field's value in memory.
    std::memset(out + offsetof(vector_t, values_slot), 0, 8);
}

void ml_vector_load_header(vector_t& column, const uint8_t in[ML_VECTOR_HEADER_SIZE]) {
    std::memcpy(static_cast<void*>(&column), in, ML_VECTOR_HEADER_SIZE);
    // Both slot fields come back as 0 whatever the file held.
    column.values_slot = 0;
    column.masks_slot = 0;
    // Forcing the last unit of each text field to zero keeps later string scans inside the field,
    // even for a damaged file.
    column.name[ML_VECTOR_NAME_LEN - 1] = u'\0';
    column.label[ML_VECTOR_LABEL_LEN - 1] = u'\0';
    column.format[ML_VECTOR_FORMAT_LEN - 1] = u'\0';
    column.formula[ML_VECTOR_FORMULA_LEN - 1] = u'\0';
}

// Copies at most capacity-1 units and zero-fills the rest. For example, capacity 4 and "abcdef"
// give "abc" followed by one zero unit. Null text leaves the field empty.
void ml_vector_set_text(char16_t* field, int capacity, const char16_t* text) {
    if (field == nullptr || capacity < 1) return;
    int n = 0;
    if (text != nullptr)
        for (; n < capacity - 1 && text[n] != u'\0'; ++n) field[n] = text[n];
    std::fill(field + n, field + capacity, u'\0');
}

void ml_vector_create(vector_t* column, int count, int id, const char16_t* name,
                      ml_status& status) {
    if (!enter(status)) return;
    if (column == nullptr) return ml_status_fail(status, kInvalidColumn, u"ml_vector_create");
    // A column that already has values is refused, so its arrays are never overwritten.
    if (count < 1 || count > ML_VECTOR_MAX || column->values != nullptr)
        return ml_status_fail(status, kSizeLimits, u"ml_vector_create");
    // Both arrays are obtained before the record is touched, so any failure leaves the column
    // exactly as it was.
    auto* values = static_cast<double*>(jmRealloc(nullptr, sizeof(double) * count));
    if (values == nullptr) return ml_status_fail(status, kNoMemory, u"ml_vector_create");
    auto* masks = static_cast<uint8_t*>(jmRealloc(nullptr, static_cast<size_t>(count)));
    if (masks == nullptr) {
        std::free(values);
        return ml_status_fail(status, kNoMemory, u"ml_vector_create");
    }
    // Freed before zeroRecord clears the pointer, because after that it could not be released.
    std::free(column->masks);  // a stray mask array without values
    zeroRecord(column);
    column->values = values;
    column->masks = masks;
    column->count = count;
    resetRange(column);
    column->role = ML_ROLE_Y;
    column->id = id;
    // Without a name the field stays empty, from zeroRecord.
    if (name != nullptr) ml_vector_set_text(column->name, ML_VECTOR_NAME_LEN, name);
    ml_vector_set_text(column->format, ML_VECTOR_FORMAT_LEN, ML_DEFAULT_FORMAT);
    succeed(status);
}

// Frees a column's arrays.
void ml_vector_delete(vector_t* column, ml_status& status) {
    if (!enter(status)) return;
    if (column == nullptr) return ml_status_fail(status, kInvalidColumn, u"ml_vector_delete");
    // With no values, only the masks and count are cleared; the rest of the header is kept.
    if (column->values == nullptr) {
        std::free(column->masks);
        column->masks = nullptr;
        column->count = 0;
    } else {
        releaseArrays(column);
        zeroRecord(column);
    }
    succeed(status);
}

// Appends one point and returns its index, or -1 on failure.
int ml_vector_add(vector_t* column, double value, ml_status& status) {
    if (!enter(status)) return -1;
    if (column == nullptr) {
        ml_status_fail(status, kInvalidColumn, u"ml_vector_add");
        return -1;
    }
    // Requires count < ML_VECTOR_MAX, so the new count stays within the limit.
    if (column->values == nullptr || column->masks == nullptr || column->count < 0 ||
        column->count >= ML_VECTOR_MAX) {
        ml_status_fail(status, kSizeLimits, u"ml_vector_add");
        return -1;
    }
    const int n = column->count;
    // Each array grows by one element. realloc keeps the old points in the larger block.
    auto* values = static_cast<double*>(jmRealloc(column->values, sizeof(double) * (n + 1)));
    if (values == nullptr) {
        ml_status_fail(status, kNoMemory, u"ml_vector_add");
        return -1;
    }
    column->values = values;  // the larger array still holds the old points
    auto* masks = static_cast<uint8_t*>(jmRealloc(column->masks, static_cast<size_t>(n + 1)));
    if (masks == nullptr) {
        ml_status_fail(status, kNoMemory, u"ml_vector_add");
        return -1;
    }
    column->masks = masks;
    column->values[n] = value;
    column->masks[n] = ML_MASK_NONE;
    // Count changes only after both arrays hold the new point.
    column->count = n + 1;
    resetRange(column);
    succeed(status);
    return n;
}

// Inserts after position `index` and returns the new point's index; -1 inserts at the front.
int ml_vector_insert(vector_t* column, int index, double value, ml_status& status) {
    if (!enter(status)) return -1;
    if (column == nullptr) {
        ml_status_fail(status, kInvalidColumn, u"ml_vector_insert");
        return -1;
    }
    if (column->values == nullptr || column->masks == nullptr || column->count < 1 ||
        column->count > ML_VECTOR_MAX) {
        ml_status_fail(status, kSizeLimits, u"ml_vector_insert");
        return -1;
    }
    const int n = column->count;
    // Valid indices are -1..n-1, so the insertion slot `at` ranges over 0..n.
    if (index < -1 || index > n - 1) {
        ml_status_fail(status, kInvalidIndex, u"ml_vector_insert");
        return -1;
    }
    auto* values = static_cast<double*>(jmRealloc(column->values, sizeof(double) * (n + 1)));
    if (values == nullptr) {
        ml_status_fail(status, kNoMemory, u"ml_vector_insert");
        return -1;
    }
    column->values = values;
    auto* masks = static_cast<uint8_t*>(jmRealloc(column->masks, static_cast<size_t>(n + 1)));
    if (masks == nullptr) {
        ml_status_fail(status, kNoMemory, u"ml_vector_insert");
        return -1;
    }
    column->masks = masks;
    const int at = index + 1;
    // Shifts the n - at points from `at` up by one. For example, with n = 3 and index 0, at = 1
    // and points 1..2 move to 2..3.
    std::memmove(column->values + at + 1, column->values + at, sizeof(double) * (n - at));
    std::memmove(column->masks + at + 1, column->masks + at, static_cast<size_t>(n - at));
    column->values[at] = value;
    column->masks[at] = ML_MASK_NONE;
    column->count = n + 1;
    resetRange(column);
    // "Done." is set only when the point goes after the last one.
    if (at == n) ml_status_set_message(status, kDone);
    succeed(status);
    return at;
}

// Removes points first..last, in either order, and returns the new last index.
int ml_vector_rem(vector_t* column, int first, int last, ml_status& status) {
    if (!enter(status)) return -1;
    if (column == nullptr) {
        ml_status_fail(status, kInvalidColumn, u"ml_vector_rem");
        return -1;
    }
    const int n = column->count;
    // The bounds may be given in either order: first 7 and last 3 become lo 3 and hi 7.
    const int lo = std::min(first, last);
    const int hi = std::max(first, last);
    if (column->values == nullptr || column->masks == nullptr || n < 1 || lo < 0 || hi > n - 1) {
        ml_status_fail(status, kInvalidColumn, u"ml_vector_rem");
        return -1;
    }
    // Removing every point frees the arrays and clears the whole record, and still succeeds while
    // returning -1.
    if (lo == 0 && hi == n - 1) {
        releaseArrays(column);
        zeroRecord(column);
        succeed(status);
        return -1;
    }
    // For example, with n = 10, lo = 3 and hi = 7: 5 points are removed, the tail of 2 (points
    // 8..9) moves to 3..4, m = 5 and the result is 4.
    const int removed = hi - lo + 1;
    const int tail = n - hi - 1;
    std::memmove(column->values + lo, column->values + hi + 1, sizeof(double) * tail);
    std::memmove(column->masks + lo, column->masks + hi + 1, static_cast<size_t>(tail));
    const int m = n - removed;
    // Shrinking cannot lose data: when the smaller block cannot be had, the
    // larger one is kept (it holds the m remaining points).
    if (auto* values = static_cast<double*>(jmRealloc(column->values, sizeof(double) * m)))
        column->values = values;
    if (auto* masks = static_cast<uint8_t*>(jmRealloc(column->masks, static_cast<size_t>(m))))
        column->masks = masks;
    // Here m is at least 1, because full removal returned earlier.
    column->count = m;
    resetRange(column);
    // "Done." is set only when the single last point was removed.
    if (lo == n - 1) ml_status_set_message(status, kDone);
    succeed(status);
    return m - 1;
}

// Copies identity, texts and range, but not the point arrays, count or formula.
void ml_vector_copy_header(vector_t* dest, const vector_t* source) {
    // Copying a record onto itself is skipped.
    if (dest == nullptr || source == nullptr || dest == source) return;
    dest->id = source->id;
    dest->x_id = source->x_id;
    dest->partner_id = source->partner_id;
    dest->companion_id = source->companion_id;
    dest->renumber_mark = source->renumber_mark;
    std::memcpy(dest->name, source->name, sizeof dest->name);
    std::memcpy(dest->label, source->label, sizeof dest->label);
    std::memcpy(dest->format, source->format, sizeof dest->format);
    dest->status = source->status;
    dest->role = source->role;
    dest->range_first = source->range_first;
    dest->range_last = source->range_last;
    dest->heading_mode = source->heading_mode;
}

void ml_vector_dup(vector_t* dest, const vector_t* source, ml_status& status) {
    if (!enter(status)) return;
    if (dest == nullptr || source == nullptr)
        return ml_status_fail(status, kInvalidColumn, u"ml_vector_dup");
    // The destination must already hold a valid column; its count may differ from the source's.
    if (dest->values == nullptr || source->values == nullptr || source->masks == nullptr ||
        dest->count < 1 || dest->count > ML_VECTOR_MAX || source->count < 1 ||
        source->count > ML_VECTOR_MAX)
        return ml_status_fail(status, kSizeLimits, u"ml_vector_dup");
    // A column duplicated onto itself succeeds without change.
    if (dest == source) return succeed(status);
    const int n = source->count;
    // New arrays first: on failure the destination keeps its old ones.
    auto* values = static_cast<double*>(jmRealloc(nullptr, sizeof(double) * n));
    if (values == nullptr) return ml_status_fail(status, kNoMemory, u"ml_vector_dup");
    auto* masks = static_cast<uint8_t*>(jmRealloc(nullptr, static_cast<size_t>(n)));
    if (masks == nullptr) {
        std::free(values);
        return ml_status_fail(status, kNoMemory, u"ml_vector_dup");
    }
    std::memcpy(values, source->values, sizeof(double) * n);
    std::memcpy(masks, source->masks, static_cast<size_t>(n));
    // Old arrays are freed only after the copies exist.
    releaseArrays(dest);
    dest->values = values;
    dest->masks = masks;
    dest->count = n;
    // The header, including the source's range, is copied last, onto a destination whose count
    // already matches.
    ml_vector_copy_header(dest, source);
    succeed(status);
}

// Reverses the first `count` points of a column.
void ml_vector_rev(vector_t* column, int count, ml_status& status) {
    if (!enter(status)) return;
    if (column == nullptr || column->values == nullptr || column->masks == nullptr)
        return ml_status_fail(status, kInvalidColumn, u"ml_vector_rev");
    // A count beyond the column's own points would reach outside its arrays.
    if (count < 1 || count > ML_VECTOR_MAX || count > column->count)
        return ml_status_fail(status, kSizeLimits, u"ml_vector_rev");
    // Two points are swapped whatever their masks; longer stretches respect the reversal stretch.
    if (count == 2) {
        std::swap(column->values[0], column->values[1]);
        ml_status_set_message(status, kDone);
    } else if (count > 2) {
        int start = 0, end = 0;
        // Only values move, and masks stay in place. With count 1 nothing changes.
        reversalStretch(column->masks, count, start, end);
        reverseValues(column->values, start, end);
    }
    succeed(status);
}

namespace {

// The arrays that move during a sort: the key's values first, then its
// companions' values, then the mask bytes of all of them (held as doubles
// while sorting), so that a point keeps its mask.
struct SortSet {
    // A column count of up to ML_SORT_MAX_COLUMNS needs at most twice that many arrays: one of
    // values and one of masks per column.
    double* cols[2 * ML_SORT_MAX_COLUMNS];
    int n = 0;
    // Moves row i and row j together across every array, so a point's values and masks are never
    // separated.
    void swap(int i, int j) {
        for (int c = 0; c < n; ++c) std::swap(cols[c][i], cols[c][j]);
    }
    // The first array is always the key column's values.
    double key(int i) const { return cols[0][i]; }
};

// This gives the 50 ints of the stack array below, one pair per pending range.
constexpr int kSortStackRanges = 25;
constexpr int kSortMaxRounds = 8192;
constexpr int kSortMaxSwaps = 8191;

// Quicksort with median of three and straight insertion below seven points.
// Returns false when the stack of pending ranges is exhausted.
bool quicksort(SortSet& s, int last) {
    int stack[2 * kSortStackRanges];
    int pending = 0;
    int l = 0, r = last;
    double tmp[2 * ML_SORT_MAX_COLUMNS];
    // Each round handles one stretch. The round count and the swap count below cap how many rounds
    // and swaps the sort will do.
    for (int round = 0; round < kSortMaxRounds; ++round) {
        if (r - l < 7) {
            for (int j = l + 1; j <= r; ++j) {
                // The whole row is saved in tmp, so it can be placed after larger rows shift up.
                const double a = s.key(j);
                for (int c = 0; c < s.n; ++c) tmp[c] = s.cols[c][j];
                int i = j - 1;
                for (; i >= l; --i) {
                    // Equal keys stop the shift, so insertion keeps their order; a NaN key also
                    // stops it.
                    if (!(a < s.key(i))) break;
                    for (int c = 0; c < s.n; ++c) s.cols[c][i + 1] = s.cols[c][i];
                }
                for (int c = 0; c < s.n; ++c) s.cols[c][i + 1] = tmp[c];
            }
            // The sort is complete when there are no more pending ranges.
            if (pending == 0) return true;
            --pending;
            l = stack[2 * pending];
            r = stack[2 * pending + 1];
            continue;
        }
        // Median of three, as in ml_stats, but every array moves with the key.
        const int k = (l + r + 1) / 2;
        s.swap(k, l + 1);
        if (s.key(l) > s.key(r)) s.swap(l, r);
        if (s.key(l + 1) > s.key(r)) s.swap(l + 1, r);
        if (s.key(l) > s.key(l + 1)) s.swap(l, l + 1);
        // The pivot row is saved in tmp until the partition has found its final slot j.
        const double a = s.key(l + 1);
        for (int c = 0; c < s.n; ++c) tmp[c] = s.cols[c][l + 1];
        int i = l + 1, j = r;
        // Unlike the stats sort, the scans also check the bounds r and l, because NaN keys can
        // defeat the sentinels.
        for (int swaps = 0; swaps < kSortMaxSwaps; ++swaps) {
            // The ordered ends stop both scans; the bounds guard values that
            // compare false with everything (NaN).
            do ++i;
            while (i < r && s.key(i) < a);
            do --j;
            while (j > l && s.key(j) > a);
            if (j < i) break;
            s.swap(i, j);
        }
        // Moves row j to l + 1 and writes the pivot row into slot j.
        for (int c = 0; c < s.n; ++c) {
            s.cols[c][l + 1] = s.cols[c][j];
            s.cols[c][j] = tmp[c];
        }
        // The check comes before the push, as in ml_stats; on false the rows are left partly
        // sorted.
        if (pending >= kSortStackRanges) return false;
        // The larger part is pushed and the smaller one is kept, which bounds the depth.
        if (r - i + 1 >= j - l) {
            stack[2 * pending] = i;
            stack[2 * pending + 1] = r;
            r = j - 1;
        } else {
            stack[2 * pending] = l;
            stack[2 * pending + 1] = j - 1;
            l = i;
        }
        ++pending;
    }
    return true;
}

}  // namespace

// Sorts rows 0..last of the key column and its companions, ascending or descending.
void ml_vector_sort(vector_t* columns, int column_count, int key, int ascending,
                    const uint8_t* companions, int last, ml_status& status) {
    if (!enter(status)) return;
    // key must index one of the given columns.
    if (columns == nullptr || column_count < 1 || column_count > ML_SORT_MAX_COLUMNS || key < 0 ||
        key >= column_count)
        return ml_status_fail(status, kInvalidColumn, u"ml_vector_sort");
    vector_t& k = columns[key];
    if (k.count < 1 || k.count > ML_VECTOR_MAX || k.values == nullptr || k.masks == nullptr)
        return ml_status_fail(status, kInvalidSize, u"ml_vector_sort");
    // The key always moves; companions are added after it.
    std::vector<vector_t*> moving{&k};
    // companions is read per column index, and only an entry of 1 makes that column move.
    if (companions != nullptr) {
        for (int c = 0; c < column_count; ++c) {
            // Companions must match the key's count; a companion without masks still moves its
            // values.
            if (c == key || companions[c] != 1) continue;
            if (columns[c].count != k.count || columns[c].values == nullptr)
                return ml_status_fail(status, kInvalidSize, u"ml_vector_sort");
            moving.push_back(&columns[c]);
        }
    }
    // An out-of-range last sorts every point. With count 10 and last 0, last becomes 9.
    if (last < 1 || last > k.count - 1) last = k.count - 1;

    // The mask bytes travel with their values.
    std::vector<std::vector<double>> masks;
    // Reserving ensures the outer vector does not reallocate while set.cols collects pointers into
    // its elements.
    masks.reserve(moving.size());
    SortSet set;
    for (vector_t* m : moving) set.cols[set.n++] = m->values;
    for (vector_t* m : moving) {
        // A null mask array gets a copy of zeros that is never written back.
        std::vector<double>& copy = masks.emplace_back(static_cast<size_t>(k.count), 0.0);
        if (m->masks != nullptr)
            for (int i = 0; i < k.count; ++i) copy[static_cast<size_t>(i)] = m->masks[i];
        set.cols[set.n++] = copy.data();
    }
    // Turns the double copies back into mask bytes, only for columns that have masks.
    auto putMasksBack = [&] {
        for (size_t j = 0; j < moving.size(); ++j)
            if (moving[j]->masks != nullptr)
                for (int i = 0; i < k.count; ++i)
                    moving[j]->masks[i] = static_cast<uint8_t>(masks[j][static_cast<size_t>(i)]);
    };

    // With last 1, only the first two rows are compared.
    if (last == 1) {
        if (set.key(0) > set.key(1)) set.swap(0, 1);
        ml_status_set_message(status, kDone);
    } else if (last > 1) {
        // On failure the masks are still written back, so they stay matched to the partly sorted
        // values.
        if (!quicksort(set, last)) {
            putMasksBack();
            return ml_status_fail(status, kSortLimit, u"ml_vector_sort");
        }
    }
    // Descending order reverses the ascending result over the key's stretch.
    if (!ascending && k.count > 1) {
        // Every array is reversed over the key column's stretch, so that the
        // rows stay together even when a companion's empty cells differ.
        if (k.count == 2) {
            set.swap(0, 1);
            ml_status_set_message(status, kDone);
        } else {
            // The key's masks must show the sorted order before reversalStretch reads them.
            putMasksBack();
            int start = 0, end = 0;
            // The mask copies in set are reversed along with the values, and the write-back below
            // stores the result.
            reversalStretch(k.masks, k.count, start, end);
            for (int c = 0; c < set.n; ++c) reverseValues(set.cols[c], start, end);
        }
    }
    putMasksBack();
    succeed(status);
}

// Returns 0 for a usable column and -1 otherwise. A bad range is repaired, not rejected.
int ml_vector_check(vector_t* column) {
    if (column == nullptr) return -1;
    // id must be at least 1, and the other identifiers must not be negative.
    if (column->id < 1 || column->x_id < 0 || column->partner_id < 0 || column->companion_id < 0 ||
        column->renumber_mark < 0)
        return -1;
    // The buffer is one unit longer than the field, so the format is terminated even when the
    // field is full.
    char16_t format[ML_VECTOR_FORMAT_LEN + 1];
    std::memcpy(format, column->format, sizeof column->format);
    format[ML_VECTOR_FORMAT_LEN] = u'\0';
    if (ml_parse_format(format, nullptr, nullptr) != 0) return -1;
    // The range is checked only after count is known to be valid. A first that is not below last
    // resets the range to all points.
    if (column->count < 1 || column->count > ML_VECTOR_MAX) return -1;
    if (!(column->range_first >= 0 && column->range_last <= column->count - 1 &&
          column->range_first < column->range_last))
        resetRange(column);
    return 0;
}

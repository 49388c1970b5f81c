#pragma once
// Columns: a named, labelled array of doubles with one mask byte per point.
//
// vector_t begins with the 304-byte header that document files store byte for
// byte (ml_vector_store_header / ml_vector_load_header). The two owned arrays
// are run-time members after the stored image; their 4-byte slots inside the
// image (offsets 292 and 296) stay zero.
//
// Records are plain: copying a vector_t by assignment shares its arrays. Use
// ml_vector_dup to copy a column and ml_vector_delete to release one.

#include <cstddef>
#include <cstdint>

#include "libmath/ml_status.h"

inline constexpr int ML_VECTOR_MAX = 8192;         //!< most points a column holds
inline constexpr int ML_VECTOR_HEADER_SIZE = 304;  //!< stored header bytes
inline constexpr int ML_VECTOR_NAME_LEN = 16;      //!< name field units (15 characters)
inline constexpr int ML_VECTOR_LABEL_LEN = 32;     //!< label field units (31 characters)
inline constexpr int ML_VECTOR_FORMAT_LEN = 16;    //!< format field units (15 characters)
inline constexpr int ML_VECTOR_FORMULA_LEN = 64;   //!< formula field units (63 characters)
inline constexpr int ML_SORT_MAX_COLUMNS = 26;     //!< columns a sort handles at most

// Roles (upper four bits of vector_t::role).
inline constexpr uint8_t ML_ROLE_X = 0x10;            //!< X column
inline constexpr uint8_t ML_ROLE_Y = 0x20;            //!< Y column
inline constexpr uint8_t ML_ROLE_X_COMPANION = 0x30;  //!< attached to an X column
inline constexpr uint8_t ML_ROLE_Y_COMPANION = 0x40;  //!< attached to a Y column

// Mask byte values (lower four bits).
inline constexpr uint8_t ML_MASK_NONE = 0x0;    //!< an ordinary point
inline constexpr uint8_t ML_MASK_MASKED = 0x1;  //!< kept and shown, left out of fitting
inline constexpr uint8_t ML_MASK_EMPTY = 0xF;   //!< no value yet (255 written)

// Heading modes (upper four bits of vector_t::heading_mode).
inline constexpr uint8_t ML_HEADING_LABEL = 0x00;  //!< show the label
inline constexpr uint8_t ML_HEADING_NAME = 0x10;   //!< show the name
inline constexpr uint8_t ML_HEADING_BOTH = 0x20;   //!< show both

struct vector_t {
    // ---- stored image (304 bytes) ----
    int32_t id;             //!< identifier within the document; valid columns have id >= 1
    int32_t x_id;           //!< for a Y column: id of its X column; 0 = none
    int32_t partner_id;     //!< matching column in the other table; 0 = none
    int32_t companion_id;   //!< attached column; 0 = none
    int32_t renumber_mark;  //!< scratch mark of the id renumbering when saving
    uint8_t role;           //!< upper four bits: ML_ROLE_*; lower four carried along
    uint8_t reserved0;      //!< zero
    char16_t name[ML_VECTOR_NAME_LEN];        //!< short name ("A"), zero-terminated
    char16_t label[ML_VECTOR_LABEL_LEN];      //!< caption ("V (V)"), zero-terminated
    char16_t format[ML_VECTOR_FORMAT_LEN];    //!< display format ("%.3f")
    char16_t formula[ML_VECTOR_FORMULA_LEN];  //!< last formula applied; empty otherwise
    uint8_t reserved1[2];                     //!< zero
    int32_t count;                            //!< number of points, 1..8192 in a valid column
    int32_t range_first;                      //!< first index of the current range
    int32_t range_last;                       //!< last index of the current range
    uint32_t values_slot;  //!< place of the values pointer in the image; always 0
    uint32_t masks_slot;   //!< place of the masks pointer in the image; always 0
    uint8_t status;        //!< lower four bits 0xF: never held data (255 new); 0: holds data
    uint8_t heading_mode;  //!< upper four bits: ML_HEADING_*
    uint8_t reserved2[2];  //!< zero
    // ---- run-time (not stored) ----
    double* values;  //!< count values, owned
    uint8_t* masks;  //!< count mask bytes, owned
};

static_assert(offsetof(vector_t, x_id) == 4);
static_assert(offsetof(vector_t, partner_id) == 8);
static_assert(offsetof(vector_t, companion_id) == 12);
static_assert(offsetof(vector_t, renumber_mark) == 16);
static_assert(offsetof(vector_t, role) == 20);
static_assert(offsetof(vector_t, name) == 22);
static_assert(offsetof(vector_t, label) == 54);
static_assert(offsetof(vector_t, format) == 118);
static_assert(offsetof(vector_t, formula) == 150);
static_assert(offsetof(vector_t, count) == 280);
static_assert(offsetof(vector_t, range_first) == 284);
static_assert(offsetof(vector_t, range_last) == 288);
static_assert(offsetof(vector_t, values_slot) == 292);
static_assert(offsetof(vector_t, masks_slot) == 296);
static_assert(offsetof(vector_t, status) == 300);
static_assert(offsetof(vector_t, heading_mode) == 301);
static_assert(offsetof(vector_t, values) == ML_VECTOR_HEADER_SIZE);

// Writes the 304-byte stored image of the header (array slots zero).
void ml_vector_store_header(const vector_t& column, uint8_t out[ML_VECTOR_HEADER_SIZE]);
// Fills the header fields from a stored image; the record's arrays and their
// pointers are not touched. Text fields are forced to end within their capacity.
void ml_vector_load_header(vector_t& column, const uint8_t in[ML_VECTOR_HEADER_SIZE]);

// Creates a column of `count` points (1..8192) on a record without values:
// zeroes the record, allocates the arrays (contents unset), sets range 0..count-1,
// role 0x20, id, name (up to 15 characters; null = none) and format "%.3f".
// Fails: "Data size outside limits." (count, or the record holds values),
// "Insufficient memory".
void ml_vector_create(vector_t* column, int count, int id, const char16_t* name, ml_status& status);

// Releases the arrays and zeroes the record; a record without values only gets
// count 0. Fails: "Invalid column." (no record).
void ml_vector_delete(vector_t* column, ml_status& status);

// Appends a point with mask byte 0; the column needs both arrays and 0..8191 points.
// Returns the index of the new point (-1 on failure).
// Fails: "Invalid column.", "Data size outside limits.", "Insufficient memory".
int ml_vector_add(vector_t* column, double value, ml_status& status);

// Inserts a point after `index` (-1 puts it first); accepts a column of 8192
// points. Fails: "Invalid column.", "Data size outside limits.",
// "Invalid column index.", "Insufficient memory". Returns the new point's index.
int ml_vector_insert(vector_t* column, int index, double value, ml_status& status);

// Removes points first..last (either order), both included. Removing every point
// zeroes the record. Returns the new last index (-1 when empty or on failure).
// Fails: "Invalid column." (no record, no values, an index outside the column),
// "Insufficient memory".
int ml_vector_rem(vector_t* column, int first, int last, ml_status& status);

// Makes `dest` a copy of `source`: count, values, masks and header (not the
// formula). Both need values and 1..8192 points.
// Fails: "Invalid column.", "Data size outside limits.", "Insufficient memory".
void ml_vector_dup(vector_t* dest, const vector_t* source, ml_status& status);

// Copies the header fields that ml_vector_dup copies (ids, links, renumber mark,
// name, label, format, status byte, role, range, heading mode), without count,
// arrays or formula.
void ml_vector_copy_header(vector_t* dest, const vector_t* source);

// Reverses the values over the stretch between the first and the last point
// that hold values (see the implementation for the exact rule); masks stay.
// Fails: "Invalid column.", "Data size outside limits." (count outside 1..8192).
void ml_vector_rev(vector_t* column, int count, ml_status& status);

// Sorts `column_count` (1..26) columns by the values of columns[key] over
// indices 0..last (last < 1 or beyond the key column: the key's last index).
// companions[i] = 1 moves column i along with the key (null: none). Only values
// move. Fails: "Invalid column.", "Invalid column size.",
// "Vector sorting limit reached.", "Insufficient memory".
void ml_vector_sort(vector_t* columns, int column_count, int key, int ascending,
                    const uint8_t* companions, int last, ml_status& status);

// Validates a header read from a file: -1 when id < 1, a link field is negative,
// the format fails ml_parse_format, or count is outside 1..8192; resets an
// improper range to the whole column. Returns 0 when valid. No status record.
int ml_vector_check(vector_t* column);

// Sets a text field (name, label, format, formula) from `text`, cut to fit.
void ml_vector_set_text(char16_t* field, int capacity, const char16_t* text);

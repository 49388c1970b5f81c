#pragma once
// ASCII exchange: delimited text files into columns and columns into text files.
//
// Both routines follow the libmath status convention (libmath/ml_status.h):
// they return at once when status.code is set, set it while they work, clear
// it on success and leave it set with the error text in status.message on
// failure ("   [fl_import_asciiv]" or "   [fl_export_asciiv]" appended while
// the libfile trace switch is on).

#include <cstdint>
#include <string_view>

#include "libmath/ml_status.h"
#include "libmath/ml_vector.h"

inline constexpr int FL_MAX_COLUMNS = 26;                //!< columns a text file exchanges at most
inline constexpr int FL_MAX_ROWS = 8192;                 //!< data rows read at most
inline constexpr int FL_LOG_CAPACITY = 1024;             //!< units of the import log text
inline constexpr int FL_FIELD_MAX = 31;                  //!< characters of one field or title
inline constexpr int64_t FL_IMPORT_MIN_SIZE = 5;         //!< smallest file the import reads (bytes)
inline constexpr int64_t FL_IMPORT_MAX_SIZE = 13205503;  //!< largest one

// The delimiters the program offers.
inline constexpr char16_t FL_DELIMITER_TAB = 9;
inline constexpr char16_t FL_DELIMITER_SEMICOLON = 59;
inline constexpr char16_t FL_DELIMITER_SPACE = 32;

// Reads the delimited text file `path` into `columns` (an array of
// `column_count` records, 1..26).
//
// The first `rows_to_skip` lines are skipped (and appended to `log_text`, when
// given, while it stays below FL_LOG_CAPACITY units; the log first receives
// "[dd/mm/yyyy hh:mm:ss]\r\n" + path + "\r\n"). With `read_titles` set, the next
// line gives the columns' labels in order (titles of 1..31 characters; an empty
// or longer title ends the labels). Then each line is a row of delimited
// numbers (leading blanks and tabs skipped, runs of delimiters count as one):
// field k of row r goes to columns[k] at index r, mask byte 0, overwriting a
// point inside the column and appending one beyond it; the columns that receive
// the first row must hold values. Each column takes the display format that
// ml_number_to_text chooses for its values (scientific once one value needs it).
// The data end at the end of the file, at a line of fewer than 4 or more than
// 830 characters (line feed included), at a line without fields, or after 8192
// rows. On success every column of the count gets status byte 0 and, when fewer
// than the first column's old count but more than 2 rows were read, every column
// is cut to the rows read.
//
// A field is one digit, or a number of 2..31 characters in the standard
// notation (what follows the number is ignored; a text that does not start
// with a number reads as 0). An empty field, any other single character, a
// longer field, an infinite or NaN value or a range error fails the import.
// A row with fewer fields than columns leaves the missing points as they were;
// a missing point beyond a column's end becomes an empty cell (mask byte 255),
// so that every value stays in its row, and on success every column that
// holds values has at least as many points as rows were read.
//
// Returns the number of data rows read (also in `*rows_read`), 0 on failure.
// `columns_read` (may be null) receives the number of columns that received a
// value: the most fields a data row gave, at most `column_count` (0 on failure).
// Failures: "Invalid column." (no columns or no rows_read; a column receiving
// the first row holds no values), "Data size outside limits." (column count;
// file size outside 5..13205503 bytes; first row without fields or with more
// fields than columns), "Cannot open file.", "Data format not valid." (a bad
// field; a first data row missing, shorter than 4 or longer than 830
// characters). Columns keep what they received before a failure.
int fl_import_asciiv(vector_t* columns, std::u16string_view path, int column_count, int* rows_read,
                     char16_t* log_text, char16_t delimiter, int rows_to_skip, int read_titles,
                     ml_status& status, int* columns_read = nullptr);

// Writes `column_count` columns (1..26, each with 1..8192 points, all of the
// first column's count) to the text file `path` (replaced only by the complete
// new file, through fl_save.h), UTF-8 with CR LF
// line ends: a line of the labels, each followed by the delimiter (the last by
// the line end), then one line per row: each value printed with its column's
// display format through the safe number formatter, nothing for an empty cell
// (mask byte 255), each followed by the delimiter (the last by the line end).
// The message becomes "Data writing..." and stays so on success.
// Returns the number of rows written, 0 on failure.
// Failures: "Invalid column." (no columns, count outside 1..26, a column without
// arrays), "Invalid column dimension." (a count outside 1..8192 or unlike the
// first's), "Cannot open file." (no new file can be made there), "Cannot write
// file." (the file could not be written completely: a file of that name
// stays as it was).
int fl_export_asciiv(std::u16string_view path, const vector_t* columns, int column_count,
                     char16_t delimiter, ml_status& status);

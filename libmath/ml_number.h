#pragma once
// Number text: the one rule by which values become text everywhere, the
// parsing of numbers and display formats, and the rounding of axis limits.

#include <string>
#include <string_view>

#include "libmath/ml_status.h"

// The default display format, used in place of any format the safe formatter refuses.
inline constexpr char16_t ML_DEFAULT_FORMAT[] = u"%.3f";

// True when `format` is a format the safe formatter accepts: exactly one
// floating conversion "%" [flags -+ #0] [width] ["." precision] one of
// f F e E g G (width and precision at most two digits each), optionally with
// literal text around it in which a percent sign is written "%%".
bool ml_format_is_safe(std::u16string_view format);

// The safe number formatter: prints `value` with `format` when it is safe, else
// with "%.3f". Always locale-independent (decimal point "."). The result is
// what printf would print (this platform's "inf", "-inf", "nan").
std::u16string ml_format_number(std::u16string_view format, double value);
// The same into a buffer of `capacity` units (>= 1), cut to fit and terminated.
// Returns the length written.
int ml_format_number(std::u16string_view format, double value, char16_t* out, int capacity);

// Writes `value` as text with the process-wide fixed format when
// 1e-4 < |value| < 1e4 or value is 0, else with the scientific format, then tidies
// it (ml_tidy_number). `capacity` must be 1..256 (else 0 is returned and nothing
// written). `format_out` (capacity ML_FORMAT_CAPACITY, may be null) receives the
// format used and `kind_out` (may be null) 0 for fixed, 1 for scientific; a
// nonzero value whose fixed text reads back as 0 reports the scientific format.
// Sets status.code to 0 when a status is given. Returns the text's length.
int ml_number_to_text(double value, char16_t* text, int capacity, char16_t* format_out,
                      int* kind_out, ml_status* status);
// Convenience: the text alone.
std::u16string ml_number_to_text(double value);

// Shortens a printed number in place (texts of 2..64 characters): an infinite
// value becomes U+221E, a NaN "?"; a zero value "0"; trailing zeros of the
// mantissa and leading zeros of the exponent go ("1.50000e+05" -> "1.5e+5").
// Returns the new length, or 0 when the text was left unchanged or replaced by a symbol.
int ml_tidy_number(char16_t* text);

// The value of a decimal number: "" gives 0; a one-character text gives its
// character code minus that of "0"; otherwise the standard conversion (leading
// blanks skipped, locale-independent). `overflow` (may be null) is set to 1 on a
// range error or an infinite result, else 0; `end` (may be null) receives the
// first character not used.
double ml_parse_double(const char16_t* text, int* overflow, const char16_t** end);

// Reads a display format "%" [digits] ["." digits] conversion. Returns -1 for no
// text, fewer than 3 or more than 16 characters, or a first character other than
// "%"; else 0 with the digits before and after the point (0 when absent; a
// number above ML_FORMAT_DIGITS_MAX reads as ML_FORMAT_DIGITS_MAX).
inline constexpr int ML_FORMAT_DIGITS_MAX = 999999999;
int ml_parse_format(const char16_t* format, int* int_digits, int* decimals);

// Removes every white-space character of a text of 1..4096 characters in place.
// Returns the number removed.
int ml_strip_blanks(char16_t* text);

// Replace a value by a nearby number with few significant digits, for axis
// limits: one significant digit below 10, an integer from 10 on.
void ml_round_down(double& value);
void ml_round_up(double& value);

// UTF-16 helpers for the fixed text fields of stored records.
// Length of a zero-terminated text within `capacity` units (capacity when unterminated).
int ml_u16_len(const char16_t* text, int capacity);
// Copies `text` into `field` of `capacity` units, cut to capacity - 1, terminated.
void ml_u16_copy(char16_t* field, int capacity, std::u16string_view text);
// The field's text, cut at its capacity when it has no terminator.
std::u16string ml_u16_field(const char16_t* field, int capacity);
// UTF-8 <-> UTF-16 for the program's own messages and files (invalid UTF-8 bytes
// become U+FFFD).
std::string ml_to_utf8(std::u16string_view text);
std::u16string ml_from_utf8(std::string_view text);

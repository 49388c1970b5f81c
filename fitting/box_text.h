#pragma once
// How the fitting dialogs turn values into the texts of their edit boxes and
// read them back. The dialogs keep their values as box texts, as a user sees
// and types them: a value shown in a box and read again is the value of its
// text, rounded by the display format. The logic classes of this folder go
// through these helpers so that a computation started from a box gives the
// same digits as the dialog.

#include <QString>

namespace fitting {

// The text of `value` printed with a printf format (through the safe number
// formatter) and shortened by ml_tidy_number ("%.5e" of 0.7605 -> "7.605e-1").
QString formatTidy(const char16_t* format, double value);

// The text of `value` printed with a printf format, not shortened.
QString formatPlain(const char16_t* format, double value);

// The libmath number rule (ml_number_to_text): the process fixed format when
// 1e-4 < |value| < 1e4 or value = 0, else the scientific one, then tidied; at
// most `capacity` - 1 characters (31 by default).
QString numberText(double value, int capacity = 32);

// The text that puts `value` into a real-number box exactly: "%.17g", at
// most 24 characters, which readRealBox turns back into the same double.
QString exactText(double value);

// A real-number box read back: a text of 1 to 29 characters is converted with
// ml_parse_double (a one-character text gives its character code minus that
// of "0"); any other text reads as 0.
double readRealBox(const QString& text);

// A real-number box read back for a range check: as readRealBox, but NaN
// when the text is not a number ("1..2", "-", "1,5"), so that every check
// refuses it instead of taking it for 0. An empty text and one of 30
// characters or more still read as 0.
double readRealBoxChecked(const QString& text);

// A digits-only box read back as an integer: its digits, 0 when it is empty or
// holds anything but digits (or more than 9 of them).
int readDigitsBox(const QString& text);

// What typing `typed` into a real-number box (RealEdit) leaves in it: digits,
// ".", ",", "+", "-", "e" and "E" pass, other letters and "/" and "*" are
// dropped, every other character is kept; the box then holds at most `limit`
// characters.
QString typeIntoRealBox(const QString& typed, int limit);

// What typing `typed` into a digits-only box leaves in it: its digits, at most
// `limit` of them.
QString typeIntoDigitsBox(const QString& typed, int limit);

}  // namespace fitting

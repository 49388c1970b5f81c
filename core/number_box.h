#pragma once
// The real-number boxes of the dialogs (RealEdit): which typed characters
// they keep, and whether what a box holds is a number at all. A box that
// holds no number must refuse its dialog's Apply instead of being read as 0.

#include <QChar>
#include <QString>

// A real-number box keeps digits, ".", ",", "+", "-", "e" and "E", drops the
// other letters and "/" and "*", and keeps every other character (blanks,
// other punctuation), as typing into it would.
bool realBoxKeeps(QChar c);

// What typing (or pasting) `typed` into a real-number box leaves in it: the
// kept characters, at most `limit` of them.
QString filterRealBoxText(const QString& typed, int limit);

// True when `text` is one whole decimal number with a finite value, blanks
// around it allowed ("1.5e-3", " -2 "); false for "", "1..2", "1,5", "-",
// "1e". A one-character text must be a digit. `value` (may be null)
// receives the number.
bool isNumberText(const QString& text, double* value = nullptr);

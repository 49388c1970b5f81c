#pragma once
// The "F&unctions", "&Constants" and angle-unit menu items that the console
// and Set Column Values share. Functions insert their name with "()" and put
// the caret between the parentheses ("pow(,)": before the comma); constants
// insert their name with the caret after it.

#include <QString>
#include <functional>

class QMenu;
class QObject;

// `insert` receives the text and how many characters the caret goes back.
using InsertText = std::function<void(const QString& text, int caretBack)>;

void fillFunctionsMenu(QMenu* menu, const InsertText& insert);
void fillConstantsMenu(QMenu* menu, const InsertText& insert);

// Three checkable items for radian, degree and gradian (captions as given),
// the one of `current` checked; `choose` receives 0, 1 or 2.
void fillAngleUnitItems(QMenu* menu, const char* const captions[3], int current,
                        const std::function<void(int)>& choose);

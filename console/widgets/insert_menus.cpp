/*
 * Builds Qt menu actions that insert function or constant text into an editor through a
 * caller-supplied callback, and a checkable, exclusive group of three angle-unit items. Each table
 * row pairs a menu caption with the text to insert and a caret offset. The template fill turns
 * every row into an action whose lambda holds its own copies of the text, the offset and the
 * callback.
 */
#include "console/widgets/insert_menus.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

struct Insertion {
    const char* menuText;
    const char* text;
    int caretBack;  //!< characters between the caret and the end of the text
};

const Insertion kFunctions[] = {
    {"&exp", "exp()", 1},  {"&ln", "ln()", 1},    {"&sqrt", "sqrt()", 1}, {"&pow", "pow(,)", 2},
    {"sin", "sin()", 1},   {"cos", "cos()", 1},   {"tan", "tan()", 1},    {"asin", "asin()", 1},
    {"acos", "acos()", 1}, {"atan", "atan()", 1}, {"&abs", "abs()", 1},   {"&ceil", "ceil()", 1},
    {"&int", "int()", 1},
};

const Insertion kConstants[] = {
    {"PI\t3.14159...", "pi", 0},    {"Electron charge\t_q", "_q", 0},
    {"Electron mass\t_m", "_m", 0}, {"Boltzmann\t_k", "_k", 0},
    {"Planck\t_h", "_h", 0},        {"Light Celerity\t_c", "_c", 0},
    {"Permittivity\t_e", "_e", 0},  {"Avogadro\t_n", "_n", 0},
};

template <size_t N>
void fill(QMenu* menu, const Insertion (&items)[N], const InsertText& insert) {
    for (const Insertion& item : items) {
        const QString text = QString::fromLatin1(item.text);
        const int back = item.caretBack;
        // The lambda captures by value, so it keeps working after the caller's callback object and
        // this loop's locals are gone. Passing the menu as the context object ends the connection
        // when the menu is destroyed.
        menu->addAction(QMenu::tr(item.menuText), menu, [insert, text, back] { insert(text, back); });
    }
}

}  // namespace

void fillFunctionsMenu(QMenu* menu, const InsertText& insert) { fill(menu, kFunctions, insert); }

void fillConstantsMenu(QMenu* menu, const InsertText& insert) { fill(menu, kConstants, insert); }

void fillAngleUnitItems(QMenu* menu, const char* const captions[3], int current,
                        const std::function<void(int)>& choose) {
    // The group is parented to the menu, so it is deleted with it. A QActionGroup is exclusive by
    // default, so checking one unit unchecks the others.
    auto* group = new QActionGroup(menu);
    for (int u = 0; u < 3; ++u) {
        QAction* a = menu->addAction(QMenu::tr(captions[u]), menu, [choose, u] { choose(u); });
        a->setCheckable(true);
        a->setChecked(u == current);
        a->setData(u);
        group->addAction(a);
    }
}

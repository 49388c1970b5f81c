#pragma once
// Windows wide enough for their title: a title bar shows its text only as
// far as the window is wide, and a shortened title ("Junctiom…meter 3*")
// tells the user nothing.

#include <QString>

class QMessageBox;
class QWidget;

// The width a window needs to show `title` whole in its title bar: the text
// in a bold version of the window's font, with room for the window's icon,
// its buttons and margins.
int titleBarWidth(const QWidget& window, const QString& title);

// Makes a message box at least as wide as its title needs.
void widenForTitle(QMessageBox& box);

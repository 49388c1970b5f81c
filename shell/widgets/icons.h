#pragma once
// Toolbar and menu icons: the desktop icon theme's standard names where one
// fits the command, else (and when the theme lacks it) a small drawing of our
// own, made at every size a toolbar asks for so that it stays sharp on
// high-density screens.

#include <QIcon>

#include "shell/commands.h"

// Without a desktop icon theme (a plain X server, a minimal desktop), the
// standard names are looked up in Adwaita when it is installed. Call once
// after the application object exists.
void InitIconTheme();

// The icon of a command; a null icon for commands shown without one.
QIcon CommandIcon(Cmd cmd);

// The program's own icon (the window icon and the About box).
QIcon ApplicationIcon();

// The theme name a command's icon is looked up by (empty: always drawn).
QString CommandIconThemeName(Cmd cmd);

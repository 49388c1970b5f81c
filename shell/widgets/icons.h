#pragma once
// Toolbar and menu icons: a small drawing of our own for every toolbar
// command, made at every size a toolbar asks for so that it stays sharp on
// high-density screens; the desktop icon theme's standard names for the
// commands we draw no icon for.

#include <QIcon>

#include "shell/commands.h"

// Without a desktop icon theme (a plain X server, a minimal desktop), the
// standard names are looked up in Adwaita when it is installed. Call once
// after the application object exists.
void initIconTheme();

// The icon of a command; a null icon for commands shown without one.
QIcon commandIcon(Cmd cmd);

// The program's own icon (the window icon and the About box).
QIcon applicationIcon();

// The theme name a command's icon is looked up by when we draw none for it.
QString commandIconThemeName(Cmd cmd);

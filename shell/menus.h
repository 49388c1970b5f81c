#pragma once
// The texts of the commands and the layout of the menus, toolbars and
// accelerators. The main window builds its widgets from these tables.
//
// Three menu bars: one while no document window is active (no document
// open), one while a datasheet window is active, one while a graph window is
// active.

#include <QString>
#include <QStringList>
#include <vector>

#include "shell/commands.h"

// The caption, status-bar prompt and tooltip of a command.
struct CommandText {
    QString menuText;  //!< with "&" mnemonics, without the accelerator ("&New")
    QString prompt;    //!< status-bar prompt
    QString tooltip;   //!< toolbar tooltip
};

// The texts of a command.
CommandText commandTexts(Cmd cmd);

// The accelerator table of the main window, in order; a key listed twice
// belongs to its first command. Keys in QKeySequence's portable text form.
struct Accelerator {
    QString key;
    Cmd cmd;
};
const std::vector<Accelerator>& acceleratorTable();

// The keys of a command, primary key first, each key only for the first
// command that claims it in the table.
QStringList commandKeys(Cmd cmd);

enum class MenuKind {
    NoDocument,  //!< no document window active
    Datasheet,   //!< a datasheet or fit datasheet window active
    Graph,       //!< a graph window active
};

struct MenuItem {
    enum class Kind {
        Command,      //!< one command
        Separator,    //!< a line
        Submenu,      //!< `caption` with `children`
        RecentFiles,  //!< the recent-file list ("Recent File", greyed, when empty)
    };
    Kind kind = Kind::Command;
    Cmd cmd = Cmd::FileNew;
    QString caption;
    std::vector<MenuItem> children;
};

// The menu bar for a kind of active window: its top-level menus (submenus).
std::vector<MenuItem> menuBarItems(MenuKind kind);

// Every command a menu bar lists (submenus included), in order.
std::vector<Cmd> menuCommands(const std::vector<MenuItem>& menu);

// The three toolbars.
enum class ToolBarKind { Standard, Data, Graph };
struct ToolBarSpec {
    QString title;                //!< window text: "Standard", "Data", "Graph"
    Cmd toggle;                   //!< the command that shows and hides it
    std::vector<MenuItem> items;  //!< commands and separators
};
std::vector<ToolBarSpec> toolBars();

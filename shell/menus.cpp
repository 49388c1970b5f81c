/*
 * Holds the command texts, accelerators, menu bars and toolbars as plain data values that the main
 * window turns into widgets. Helpers in the anonymous namespace build single MenuItem values and
 * the shared File, Edit, View, Help and Calculation menus, and menuBarItems puts them together for
 * each MenuKind. commandTexts gives each Cmd its menu text, prompt and tooltip through text().
 * commandKeys reads acceleratorTable in order, gives each key only to its first command and then
 * moves a Ctrl+letter key to the front. The only shared state is the accelerator table, a
 * function-local static built on first use.
 */
#include "shell/menus.h"

#include <algorithm>

namespace {

// Builds a command's three texts. The prompt is stored as given, including any part after "\n".
// Without an explicit tooltip, the tooltip comes from the menu text: every '&' is removed and a
// trailing "..." is cut, so "&Open..." gives "Open" and "P&rint Setup..." gives "Print Setup".
CommandText text(const char* menu, const char* prompt, const char* tooltip = nullptr) {
    CommandText t;
    t.menuText = QString::fromUtf8(menu);
    t.prompt = QString::fromUtf8(prompt);
    if (tooltip != nullptr) {
        t.tooltip = QString::fromUtf8(tooltip);
    } else {
        t.tooltip = t.menuText;
        t.tooltip.remove(u'&');
        if (t.tooltip.endsWith(QLatin1String("..."))) t.tooltip.chop(3);
    }
    return t;
}

// Sets only kind and cmd; caption and children stay empty, which a command entry does not use.
MenuItem command(Cmd cmd) {
    MenuItem item;
    item.kind = MenuItem::Kind::Command;
    item.cmd = cmd;
    return item;
}

// cmd keeps its default of FileNew, but menuCommands collects only Command items, so a separator
// never adds a command.
MenuItem separator() {
    MenuItem item;
    item.kind = MenuItem::Kind::Separator;
    return item;
}

// A placeholder for the list of recent files; its RecentFile1 to RecentFile4 commands are not
// items here, so menuCommands never reports them.
MenuItem recentFiles() {
    MenuItem item;
    item.kind = MenuItem::Kind::RecentFiles;
    return item;
}

// The children are moved into the item; a submenu's own cmd stays at its default and is ignored
// because its kind is Submenu.
MenuItem submenu(const char* caption, std::vector<MenuItem> children) {
    MenuItem item;
    item.kind = MenuItem::Kind::Submenu;
    item.caption = QString::fromUtf8(caption);
    item.children = std::move(children);
    return item;
}

// All three menu bars end with this same Help menu.
MenuItem helpMenu() {
    return submenu("&Help", {command(Cmd::HelpWindow), command(Cmd::HelpContents), separator(),
                             command(Cmd::About)});
}

// Without a document the menu has no Save, Save As, export, Print or Print Preview entries, but it
// keeps Print Setup and the recent files. exportCmd lets the datasheet bar offer ExportData and
// the graph bar ExportGraph in the same slot.
MenuItem fileMenu(bool document, Cmd exportCmd) {
    if (!document)
        return submenu("&File", {command(Cmd::FileNew), command(Cmd::FileOpen),
                                 command(Cmd::FileClose), separator(), command(Cmd::PrintSetup),
                                 separator(), recentFiles(), separator(), command(Cmd::AppExit)});
    return submenu("&File", {command(Cmd::FileNew), command(Cmd::FileOpen), command(Cmd::FileClose),
                             separator(), command(Cmd::FileSave), command(Cmd::FileSaveAs),
                             separator(), command(exportCmd), separator(), command(Cmd::Print),
                             command(Cmd::PrintPreview), command(Cmd::PrintSetup), separator(),
                             recentFiles(), separator(), command(Cmd::AppExit)});
}

// EditCut is missing from this menu and from every other menu and toolbar built here; it can be
// reached only through its accelerators.
MenuItem editMenu() {
    return submenu("&Edit", {command(Cmd::EditUndo), command(Cmd::EditRedo), separator(),
                             command(Cmd::EditCopy), command(Cmd::EditPaste)});
}

// The graph flag inserts PV Performances between Fit Report and Note, so the datasheet and graph
// View menus differ only in that entry.
MenuItem viewMenu(bool graph) {
    std::vector<MenuItem> items = {
        submenu("&Graph", {command(Cmd::ViewGraph), command(Cmd::ViewConductance), separator(),
                           command(Cmd::ViewResiduals), command(Cmd::ViewSemiLog)}),
        command(Cmd::ViewDatasheet), command(Cmd::ViewFitDatasheet), separator(),
        command(Cmd::ViewFitReport)};
    if (graph) items.push_back(command(Cmd::ViewPvPerformances));
    items.push_back(command(Cmd::ViewNote));
    items.push_back(separator());
    items.push_back(command(Cmd::ToggleOutput));
    items.push_back(command(Cmd::ToggleConsole));
    return submenu("&View", std::move(items));
}

// Shared unchanged by the datasheet and graph menu bars.
MenuItem calculationMenu() {
    return submenu("&Calculation", {command(Cmd::CalculateIV), command(Cmd::FitCurve)});
}

}  // namespace

// Each Cmd gets its texts from one case. Count_, and any value outside the listed cases, leaves
// the switch and returns an empty CommandText.
CommandText commandTexts(Cmd cmd) {
    switch (cmd) {
        case Cmd::FileNew:
            return text("&New", "Create a new document\nNew");
        case Cmd::FileOpen:
            return text("&Open...", "Open an existing document or an ASCII data file\nOpen");
        case Cmd::PrintSetup:
            return text("P&rint Setup...", "Change the printer and printing options");
        // The four recent-file slots share one text; the file names come from elsewhere.
        case Cmd::RecentFile1:
        case Cmd::RecentFile2:
        case Cmd::RecentFile3:
        case Cmd::RecentFile4:
            return text("Recent File", "Open this document");
        case Cmd::AppExit:
            return text("E&xit", "Quit the application; prompts to save documents");
        case Cmd::HelpContents:
            return text("&Contents (PDF)", "Open the user guide");
        // An explicit tooltip is given because the derived one would be "Contents", the same as
        // the PDF entry's.
        case Cmd::HelpWindow:
            return text("&Contents", "Show the help pages with their contents and search\nHelp",
                        "Help");
        case Cmd::About:
            return text("&About Junctiometer", "Display program information and version");
        case Cmd::Duplicate:
            return text("&Duplicate", "Create a copy of the active document");
        case Cmd::CopyFormat:
            return text("Copy &Format", "Copy the appearance of the active graph");
        case Cmd::PasteFormat:
            return text("Paste F&ormat", "Apply the copied appearance to the active graph");
        case Cmd::FileClose:
            return text("&Close", "Close the active document");
        case Cmd::FileSave:
            return text("&Save", "Save the active document\nSave");
        case Cmd::FileSaveAs:
            return text("Save &As...", "Save the active document with a new name");
        case Cmd::ExportData:
            return text("&Export Data...", "Write the data columns to an ASCII file");
        case Cmd::ExportGraph:
            return text("&Export Graph...", "Write the graph to an image file");
        case Cmd::Print:
            return text("&Print...", "Print the active window");
        case Cmd::PrintPreview:
            return text("Print Pre&view", "Show the pages as they will be printed");
        case Cmd::EditUndo:
            return text("&Undo", "Undo the last change of the data\nUndo");
        case Cmd::EditRedo:
            return text("&Redo", "Redo the change just undone\nRedo");
        case Cmd::EditCopy:
            return text("&Copy", "Copy the selection to the clipboard\nCopy");
        case Cmd::EditPaste:
            return text("&Paste", "Paste the clipboard into the datasheet\nPaste");
        case Cmd::EditCut:
            return text("Cu&t", "Cut the selection to the clipboard\nCut");
        // The menu says "Capacitance", but the prompt and tooltip call this command the graph
        // window. An explicit tooltip is needed because the derived one would be "Capacitance".
        case Cmd::ViewGraph:
            return text("&Capacitance", "Show the graph window\nGraph Window", "Graph Window");
        case Cmd::ViewConductance:
            return text("Con&ductance", "Show the conductance graph");
        case Cmd::ViewResiduals:
            return text("&Residuals",
                        "Show the residuals of the fit against voltage\nResiduals", "Residuals");
        case Cmd::ViewSemiLog:
            return text("&Semi-log |I|",
                        "Show |I| on a logarithmic axis with the fitted diodes\nSemi-log |I|",
                        "Semi-log |I|");
        case Cmd::ViewDatasheet:
            return text("&Datasheet", "Show the datasheet window");
        case Cmd::ViewFitDatasheet:
            return text("&Fit Datasheet", "Show the datasheet of the fitted curve");
        case Cmd::ViewFitReport:
            return text("Fit &Report", "Show the report of the current fit");
        case Cmd::ViewNote:
            return text("&Note...", "Show the note of the document");
        case Cmd::ViewPvPerformances:
            return text("&PV Performances",
                        "View Photovoltaic Performances\nPhotovoltaic Performances",
                        "Photovoltaic Performances");
        case Cmd::CalculateIV:
            return text("&Calculate I(V)...", "Calculate a characteristic from the model");
        case Cmd::FitCurve:
            // The explicit tooltip "Fit" replaces the derived "Fit I(V) Curve".
            return text("&Fit I(V) Curve...", "Fit Data\nFit", "Fit");
        case Cmd::InsertRow:
            return text("Insert Ro&w", "Insert a row after the selection");
        case Cmd::DeleteRow:
            return text("D&elete Row", "Delete the selected rows");
        case Cmd::AppendRows:
            return text("Append &Rows...", "Append rows at the end of the columns");
        case Cmd::ImportAscii:
            return text("Import ASCII...", "Read the data columns from an ASCII file\nImport ASCII",
                        "Import ASCII");
        case Cmd::ImportAsciiDialog:
            // The menu text has a mnemonic and an ellipsis. Its tooltip differs from the short
            // name after "\n" in the prompt.
            return text("Import ASCII Dialo&g...",
                        "Read the data columns from an ASCII file, with options\nImport ASCII "
                        "Dialog",
                        "Import ASCII with Options");
        case Cmd::SetColumnValues:
            return text("Set Column &Values...", "Compute the column's values from a formula");
        case Cmd::CreateSeries:
            return text("Create &Series...", "Fill the column with a series");
        case Cmd::SortAscending:
            return text("S&ort Column - Ascending", "Sort the column in ascending order");
        case Cmd::SortDescending:
            return text("Sort Co&lumn - Descending", "Sort the column in descending order");
        case Cmd::Mask:
            return text("&Mask", "Mask the selected points");
        case Cmd::Unmask:
            return text("&Unmask", "Unmask the selected points");
        case Cmd::InvertMask:
            return text("Invert Mas&k", "Invert the mask of the selected points");
        case Cmd::Statistics:
            return text("St&atistics...", "Show the statistics of the column");
        case Cmd::ColumnProperties:
            return text("Proper&ties...", "Show the properties of the column");
        case Cmd::ZoomIn:
            return text("&Zoom In", "Zoom into a rectangle drawn with the mouse\nZoom In");
        case Cmd::ZoomOut:
            return text("Zoom Out", "Widen the axis ranges\nZoom Out");
        case Cmd::AddText:
            return text("Add &Text", "Add a text to the graph\nAdd Text");
        case Cmd::AddLine:
            return text("Add &Line", "Draw a line on the graph\nAdd Line");
        case Cmd::AddRectangle:
            return text("Add &Rectangle", "Draw a rectangle on the graph\nAdd Rectangle");
        case Cmd::AddEllipse:
            return text("Add &Ellipse", "Draw an ellipse on the graph\nAdd Ellipse");
        case Cmd::AutoScale:
            return text("A&uto Scale", "Fit the axes to the data\nAuto Scale");
        case Cmd::ErrorBars:
            return text("Error &Bars...", "Set the error bars of the curves");
        case Cmd::GraphOptions:
            return text("Graph &Options...", "Change the graph's appearance\nGraph Options");
        case Cmd::RemoveItem:
            return text("&Remove", "Remove the selected item from the graph");
        case Cmd::ToggleOutput:
            return text("&Output Window", "Show or hide the output window\nToggle Output Window",
                        "Toggle Output Window");
        case Cmd::ToggleConsole:
            return text("&Console Window", "Show or hide the console window\nToggle Console Window",
                        "Toggle Console Window");
        case Cmd::ToggleStandardBar:
            return text("&Standard", "Show or hide the standard toolbar\nToggle Standard Toolbar",
                        "Toggle Standard Toolbar");
        case Cmd::ToggleDataBar:
            return text("&Data", "Show or hide the data toolbar\nToggle Data Toolbar",
                        "Toggle Data Toolbar");
        case Cmd::ToggleGraphBar:
            return text("&Graph", "Show or hide the graph toolbar\nToggle Graph Toolbar",
                        "Toggle Graph Toolbar");
        case Cmd::WindowCascade:
            return text("&Cascade", "Arrange the windows so that they overlap");
        case Cmd::WindowTile:
            return text("&Tile", "Arrange the windows side by side");
        case Cmd::WindowArrange:
            return text("&Arrange Icons", "Arrange the minimised windows");
        // Count_ only marks the number of commands; breaking out here gives it the empty texts
        // below.
        case Cmd::Count_:
            break;
    }
    return {};
}

// Built once, on the first call, and returned by reference. Order matters: commandKeys gives a
// repeated key to its first command. EditCopy, EditPaste, EditUndo and EditCut each have two keys
// here, so each is reached from both.
const std::vector<Accelerator>& acceleratorTable() {
    static const std::vector<Accelerator> table = {
        {QStringLiteral("Ctrl+C"), Cmd::EditCopy},
        {QStringLiteral("Ctrl+N"), Cmd::FileNew},
        {QStringLiteral("Ctrl+O"), Cmd::FileOpen},
        {QStringLiteral("Ctrl+P"), Cmd::Print},
        {QStringLiteral("Ctrl+S"), Cmd::FileSave},
        {QStringLiteral("Ctrl+V"), Cmd::EditPaste},
        {QStringLiteral("Alt+Backspace"), Cmd::EditUndo},
        {QStringLiteral("Del"), Cmd::RemoveItem},
        {QStringLiteral("Shift+Del"), Cmd::EditCut},
        {QStringLiteral("F6"), Cmd::ViewDatasheet},
        {QStringLiteral("F7"), Cmd::ViewGraph},
        {QStringLiteral("F8"), Cmd::ToggleOutput},
        {QStringLiteral("F9"), Cmd::ToggleConsole},
        {QStringLiteral("Ctrl+Ins"), Cmd::EditCopy},
        {QStringLiteral("Shift+Ins"), Cmd::EditPaste},
        {QStringLiteral("Ctrl+X"), Cmd::EditCut},
        {QStringLiteral("Ctrl+Y"), Cmd::EditRedo},
        {QStringLiteral("Ctrl+Z"), Cmd::EditUndo},
    };
    return table;
}

// Walks the table in order and records each key as claimed, even when it belongs to another
// command, so a key listed again later is skipped for every command. For example, EditUndo
// collects Alt+Backspace and then Ctrl+Z, and the sort turns that into Ctrl+Z, Alt+Backspace.
QStringList commandKeys(Cmd cmd) {
    QStringList keys;
    QStringList claimed;
    for (const Accelerator& a : acceleratorTable()) {
        // No key in this table repeats, so this check changes the result only when a key is listed
        // twice.
        if (claimed.contains(a.key)) continue;
        claimed << a.key;
        if (a.cmd == cmd) keys << a.key;
    }
    // The key a menu shows comes first: a Ctrl+letter key when there is one
    // (Ctrl+Z before Alt+Backspace, Ctrl+X before Shift+Del).
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        // Six characters means "Ctrl+" plus one key character. Ctrl+Z counts as primary, while
        // Ctrl+Ins (eight characters) and Alt+Backspace do not, so EditCopy keeps the table order
        // Ctrl+C, Ctrl+Ins.
        auto primary = [](const QString& k) {
            return k.size() == 6 && k.startsWith(QLatin1String("Ctrl+"));
        };
        // A strict weak order: a comes before b only when a is primary and b is not. stable_sort
        // then keeps the table order within each group.
        return primary(a) && !primary(b);
    });
    return keys;
}

// Each MenuKind gets its complete top-level list of submenus. The datasheet and graph bars share
// the File, Edit, View, Calculation and Help menus and differ in their own menu and their Window
// menu.
std::vector<MenuItem> menuBarItems(MenuKind kind) {
    switch (kind) {
        case MenuKind::NoDocument:
            // The View menu here only toggles the output and console windows, since without a
            // document there is nothing else to view.
            return {fileMenu(false, Cmd::ExportData),
                    submenu("&View", {command(Cmd::ToggleOutput), command(Cmd::ToggleConsole)}),
                    helpMenu()};
        case MenuKind::Datasheet:
            // Copy and Paste also appear in this Datasheet menu, so menuCommands lists each of
            // them twice for this bar.
            return {fileMenu(true, Cmd::ExportData),
                    editMenu(),
                    viewMenu(false),
                    submenu("&Datasheet", {command(Cmd::EditCopy),
                                           command(Cmd::EditPaste),
                                           separator(),
                                           command(Cmd::InsertRow),
                                           command(Cmd::DeleteRow),
                                           command(Cmd::AppendRows),
                                           separator(),
                                           command(Cmd::ImportAscii),
                                           command(Cmd::ImportAsciiDialog),
                                           separator(),
                                           command(Cmd::SetColumnValues),
                                           command(Cmd::CreateSeries),
                                           command(Cmd::SortAscending),
                                           command(Cmd::SortDescending),
                                           separator(),
                                           command(Cmd::Mask),
                                           command(Cmd::Unmask),
                                           command(Cmd::InvertMask),
                                           separator(),
                                           command(Cmd::Statistics),
                                           command(Cmd::ColumnProperties)}),
                    calculationMenu(),
                    submenu("&Window",
                            {command(Cmd::Duplicate), separator(), command(Cmd::WindowCascade),
                             command(Cmd::WindowTile), command(Cmd::WindowArrange)}),
                    helpMenu()};
        case MenuKind::Graph:
            // Graph windows get ExportGraph in the File menu, the PV entry in View, and Copy and
            // Paste Format in Window in place of Duplicate.
            return {
                fileMenu(true, Cmd::ExportGraph),
                editMenu(),
                viewMenu(true),
                submenu("&Graph",
                        {command(Cmd::ZoomIn), command(Cmd::ZoomOut), separator(),
                         command(Cmd::AddText), command(Cmd::AddLine), command(Cmd::AddRectangle),
                         command(Cmd::AddEllipse), separator(), command(Cmd::AutoScale),
                         command(Cmd::ErrorBars), separator(), command(Cmd::GraphOptions)}),
                calculationMenu(),
                submenu("&Window", {command(Cmd::CopyFormat), command(Cmd::PasteFormat),
                                    separator(), command(Cmd::WindowCascade),
                                    command(Cmd::WindowTile), command(Cmd::WindowArrange)}),
                helpMenu()};
    }
    // Reached only for a value outside the three MenuKind enumerators; it gives an empty menu bar.
    return {};
}

// Depth-first and in display order. Separators and recent-file placeholders are skipped and
// duplicates are kept, so a command listed in two menus appears twice.
std::vector<Cmd> menuCommands(const std::vector<MenuItem>& menu) {
    std::vector<Cmd> out;
    for (const MenuItem& item : menu) {
        if (item.kind == MenuItem::Kind::Command) out.push_back(item.cmd);
        if (item.kind == MenuItem::Kind::Submenu) {
            const std::vector<Cmd> inner = menuCommands(item.children);
            out.insert(out.end(), inner.begin(), inner.end());
        }
    }
    return out;
}

// Listed in the same order as the ToolBarKind enumerators. The toggle commands named here have
// texts but appear in no menu bar built in this file.
std::vector<ToolBarSpec> toolBars() {
    return {
        {QStringLiteral("Standard"),
         Cmd::ToggleStandardBar,
         {command(Cmd::FileNew), command(Cmd::FileOpen), command(Cmd::FileSave), separator(),
          command(Cmd::EditCopy), command(Cmd::EditPaste), separator(), command(Cmd::EditUndo),
          command(Cmd::EditRedo), separator(), command(Cmd::ToggleConsole),
          command(Cmd::ToggleOutput)}},
        {QStringLiteral("Data"),
         Cmd::ToggleDataBar,
         {command(Cmd::ImportAscii), command(Cmd::ImportAsciiDialog), separator(),
          command(Cmd::ViewGraph), command(Cmd::ViewSemiLog), command(Cmd::ViewPvPerformances)}},
        {QStringLiteral("Graph"),
         Cmd::ToggleGraphBar,
         {command(Cmd::AutoScale), command(Cmd::ZoomIn), command(Cmd::ZoomOut), separator(),
          command(Cmd::FitCurve), separator(), command(Cmd::AddText), command(Cmd::AddLine),
          command(Cmd::AddRectangle), command(Cmd::AddEllipse), separator(),
          command(Cmd::GraphOptions)}},
    };
}

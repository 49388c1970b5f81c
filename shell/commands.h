#pragma once
// The program's commands and how they are routed.
//
// Every menu item, toolbar button and accelerator issues one Cmd. A command
// goes to the first target of the routing chain that handles it: the active
// view, its document, the main window, the application. That target also
// decides whether the command is enabled (and checked); a command that no
// target handles is disabled, like a menu item without a handler.

#include <QString>
#include <functional>
#include <vector>

enum class Cmd {
    // ---- application ----
    FileNew,      //!< "&New\tCtrl+N"
    FileOpen,     //!< "&Open...\tCtrl+O"
    PrintSetup,   //!< "P&rint Setup..."
    RecentFile1,  //!< the four recent files
    RecentFile2,
    RecentFile3,
    RecentFile4,
    AppExit,       //!< "E&xit"
    HelpContents,  //!< "&Contents (PDF)"
    HelpWindow,    //!< "&Contents" (F1): the help window
    About,         //!< "&About Junctiometer"
    Duplicate,     //!< "&Duplicate"
    CopyFormat,    //!< "Copy &Format"
    PasteFormat,   //!< "Paste F&ormat"
    // ---- document ----
    FileClose,           //!< "&Close"
    FileSave,            //!< "&Save\tCtrl+S"
    FileSaveAs,          //!< "Save &As..."
    ExportData,          //!< "&Export Data..."
    ExportGraph,         //!< "&Export Graph..."
    Print,               //!< "&Print...\tCtrl+P"
    PrintPreview,        //!< "Print Pre&view"
    EditUndo,            //!< "&Undo\tCtrl+Z"
    EditRedo,            //!< "&Redo\tCtrl+Y"
    EditCopy,            //!< "&Copy\tCtrl+C"
    EditPaste,           //!< "&Paste\tCtrl+V"
    EditCut,             //!< Shift+Delete, Ctrl+X
    ViewGraph,           //!< "&Capacitance" in View > Graph (F7)
    ViewConductance,     //!< "Con&ductance": no handler
    ViewResiduals,       //!< "&Residuals" in View > Graph: the fit's residuals
    ViewSemiLog,         //!< "&Semi-log |I|" in View > Graph: |I| on a log axis
    ViewDatasheet,       //!< "&Datasheet" (F6)
    ViewFitDatasheet,    //!< "&Fit Datasheet"
    ViewFitReport,       //!< "Fit &Report"
    ViewNote,            //!< "&Note..."
    ViewPvPerformances,  //!< "&PV Performances"
    CalculateIV,         //!< "&Calculate I(V)..."
    FitCurve,            //!< "&Fit I(V) Curve..."
    // ---- datasheet ----
    InsertRow,          //!< "Insert Ro&w"
    DeleteRow,          //!< "D&elete Row"
    AppendRows,         //!< "Append &Rows..."
    ImportAscii,        //!< "Import ASCII..."
    ImportAsciiDialog,  //!< "Import ASCII Dialo&g..."
    SetColumnValues,    //!< "Set Column &Values..."
    CreateSeries,       //!< "Create &Series..."
    SortAscending,      //!< "S&ort Column - Ascending"
    SortDescending,     //!< "Sort Co&lumn - Descending"
    Mask,               //!< "&Mask"
    Unmask,             //!< "&Unmask"
    InvertMask,         //!< "Invert Mas&k"
    Statistics,         //!< "St&atistics..."
    ColumnProperties,   //!< "Proper&ties..."
    // ---- graph ----
    ZoomIn,        //!< "&Zoom In"
    ZoomOut,       //!< "Zoom Out"
    AddText,       //!< "Add &Text"
    AddLine,       //!< "Add &Line"
    AddRectangle,  //!< "Add &Rectangle"
    AddEllipse,    //!< "Add &Ellipse"
    AutoScale,     //!< "A&uto Scale"
    ErrorBars,     //!< "Error &Bars..."
    GraphOptions,  //!< "Graph &Options..."
    RemoveItem,    //!< "&Remove" (Delete key)
    // ---- main window ----
    ToggleOutput,       //!< "&Output Window\tF8"
    ToggleConsole,      //!< "&Console Window\tF9"
    ToggleStandardBar,  //!< the Standard toolbar
    ToggleDataBar,      //!< the Data toolbar
    ToggleGraphBar,     //!< the Graph toolbar
    WindowCascade,      //!< "&Cascade"
    WindowTile,         //!< "&Tile"
    WindowArrange,      //!< "&Arrange Icons"

    Count_  //!< number of commands (not a command)
};

inline constexpr int kCommandCount = static_cast<int>(Cmd::Count_);

// What a target says about a command it handles.
struct CommandState {
    bool enabled = false;
    bool checked = false;  //!< shown as a check mark or a pressed button
};

// Something on the routing chain.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // True when this target answers the command (it is then asked for its
    // state and runs it; nothing further down the chain sees it).
    virtual bool handlesCommand(Cmd cmd) const = 0;
    virtual CommandState commandState(Cmd cmd) = 0;
    virtual void runCommand(Cmd cmd) = 0;
};

// Resolves a command along the chain that `chain` gives at the moment of the
// call (null entries are skipped).
class CommandRouter {
public:
    using Chain = std::function<std::vector<CommandTarget*>()>;

    explicit CommandRouter(Chain chain) : m_chain(std::move(chain)) {}

    // The first target that handles the command, or null.
    CommandTarget* targetFor(Cmd cmd) const;
    // The handling target's state; disabled when no target handles it.
    CommandState state(Cmd cmd) const;
    // Runs the command when a target handles it and says it is enabled.
    // Returns true when it ran.
    bool run(Cmd cmd) const;

private:
    Chain m_chain;
};

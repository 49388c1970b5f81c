#pragma once
// MainWindow: the program's one top-level window. It carries the menu bar
// (three menu bars switched by the kind of the active document window), the
// Standard, Data and Graph toolbars, the status bar with its panes, the
// multi-document area with every document's windows, and the output window.
//
// It is the windows side of the application (AppShell: a document's frames,
// the note window) and the user-interface services of the output log
// (UiServices: message boxes, questions and file dialogs through the
// platform services, the status-bar panes, the output window), and it routes
// every command: active view, its document, this window, the application.

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "core/app_shell.h"
#include "core/services.h"
#include "shell/commands.h"
#include "shell/menus.h"
#include "shell/window_rules.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;
class ChildWindow;
class ConsoleWindow;
class Document;
class NoteWindow;
class OutputWindow;
class DataView;
class GraphView;
class ShellApplication;
struct pl_graph;

// The windows of one document.
struct DocumentWindows {
    Document* doc = nullptr;
    QPointer<ChildWindow> data;   //!< datasheet
    QPointer<ChildWindow> fit;    //!< fit datasheet
    QPointer<ChildWindow> graph;  //!< graph (GraphWindow)
    QPointer<ChildWindow> residuals;  //!< residuals of the fit (GraphWindow, own graph)
    QPointer<ChildWindow> semiLog;    //!< |I| on a logarithmic axis (GraphWindow, own graph)
    QPointer<NoteWindow> note;
    bool placed = false;  //!< the windows were placed beside each other once

    QPointer<ChildWindow>& frame(FrameKind kind);
    bool visible(FrameKind kind);
};

class MainWindow : public QMainWindow, public AppShell, public UiServices {
    Q_OBJECT

public:
    // Status-bar panes.
    static constexpr int kMessagePane = 0;
    static constexpr int kReadoutXPane = 1;
    static constexpr int kReadoutYPane = 2;
    static constexpr int kAnglePane = 3;
    static constexpr int kCapsPane = 4;  //!< "CAP" while Caps Lock is on
    static constexpr int kNumPane = 5;   //!< "NUM" while Num Lock is on
    static constexpr int kPaneCount = 6;

    explicit MainWindow(ShellApplication& app);
    ~MainWindow() override;

    // ---- documents and their windows ----
    Document* activeDocument() const;
    ChildWindow* activeFrame() const;
    DocumentWindows* windowsOf(const Document* doc);
    QMdiArea* mdiArea() const { return m_mdi; }

    // Shows, hides or creates a window of the active document: activates an
    // existing window and shows it when hidden or `forceShow` (maximised when
    // the active window is), else hides it (false); creates a missing one,
    // moving it to (x, y) when non-zero and the document's windows were not
    // placed yet. True when a window of that kind is visible afterwards.
    bool showOrCreateActiveView(FrameKind kind, bool forceShow, int x = 0, int y = 0);
    bool showOrCreateView(Document* doc, FrameKind kind, bool forceShow, int x = 0, int y = 0);

    // View > Graph > Residuals or Semi-log |I| for `doc`: builds the graph
    // (fitting/fit_graphs.h) and shows it in the document's window of that
    // kind, made when missing and otherwise given the new graph. A graph that
    // cannot be made is reported ("Cannot show the residuals: ...", time
    // stamp, error box); the residuals' RMSE and largest value go to the
    // output log. True when the window shows the new graph.
    bool showFitGraph(Document* doc, FrameKind kind);

    // The close box of a document window.
    void frameCloseRequested(ChildWindow* frame);
    // Closes a document: the save question for a modified one (false when
    // answered Cancel), then its windows and the document itself.
    bool closeDocument(Document* doc);
    // Closes every document without questions (the program ends).
    void closeAllDocuments();

    // The note window of a document, created and placed on first use.
    void showNote(Document* doc);
    NoteWindow* noteWindow(const Document* doc);

    // ---- the output window ----
    void toggleOutputWindow();
    OutputWindow* outputWindow() const;
    bool isOutputVisible() const;

    // ---- the graph options ----
    // "Graph Options" on the view's graph: `page` (0 Curve, 1 Axes, 2 Line,
    // 3 Scale, 4 General; the Axes page when the graph has no curve) with
    // `curve` and `axis` (0 bottom, 1 left, 2 top, 3 right) selected.
    void openGraphOptions(GraphView* view, int page, int curve, int axis);

    // ---- the console window ----
    // F9: creates the console on first use (placed by the saved fractions,
    // else at the right edge), then shows or hides it.
    void toggleConsoleWindow();
    ConsoleWindow* consoleWindow() const;

    // ---- status bar ----
    void setPaneText(int pane, const QString& text);
    QString paneText(int pane) const;
    QLabel* pane(int index) const { return m_panes[static_cast<size_t>(index)]; }

    // Caps Lock and Num Lock panes: "CAP" and "NUM" while the lock is on,
    // empty while it is off; both hidden where the platform does not tell
    // the lock state (Wayland, the headless platform). Updated when a lock
    // key is pressed or the program becomes active.
    void updateLockPanes();

    // ---- commands ----
    QAction* action(Cmd cmd) const { return m_actions[static_cast<size_t>(cmd)]; }
    QToolBar* toolBar(ToolBarKind kind) const { return m_toolBars[static_cast<size_t>(kind)]; }
    MenuKind menuKind() const { return m_menuKind; }
    const CommandRouter& router() const { return m_router; }
    // Runs a command through the routing chain, as a menu item would. True
    // when it ran (a handler exists and enables it).
    bool runCommand(Cmd cmd);
    // Brings every action's enabled and checked state up to date now.
    void updateCommands();

    // ---- files dropped on the window ----
    void openDroppedFiles(const QStringList& paths);

    // The window's state for "options.par": 0 normal, 1 maximised, 2 minimised.
    int windowStateCode() const;

    // ---- AppShell ----
    bool createFrame(Document& doc) override;
    void destroyFrame(Document& doc) override;
    void showFrame(Document& doc) override;
    bool activateDatasheet(Document& doc) override;
    void announce(const QString& text) override;
    void reloadNoteWindow(Document& doc) override;
    void markPerformances(Document& doc) override;
    std::optional<bool> runImportDialog(Document& doc) override;
    std::optional<bool> runImportDropDialog(Document& doc, const QString& path) override;

    // ---- UiServices ----
    bool mainWindowExists() const override { return true; }
    bool mainWindowVisible() const override { return isVisible(); }
    QString mainWindowTitle() const override { return windowTitle(); }
    bool ensureOutputWindow() override;
    void showOutputLog(const QString& log) override;
    void setStatusPaneText(int pane, const QString& text) override { setPaneText(pane, text); }
    // ---- UserDialogs: the application's, owned by the window given or else
    // by the one in the foreground (dialogOwner()) ----
    void messageBox(QWidget* owner, const QString& text, const QString& caption,
                    MessageIcon icon) override;
    QuestionAnswer askYesNoCancel(QWidget* owner, const QString& text, const QString& caption,
                                  bool defaultCancel) override;
    bool askYesNo(QWidget* owner, const QString& text, const QString& caption) override;
    // File dialogs without a folder of their own open in the folder of the
    // last file chosen (at first that of the most recent file, else home).
    std::optional<QString> chooseFile(QWidget* owner, const FileDialogRequest& request) override;
    bool chooseFont(QWidget* owner, QFont& font) override;
    bool chooseColor(QWidget* owner, QColor& color) override;
    QString lastFileFolder() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMenu* createPopupMenu() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The main window's own commands on the routing chain.
    class FrameTarget;
    friend class FrameTarget;

    void createActions();
    void createToolBars();
    void createStatusBar();
    void rebuildMenus(MenuKind kind);
    void fillMenu(QMenu* menu, const std::vector<MenuItem>& items);
    void updateRecentFileActions();
    void fillWindowMenu(QMenu* menu);
    void scheduleCommandUpdate();

    void subWindowActivated(QMdiSubWindow* window);
    void setActiveFrame(ChildWindow* frame);
    void activateSomeFrame();
    void updateMainTitle();
    void documentUpdated(Document* doc);
    void documentRetitled(Document* doc);

    ChildWindow* createDataFrame(Document* doc, FrameKind kind);
    ChildWindow* createGraphFrame(Document* doc, FrameKind kind = FrameKind::Graph,
                                  std::shared_ptr<pl_graph> own = nullptr);
    void firstShowOfDataView(DocumentWindows& w, ChildWindow* frame);
    void showFrameWindow(ChildWindow* frame, bool maximized);
    int captionOffset(const QMdiSubWindow* frame) const;
    void placeToolWindow(QWidget* window, const double fractions[4], bool wholeRect);
    void rememberToolWindow(const QWidget* window, double fractions[4]) const;
    void destroyWindowsOf(Document* doc);
    void endCellEditsOf(Document* doc);
    std::vector<CommandTarget*> routingChain();
    CommandTarget* activeViewTarget();
    QWidget* dialogOwner() const;

    ShellApplication& m_app;
    QMdiArea* m_mdi = nullptr;
    std::array<QAction*, kCommandCount> m_actions{};
    std::array<QAction*, 4> m_recentActions{};
    QAction* m_noRecentAction = nullptr;
    std::array<QToolBar*, 3> m_toolBars{};
    std::array<QLabel*, kPaneCount> m_panes{};
    MenuKind m_menuKind = MenuKind::NoDocument;
    bool m_menusBuilt = false;
    QPointer<ChildWindow> m_activeFrame;
    std::map<const Document*, std::unique_ptr<DocumentWindows>> m_windows;
    QPointer<OutputWindow> m_output;
    bool m_outputVisible = false;
    QPointer<ConsoleWindow> m_console;
    bool m_consoleVisible = false;
    QString m_lastFolder;  //!< of the last file chosen in a file dialog
    QRect m_lastDatasheetRect;  //!< the last placed datasheet frame (left, top, grid size)
    CommandRouter m_router;
    std::unique_ptr<CommandTarget> m_frameTarget;
    std::unique_ptr<CommandTarget> m_dataViewTarget;
    std::unique_ptr<CommandTarget> m_graphViewTarget;
    bool m_updatePending = false;
    bool m_closing = false;
};

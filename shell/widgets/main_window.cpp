/*
 * Builds and runs the program's main window: the document area, one QAction per command, the three
 * toolbars, the status-bar panes and the window-level commands. Every action, whether from a menu,
 * a toolbar or a shortcut, calls runCommand, which goes through m_router; the router asks
 * routingChain for its targets on each use, and FrameTarget answers the toolbar, tool-window and
 * arrangement commands. Toolbars only add actions that createActions already made, so actions must
 * come first. Dialog services default their owner to the foreground window. Closing asks about
 * modified documents, stores the window state and tool-window placement, then closes every
 * document.
 */
#include "shell/widgets/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

#include "console/widgets/console_window.h"
#include "core/document.h"
#include "datasheet/widgets/datasheet.h"
#include "fitting/fit_graphs.h"
#include "fitting/pv_performance.h"
#include "graph/graph_cascade.h"
#include "graph/graph_options.h"
#include "graph/widgets/graph_options_sheet.h"
#include "graph/widgets/graph_view.h"
#include "platform/platform_services.h"
#include "shell/widgets/data_view_commands.h"
#include "shell/widgets/document_commands.h"
#include "shell/widgets/document_windows.h"
#include "shell/widgets/graph_view_commands.h"
#include "shell/widgets/icons.h"
#include "shell/widgets/import_ascii_dialogs.h"
#include "shell/widgets/shell_application.h"
#include "shell/widgets/tool_windows.h"

// ---------------------------------------------------------------------------
// The main window's own commands.

class MainWindow::FrameTarget : public CommandTarget {
public:
    explicit FrameTarget(MainWindow& frame) : m_frame(frame) {}

    // Claims exactly the eight commands runCommand handles; every other command returns false.
    bool handlesCommand(Cmd cmd) const override {
        switch (cmd) {
            case Cmd::ToggleOutput:
            case Cmd::ToggleConsole:
            case Cmd::ToggleStandardBar:
            case Cmd::ToggleDataBar:
            case Cmd::ToggleGraphBar:
            case Cmd::WindowCascade:
            case Cmd::WindowTile:
            case Cmd::WindowArrange:
                return true;
            default:
                return false;
        }
    }

    // Every command here is enabled. For the three toolbar switches the second value follows
    // whether the bar is shown, and the checkable toggle actions display it.
    CommandState commandState(Cmd cmd) override {
        switch (cmd) {
            case Cmd::ToggleOutput:
                return {true, false};
            case Cmd::ToggleConsole:
                return {true, false};
            case Cmd::ToggleStandardBar:
                return {true, !m_frame.toolBar(ToolBarKind::Standard)->isHidden()};
            case Cmd::ToggleDataBar:
                return {true, !m_frame.toolBar(ToolBarKind::Data)->isHidden()};
            case Cmd::ToggleGraphBar:
                return {true, !m_frame.toolBar(ToolBarKind::Graph)->isHidden()};
            default:
                return {true, false};
        }
    }

    void runCommand(Cmd cmd) override {
        // The bar's own hidden flag is used because isVisible is also false while the main window
        // itself is not shown, which would turn a bar back on wrongly.
        auto toggle = [](QToolBar* bar) { bar->setVisible(bar->isHidden()); };
        switch (cmd) {
            case Cmd::ToggleOutput:
                m_frame.toggleOutputWindow();
                break;
            case Cmd::ToggleConsole:
                m_frame.toggleConsoleWindow();
                break;
            case Cmd::ToggleStandardBar:
                toggle(m_frame.toolBar(ToolBarKind::Standard));
                break;
            case Cmd::ToggleDataBar:
                toggle(m_frame.toolBar(ToolBarKind::Data));
                break;
            case Cmd::ToggleGraphBar:
                toggle(m_frame.toolBar(ToolBarKind::Graph));
                break;
            case Cmd::WindowCascade:
                m_frame.mdiArea()->cascadeSubWindows();
                break;
            case Cmd::WindowTile:
                m_frame.mdiArea()->tileSubWindows();
                break;
            case Cmd::WindowArrange:
                arrangeMinimised();
                break;
            default:
                break;
        }
    }

private:
    // Lines the minimised windows up along the bottom of the area.
    void arrangeMinimised() {
        // Creation order keeps the row stable however windows were activated. Shown minimised
        // windows are set left to right along the viewport's bottom edge; two 160-pixel-wide ones
        // land at x = 0 and x = 160. Hidden ones are skipped so they leave no gap, and the row
        // does not wrap.
        QMdiArea* area = m_frame.mdiArea();
        int x = 0;
        const int bottom = area->viewport()->height();
        for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder)) {
            if (!w->isMinimized() || w->isHidden()) continue;
            w->move(x, bottom - w->height());
            x += w->width();
        }
    }

    MainWindow& m_frame;
};

// ---------------------------------------------------------------------------
// construction

MainWindow::MainWindow(ShellApplication& app)
    : m_app(app), m_router([this] { return routingChain(); }) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QStringLiteral("Junctiometer"));
    setWindowIcon(applicationIcon());
    setAcceptDrops(true);
    // 600 x 450 device-independent pixels, or the whole screen when it is smaller.
    QSize minimum = kMainWindowMinimum;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        minimum = minimum.boundedTo(screen->availableGeometry().size());
    setMinimumSize(minimum);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("documentArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Switching to the next or previous window follows the order in which windows were last
    // active.
    m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &MainWindow::subWindowActivated);

    // The router's lambda only calls routingChain when a command is routed, so the router can be
    // built in the initializer list before these targets exist; they must exist before
    // updateCommands below.
    m_frameTarget = std::make_unique<FrameTarget>(*this);
    m_dataViewTarget = std::make_unique<DataViewCommands>(*this, m_app.interpreter());
    m_graphViewTarget = std::make_unique<GraphViewCommands>(*this);

    createActions();
    createToolBars();
    createStatusBar();
    rebuildMenus(MenuKind::NoDocument);
    updateCommands();
}

MainWindow::~MainWindow() {
    // Stops the application-wide event filter from scheduling pane updates on a window being torn
    // down.
    m_closing = true;
    // No subWindowActivated calls while the child windows are destroyed.
    disconnect(m_mdi, nullptr, this, nullptr);
    for (auto& [doc, w] : m_windows) {
        for (FrameKind k : kAllFrameKinds)
            if (w->frame(k)) w->frame(k)->detach();
        if (w->note) w->note->detach();
    }
}

void MainWindow::createActions() {
    // One action per Cmd value, stored at the enum's index so action(cmd) is a direct lookup; the
    // object names cmd0, cmd1, ... follow the same numbers.
    for (int i = 0; i < kCommandCount; ++i) {
        const Cmd cmd = static_cast<Cmd>(i);
        const CommandText text = commandTexts(cmd);
        auto* a = new QAction(text.menuText, this);
        a->setObjectName(QStringLiteral("cmd%1").arg(i));
        QList<QKeySequence> keys;
        for (const QString& k : commandKeys(cmd)) keys << QKeySequence(k);
        a->setShortcuts(keys);
        // Only the first line of a prompt goes to the status bar: "Opens a file\nOpen" shows
        // "Opens a file".
        a->setStatusTip(text.prompt.section(u'\n', 0, 0));
        a->setToolTip(text.tooltip);
        a->setIcon(commandIcon(cmd));
        // Icons appear on the toolbars only.
        a->setIconVisibleInMenu(false);
        // The toolbars' switches and the graph's tool modes show their state.
        if (cmd == Cmd::ToggleStandardBar || cmd == Cmd::ToggleDataBar ||
            cmd == Cmd::ToggleGraphBar || cmd == Cmd::ZoomIn || cmd == Cmd::AddText ||
            cmd == Cmd::AddLine || cmd == Cmd::AddRectangle || cmd == Cmd::AddEllipse)
            a->setCheckable(true);
        // Whatever triggers the action, the command goes through the routing chain.
        connect(a, &QAction::triggered, this, [this, cmd] { runCommand(cmd); });
        // The accelerators belong to the main window and serve every window in it.
        addAction(a);
        m_actions[static_cast<size_t>(i)] = a;
    }
    // The platform's standard Quit and Help keys replace any keys from commandKeys for these two.
    action(Cmd::AppExit)->setShortcuts(QKeySequence::Quit);
    // F1 opens the help window; the PDF stays on its menu item.
    action(Cmd::HelpWindow)->setShortcuts(QKeySequence::HelpContents);
    // NoRole keeps Close in its own menu instead of letting Qt's text heuristics move it to the
    // macOS application menu; About is placed there on purpose.
    action(Cmd::FileClose)->setMenuRole(QAction::NoRole);
    action(Cmd::About)->setMenuRole(QAction::AboutRole);

    // The four recent-file slots are ordinary command actions; m_noRecentAction is a disabled
    // placeholder entry.
    const Cmd recent[] = {Cmd::RecentFile1, Cmd::RecentFile2, Cmd::RecentFile3, Cmd::RecentFile4};
    for (size_t i = 0; i < 4; ++i) m_recentActions[i] = action(recent[i]);
    m_noRecentAction = new QAction(QStringLiteral("Recent File"), this);
    m_noRecentAction->setEnabled(false);
}

void MainWindow::createToolBars() {
    const std::vector<ToolBarSpec> specs = toolBars();
    // Bounded by both counts, so specs beyond the three slots are ignored. Spec order must follow
    // ToolBarKind, because toolBar(kind) indexes m_toolBars.
    for (size_t i = 0; i < specs.size() && i < m_toolBars.size(); ++i) {
        const ToolBarSpec& spec = specs[i];
        auto* bar = new QToolBar(spec.title, this);
        // QMainWindow identifies toolbars by object name when it saves or restores its state.
        bar->setObjectName(spec.title + QStringLiteral("ToolBar"));
        bar->setIconSize(QSize(22, 22));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        for (const MenuItem& item : spec.items) {
            if (item.kind == MenuItem::Kind::Separator)
                bar->addSeparator();
            else
                bar->addAction(action(item.cmd));
        }
        addToolBar(Qt::TopToolBarArea, bar);
        // A bar closed by other means, such as its context menu, still updates the check marks on
        // the toggle actions.
        connect(bar, &QToolBar::visibilityChanged, this, &MainWindow::scheduleCommandUpdate);
        m_toolBars[i] = bar;
    }
}

void MainWindow::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    const QFontMetrics metrics(bar->font());
    // Six labels indexed by the k...Pane constants; the status bar takes ownership of them when
    // they are added.
    for (int i = 0; i < kPaneCount; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("pane%1").arg(i));
        label->setContentsMargins(4, 0, 4, 0);
        m_panes[static_cast<size_t>(i)] = label;
    }
    // Pane 0 is the message pane (menu prompts replace it while shown); the
    // two read-out panes are 39 blanks wide, the angle-unit pane as wide as
    // "Radian  ".
    bar->addWidget(m_panes[0], 1);
    m_panes[0]->setText(QStringLiteral("Ready"));
    // Panes 1 and 2 (the X and Y read-outs) start at the width of 39 spaces in the status-bar
    // font.
    for (int i = 1; i <= 2; ++i) {
        m_panes[static_cast<size_t>(i)]->setMinimumWidth(
            metrics.horizontalAdvance(QString(39, u' ')));
        bar->addPermanentWidget(m_panes[static_cast<size_t>(i)]);
    }
    m_panes[kAnglePane]->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("Gradian  ")));
    m_panes[kAnglePane]->setAlignment(Qt::AlignCenter);
    m_panes[kAnglePane]->setToolTip(tr("Angle unit of the calculator"));
    bar->addPermanentWidget(m_panes[kAnglePane]);
    const struct {
        int pane;
        const char* sample;
        const char* tip;
    } locks[] = {{kCapsPane, "CAP", "Caps Lock"}, {kNumPane, "NUM", "Num Lock"}};
    for (const auto& lock : locks) {
        QLabel* label = m_panes[static_cast<size_t>(lock.pane)];
        // The lock panes are 8 pixels wider than their sample text, so they keep their width when
        // the text is empty.
        label->setMinimumWidth(metrics.horizontalAdvance(QString::fromLatin1(lock.sample)) + 8);
        label->setAlignment(Qt::AlignCenter);
        label->setToolTip(tr(lock.tip));
        bar->addPermanentWidget(label);
    }
    // Shows the lock state as it is at startup.
    updateLockPanes();
    // A lock key pressed in any window of the program, or the program
    // becoming active again, may have changed the lock state.
    qApp->installEventFilter(this);
}

void MainWindow::updateLockPanes() {
    // No value means the platform cannot report the locks, so both panes are hidden. An off lock
    // shows empty text but keeps its pane.
    const std::optional<KeyboardLocks> locks = m_app.platform().keyboardLocks();
    QLabel* caps = m_panes[kCapsPane];
    QLabel* num = m_panes[kNumPane];
    caps->setVisible(locks.has_value());
    num->setVisible(locks.has_value());
    caps->setText(locks && locks->capsLock ? QStringLiteral("CAP") : QString());
    num->setText(locks && locks->numLock ? QStringLiteral("NUM") : QString());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Reactivation always triggers a refresh; for key events only Caps Lock and Num Lock do.
    bool refresh = event->type() == QEvent::ApplicationActivate;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        refresh = key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
    }
    // The keyboard takes the new state once the key event has passed.
    if (refresh && !m_closing) QTimer::singleShot(0, this, &MainWindow::updateLockPanes);
    // Events are passed on to the base filter unchanged.
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// status bar

void MainWindow::setPaneText(int index, const QString& text) {
    // Pane numbers out of range are ignored.
    if (index < 0 || index >= kPaneCount) return;
    QLabel* label = m_panes[static_cast<size_t>(index)];
    if (index == kReadoutXPane || index == kReadoutYPane) {
        // A read-out pane is sized to its text.
        if (isVisible() && !text.isEmpty() && text.size() <= 256)
            label->setMinimumWidth(QFontMetrics(statusBar()->font()).horizontalAdvance(text) + 8);
    }
    // For example, a read-out text 200 pixels wide sets that pane's minimum to 208. Empty texts,
    // texts over 256 characters, and texts set while the window is hidden leave the last width.
    label->setText(text);
    // Removes any temporary message, such as a menu prompt, covering pane 0 so the new text shows.
    if (index == kMessagePane) statusBar()->clearMessage();
}

QString MainWindow::paneText(int index) const {
    if (index < 0 || index >= kPaneCount) return QString();
    return m_panes[static_cast<size_t>(index)]->text();
}

// ---------------------------------------------------------------------------
// dialogs of the output log

QWidget* MainWindow::dialogOwner() const {
    // When no window of the program is active, the main window owns the dialog.
    QWidget* active = QApplication::activeWindow();
    return active ? active : const_cast<MainWindow*>(this);
}

void MainWindow::messageBox(QWidget* owner, const QString& text, const QString& caption,
                            MessageIcon icon) {
    m_app.dialogs().messageBox(owner ? owner : dialogOwner(), text, caption, icon);
}

QuestionAnswer MainWindow::askYesNoCancel(QWidget* owner, const QString& text,
                                          const QString& caption, bool defaultCancel) {
    return m_app.dialogs().askYesNoCancel(owner ? owner : dialogOwner(), text, caption,
                                          defaultCancel);
}

bool MainWindow::askYesNo(QWidget* owner, const QString& text, const QString& caption) {
    return m_app.dialogs().askYesNo(owner ? owner : dialogOwner(), text, caption);
}

std::optional<QString> MainWindow::chooseFile(QWidget* owner, const FileDialogRequest& request) {
    FileDialogRequest r = request;
    // Only requests without a folder get the remembered one.
    if (r.folder.isEmpty()) r.folder = lastFileFolder();
    const std::optional<QString> chosen =
        m_app.dialogs().chooseFile(owner ? owner : dialogOwner(), r);
    // Only a confirmed choice moves the remembered folder.
    if (chosen) m_lastFolder = QFileInfo(*chosen).absolutePath();
    return chosen;
}

bool MainWindow::chooseFont(QWidget* owner, QFont& font) {
    return m_app.dialogs().chooseFont(owner ? owner : dialogOwner(), font);
}

bool MainWindow::chooseColor(QWidget* owner, QColor& color) {
    return m_app.dialogs().chooseColor(owner ? owner : dialogOwner(), color);
}

QString MainWindow::lastFileFolder() const {
    if (!m_lastFolder.isEmpty()) return m_lastFolder;
    // An empty first recent entry falls through to the home folder.
    const QString recent = m_app.app().recentFiles().at(0);
    if (!recent.isEmpty()) return QFileInfo(recent).absolutePath();
    return QDir::homePath();
}

// ---------------------------------------------------------------------------
// closing, dropping

int MainWindow::windowStateCode() const {
    // Minimised is tested first, because a window can be minimised and maximised at once.
    if (isMinimized()) return 2;
    if (isMaximized()) return 1;
    return 0;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Not while a long operation runs: its loop would return into released data.
    if (m_app.isBusy()) {
        event->ignore();
        return;
    }
    // Every modified document is asked about; Cancel keeps the program running.
    for (const auto& d : m_app.app().documents()) {
        Document* doc = d.get();
        if (!doc->isModified()) continue;
        // Any cell being edited is finished before the save question, so the answer covers the
        // edited value.
        endCellEditsOf(doc);
        if (!doc->saveModified()) {
            event->ignore();
            return;
        }
    }
    app_options_t& options = m_app.app().options();
    options.window_state = static_cast<uint8_t>(windowStateCode());
    if (m_console) {
        // The geometry is stored only when canPlaceByFractions accepts the current frame size;
        // otherwise the saved fractions stay as they were.
        if (canPlaceByFractions(frameGeometry().size()))
            rememberToolWindow(m_console, options.console_rect);
        m_console->hide();
        delete m_console.data();  // writes the console's history
        // The QPointer clears itself when the window is deleted, and the visible flag is cleared
        // with it.
        m_consoleVisible = false;
    }
    if (m_output) {
        if (canPlaceByFractions(frameGeometry().size()))
            rememberToolWindow(m_output, options.output_rect);
        m_output->hide();
        delete m_output.data();
        m_outputVisible = false;
    }
    // Set before the documents close; it also stops the lock-pane filter.
    m_closing = true;
    closeAllDocuments();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    event->acceptProposedAction();
    openDroppedFiles(paths);
}

void MainWindow::openDroppedFiles(const QStringList& paths) {
    Application& app = m_app.app();
    // droppedFilesToOpen decides which paths to open, given the documents already open.
    for (const QString& path : droppedFilesToOpen(paths, app.openDocuments())) {
        // Stops at the first path reached while FileNew is disabled, leaving the remaining paths
        // unopened.
        if (!m_router.state(Cmd::FileNew).enabled) break;
        // The path is handed to the application first, and FileNew then runs through the router; a
        // path refused by setFileToOpen is skipped.
        if (app.setFileToOpen(path)) runCommand(Cmd::FileNew);
    }
}

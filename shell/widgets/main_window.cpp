#include "shell/widgets/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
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
// DocumentWindows

namespace {

constexpr FrameKind kAllFrameKinds[] = {FrameKind::Data, FrameKind::Fit, FrameKind::Graph,
                                        FrameKind::Residuals, FrameKind::SemiLog};

}  // namespace

QPointer<ChildWindow>& DocumentWindows::frame(FrameKind kind) {
    switch (kind) {
        case FrameKind::Fit:
            return fit;
        case FrameKind::Graph:
            return graph;
        case FrameKind::Residuals:
            return residuals;
        case FrameKind::SemiLog:
            return semiLog;
        case FrameKind::Data:
            break;
    }
    return data;
}

bool DocumentWindows::visible(FrameKind kind) {
    QPointer<ChildWindow>& f = frame(kind);
    return f && !f->isHidden();
}

// ---------------------------------------------------------------------------
// The main window's own commands.

class MainWindow::FrameTarget : public CommandTarget {
public:
    explicit FrameTarget(MainWindow& frame) : m_frame(frame) {}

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
    m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &MainWindow::subWindowActivated);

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
    m_closing = true;
    disconnect(m_mdi, nullptr, this, nullptr);
    for (auto& [doc, w] : m_windows) {
        for (FrameKind k : kAllFrameKinds)
            if (w->frame(k)) w->frame(k)->detach();
        if (w->note) w->note->detach();
    }
}

void MainWindow::createActions() {
    for (int i = 0; i < kCommandCount; ++i) {
        const Cmd cmd = static_cast<Cmd>(i);
        const CommandText text = commandTexts(cmd);
        auto* a = new QAction(text.menuText, this);
        a->setObjectName(QStringLiteral("cmd%1").arg(i));
        QList<QKeySequence> keys;
        for (const QString& k : commandKeys(cmd)) keys << QKeySequence(k);
        a->setShortcuts(keys);
        a->setStatusTip(text.prompt.section(u'\n', 0, 0));
        a->setToolTip(text.tooltip);
        a->setIcon(commandIcon(cmd));
        a->setIconVisibleInMenu(false);
        // The toolbars' switches and the graph's tool modes show their state.
        if (cmd == Cmd::ToggleStandardBar || cmd == Cmd::ToggleDataBar ||
            cmd == Cmd::ToggleGraphBar || cmd == Cmd::ZoomIn || cmd == Cmd::AddText ||
            cmd == Cmd::AddLine || cmd == Cmd::AddRectangle || cmd == Cmd::AddEllipse)
            a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, cmd] { runCommand(cmd); });
        // The accelerators belong to the main window and serve every window in it.
        addAction(a);
        m_actions[static_cast<size_t>(i)] = a;
    }
    action(Cmd::AppExit)->setShortcuts(QKeySequence::Quit);
    // F1 opens the help window; the PDF stays on its menu item.
    action(Cmd::HelpWindow)->setShortcuts(QKeySequence::HelpContents);
    action(Cmd::FileClose)->setMenuRole(QAction::NoRole);
    action(Cmd::About)->setMenuRole(QAction::AboutRole);

    const Cmd recent[] = {Cmd::RecentFile1, Cmd::RecentFile2, Cmd::RecentFile3, Cmd::RecentFile4};
    for (size_t i = 0; i < 4; ++i) m_recentActions[i] = action(recent[i]);
    m_noRecentAction = new QAction(QStringLiteral("Recent File"), this);
    m_noRecentAction->setEnabled(false);
}

void MainWindow::createToolBars() {
    const std::vector<ToolBarSpec> specs = toolBars();
    for (size_t i = 0; i < specs.size() && i < m_toolBars.size(); ++i) {
        const ToolBarSpec& spec = specs[i];
        auto* bar = new QToolBar(spec.title, this);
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
        connect(bar, &QToolBar::visibilityChanged, this, &MainWindow::scheduleCommandUpdate);
        m_toolBars[i] = bar;
    }
}

void MainWindow::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    const QFontMetrics metrics(bar->font());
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
        label->setMinimumWidth(metrics.horizontalAdvance(QString::fromLatin1(lock.sample)) + 8);
        label->setAlignment(Qt::AlignCenter);
        label->setToolTip(tr(lock.tip));
        bar->addPermanentWidget(label);
    }
    updateLockPanes();
    // A lock key pressed in any window of the program, or the program
    // becoming active again, may have changed the lock state.
    qApp->installEventFilter(this);
}

void MainWindow::updateLockPanes() {
    const std::optional<KeyboardLocks> locks = m_app.platform().keyboardLocks();
    QLabel* caps = m_panes[kCapsPane];
    QLabel* num = m_panes[kNumPane];
    caps->setVisible(locks.has_value());
    num->setVisible(locks.has_value());
    caps->setText(locks && locks->capsLock ? QStringLiteral("CAP") : QString());
    num->setText(locks && locks->numLock ? QStringLiteral("NUM") : QString());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    bool refresh = event->type() == QEvent::ApplicationActivate;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        refresh = key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
    }
    // The keyboard takes the new state once the key event has passed.
    if (refresh && !m_closing) QTimer::singleShot(0, this, &MainWindow::updateLockPanes);
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// menus

void MainWindow::rebuildMenus(MenuKind kind) {
    if (m_menusBuilt && kind == m_menuKind) return;
    m_menuKind = kind;
    m_menusBuilt = true;
    QMenuBar* bar = menuBar();
    bar->clear();
    for (const MenuItem& top : menuBarItems(kind)) {
        QMenu* menu = bar->addMenu(top.caption);
        fillMenu(menu, top.children);
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateCommands);
        if (top.caption == QLatin1String("&Window"))
            connect(menu, &QMenu::aboutToShow, this, [this, menu, top] {
                menu->clear();
                fillMenu(menu, top.children);
                fillWindowMenu(menu);
            });
    }
}

void MainWindow::fillMenu(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
            case MenuItem::Kind::Command:
                menu->addAction(action(item.cmd));
                break;
            case MenuItem::Kind::Separator:
                menu->addSeparator();
                break;
            case MenuItem::Kind::Submenu: {
                QMenu* sub = menu->addMenu(item.caption);
                fillMenu(sub, item.children);
                break;
            }
            case MenuItem::Kind::RecentFiles:
                for (QAction* a : m_recentActions) menu->addAction(a);
                menu->addAction(m_noRecentAction);
                break;
        }
    }
}

void MainWindow::fillWindowMenu(QMenu* menu) {
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList(QMdiArea::CreationOrder);
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        if (w->isHidden()) continue;
        if (n == 0) menu->addSeparator();
        ++n;
        const QString label = n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(w->windowTitle())
                                     : QStringLiteral("%1 %2").arg(n).arg(w->windowTitle());
        QAction* a = menu->addAction(label);
        a->setCheckable(true);
        a->setChecked(w == m_mdi->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, w] { m_mdi->setActiveSubWindow(w); });
    }
}

void MainWindow::updateRecentFileActions() {
    const RecentFileList& list = m_app.app().recentFiles();
    for (int i = 0; i < 4; ++i) {
        QAction* a = m_recentActions[static_cast<size_t>(i)];
        const QString path = list.at(i);
        a->setVisible(!path.isEmpty());
        if (!path.isEmpty()) {
            QString shown = path;
            if (shown.size() > 48) shown = QStringLiteral("...") + shown.right(45);
            shown.replace(u'&', QStringLiteral("&&"));
            a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
            a->setStatusTip(path);
        }
    }
    m_noRecentAction->setVisible(list.size() == 0);
}

QMenu* MainWindow::createPopupMenu() {
    auto* menu = new QMenu(this);
    for (Cmd cmd : {Cmd::ToggleStandardBar, Cmd::ToggleDataBar, Cmd::ToggleGraphBar})
        menu->addAction(action(cmd));
    updateCommands();
    return menu;
}

// ---------------------------------------------------------------------------
// command routing

CommandTarget* MainWindow::activeViewTarget() {
    ChildWindow* frame = activeFrame();
    if (frame == nullptr) return nullptr;
    return isGraphFrame(frame->kind()) ? m_graphViewTarget.get() : m_dataViewTarget.get();
}

std::vector<CommandTarget*> MainWindow::routingChain() {
    return {activeViewTarget(), activeDocument() ? m_app.documentTarget() : nullptr,
            m_frameTarget.get(), &m_app};
}

bool MainWindow::runCommand(Cmd cmd) {
    // The message of the last command gives way: the pane says "Ready"
    // unless this command leaves a message of its own.
    setPaneText(kMessagePane, QStringLiteral("Ready"));
    const bool ran = m_router.run(cmd);
    scheduleCommandUpdate();
    return ran;
}

void MainWindow::scheduleCommandUpdate() {
    if (m_updatePending || m_closing) return;
    m_updatePending = true;
    QTimer::singleShot(0, this, [this] {
        m_updatePending = false;
        updateCommands();
    });
}

void MainWindow::updateCommands() {
    if (m_closing) return;
    for (int i = 0; i < kCommandCount; ++i) {
        const Cmd cmd = static_cast<Cmd>(i);
        const CommandState state = m_router.state(cmd);
        QAction* a = action(cmd);
        a->setEnabled(state.enabled);
        if (a->isCheckable()) a->setChecked(state.checked);
    }
    updateRecentFileActions();
    m_panes[kAnglePane]->setText(m_app.angleUnitText());
}

// ---------------------------------------------------------------------------
// activation

Document* MainWindow::activeDocument() const {
    ChildWindow* frame = activeFrame();
    return frame ? frame->document() : nullptr;
}

ChildWindow* MainWindow::activeFrame() const {
    ChildWindow* frame = m_activeFrame.data();
    if (frame == nullptr || frame->document() == nullptr || frame->isHidden()) return nullptr;
    return frame;
}

DocumentWindows* MainWindow::windowsOf(const Document* doc) {
    auto it = m_windows.find(doc);
    return it == m_windows.end() ? nullptr : it->second.get();
}

void MainWindow::subWindowActivated(QMdiSubWindow* window) {
    if (m_closing) return;
    auto* frame = qobject_cast<ChildWindow*>(window);
    if (frame == nullptr) {
        // The main window lost the focus to another window (the output or a
        // note window): the current document window stays the active one.
        frame = qobject_cast<ChildWindow*>(m_mdi->currentSubWindow());
        if (frame != nullptr && frame->isHidden()) frame = nullptr;
        if (frame == nullptr && m_activeFrame && !m_activeFrame->isHidden()) return;
    }
    setActiveFrame(frame);
}

void MainWindow::setActiveFrame(ChildWindow* frame) {
    if (frame != nullptr && (frame->document() == nullptr || frame->isHidden())) frame = nullptr;
    m_activeFrame = frame;
    Document* doc = frame ? frame->document() : nullptr;
    m_app.app().setActiveDocument(doc);
    MenuKind kind = MenuKind::NoDocument;
    if (frame != nullptr)
        kind = isGraphFrame(frame->kind()) ? MenuKind::Graph : MenuKind::Datasheet;
    rebuildMenus(kind);
    updateMainTitle();
    setPaneText(kReadoutXPane, QString());
    setPaneText(kReadoutYPane, QString());
    updateCommands();
}

void MainWindow::activateSomeFrame() {
    // The most recently active window that is still shown.
    const QList<QMdiSubWindow*> history = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        auto* frame = qobject_cast<ChildWindow*>(*it);
        if (frame != nullptr && !frame->isHidden() && frame->document() != nullptr) {
            m_mdi->setActiveSubWindow(frame);
            setActiveFrame(frame);
            return;
        }
    }
    setActiveFrame(nullptr);
}

void MainWindow::updateMainTitle() {
    Document* doc = activeDocument();
    setWindowTitle(doc ? QStringLiteral("Junctiometer - ") + doc->getTitle()
                       : QStringLiteral("Junctiometer"));
}

// ---------------------------------------------------------------------------
// documents and their windows

bool MainWindow::createFrame(Document& doc) {
    auto w = std::make_unique<DocumentWindows>();
    w->doc = &doc;
    Document* d = &doc;
    connect(d, &Document::viewsUpdated, this, [this, d] { documentUpdated(d); });
    connect(d, &Document::titleChanged, this, [this, d] { documentRetitled(d); });
    connect(d, &Document::aboutToSave, this, [this, d] {
        if (NoteWindow* note = noteWindow(d)) note->storeNote();
    });
    m_windows[d] = std::move(w);
    createDataFrame(d, FrameKind::Data);
    return true;
}

void MainWindow::destroyFrame(Document& doc) {
    destroyWindowsOf(&doc);
    m_windows.erase(&doc);
    if (!m_closing) activateSomeFrame();
}

void MainWindow::showFrame(Document& doc) {
    DocumentWindows* w = windowsOf(&doc);
    if (w == nullptr || !w->data) return;
    // A document just read from a text file has the new-document axes
    // (-1..1 V, +-1 mA), which would show none of a typical measurement: its
    // graph fits the axes to the data when first painted.
    const QString textFile = doc.getPathName();
    if (!textFile.isEmpty() && textFile != doc.getPath()) doc.rescaleRequest = 1;
    firstShowOfDataView(*w, w->data);
}

bool MainWindow::activateDatasheet(Document& doc) {
    DocumentWindows* w = windowsOf(&doc);
    if (w == nullptr || !w->data) return false;
    showFrameWindow(w->data, false);
    m_mdi->setActiveSubWindow(w->data);
    setActiveFrame(w->data);
    return true;
}

void MainWindow::announce(const QString& text) {
    setPaneText(kMessagePane, text);
}

void MainWindow::markPerformances(Document& doc) {
    setMaximumPowerMarks(doc.graph().image, evaluatePvPerformance(doc));
}

void MainWindow::reloadNoteWindow(Document& doc) {
    if (NoteWindow* note = noteWindow(&doc)) note->reload();
}

ChildWindow* MainWindow::createDataFrame(Document* doc, FrameKind kind) {
    DocumentWindows* w = windowsOf(doc);
    if (w == nullptr) return nullptr;
    auto onClose = [this](ChildWindow* f) { frameCloseRequested(f); };
    // The data sheet is table 0 of the document, the fit sheet table 1.
    auto* view = new DataView(doc, kind == FrameKind::Data ? 0 : 1, nullptr);
    auto* frame = new ChildWindow(kind, doc, view, onClose);
    // The sheet's clipboard is the program's (the platform service).
    view->sheet()->setClipboard([this] { return m_app.platform().clipboardText(); },
                                [this](const QString& text) {
                                    m_app.platform().setClipboardText(text);
                                });
    view->sheet()->setEvaluator([this](const QString& text, const QString& format, double& value,
                                       DatasheetModel::EntrySource source) {
        return m_app.evaluateCell(text, format, value,
                                  source == DatasheetModel::EntrySource::Typed);
    });
    connect(view->sheet()->sheetModel(), &QAbstractItemModel::dataChanged, this,
            &MainWindow::scheduleCommandUpdate);
    connect(view->sheet()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::scheduleCommandUpdate);
    if (kind == FrameKind::Data) {
        frame->systemMenu()->addSeparator();
        frame->systemMenu()->addAction(action(Cmd::Duplicate));
    }
    m_mdi->addSubWindow(frame);
    frame->hide();
    w->frame(kind) = frame;
    return frame;
}

ChildWindow* MainWindow::createGraphFrame(Document* doc, FrameKind kind,
                                          std::shared_ptr<pl_graph> own) {
    DocumentWindows* w = windowsOf(doc);
    if (w == nullptr) return nullptr;
    auto* view = new GraphView(doc, nullptr);
    if (own) view->setOwnGraph(std::move(own));
    auto* frame = new GraphWindow(
        doc, view, [this](ChildWindow* f) { frameCloseRequested(f); }, kind);
    view->setClipboard([this](const QImage& image, const QByteArray& svg) {
        m_app.platform().setClipboardGraph(image, svg);
    });
    view->setLinkEvaluator([this](const QString& line, QString& answer, double& value) {
        return m_app.evaluateLink(line, answer, value);
    });
    view->setEvaluationAllowed([] { return !dataViewRefreshing(); });
    connect(view, &GraphView::readoutChanged, this,
            [this](const QString& x, const QString& y) {
                setPaneText(kReadoutXPane, x);
                setPaneText(kReadoutYPane, y);
            });
    connect(view, &GraphView::interactionChanged, this, [this] { scheduleCommandUpdate(); });
    connect(view, &GraphView::graphOptionsRequested, this,
            [this, view](int page, int curve, int axis) {
                openGraphOptions(view, page, curve, axis);
            });
    connect(view, &GraphView::viewDataRequested, this,
            [this, doc] { showOrCreateView(doc, FrameKind::Data, true); });
    frame->systemMenu()->addSeparator();
    frame->systemMenu()->addAction(action(Cmd::CopyFormat));
    frame->systemMenu()->addAction(action(Cmd::PasteFormat));
    m_mdi->addSubWindow(frame);
    frame->hide();
    w->frame(kind) = frame;

    // The graph window cascades from the shared rectangle and opens at least
    // 600 x 450 pixels large.
    const QRect cascade = GraphCascade::shared().next(m_mdi->viewport()->size());
    frame->setGeometry(
        QRect(cascade.topLeft(), cascade.size().expandedTo(kGraphFrameFirstMinimum)));
    view->attach();
    view->documentUpdated();  // takes over a pending rescale request
    frame->updateCaption();
    return frame;
}

int MainWindow::captionOffset(const QMdiSubWindow* frame) const {
    return std::max(frame->contentsMargins().top(), 1);
}

void MainWindow::firstShowOfDataView(DocumentWindows& w, ChildWindow* frame) {
    auto* view = qobject_cast<DataView*>(frame->widget());
    if (view == nullptr) return;
    Datasheet* sheet = view->sheet();
    sheet->applyDefaultSizes();
    const int offset = w.placed ? 0 : captionOffset(frame);
    const QSize grid = sheet->gridExtent();
    // The frame holds the grid of the first rows and columns; it is never
    // smaller than the grid with the frame's own decorations.
    const QMargins m = frame->contentsMargins();
    const QSize decorated = grid + QSize(m.left() + m.right(), m.top() + m.bottom());
    const QSize size = datasheetFrameSize(grid, offset).expandedTo(decorated);
    QPoint position = datasheetFramePosition(m_lastDatasheetRect, offset);
    // The fit datasheet opens beside the document's datasheet, below it
    // where the area has room, else at its right; never over it.
    if (view->kind() == FrameKind::Fit && w.visible(FrameKind::Data)) {
        const QRect data = w.data->geometry();
        const bool roomBelow = data.bottom() + 1 + size.height() <= m_mdi->viewport()->height();
        position = roomBelow ? QPoint(data.left(), data.bottom() + 1)
                             : QPoint(data.right() + 1, data.top());
    }
    frame->setGeometry(QRect(position, size));
    showFrameWindow(frame, false);
    m_mdi->setActiveSubWindow(frame);
    setActiveFrame(frame);
    m_lastDatasheetRect = QRect(position, grid);
    frame->updateCaption();

    if (view->kind() == FrameKind::Data && w.doc->graph().image.curve_count >= 1) {
        const QRect g = frame->geometry();
        showOrCreateView(w.doc, FrameKind::Graph, true, g.right() + 1, std::max(g.top(), 1));
    }
}

void MainWindow::showFrameWindow(ChildWindow* frame, bool maximized) {
    if (maximized)
        frame->showMaximized();
    else if (frame->isMaximized() || frame->isMinimized())
        frame->showNormal();
    else
        frame->show();
}

bool MainWindow::showOrCreateActiveView(FrameKind kind, bool forceShow, int x, int y) {
    return showOrCreateView(activeDocument(), kind, forceShow, x, y);
}

bool MainWindow::showOrCreateView(Document* doc, FrameKind kind, bool forceShow, int x, int y) {
    DocumentWindows* w = doc ? windowsOf(doc) : nullptr;
    if (w == nullptr) return false;
    ChildWindow* current = activeFrame();
    const bool maximized = current != nullptr && current->isMaximized();
    if (ChildWindow* frame = w->frame(kind)) {
        if (frame->isHidden() || forceShow) {
            showFrameWindow(frame, maximized);
            m_mdi->setActiveSubWindow(frame);
            setActiveFrame(frame);
            return true;
        }
        frame->hide();
        activateSomeFrame();
        return false;
    }
    ChildWindow* frame = nullptr;
    if (kind == FrameKind::Graph) {
        frame = createGraphFrame(doc);
        if (frame == nullptr) return false;
        showFrameWindow(frame, maximized);
        m_mdi->setActiveSubWindow(frame);
        setActiveFrame(frame);
    } else {
        frame = createDataFrame(doc, kind);
        if (frame == nullptr) return false;
        firstShowOfDataView(*w, frame);
    }
    if (!w->placed && (x != 0 || y != 0)) {
        frame->move(x, y);
        w->placed = true;
    }
    return true;
}

bool MainWindow::showFitGraph(Document* doc, FrameKind kind) {
    DocumentWindows* w = doc ? windowsOf(doc) : nullptr;
    if (w == nullptr || (kind != FrameKind::Residuals && kind != FrameKind::SemiLog)) return false;
    QString failure;
    const std::shared_ptr<FitGraph> built = kind == FrameKind::Residuals
                                                ? buildResidualGraph(*doc, &failure)
                                                : buildSemiLogGraph(*doc, &failure);
    if (!built) {
        Output(failure + QStringLiteral("\r\n"), 1, 1, 2, -1);
        return false;
    }
    if (!built->report.isEmpty()) Output(built->report + QStringLiteral("\r\n"), 1, 0, 1, -1);
    // The view keeps the whole graph, columns included, alive.
    std::shared_ptr<pl_graph> graph(built, &built->graph);
    ChildWindow* current = activeFrame();
    const bool maximized = current != nullptr && current->isMaximized();
    ChildWindow* frame = w->frame(kind);
    if (frame != nullptr) {
        if (auto* view = qobject_cast<GraphView*>(frame->widget()))
            view->setOwnGraph(std::move(graph));
    } else {
        frame = createGraphFrame(doc, kind, std::move(graph));
        if (frame == nullptr) return false;
    }
    showFrameWindow(frame, maximized);
    m_mdi->setActiveSubWindow(frame);
    setActiveFrame(frame);
    return true;
}

void MainWindow::frameCloseRequested(ChildWindow* frame) {
    Document* doc = frame->document();
    DocumentWindows* w = doc ? windowsOf(doc) : nullptr;
    if (w == nullptr) return;
    // A document in the middle of a long operation keeps its windows.
    if (doc->busy != 0) return;
    endCellEditsOf(doc);
    switch (closeActionFor(frame->kind(), w->visible(FrameKind::Data), w->visible(FrameKind::Fit),
                           w->visible(FrameKind::Graph))) {
        case FrameCloseAction::Hide:
            frame->hide();
            activateSomeFrame();
            break;
        case FrameCloseAction::HideAndShowData:
            frame->hide();
            showOrCreateView(doc, FrameKind::Data, true);
            break;
        case FrameCloseAction::CloseDocument:
            closeDocument(doc);
            break;
        case FrameCloseAction::CloseWindow: {
            QPointer<ChildWindow>& f = w->frame(frame->kind());
            if (auto* view = qobject_cast<GraphView*>(frame->widget())) view->detach();
            frame->detach();
            frame->destroyFrame();
            if (m_activeFrame == frame) m_activeFrame = nullptr;
            if (f == frame) f = nullptr;
            activateSomeFrame();
            break;
        }
    }
    scheduleCommandUpdate();
}

void MainWindow::endCellEditsOf(Document* doc) {
    DocumentWindows* w = windowsOf(doc);
    if (w == nullptr) return;
    for (FrameKind k : {FrameKind::Data, FrameKind::Fit})
        if (ChildWindow* f = w->frame(k))
            if (auto* view = qobject_cast<DataView*>(f->widget()))
                view->sheet()->endCellEdit();
}

bool MainWindow::closeDocument(Document* doc) {
    if (doc == nullptr || windowsOf(doc) == nullptr || doc->busy != 0) return false;
    endCellEditsOf(doc);
    if (!doc->saveModified()) return false;
    destroyWindowsOf(doc);
    m_windows.erase(doc);
    m_app.app().closeDocument(doc);
    if (!m_closing) activateSomeFrame();
    scheduleCommandUpdate();
    return true;
}

void MainWindow::closeAllDocuments() {
    while (!m_app.app().documents().empty()) {
        Document* doc = m_app.app().documents().back().get();
        doc->setModifiedFlag(false);
        DocumentWindows* w = windowsOf(doc);
        if (w != nullptr) {
            destroyWindowsOf(doc);
            m_windows.erase(doc);
        }
        m_app.app().closeDocument(doc);
    }
}

void MainWindow::destroyWindowsOf(Document* doc) {
    DocumentWindows* w = windowsOf(doc);
    if (w == nullptr) return;
    disconnect(doc, nullptr, this, nullptr);
    if (w->note) {
        double* fractions = m_app.app().options().note_rect;
        if (!w->note->isHidden()) rememberToolWindow(w->note, fractions);
        w->note->detach();
        w->note->hide();
        w->note->deleteLater();
    }
    for (FrameKind k : kAllFrameKinds) {
        QPointer<ChildWindow>& f = w->frame(k);
        if (!f) continue;
        if (auto* view = qobject_cast<DataView*>(f->widget())) view->detach();
        if (auto* view = qobject_cast<GraphView*>(f->widget())) view->detach();
        f->detach();
        f->destroyFrame();
        if (m_activeFrame == f) m_activeFrame = nullptr;
        f = nullptr;
    }
}

void MainWindow::documentUpdated(Document* doc) {
    DocumentWindows* w = windowsOf(doc);
    if (w == nullptr) return;
    for (FrameKind k : {FrameKind::Data, FrameKind::Fit})
        if (ChildWindow* f = w->frame(k))
            if (auto* view = qobject_cast<DataView*>(f->widget()))
                view->documentUpdated();
    if (w->graph)
        if (auto* view = qobject_cast<GraphView*>(w->graph->widget())) view->documentUpdated();
    scheduleCommandUpdate();
}

void MainWindow::documentRetitled(Document* doc) {
    DocumentWindows* w = windowsOf(doc);
    if (w == nullptr) return;
    for (FrameKind k : kAllFrameKinds)
        if (ChildWindow* f = w->frame(k)) f->updateCaption();
    if (w->note) w->note->updateCaption();
    updateMainTitle();
    scheduleCommandUpdate();
}

// ---------------------------------------------------------------------------
// tool windows

void MainWindow::placeToolWindow(QWidget* window, const double fractions[4], bool wholeRect) {
    const WindowFractions f{fractions[0], fractions[1], fractions[2], fractions[3]};
    const QRect main = frameGeometry();
    const QRect local = toolWindowRect(main.size(), window->size(), f, wholeRect);
    window->setGeometry(QRect(main.topLeft() + local.topLeft(), local.size()));
}

void MainWindow::rememberToolWindow(const QWidget* window, double fractions[4]) const {
    const QRect main = frameGeometry();
    WindowFractions f{};
    const QRect local(window->frameGeometry().topLeft() - main.topLeft(), window->size());
    if (!fractionsOf(main.size(), local, f)) return;
    for (int i = 0; i < 4; ++i) fractions[i] = f[static_cast<size_t>(i)];
}

void MainWindow::showNote(Document* doc) {
    DocumentWindows* w = windowsOf(doc);
    if (w == nullptr) return;
    if (!w->note) {
        w->note = new NoteWindow(doc, this);
        w->note->addAction(action(Cmd::FileSave));
        placeToolWindow(w->note, m_app.app().options().note_rect, false);
    }
    w->note->reload();
    w->note->show();
    w->note->raise();
    w->note->activateWindow();
}

NoteWindow* MainWindow::noteWindow(const Document* doc) {
    DocumentWindows* w = windowsOf(doc);
    return w ? w->note.data() : nullptr;
}

void MainWindow::openGraphOptions(GraphView* view, int page, int curve, int axis) {
    Document* doc = view ? view->document() : nullptr;
    if (doc == nullptr) return;
    const int curves = view->graph().image.curve_count;
    if (page == 0 && (curves < 1 || curves > PL_MAX_CURVES)) page = 1;
    GraphOptionsHost host;
    host.evaluate = [this](const QString& line, QString& answer, double& value) {
        return m_app.evaluateLink(line, answer, value);
    };
    host.dataViewRefreshing = [] { return dataViewRefreshing(); };
    host.setAsDefault = [this](const pl_graph& graph) { setGraphAsDefault(m_app.app(), graph); };
    host.showStatus = [this](const QString& text) { setPaneText(kMessagePane, text); };
    runGraphOptions(*view, static_cast<GraphOptionsPage>(std::clamp(page, 0, 4)), curve, axis,
                    host, this);
    scheduleCommandUpdate();
}

std::optional<bool> MainWindow::runImportDialog(Document& doc) {
    if (!ImportAsciiDialog::canOpen(doc)) return false;
    ImportAsciiDialog logic(m_app.app(), doc);
    const QString folder = doc.getFolder();
    ImportAsciiDialogWidget dialog(
        logic,
        [this, folder](const FileDialogRequest& r) {
            FileDialogRequest request = r;
            if (request.folder.isEmpty()) request.folder = folder;
            return chooseFile(request);
        },
        dialogOwner());
    dialog.exec();
    return dialog.imported();
}

std::optional<bool> MainWindow::runImportDropDialog(Document& doc, const QString& path) {
    ImportDropDialog logic(m_app.app(), doc);
    if (!logic.open(path)) return false;
    ImportDropDialogWidget dialog(logic, dialogOwner());
    dialog.exec();
    return dialog.imported();
}

ConsoleWindow* MainWindow::consoleWindow() const {
    return m_console.data();
}

bool MainWindow::isConsoleVisible() const {
    return m_console && m_consoleVisible;
}

void MainWindow::toggleConsoleWindow() {
    if (!m_console) {
        app_options_t& options = m_app.app().options();
        ConsoleHost host;
        host.chooseFile = [this](const FileDialogRequest& request) {
            return m_app.platform().chooseFile(m_console.data(), request);
        };
        host.showHelp = [this] { m_app.openHelpFile(m_app.app().consoleHelpFile()); };
        host.showAbout = [this] { m_app.showAbout(); };
        host.fontSettings = &options.console_font;
        const QString folder = m_app.app().settingsFolder();
        if (!folder.isEmpty())
            host.historyPath = QDir(folder).filePath(ConsoleSession::historyFileName());
        m_console = new ConsoleWindow(m_app.interpreter(), std::move(host), this);
        m_console->setWindowIcon(commandIcon(Cmd::ToggleConsole));
        m_console->addAction(action(Cmd::ToggleOutput));
        m_console->addAction(action(Cmd::ToggleConsole));
        connect(m_console, &ConsoleWindow::angleUnitChanged, this, [this] { updateCommands(); });
        connect(m_console, &ConsoleWindow::closedByUser, this, [this] {
            // The window goes (writing its history); the next F9 opens a fresh
            // one where this one was.
            if (canPlaceByFractions(frameGeometry().size()))
                rememberToolWindow(m_console, m_app.app().options().console_rect);
            if (m_console) m_console->deleteLater();
            m_console = nullptr;
            m_consoleVisible = false;
            scheduleCommandUpdate();
        });
        placeToolWindow(m_console, options.console_rect, true);
        m_consoleVisible = false;
    }
    if (m_consoleVisible) {
        m_console->hide();
        m_consoleVisible = false;
    } else {
        m_console->show();
        m_console->raise();
        m_console->activateWindow();
        m_consoleVisible = true;
    }
}

OutputWindow* MainWindow::outputWindow() const {
    return m_output.data();
}

bool MainWindow::isOutputVisible() const {
    return m_output && m_outputVisible;
}

bool MainWindow::ensureOutputWindow() {
    if (m_output) return true;
    m_output = new OutputWindow(this);
    m_output->addAction(action(Cmd::FileSave));
    m_output->addAction(action(Cmd::ToggleOutput));
    connect(m_output, &OutputWindow::closedByUser, this, [this] {
        // The close box hides the window: later reports go into it without
        // showing it again (F8 shows it).
        if (m_output) m_output->hide();
        m_outputVisible = false;
        scheduleCommandUpdate();
    });
    placeToolWindow(m_output, m_app.app().options().output_rect, true);
    m_output->show();
    m_outputVisible = true;
    return true;
}

void MainWindow::showOutputLog(const QString& log) {
    if (m_output) m_output->setLog(log);
}

void MainWindow::toggleOutputWindow() {
    if (!m_output) {
        ensureOutputWindow();
        m_output->setLog(m_app.app().outputLog().text());
        m_output->hide();
        m_outputVisible = false;
    }
    if (m_outputVisible) {
        m_output->hide();
        m_outputVisible = false;
    } else {
        m_output->show();
        m_output->raise();
        m_output->activateWindow();
        m_outputVisible = true;
    }
}

// ---------------------------------------------------------------------------
// status bar

void MainWindow::setPaneText(int index, const QString& text) {
    if (index < 0 || index >= kPaneCount) return;
    QLabel* label = m_panes[static_cast<size_t>(index)];
    if (index == kReadoutXPane || index == kReadoutYPane) {
        // A read-out pane is sized to its text.
        if (isVisible() && !text.isEmpty() && text.size() <= 256)
            label->setMinimumWidth(QFontMetrics(statusBar()->font()).horizontalAdvance(text) + 8);
    }
    label->setText(text);
    if (index == kMessagePane) statusBar()->clearMessage();
}

QString MainWindow::paneText(int index) const {
    if (index < 0 || index >= kPaneCount) return QString();
    return m_panes[static_cast<size_t>(index)]->text();
}

// ---------------------------------------------------------------------------
// dialogs of the output log

QWidget* MainWindow::dialogOwner() const {
    QWidget* active = QApplication::activeWindow();
    return active ? active : const_cast<MainWindow*>(this);
}

void MainWindow::messageBox(const QString& text, const QString& caption, MessageIcon icon) {
    m_app.platform().messageBox(dialogOwner(), text, caption, icon);
}

QuestionAnswer MainWindow::askYesNoCancel(const QString& text, const QString& caption,
                                          bool defaultCancel) {
    return m_app.platform().askYesNoCancel(dialogOwner(), text, caption, defaultCancel);
}

bool MainWindow::askYesNo(const QString& text, const QString& caption) {
    return m_app.platform().askYesNo(dialogOwner(), text, caption);
}

std::optional<QString> MainWindow::chooseFile(const FileDialogRequest& request) {
    FileDialogRequest r = request;
    if (r.folder.isEmpty()) r.folder = lastFileFolder();
    const std::optional<QString> chosen = m_app.platform().chooseFile(dialogOwner(), r);
    if (chosen) m_lastFolder = QFileInfo(*chosen).absolutePath();
    return chosen;
}

QString MainWindow::lastFileFolder() const {
    if (!m_lastFolder.isEmpty()) return m_lastFolder;
    const QString recent = m_app.app().recentFiles().at(0);
    if (!recent.isEmpty()) return QFileInfo(recent).absolutePath();
    return QDir::homePath();
}

// ---------------------------------------------------------------------------
// closing, dropping

int MainWindow::windowStateCode() const {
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
        endCellEditsOf(doc);
        if (!doc->saveModified()) {
            event->ignore();
            return;
        }
    }
    app_options_t& options = m_app.app().options();
    options.window_state = static_cast<uint8_t>(windowStateCode());
    if (m_console) {
        if (canPlaceByFractions(frameGeometry().size()))
            rememberToolWindow(m_console, options.console_rect);
        m_console->hide();
        delete m_console.data();  // writes the console's history
        m_consoleVisible = false;
    }
    if (m_output) {
        if (canPlaceByFractions(frameGeometry().size()))
            rememberToolWindow(m_output, options.output_rect);
        m_output->hide();
        delete m_output.data();
        m_outputVisible = false;
    }
    m_closing = true;
    closeAllDocuments();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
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
    for (const QString& path : droppedFilesToOpen(paths, app.openDocuments())) {
        if (!m_router.state(Cmd::FileNew).enabled) break;
        if (app.setFileToOpen(path)) runCommand(Cmd::FileNew);
    }
}

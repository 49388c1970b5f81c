// The main window: its menus and the routing of commands to the active window.
#include "shell/widgets/main_window.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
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
// menus

void MainWindow::rebuildMenus(MenuKind kind) {
    // Menus are built on the first call and rebuilt only when the kind changes, so switching
    // between two windows of the same kind keeps the menus as they are.
    if (m_menusBuilt && kind == m_menuKind) return;
    m_menuKind = kind;
    m_menusBuilt = true;
    QMenuBar* bar = menuBar();
    // The old menus are cleared; the commands' shared QActions from action() are added again.
    bar->clear();
    for (const MenuItem& top : menuBarItems(kind)) {
        QMenu* menu = bar->addMenu(top.caption);
        fillMenu(menu, top.children);
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateCommands);
        // The Window menu is rebuilt each time it opens, from its fixed items plus the list of
        // shown windows. top is captured by value, so its children outlive the loop.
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
                // All recent-file actions are added; updateRecentFileActions hides the unused ones
                // and shows the placeholder only when the list is empty.
                for (QAction* a : m_recentActions) menu->addAction(a);
                menu->addAction(m_noRecentAction);
                break;
        }
    }
}

void MainWindow::fillWindowMenu(QMenu* menu) {
    // Windows are listed in creation order and hidden ones are skipped. A separator comes before
    // the first listed window.
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList(QMdiArea::CreationOrder);
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        if (w->isHidden()) continue;
        if (n == 0) menu->addSeparator();
        ++n;
        // Windows 1 to 9 get a mnemonic "&n"; the tenth and later have none.
        const QString label = n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(w->windowTitle())
                                     : QStringLiteral("%1 %2").arg(n).arg(w->windowTitle());
        QAction* a = menu->addAction(label);
        a->setCheckable(true);
        a->setChecked(w == m_mdi->activeSubWindow());
        // The area's active window is checked, and choosing an entry activates its window.
        connect(a, &QAction::triggered, this, [this, w] { m_mdi->setActiveSubWindow(w); });
    }
}

void MainWindow::updateRecentFileActions() {
    const RecentFileList& list = m_app.app().recentFiles();
    // There are exactly four recent-file slots, and an empty path hides its action.
    for (int i = 0; i < 4; ++i) {
        QAction* a = m_recentActions[static_cast<size_t>(i)];
        const QString path = list.at(i);
        a->setVisible(!path.isEmpty());
        if (!path.isEmpty()) {
            QString shown = path;
            // A 60-character path shows as "..." plus its last 45 characters, 48 in all. Each & is
            // doubled so it shows literally instead of as a mnemonic.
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
    // The popup holds the three toolbar toggles. updateCommands runs before it is returned so
    // their checks are current.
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
    // Graph frames route to the graph view target and every other frame kind to the data view
    // target.
    return isGraphFrame(frame->kind()) ? m_graphViewTarget.get() : m_dataViewTarget.get();
}

std::vector<CommandTarget*> MainWindow::routingChain() {
    // Order of routing: the active view first, then the document target (only when a document is
    // active), then the frame target, then the application. Missing ones appear as null entries.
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
    // At most one update is pending at a time. The zero-delay timer runs it after the current
    // event processing, and while the window closes nothing is scheduled.
    if (m_updatePending || m_closing) return;
    m_updatePending = true;
    QTimer::singleShot(0, this, [this] {
        m_updatePending = false;
        updateCommands();
    });
}

void MainWindow::updateCommands() {
    if (m_closing) return;
    // Walks every Cmd from 0 to kCommandCount - 1, so the command values must be contiguous from
    // 0.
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

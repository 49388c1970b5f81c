// The main window: the note, output and console windows.
#include "shell/widgets/main_window.h"

#include <QDir>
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
// tool windows

void MainWindow::placeToolWindow(QWidget* window, const double fractions[4], bool wholeRect) {
    // The four stored fractions become a rectangle relative to the main window's frame. That
    // rectangle is then shifted by the frame's top-left corner.
    const WindowFractions f{fractions[0], fractions[1], fractions[2], fractions[3]};
    const QRect main = frameGeometry();
    const QRect local = toolWindowRect(main.size(), window->size(), f, wholeRect);
    window->setGeometry(QRect(main.topLeft() + local.topLeft(), local.size()));
}

void MainWindow::rememberToolWindow(const QWidget* window, double fractions[4]) const {
    const QRect main = frameGeometry();
    WindowFractions f{};
    // The tool window's frame position relative to the main window's frame, with its client size.
    const QRect local(window->frameGeometry().topLeft() - main.topLeft(), window->size());
    // If fractionsOf fails, the stored fractions are left unchanged.
    if (!fractionsOf(main.size(), local, f)) return;
    for (int i = 0; i < 4; ++i) fractions[i] = f[static_cast<size_t>(i)];
}

void MainWindow::showNote(Document* doc) {
    DocumentWindows* w = windowsOf(doc);
    if (w == nullptr) return;
    // The note window is created once per document and placed from the stored note rectangle only
    // then. Later shows reload its text but keep its place.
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
    // Page 0 needs between 1 and PL_MAX_CURVES curves; otherwise page 1 opens. The page is then
    // clamped to 0..4, so 7 becomes 4.
    const int curves = view->graph().image.curve_count;
    if (page == 0 && (curves < 1 || curves > PL_MAX_CURVES)) page = 1;
    // The host callbacks connect the options dialog to the application's link evaluation, to the
    // default graph, and to the message pane.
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
    // A document the dialog cannot open gives false without showing anything.
    if (!ImportAsciiDialog::canOpen(doc)) return false;
    ImportAsciiDialog logic(m_app.app(), doc);
    const QString folder = doc.getFolder();
    ImportAsciiDialogWidget dialog(
        logic,
        [this, folder](const FileDialogRequest& r) {
            FileDialogRequest request = r;
            // When the request names no folder, the file chooser starts in the document's folder.
            if (request.folder.isEmpty()) request.folder = folder;
            return chooseFile(nullptr, request);
        },
        dialogOwner());
    dialog.exec();
    return dialog.imported();
}

std::optional<bool> MainWindow::runImportDropDialog(Document& doc, const QString& path) {
    ImportDropDialog logic(m_app.app(), doc);
    // A path the drop dialog cannot open gives false.
    if (!logic.open(path)) return false;
    ImportDropDialogWidget dialog(logic, dialogOwner());
    dialog.exec();
    return dialog.imported();
}

ConsoleWindow* MainWindow::consoleWindow() const {
    return m_console.data();
}

void MainWindow::toggleConsoleWindow() {
    // The console is created on first use. Closing it deletes it, and the next toggle builds a new
    // one. A history file is set only when the settings folder is non-empty.
    if (!m_console) {
        app_options_t& options = m_app.app().options();
        ConsoleHost host;
        host.dialogs = &m_app.dialogs();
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
        // A new console starts marked hidden, so the toggle below shows it.
        m_consoleVisible = false;
    }
    // Visibility follows m_consoleVisible, not isHidden().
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
    // The output window is created once; closing it only hides it.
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
    // When there is no output window, the log is not shown anywhere.
    if (m_output) m_output->setLog(log);
}

void MainWindow::toggleOutputWindow() {
    if (!m_output) {
        ensureOutputWindow();
        // A new window is filled with the whole output log and hidden, so the toggle below shows
        // it once.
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

/*
 * Runs the program's lifetime around one Application object. start() installs the message pump,
 * creates the main window and wires the output log to it, initialises the settings folder, loads
 * the recent files and shows the window. shutdown() closes the documents, writes the settings back
 * and detaches the log and the pump. Menu commands arrive through handlesCommand, commandState and
 * runCommand, and isBusy() disables most of them during long operations. Console requests that
 * would close or change documents are deferred with zero-delay timers, and cell and link texts
 * share one LineInterpreter bound to the calculator state.
 */
#include "shell/widgets/shell_application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QScreen>
#include <QSessionManager>
#include <QSettings>
#include <QTimer>
#include <algorithm>

#include "core/document.h"
#include "core/output.h"
#include "core/settings_files.h"
#include "libmath/ml_status.h"
#include "platform/message_pump.h"
#include "platform/platform_services.h"
#include "platform/widgets/shared_printer.h"
#include "shell/widgets/about_dialog.h"
#include "shell/widgets/document_commands.h"
#include "shell/widgets/help_window.h"
#include "shell/widgets/main_window.h"

namespace {

// The printer of Print Setup, kept for the run.
int recentIndex(Cmd cmd) {
    // Maps the four recent-file commands to slots 0 to 3 of the recent list; -1 for any other
    // command.
    switch (cmd) {
        case Cmd::RecentFile1:
            return 0;
        case Cmd::RecentFile2:
            return 1;
        case Cmd::RecentFile3:
            return 2;
        case Cmd::RecentFile4:
            return 3;
        default:
            return -1;
    }
}

// The size the main window opens with: most of the screen, at least 800 x 600.
// Four fifths of the screen, at least 800 x 600 device-independent pixels,
// but never larger than the screen: on a screen scaled by 1.75 the 800 x 600
// would be 1400 x 1050 pixels.
QSize defaultMainWindowSize() {
    // Used as is when there is no primary screen. Example: an available area of 1920 x 1040 gives
    // 1536 x 832, inside every bound; 2560 x 1400 gives 2048 x 1120, cut to 1600 x 1100.
    QSize size(1200, 820);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize available = screen->availableGeometry().size();
        size = QSize(available.width() * 4 / 5, available.height() * 4 / 5);
        size = size.boundedTo(QSize(1600, 1100)).expandedTo(kMainWindowFirstMinimum);
        size = size.boundedTo(available);
    }
    return size;
}

// Makes a shown window whose frame leaves the screen's available area
// smaller by what its frame adds, as far as needed, and moves it back in.
void keepOnScreen(QWidget& window) {
    QScreen* screen = window.screen();
    if (screen == nullptr) return;
    const QRect available = screen->availableGeometry();
    QRect frame = window.frameGeometry();
    if (available.contains(frame)) return;
    // Negative parts become zero, so only the overflowing dimension shrinks: a 1300 x 900 frame in
    // a 1280 x 800 area gives an excess of 20 x 100.
    const QSize excess = (frame.size() - available.size()).expandedTo(QSize(0, 0));
    if (excess.width() > 0 || excess.height() > 0) {
        // The frame is the client size plus decorations, so shrinking the client by the excess
        // shrinks the frame by the same amount, though never below the window's minimum size.
        window.resize((window.size() - excess).expandedTo(window.minimumSize()));
        frame = window.frameGeometry();
    }
    QPoint at = frame.topLeft();
    // QRect::right() is left + width - 1, hence the + 1: on a 1920-wide area from 0, a 1536-wide
    // frame may start at 0 to 384. The max() pins a frame still wider than the area to the left
    // edge instead of handing clamp an inverted range.
    at.setX(std::clamp(at.x(), available.left(),
                       std::max(available.left(), available.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), available.top(),
                       std::max(available.top(), available.bottom() + 1 - frame.height())));
    window.move(at);
}

}  // namespace

// m_calculator is declared before m_interpreter, so it is already built when the interpreter is
// bound to it.
ShellApplication::ShellApplication(PlatformServices& platform, UserDialogs& dialogs,
                                   Options options)
    : m_platform(platform),
      m_dialogs(dialogs),
      m_options(std::move(options)),
      m_interpreter(m_calculator, this),
      m_app(std::make_unique<Application>()),
      m_documentTarget(std::make_unique<DocumentCommands>(*this)) {}

// shutdown() still needs the window and the application; the window is then destroyed before the
// application it is registered with as shell.
ShellApplication::~ShellApplication() {
    shutdown();
    m_mainFrame.reset();
    m_app.reset();
}

// A new QSettings each call: the given INI file when the option is set, otherwise the native
// per-user store under the maker and application keys.
std::unique_ptr<QSettings> ShellApplication::recentFileSettings() const {
    if (!m_options.recentFilesIni.isEmpty())
        return std::make_unique<QSettings>(m_options.recentFilesIni, QSettings::IniFormat);
    return std::make_unique<QSettings>(QString::fromLatin1(APP_MAKER_KEY),
                                       QString::fromLatin1(APP_NAME));
}

bool ShellApplication::start(const QStringList& arguments) {
    if (m_started) return true;
    installMessagePump();

    // The file named on the command line, made absolute before the current
    // directory becomes the settings folder.
    QString file;
    // Only the first argument not starting with '-' counts; later ones are ignored.
    for (const QString& a : arguments) {
        if (a.startsWith(u'-')) continue;
        file = QFileInfo(a).absoluteFilePath();
        break;
    }

    // The window and the log's services are set before initInstance(), so anything written to the
    // log during initialisation already reaches the window.
    m_mainFrame = std::make_unique<MainWindow>(*this);
    m_app->setShell(m_mainFrame.get());
    m_app->outputLog().setServices(m_mainFrame.get());
    setProcessOutputLog(&m_app->outputLog());

    QString folder = m_platform.settingsFolder();
    if (folder.isEmpty())
        folder = QDir(QCoreApplication::applicationDirPath())
                     .filePath(QString::fromLatin1(APP_SETTINGS_FOLDER_NAME));
    // On failure m_started stays false, so the destructor's shutdown() does nothing.
    if (!m_app->initInstance(folder)) return false;
    m_app->enterSettingsFolder();
    // The angle unit stored in the options goes into the calculator; shutdown() copies it back.
    m_calculator.setAngleUnit(m_app->options().angle_unit);
    {
        std::unique_ptr<QSettings> settings = recentFileSettings();
        m_app->loadRecentFiles(*settings);
    }

    // Sized before showing, so un-maximising later returns to this size.
    m_mainFrame->resize(defaultMainWindowSize());
    switch (m_app->options().window_state) {
        case APP_WINDOW_MAXIMISED:
            m_mainFrame->showMaximized();
            break;
        case APP_WINDOW_MINIMISED:
            m_mainFrame->showMinimized();
            break;
        default:
            m_mainFrame->show();
            // Only in the normal state and after show(), when the frame geometry includes the
            // decorations.
            keepOnScreen(*m_mainFrame);
            break;
    }
    m_mainFrame->updateCommands();
    m_started = true;

    // The file opens after the window is shown; whether it opens or not, start() reports success.
    if (!file.isEmpty()) m_app->openCommandLineFile(file);
    // Refreshed again because opening the file may add an active document.
    m_mainFrame->updateCommands();
    return true;
}

void ShellApplication::shutdown() {
    // Runs at most once, and never when start() did not complete.
    if (m_shutDown || !m_started) return;
    m_shutDown = true;
    if (m_mainFrame) m_mainFrame->closeAllDocuments();
    // The calculator's angle unit goes back into the options before onExit().
    m_app->options().angle_unit = m_calculator.angleUnit();
    m_app->onExit();
    {
        std::unique_ptr<QSettings> settings = recentFileSettings();
        m_app->saveRecentFiles(*settings);
        settings->sync();
    }
    // Detaches the process-wide log only if it is still this application's log.
    if (currentOutputLog() == &m_app->outputLog()) setProcessOutputLog(nullptr);
    m_app->outputLog().setServices(nullptr);
    removeMessagePump();
}

bool ShellApplication::evaluateCell(const QString& text, const QString& format, double& value,
                                    bool typed) {
    QString answer;
    // A typed entry may run console commands (Full mode), a pasted one only calculates; the answer
    // text is discarded.
    return m_interpreter.run(text, answer, &value, format,
                             typed ? LineInterpreter::Mode::Full
                                   : LineInterpreter::Mode::CalculationsOnly);
}

bool ShellApplication::evaluateLink(const QString& line, QString& answer, double& value) {
    return m_interpreter.run(line, answer, &value, QString(),
                             LineInterpreter::Mode::CalculationsOnly);
}

bool ShellApplication::isBusy() const {
    // Busy when the application's operation counter or any document's busy counter is nonzero.
    if (m_app->operationInProgress() != 0) return true;
    for (const auto& d : m_app->documents())
        if (d->busy != 0) return true;
    return false;
}

QString ShellApplication::angleUnitText() const {
    // Any value other than 1 or 2, including 0, shows as Radian.
    switch (m_calculator.angleUnit()) {
        case 1:
            return QStringLiteral("Degree");
        case 2:
            return QStringLiteral("Gradian");
        default:
            return QStringLiteral("Radian");
    }
}

// ---- application commands ----

bool ShellApplication::handlesCommand(Cmd cmd) const {
    switch (cmd) {
        case Cmd::FileNew:
        case Cmd::FileOpen:
        case Cmd::PrintSetup:
        case Cmd::RecentFile1:
        case Cmd::RecentFile2:
        case Cmd::RecentFile3:
        case Cmd::RecentFile4:
        case Cmd::AppExit:
        case Cmd::HelpContents:
        case Cmd::HelpWindow:
        case Cmd::About:
        case Cmd::Duplicate:
        case Cmd::CopyFormat:
        case Cmd::PasteFormat:
            return true;
        default:
            return false;
    }
}

CommandState ShellApplication::commandState(Cmd cmd) {
    const bool active = m_app->activeDocument() != nullptr;
    // While busy, only About and the two help commands stay enabled.
    if (isBusy() && cmd != Cmd::About && cmd != Cmd::HelpContents && cmd != Cmd::HelpWindow)
        return {false, false};
    switch (cmd) {
        case Cmd::RecentFile1:
        case Cmd::RecentFile2:
        case Cmd::RecentFile3:
        case Cmd::RecentFile4:
            // A recent-file entry is enabled only when its slot holds a path.
            return {!m_app->recentFiles().at(recentIndex(cmd)).isEmpty(), false};
        case Cmd::Duplicate:
            return {active, false};
        case Cmd::CopyFormat:
            return {active && m_app->canCopyFormat(), false};
        case Cmd::PasteFormat:
            return {active && m_app->canPasteFormat(), false};
        default:
            return {true, false};
    }
}

void ShellApplication::runCommand(Cmd cmd) {
    switch (cmd) {
        case Cmd::FileNew:
            m_app->onFileNew();
            break;
        case Cmd::FileOpen:
            m_app->onFileOpen();
            break;
        case Cmd::RecentFile1:
        case Cmd::RecentFile2:
        case Cmd::RecentFile3:
        case Cmd::RecentFile4:
            m_app->onOpenRecentFile(recentIndex(cmd));
            break;
        case Cmd::PrintSetup: {
            // The shared printer keeps the chosen page setup for the rest of the run.
            QPageSetupDialog dialog(&sharedPrinter(), m_mainFrame.get());
            dialog.exec();
            break;
        }
        case Cmd::AppExit:
            m_app->options().angle_unit = m_calculator.angleUnit();
            m_app->onExit();
            if (m_mainFrame) m_mainFrame->close();
            break;
        case Cmd::HelpContents:
            openHelpFile(m_app->helpFile());
            break;
        case Cmd::HelpWindow:
            showHelpWindow();
            break;
        case Cmd::About:
            showAbout();
            break;
        case Cmd::Duplicate:
            m_app->onDuplicate();
            break;
        case Cmd::CopyFormat:
            m_app->onCopyFormat();
            break;
        case Cmd::PasteFormat:
            m_app->onPasteFormat();
            break;
        default:
            break;
    }
}

bool ShellApplication::openHelpFile(const QString& path) {
    // The message distinguishes an existing file that could not be opened (no PDF viewer) from a
    // missing file; the CRLF ending matches the log's other lines.
    if (m_platform.openWithDesktop(path)) return true;
    const QString text =
        QFileInfo::exists(path)
            ? QStringLiteral("Cannot show the help: no program to show PDF files was found for "
                             "%1.\r\n")
                  .arg(QDir::toNativeSeparators(path))
            : QStringLiteral("Cannot show the help: the file %1 was not found.\r\n")
                  .arg(QDir::toNativeSeparators(path));
    reportWarning(text);
    return false;
}

void ShellApplication::showHelpWindow() {
    // m_helpWindow is a QPointer, so it becomes null if the window is ever deleted, and a new one
    // is built.
    if (!m_helpWindow) {
        const QString folder = QFileInfo(m_app->helpFile()).absolutePath();
        auto* window = new HelpWindow(folder, m_mainFrame.get());
        // Without pages the window is discarded, the log says so and the PDF help opens instead.
        if (!window->hasPages()) {
            delete window;
            logLine(QStringLiteral("Cannot show the help window: the help pages were not found in "
                                   "%1.\r\n")
                        .arg(QDir::toNativeSeparators(folder)));
            openHelpFile(m_app->helpFile());
            return;
        }
        // Closing then only hides the window, so the next call shows the same one again.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_helpWindow = window;
    }
    m_helpWindow->show();
    m_helpWindow->raise();
    m_helpWindow->activateWindow();
}

void ShellApplication::showAbout() {
    AboutDialog dialog(m_mainFrame.get());
    dialog.exec();
}

// ---- console lines ----

void ShellApplication::exitApplication() {
    // A console line or a cell entry asks for it: the window closes once the
    // line has been handled.
    QTimer::singleShot(0, this, [this] {
        // The zero-delay timer runs after control returns to the event loop, so the interpreter
        // finishes the current line before the exit command runs through the main window.
        if (m_mainFrame) m_mainFrame->runCommand(Cmd::AppExit);
    });
}

void ShellApplication::saveDocument() {
    // Deferred like exitApplication(), so the save runs after the console line is handled.
    QTimer::singleShot(0, this, [this] {
        if (m_mainFrame) m_mainFrame->runCommand(Cmd::FileSave);
    });
}

void ShellApplication::newDocument() {
    QTimer::singleShot(0, this, [this] {
        if (m_mainFrame) m_mainFrame->runCommand(Cmd::FileNew);
    });
}

void ShellApplication::displayFormatsChanged(const QString& fixed, const QString& scientific) {
    // Hands the formats to the math library as UTF-16 strings; every later number formatted there
    // uses them.
    ml_set_fixed_format(fixed.toStdU16String());
    ml_set_sci_format(scientific.toStdU16String());
}

// ---- end of the session ----

bool ShellApplication::endSessionDialogue() {
    // Asks in document order; the first refusal stops the loop, and documents saved before it stay
    // saved.
    for (const auto& d : m_app->documents()) {
        Document* doc = d.get();
        if (!doc->isModified()) continue;
        if (!doc->saveModified()) return false;
    }
    return true;
}

void ShellApplication::commitSession(QSessionManager& manager) {
    // When the session manager forbids interaction, nothing is asked and the end is not cancelled.
    if (!manager.allowsInteraction()) return;
    const bool proceed = endSessionDialogue();
    // release() hands the interaction back right after the questions; cancel() then asks the
    // session manager to stop the shutdown.
    manager.release();
    if (!proceed) manager.cancel();
}

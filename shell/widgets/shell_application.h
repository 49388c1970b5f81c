#pragma once
// ShellApplication: the program as the user meets it. It owns the
// application state (Application: settings, default graph, documents, output
// log), the calculator (its line interpreter evaluates cell entries and the
// graph's link formulas), and the main window; it starts the program, answers
// the application's commands (New, Open, the recent files, Duplicate, Copy
// and Paste Format, help, About, Exit), and writes the settings at the end.
//
// Every message, question and file dialog goes through the UserDialogs given,
// and the desktop's other services through the PlatformServices given, so
// tests drive the whole program with RecordingServices and
// ScriptedPlatformServices.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QPointer>
#include <memory>

#include "console/application_commands.h"
#include "console/calculator_state.h"
#include "console/line_interpreter.h"
#include "core/application.h"
#include "shell/commands.h"
#include "shell/widgets/help_window.h"

class MainWindow;
class PlatformServices;
class UserDialogs;
class QSessionManager;
class QSettings;

class ShellApplication : public QObject, public CommandTarget, public ApplicationCommands {
    Q_OBJECT

public:
    struct Options {
        // Where the recent-file list is kept: empty for the maker's per-user
        // settings ("Quindral"/"Junctiometer"), else this INI file (tests).
        QString recentFilesIni;
    };

    ShellApplication(PlatformServices& platform, UserDialogs& dialogs, Options options = {});
    ~ShellApplication() override;

    // Starts the program: the main window, the settings folder with
    // "options.par" and "plotdef.par", the current directory, the calculator,
    // the recent files; shows the main window in its stored state and opens
    // the file the arguments name (the first one that is not an option).
    // False when the program cannot start.
    bool start(const QStringList& arguments);
    // The end of the program: every document closed, the settings and the
    // recent-file list written. Called once (also by the destructor).
    void shutdown();

    Application& app() { return *m_app; }
    MainWindow* mainFrame() const { return m_mainFrame.get(); }
    PlatformServices& platform() { return m_platform; }
    UserDialogs& dialogs() { return m_dialogs; }
    CalculatorState& calculator() { return m_calculator; }
    LineInterpreter& interpreter() { return m_interpreter; }

    // A cell's text through the line interpreter, with the column's format:
    // a typed entry may also be a console command, a pasted one only
    // calculates.
    bool evaluateCell(const QString& text, const QString& format, double& value, bool typed);
    // A link formula line in the calculations-only mode.
    bool evaluateLink(const QString& line, QString& answer, double& value);
    // The active document's command target.
    CommandTarget* documentTarget() { return m_documentTarget.get(); }
    // A long operation runs: a document is busy (its loop dispatches window
    // events meanwhile) or the application's preview runs. Commands that run
    // library code wait until it ends.
    bool isBusy() const;
    // The angle unit's name for its status-bar pane: "Radian", "Degree", "Gradian".
    QString angleUnitText() const;

    // ---- CommandTarget: the application's commands ----
    bool handlesCommand(Cmd cmd) const override;
    CommandState commandState(Cmd cmd) override;
    void runCommand(Cmd cmd) override;

    // ---- ApplicationCommands (console lines) ----
    void exitApplication() override;
    void saveDocument() override;
    void newDocument() override;
    void displayFormatsChanged(const QString& fixed, const QString& scientific) override;

    // The session ends: asks about every modified document (Cancel refuses
    // the end), saving on Yes.
    void commitSession(QSessionManager& manager);
    // The same dialogue without a session manager; false when cancelled.
    bool endSessionDialogue();

    // The About box.
    void showAbout();
    // Opens a help file with the desktop's viewer; when that fails (no file,
    // no program for PDF files) the output log says so in a message box.
    bool openHelpFile(const QString& path);
    // F1 and Help > Contents: the help window over the HTML pages in the help
    // folder (beside the PDFs), made on first use and brought forward after.
    // Without the pages it says so in the output log and opens the PDF.
    void showHelpWindow();
    HelpWindow* helpWindow() const { return m_helpWindow; }

private:
    std::unique_ptr<QSettings> recentFileSettings() const;

    PlatformServices& m_platform;
    UserDialogs& m_dialogs;
    Options m_options;
    CalculatorState m_calculator;
    LineInterpreter m_interpreter;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<MainWindow> m_mainFrame;
    std::unique_ptr<CommandTarget> m_documentTarget;
    QPointer<HelpWindow> m_helpWindow;
    bool m_started = false;
    bool m_shutDown = false;
};

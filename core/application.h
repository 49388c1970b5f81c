#pragma once
// Application: the application's state and its document management, without
// windows. One per process (the GUI, or one per job of the command line).
//
// It owns the libmath status record, the settings block of "options.par", the
// default graph of "plotdef.par", the format clipboard of Copy/Paste Format,
// the output log, the recent-file list and the open documents (at most 16),
// and it is the DocumentHost of every document. (The calculator's variables
// belong to the program's line interpreter, console/calculator_state.h.) The
// shell (AppShell) provides the windows; without one the headless behaviour of
// AppShell is used.
//
// Document-management failures are reported with reportError
// through the application's output log, which must be the calling thread's
// log (setProcessOutputLog or ScopedOutputLog) for the reports to appear.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/app_options.h"
#include "core/app_shell.h"
#include "core/document_host.h"
#include "core/output.h"
#include "core/recent_files.h"
#include "libplot/pl_plot.h"

class Document;
class QSettings;

// A characteristic in the other sign convention (that of most tracers): the
// current at the lowest voltage is positive and the current at the highest
// voltage is below it (it falls towards open circuit).
bool isPhotocurrentPositive(const vector_t& voltage, const vector_t& current);

class Application : public DocumentHost {
public:
    static constexpr int kMaxDocuments = 16;     //!< documents open at a time
    static constexpr int kMaxPendingPath = 248;  //!< longest file to open (command line, drop)
    static constexpr int kMinPendingPath = 6;    //!< shortest one

    // The start-up work that needs no file: the status record and
    // the number formats at their initial values, the counters (0 open, next
    // number 1), the settings block at its defaults, the default graph of
    // pl_set_defaults, an empty format clipboard
    // holding no format, the help paths beside the program. `shell` is not
    // owned (null: the headless AppShell).
    explicit Application(AppShell* shell = nullptr);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // ---- start-up and exit ----
    // Start-up steps 6 to 8: the settings folder (created when missing),
    // loadSettings (the expression library's angle unit takes the stored one)
    // and loadDefaultGraph. False when the start-up must end.
    bool initInstance(const QString& settingsFolder = QString());
    // Step 9: the current directory becomes the settings folder (GUI only).
    bool enterSettingsFolder() const;
    // "E&xit": writes "options.par" (then the shell leaves the event loop).
    void onExit() { saveSettings(); }

    QString settingsFolder() const { return m_settingsFolder; }
    // Sets the folder (created when missing); false when it cannot be made.
    bool setSettingsFolder(const QString& folder);
    // loadSettings / saveSettings on "options.par" of the settings folder (see
    // core/settings_files.h). saveSettings writes nothing without a folder.
    void loadSettings();
    void saveSettings() const;
    // loadDefaultGraph / saveDefaultGraph on "plotdef.par". The graph options'
    // "Set as default" copies the current graph into defaultGraphRecord()
    // first.
    void loadDefaultGraph();
    void saveDefaultGraph();

    // The recent-file list kept in per-user settings: by default the maker's
    // ("Quindral", "Junctiometer"), loaded at start-up and saved at the end by
    // the GUI.
    void loadRecentFiles(QSettings& settings) { m_recentFiles.load(settings); }
    void saveRecentFiles(QSettings& settings) const { m_recentFiles.save(settings); }
    void loadRecentFiles();
    void saveRecentFiles() const;
    RecentFileList& recentFiles() { return m_recentFiles; }
    const RecentFileList& recentFiles() const { return m_recentFiles; }

    // ---- state ----
    app_options_t& options() { return m_options; }
    const app_options_t& options() const { return m_options; }
    pl_graph& defaultGraphRecord() { return *m_defaultGraph; }
    bool formatHeld() const { return m_formatHeld; }
    OutputLog& outputLog() { return m_log; }
    QString fixedFormat() const { return m_fixedFormat; }
    QString sciFormat() const { return m_sciFormat; }
    QString helpFile() const { return m_helpFile; }
    QString consoleHelpFile() const { return m_consoleHelpFile; }
    int openDocuments() const { return m_openDocuments; }
    int operationInProgress() const { return m_operationInProgress; }
    AppShell& shell() const { return *m_shell; }
    void setShell(AppShell* shell);

    // The open documents, in order of creation (owned).
    const std::vector<std::unique_ptr<Document>>& documents() const { return m_documents; }
    // The document of the active window (the shell sets it on activation;
    // New, Open and Duplicate make their document the active one).
    Document* activeDocument() const { return m_active; }
    void setActiveDocument(Document* doc);
    // Closes a document: onCloseDocument, then it is released.
    void closeDocument(Document* doc);

    // ---- the file to open (command line, dropped files) ----
    // Makes a path of 6 to 248 characters the file the next New opens; false
    // (nothing pending) for other lengths.
    bool setFileToOpen(const QString& path);
    bool isFileToOpenPending() const { return m_fileToOpenPending; }
    QString fileToOpen() const { return m_fileToOpen; }
    // At start-up, a file named on the command line is opened by New.
    Document* openCommandLineFile(const QString& path);

    // ---- commands (each returns the document it made and showed, or null) ----
    Document* onFileNew();                  //!< "&New": a new document with the default graph
    Document* onFileOpen();                 //!< "&Open...": asks for a file and opens it
    Document* onOpenRecentFile(int index);  //!< opens recent file 0..3 of the File menu
    Document* onDuplicate();                //!< "&Duplicate": a new document copying the active one
    void onCopyFormat();                     //!< "Copy &Format": holds the active graph's format
    void onPasteFormat();                    //!< "Paste &Format": gives it to the active graph
    bool canCopyFormat() const;              //!< enabling: an active document
    bool canPasteFormat() const;             //!< enabling: a format held and an active document

    // Passes only paths of 7 to 127 characters ending in ".ivm" (these
    // lower-case letters) to the recent-file list, and only when no entry
    // equals the path exactly (an equal entry stays where it is); a list of
    // more than 8 entries is emptied first.
    void addToRecentFileList(const QString& path) override;

    // ---- ASCII exchange ----
    // Reads a text file into a document's data columns with the saved import
    // settings, the note receiving the log (time, path, skipped lines), and
    // checks that it is an I-V characteristic: voltages within [-100, 100]
    // and strictly increasing (a strictly decreasing sweep is first put in
    // ascending order, noted in the log), currents within the import's current
    // limit (below) for every voltage row (after the import's current scale).
    // Valid: labels "V (V)" and "I (A)", formats "%.9f" and "%.5e", the
    // library's message logged (time stamp, no box); true. Otherwise the
    // message ("Current-Voltage data not valid (Please verify the ASCII file
    // content)." for a file that read but is no characteristic; "No current
    // read: every row holds one field (Please verify the ASCII delimiter)."
    // when no row gave a second field) in a box with the error icon; false
    // (the columns keep what was read).
    bool importIvFile(const QString& path, vector_t* columns, int columnCount, int* rowsRead,
                      char16_t* note);
    // The factor by which imports multiply the file's currents before the
    // check (1e-3 for a file in mA); 1 unless a caller sets it. Not a setting
    // of the settings files.
    void setImportCurrentScale(double factor) { m_importCurrentScale = factor; }
    // The largest |I| (A) an import takes: by default kImportCurrentLimit,
    // which covers cells, modules and arrays; 10 gives the check of -10..10 A
    // of earlier versions. Not a setting of the settings files.
    static constexpr double kImportCurrentLimit = 1e4;
    // Forward and reverse sweeps in one file (the voltages rise to a turning
    // row, then fall, or the other way; each sweep of at least 3 rows): the
    // import takes one of them, the first of the file unless setImportSweep(2)
    // asks for the second, reorders it ascending like any descending sweep and
    // logs which rows it took. lastImportSweeps() is 2 after such a file, else 1.
    void setImportSweep(int sweep) { m_importSweep = sweep == 2 ? 2 : 1; }
    int importSweep() const { return m_importSweep; }
    int lastImportSweeps() const { return m_lastImportSweeps; }
    // After a text import into a shown document that found two sweeps and took
    // the first: opens the second sweep of the same file in a new document
    // (with the saved import settings, no dialog), so that the user gets both.
    // Returns that document, or null when there is no second sweep (or it
    // could not be opened, reported).
    Document* openOtherSweep();
    // Whether an import whose photocurrent is positive (isPhotocurrentPositive)
    // asks the user to turn the sign of the currents (on by default; the
    // command line takes its --sign option instead). Yes negates the currents,
    // noted in the log; No keeps them.
    void setImportSignQuestion(bool ask) { m_importSignQuestion = ask; }
    void setImportCurrentLimit(double limit) { m_importCurrentLimit = limit; }
    // Writes the columns to a text file with the saved delimiter. Failure: the
    // library's message in a box (error icon); success: "Data writing..."
    // logged. True on success.
    bool exportIvFile(const QString& path, const vector_t* columns, int columnCount);
    // Shows the first lines of a text file in a read-only box for the import
    // dialogs: at most 512 lines, stopping at a line of fewer than 2 or more
    // than 61 characters with its line feed (counted, not shown). Each shown
    // line ends with "\r\n" when `windowsLineEnds`, else "\n". The number of
    // lines goes to `linesRead`. Returns 1 when the file was shown, else 0
    // (reported).
    int previewTextFile(const QString& path, TextSink* box, int* linesRead, bool windowsLineEnds);

    // ---- DocumentHost ----
    ml_status& status() override { return m_status; }
    const plot_t& defaultGraph() const override;
    int fitDefaultIterations() const override;
    double fitDefaultDamping() const override;
    int documentCounter() const override { return m_documentCounter; }
    void documentAdded() override;
    void documentClosed() override;
    bool activateOpenDocument(const QString& path) override;
    // A new document made from a text file reads it through the shell's import
    // dialog for opened or dropped files while the import-dialog flag is set (a successful import
    // clears it; without a dialog the file is read directly); while it is
    // clear, importIvFile with the saved settings, the rows read becoming the
    // saved number of rows.
    bool importTextFile(Document& doc, const QString& path) override;
    // The services of the application's output log.
    UiServices* services() const override { return m_log.services(); }

private:
    enum class Refusal { New, Open, Duplicate };
    // The document-count limit and the creation of a document with its frame;
    // null (reported) on failure.
    Document* createDocumentWithFrame(Refusal kind);
    // Releases a document whose frame was destroyed or never made.
    void abandon(Document* doc, bool destroyFrame);
    // Opens an ".ivm" file or reads a text file into a fresh document with a
    // frame: true when it was shown.
    bool openIntoDocument(Document* doc, const QString& path, bool textFile);
    void show(Document* doc);

    AppShell m_headless;
    AppShell* m_shell;
    ml_status m_status{};
    app_options_t m_options{};
    double m_importCurrentScale = 1;
    double m_importCurrentLimit = kImportCurrentLimit;
    int m_importSweep = 1;
    bool m_importSignQuestion = true;
    std::optional<bool> m_lastSignAnswer;
    int m_lastImportSweeps = 1;
    QString m_lastImportPath;
    std::unique_ptr<pl_graph> m_defaultGraph;
    std::unique_ptr<pl_graph> m_formatClipboard;
    bool m_formatHeld = false;
    QString m_fixedFormat;
    QString m_sciFormat;
    QString m_settingsFolder;
    QString m_helpFile;
    QString m_consoleHelpFile;
    int m_openDocuments = 0;
    int m_documentCounter = 1;
    QString m_fileToOpen;
    bool m_fileToOpenPending = false;
    int m_operationInProgress = 0;
    OutputLog m_log;
    RecentFileList m_recentFiles;
    std::vector<std::unique_ptr<Document>> m_documents;
    Document* m_active = nullptr;
};

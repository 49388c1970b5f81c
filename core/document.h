#pragma once
// Document: one open I-V characteristic. It owns the data record
// (doc_data_t), the graph (pl_graph), one undo and one redo snapshot of the data
// record, and the document-wide flags. Its windows read and change the data
// through the accessors below and then call updateAllViews, which emits
// viewsUpdated(); nothing of the data belongs to a window.
//
// Tables: 0 = data columns, 1 = fit columns. Every accessor gives a neutral
// result (0, -1, null) for another table, a missing record, or an index outside
// the table or the column; accessors never report.
//
// The document reaches the application through a DocumentHost (status record,
// default graph, counters, recent files, the text import of a new document) and
// reports through the output log (core/output.h). It needs no window: dialogs are
// asked for through the UiServices of the current output log.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/doc_data.h"
#include "libplot/pl_plot.h"

class DocumentHost;
struct FileDialogRequest;

class Document : public QObject {
    Q_OBJECT

public:
    // `host` must outlive the document.
    explicit Document(DocumentHost& host, QObject* parent = nullptr);
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // ---- creation ----
    // A new document: fresh records, the header values, the default graph with
    // the new-document settings, four columns of 51 points (ids 1 to 4), the
    // fit record; when opened from a text file (setOpenedFromText), that file is
    // read through the host; then the counters grow, the data curve is added
    // and the views are updated. False when the document is to be abandoned.
    bool onNewDocument();
    // A document read from an ".ivm" file. False when the file is refused (the
    // reader has reported why) or the document is already open.
    bool onOpenDocument(const QString& path);
    // Releases everything (columns, snapshots, flags); the open-document count
    // shrinks. The windows are closed by the shell.
    void onCloseDocument();

    // ---- data ----
    doc_data_t* data() { return m_data.get(); }
    const doc_data_t* data() const { return m_data.get(); }
    pl_graph& graph() { return *m_graph; }
    const pl_graph& graph() const { return *m_graph; }
    DocumentHost& host() const { return m_host; }

    // ---- accessors ----
    // The table's column array (null when none) and its count in `count`.
    vector_t* getColumns(int table, int* count);
    int getColumnLength(int table, int column) const;
    // With id > 0: the table's column with that id (tables of 1 or 2 columns);
    // otherwise, or when none has it, the column at `index`; else null.
    vector_t* findColumn(int table, int index, int id);
    double getValue(int table, int column, int row) const;
    int setValue(int table, int column, int row, double value);
    uint8_t getMask(int table, int column, int row) const;
    // Stores the whole byte; a byte whose lower four bits are 0 also clears the
    // column's status byte (the column holds data).
    int setMask(int table, int column, int row, uint8_t mask);
    int clearColumnStatus(int table, int column);
    int getFormat(int table, int column, QString& format) const;
    // The heading text for the column's heading mode: label, name, or both
    // ("[AX] V (V)" for an X column, "[BY] ..." for a Y column, "[C] ..." otherwise).
    int getColumnHeading(int table, int column, QString& heading) const;
    // Inserts a row of 0 after `row` in every column of the table (mask 255).
    // Returns row + 1, or -1.
    int insertRow(int table, int row);
    // Removes `row` from every column of the table. Returns the row, or -1.
    int deleteRow(int table, int row);
    stats_t* getStats(int table, int column);
    fit_t* getFitRecord(int index);
    QString getNote() const;
    void setNote(const QString& note);

    // ---- changes and undo ----
    // Every command that changes the data record goes through one Change: it
    // takes the undo snapshot when it begins (the one snapshot the document
    // keeps; redo is cleared), and when it ends marks the document modified
    // and updates the views, as its End says. A command that fails reverts.
    class Change {
    public:
        enum class End {
            MarkAndUpdate,  //!< the modified mark, then updateAllViews
            Mark,           //!< the modified mark only (the command's dialog updated the views)
            ByCommand,      //!< the command's dialog marks each change it applies
        };
        explicit Change(Document& doc, End end = End::MarkAndUpdate);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        // Ends the change now instead of at the end of its scope.
        void finish();
        // The command failed: the data goes back to the snapshot (the views
        // follow) and `repair` may mend what the snapshot does not hold; then
        // the snapshot is taken again, so Undo stays available and changes
        // nothing. The document is not marked.
        void revert(const std::function<void(doc_data_t&)>& repair = {});

    private:
        Document& m_doc;
        End m_end;
        bool m_open = true;
    };

    // Holds the busy flag for a long operation: set while the scope lives,
    // cleared when it ends, whichever way the operation leaves.
    class BusyScope {
    public:
        explicit BusyScope(Document& doc) : BusyScope(doc.busy) {}
        explicit BusyScope(int& flag) : m_flag(flag) { m_flag = 1; }
        ~BusyScope() { m_flag = 0; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        int& m_flag;
    };

    void undo();
    void redo();
    bool isUndoAvailable() const { return m_undoAvailable != 0; }
    bool isRedoAvailable() const { return m_redoAvailable != 0; }

    // ---- flags ----
    int busy = 0;            //!< 1 while a long operation of the document runs
    int dataChanged = 0;     //!< set by cell editing, shared with the fit session and import
    int calculated = 0;      //!< 1 once "Calculate I(V)" produced a characteristic
    int rescaleRequest = 0;  //!< asks the graph view to fit its axes at its next update
    int printing = 0;        //!< 1 while the graph is being printed

    // The document is to be made from a text file (File > Open of a ".txt",
    // ".dat" or ".csv" file, or a dropped one); onNewDocument reads it. The
    // flag stays set while the file is being read.
    void setOpenedFromText(bool fromText, const QString& textFilePath);
    bool isOpenedFromText() const { return m_openedFromText != 0; }

    // ---- title, paths, modified mark ----
    // The title as shown: with a trailing "*" while the document is modified.
    QString getTitle() const;
    // The title without the modified mark.
    QString getBaseTitle() const { return m_title; }
    // Empty titles and titles longer than 255 characters become "Junctiometer".
    void setTitle(const QString& title);
    bool isModified() const { return m_modified; }
    void setModifiedFlag(bool modified = true);
    // The document file that Save writes to (empty for a new document).
    QString getPath() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }
    // The framework's path name: the document file, or the text file a new
    // document was read from.
    QString getPathName() const { return m_pathName; }
    // The folder of the document's file, or of the text file it was read
    // from; empty for a new document. File dialogs about it open there.
    QString getFolder() const;

    // ---- commands ----
    // "&Save": writes to the document's file when it exists, else asks for an
    // ".ivm" name as Save As does (the windows take the new title and the
    // file goes to the recent files). True when the file was written.
    bool onFileSave();
    // "Save &As...": asks for a name and writes there.
    bool onFileSaveAs();
    // Writes the document to `path` (an ".ivm" path), asking before replacing
    // an existing file when `askOverwrite`. True when written.
    bool doSave(const QString& path, bool askOverwrite);
    // Closing: asks "Save document before closing ?" for a modified document.
    // False when the user chose Cancel (the document stays open).
    bool saveModified();

    // The title made of a path: the file name without folder and extension
    // (the name ends at its first point); empty for paths outside 6..255 characters.
    static QString titleFromPath(const QString& path);

    void updateAllViews();

signals:
    // The document's data changed as a whole; every view refreshes itself.
    void viewsUpdated();
    // The shown title changed (new title or modified mark).
    void titleChanged(const QString& title);
    // Save is about to write the data record: the note window copies its
    // text into the note now.
    void aboutToSave();

private:
    // The Save As dialog: ".ivm" files, the document's name proposed in its folder.
    FileDialogRequest documentFileDialog() const;
    bool allocateRecords();
    void initialiseRecords();
    void setupNewGraph();
    void saveUndo();
    const vector_t* columnAt(int table, int column) const;
    vector_t* columnAt(int table, int column);

    DocumentHost& m_host;
    std::unique_ptr<doc_data_t> m_data;
    std::unique_ptr<doc_data_t> m_undo;
    std::unique_ptr<doc_data_t> m_redo;
    std::unique_ptr<pl_graph> m_graph;
    int m_undoAvailable = 0;
    int m_redoAvailable = 0;
    int m_openedFromText = 0;
    QString m_textFilePath;
    QString m_path;
    QString m_pathName;
    QString m_title;
    bool m_modified = false;
    bool m_counted = false;
};

#pragma once
// What a document asks of the application that holds it: the status record,
// the default graph, the fit defaults, the two document counters, the recent-file
// list, the open documents, and the reading of a text file into a new document.
// The application state implements it; BasicDocumentHost is a self-contained
// implementation with the built-in defaults, for tests.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "libmath/ml_status.h"
#include "libplot/pl_plot.h"

class Document;
class UiServices;

class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    // The libmath status record the document's library calls report through.
    virtual ml_status& status() = 0;
    // The graph every new document starts from.
    virtual const plot_t& defaultGraph() const = 0;
    // Iterations and damping a new document's fit record starts with.
    virtual int fitDefaultIterations() const = 0;
    virtual double fitDefaultDamping() const = 0;

    // The number the next document's default title gets (the document counter).
    virtual int documentCounter() const = 0;
    // A document was created or opened: the open-document count and the
    // document counter grow by one.
    virtual void documentAdded() = 0;
    // A document was closed: the open-document count shrinks by one.
    virtual void documentClosed() = 0;

    // Offers a path to the recent-file list (which keeps only ".ivm" paths).
    virtual void addToRecentFileList(const QString& path) = 0;

    // When a document with exactly this path is open and has a datasheet
    // window, brings that window to the front and returns true.
    virtual bool activateOpenDocument(const QString& path) = 0;

    // Reads the text file into the new document's data columns (when a new
    // document is made from a text file: through the import dialog while the application's import-dialog
    // flag is set, else directly with the saved import settings). False when
    // the reading failed or the dialog was cancelled (the failure is reported).
    virtual bool importTextFile(Document& doc, const QString& path) = 0;

    // The user-interface services for the document's own questions and file
    // dialogs (Save, Save As, closing): by default those of the calling
    // thread's output log; null when there are none.
    virtual UiServices* services() const;
};

// A host with the built-in defaults: its own status record (ml_status_init),
// the default graph of pl_set_defaults, 256 iterations and damping 10, counters
// starting at 1 and 0, no recent-file list, no other documents, and a text-file
// import given as a function (none: every import fails).
class BasicDocumentHost : public DocumentHost {
public:
    BasicDocumentHost();
    ~BasicDocumentHost() override;

    ml_status& status() override { return m_status; }
    const plot_t& defaultGraph() const override { return m_defaultGraph->image; }
    pl_graph& defaultGraphRecord() { return *m_defaultGraph; }
    int fitDefaultIterations() const override { return m_iterations; }
    double fitDefaultDamping() const override { return m_damping; }
    int documentCounter() const override { return m_documentCounter; }
    void documentAdded() override;
    void documentClosed() override;
    void addToRecentFileList(const QString& path) override { m_recentFiles.append(path); }
    bool activateOpenDocument(const QString& path) override;
    bool importTextFile(Document& doc, const QString& path) override;

    int openDocuments() const { return m_openDocuments; }
    const QStringList& recentFiles() const { return m_recentFiles; }
    void setFitDefaults(int iterations, double damping) {
        m_iterations = iterations;
        m_damping = damping;
    }
    // Paths that activateOpenDocument reports as open (and records as activated).
    QStringList openPaths;
    QStringList activatedPaths;
    // Reads a text file into a new document's data columns (what the import
    // above does for a document opened from a text file).
    std::function<bool(Document&, const QString&)> importer;

private:
    ml_status m_status{};
    std::unique_ptr<pl_graph> m_defaultGraph;
    int m_iterations = 256;
    double m_damping = 10.0;
    int m_documentCounter = 1;
    int m_openDocuments = 0;
    QStringList m_recentFiles;
};

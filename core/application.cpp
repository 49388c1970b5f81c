/*
 * Carries out the application's document management without windows. Each command makes a document
 * with createDocumentWithFrame, fills it by opening, importing or copying, and then either shows
 * it, which makes it active, or abandons it, which destroys the frame and releases the document.
 * m_openDocuments and m_documentCounter change through documentAdded and documentClosed, and the
 * open count caps creation. A pending file from the command line or a drop is consumed by the next
 * New. A text import that finds two sweeps lets openOtherSweep open the second one in another
 * document.
 */
#include "core/application.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <new>

#include "core/doc_data.h"
#include "core/document.h"
#include "core/services.h"
#include "core/settings_files.h"
#include "libfile/fl_text.h"

namespace {

const QString kDocumentFilter = QStringLiteral(
    "Junctiometer Document (*.ivm)|*.ivm|ASCII Files (*.txt;*.dat;*.csv)|*.txt;*.dat;*.csv|All "
    "files (*.*)|*.*||");

const QString kMaxDocumentsReached =
    QStringLiteral("Maximum number of documents in this Junctiometer version reached.\r\n");

// prefix names the refused command; tooMany follows it when the document limit is reached, and
// other failures append their own reason to the prefix.
struct RefusalTexts {
    QString prefix;
    QString tooMany;
};

}  // namespace

// A null shell selects the embedded headless shell, so m_shell is never null.
Application::Application(AppShell* shell)
    : m_shell(shell ? shell : &m_headless), m_log(nullptr, &m_status) {
    ml_status_init(m_status);
    fl_set_trace(0);
    m_fixedFormat = QString::fromStdU16String(ml_fixed_format());
    m_sciFormat = QString::fromStdU16String(ml_sci_format());
    appOptionsSetDefaults(m_options);
    m_defaultGraph = std::make_unique<pl_graph>();
    pl_set_defaults(m_defaultGraph.get());
    m_formatClipboard = std::make_unique<pl_graph>();
    // applicationFilePath needs a QCoreApplication. A program path outside 7 to 239 characters
    // leaves both help paths empty.
    if (QCoreApplication::instance()) {
        const QString program = QCoreApplication::applicationFilePath();
        if (program.size() >= 7 && program.size() <= 239) {
            const QDir folder = QFileInfo(program).absoluteDir();
            m_helpFile = folder.filePath(QStringLiteral("Help/Junctiometer_Contents.pdf"));
            m_consoleHelpFile = folder.filePath(QStringLiteral("Help/KovraConsole.pdf"));
        }
    }
}

Application::~Application() {
    // Documents go first: they report to the host while closing.
    while (!m_documents.empty()) closeDocument(m_documents.back().get());
}

void Application::setShell(AppShell* shell) {
    m_shell = shell ? shell : &m_headless;
}

// ---- start-up and settings ----

bool Application::initInstance(const QString& settingsFolder) {
    // An empty argument picks the default folder. A folder that could not be made does not stop
    // the loading; the result depends only on the default graph record.
    setSettingsFolder(settingsFolder.isEmpty() ? defaultSettingsFolder() : settingsFolder);
    loadSettings();
    loadDefaultGraph();
    return m_defaultGraph != nullptr;
}

bool Application::setSettingsFolder(const QString& folder) {
    m_settingsFolder = folder;
    return ensureSettingsFolder(folder);
}

bool Application::enterSettingsFolder() const {
    // Without a folder the current directory is left as it is.
    return !m_settingsFolder.isEmpty() && QDir::setCurrent(m_settingsFolder);
}

void Application::loadSettings() {
    loadSettingsFile(m_settingsFolder, m_options, m_status);
}

void Application::saveSettings() const {
    saveSettingsFile(m_settingsFolder, m_options);
}

void Application::loadDefaultGraph() {
    loadDefaultGraphFile(m_settingsFolder, *m_defaultGraph);
}

void Application::saveDefaultGraph() {
    saveDefaultGraphFile(m_settingsFolder, *m_defaultGraph);
}

void Application::loadRecentFiles() {
    QSettings settings(QString::fromLatin1(APP_MAKER_KEY), QString::fromLatin1(APP_NAME));
    m_recentFiles.load(settings);
}

void Application::saveRecentFiles() const {
    QSettings settings(QString::fromLatin1(APP_MAKER_KEY), QString::fromLatin1(APP_NAME));
    m_recentFiles.save(settings);
}

// ---- DocumentHost ----

const plot_t& Application::defaultGraph() const {
    return m_defaultGraph->image;
}
int Application::fitDefaultIterations() const {
    return m_options.default_fit.iterations;
}
double Application::fitDefaultDamping() const {
    return m_options.default_fit.damping;
}

void Application::documentAdded() {
    // The counter is never decreased, so document numbers are not reused after a close.
    ++m_openDocuments;
    ++m_documentCounter;
}

void Application::documentClosed() {
    // Guarded so that an unmatched closing notice cannot make the count negative.
    if (m_openDocuments > 0) --m_openDocuments;
}

bool Application::activateOpenDocument(const QString& path) {
    for (const auto& doc : m_documents) {
        // Paths must be equal as strings. A matching document whose datasheet cannot be activated
        // is passed over, and the search goes on.
        if (doc->getPath() == path && m_shell->activateDatasheet(*doc)) {
            m_active = doc.get();
            return true;
        }
    }
    return false;
}

bool Application::importTextFile(Document& doc, const QString& path) {
    // With the flag set, a shell that has a dialog decides, and a successful import clears the
    // flag so that later text files are read directly. The headless nullopt falls through to the
    // direct read.
    if (m_options.import_dialog != 0) {
        std::optional<bool> imported = m_shell->runImportDropDialog(doc, path);
        if (imported.has_value()) {
            if (*imported) m_options.import_dialog = 0;
            return *imported;
        }
    }
    doc_data_t* data = doc.data();
    if (data == nullptr) return false;
    int rows = 0;
    // Keeps a bad data_count from reaching past the columns: -3 becomes 0, and a value above
    // DOC_MAX_COLUMNS becomes that limit.
    const int count = std::clamp(data->data_count, 0, DOC_MAX_COLUMNS);
    if (!importIvFile(path, data->data, count, &rows, data->note)) return false;
    // The saved number of rows changes only after a successful direct read.
    m_options.import_rows = rows;
    return true;
}

void Application::addToRecentFileList(const QString& path) {
    // The ".ivm" test is case-sensitive here. For example, "a.ivm" (5 characters) is refused,
    // while "C:\a.ivm" (8) passes.
    if (path.size() < 7 || path.size() > 127 || !path.endsWith(QStringLiteral(".ivm"))) return;
    // A list of 9 or more entries is emptied completely before the new path is added.
    if (m_recentFiles.size() > 8) m_recentFiles.clear();
    if (m_recentFiles.contains(path)) return;
    m_recentFiles.add(path);
}

// ---- documents ----

void Application::setActiveDocument(Document* doc) {
    // Only a document found in the list becomes active; any other pointer, null included, clears
    // the active one.
    for (const auto& d : m_documents)
        if (d.get() == doc) {
            m_active = doc;
            return;
        }
    m_active = nullptr;
}

void Application::closeDocument(Document* doc) {
    auto it = std::find_if(m_documents.begin(), m_documents.end(),
                           [doc](const auto& d) { return d.get() == doc; });
    if (it == m_documents.end()) return;
    // onCloseDocument runs while the document is still owned. m_active is cleared before the erase
    // so it never points to a released document.
    doc->onCloseDocument();
    if (m_active == doc) m_active = nullptr;
    m_documents.erase(it);
}

bool Application::setFileToOpen(const QString& path) {
    // Both bounds are inclusive: 6 characters pass, 5 do not, and a refused path also drops any
    // earlier pending one.
    if (path.size() < kMinPendingPath || path.size() > kMaxPendingPath) {
        m_fileToOpen.clear();
        m_fileToOpenPending = false;
        return false;
    }
    m_fileToOpen = path;
    m_fileToOpenPending = true;
    return true;
}

Document* Application::openCommandLineFile(const QString& path) {
    if (!setFileToOpen(path)) return nullptr;
    // onFileNew takes the pending file and clears it.
    return onFileNew();
}

Document* Application::createDocumentWithFrame(Refusal kind) {
    RefusalTexts texts;
    switch (kind) {
        case Refusal::New:
            texts = {QStringLiteral("Cannot create a new document.\r\n"), kMaxDocumentsReached};
            break;
        case Refusal::Open:
            texts = {QStringLiteral("Cannot open document.\r\n"), kMaxDocumentsReached};
            break;
        case Refusal::Duplicate:
            texts = {QStringLiteral("Cannot duplicate document.\r\n"),
                     QStringLiteral("Maximum number of documents reached.\r\n")};
            break;
    }
    // The limit uses the count kept by documentAdded and documentClosed, not the size of
    // m_documents.
    if (m_openDocuments >= kMaxDocuments) {
        m_log.reportError(texts.prefix + texts.tooMany);
        return nullptr;
    }
    Document* doc = nullptr;
    // Only bad_alloc from making the document or growing the list is reported here; other
    // exceptions propagate.
    try {
        m_documents.push_back(std::make_unique<Document>(*this));
        doc = m_documents.back().get();
    } catch (const std::bad_alloc&) {
        m_log.reportError(texts.prefix + QStringLiteral("Invalid document resource.\r\n"));
        return nullptr;
    }
    if (!m_shell->createFrame(*doc)) {
        m_log.reportError(texts.prefix + QStringLiteral("Invalid frame.\r\n"));
        // No frame exists yet, so none is destroyed.
        abandon(doc, false);
        return nullptr;
    }
    return doc;
}

void Application::abandon(Document* doc, bool destroyFrame) {
    // The frame goes before the document it belongs to.
    if (destroyFrame) m_shell->destroyFrame(*doc);
    closeDocument(doc);
}

void Application::show(Document* doc) {
    m_shell->showFrame(*doc);
    m_active = doc;
}

bool Application::openIntoDocument(Document* doc, const QString& path, bool textFile) {
    bool ok = false;
    if (textFile) {
        // A text file becomes a new document marked as opened from that path. For ".ivm" files,
        // the path is recorded only after a successful open.
        doc->setOpenedFromText(true, path);
        ok = doc->onNewDocument();
    } else {
        ok = doc->onOpenDocument(path);
        if (ok) doc->setPath(path);
    }
    // The frame is destroyed and the document released; the caller gets false.
    if (!ok) {
        abandon(doc, true);
        return false;
    }
    show(doc);
    if (textFile) openOtherSweep();
    return true;
}

Document* Application::openOtherSweep() {
    // Applies only when the last import found two sweeps and this one took the first. Setting the
    // count to 1 before creating means a failed creation does not offer the sweep again.
    if (m_lastImportSweeps != 2 || m_importSweep != 1) return nullptr;
    const QString path = m_lastImportPath;
    m_lastImportSweeps = 1;
    Document* doc = createDocumentWithFrame(Refusal::Open);
    if (doc == nullptr) return nullptr;
    // The dialog flag and the sweep choice are changed only for this read and restored whatever
    // its outcome, so the second sweep is read with the saved settings.
    const int dialog = m_options.import_dialog;
    m_options.import_dialog = 0;
    m_importSweep = 2;
    doc->setOpenedFromText(true, path);
    const bool ok = doc->onNewDocument();
    m_importSweep = 1;
    m_options.import_dialog = dialog;
    // The nested import can set the count again; resetting it keeps a later call from opening
    // another copy.
    m_lastImportSweeps = 1;
    if (!ok) {
        abandon(doc, true);
        return nullptr;
    }
    show(doc);
    return doc;
}

Document* Application::onFileNew() {
    // The pending file is taken and cleared first, so a failure does not leave it for the next
    // New.
    const bool pending = m_fileToOpenPending;
    const QString path = m_fileToOpen;
    m_fileToOpenPending = false;
    m_fileToOpen.clear();

    Document* doc = createDocumentWithFrame(Refusal::New);
    if (doc == nullptr) return nullptr;
    // Unlike the recent-file list, this test ignores case. A path of 5 characters such as "x.ivm"
    // is read as text.
    const bool documentFile =
        pending && path.size() > 5 && path.endsWith(QStringLiteral(".ivm"), Qt::CaseInsensitive);
    bool ok = false;
    if (documentFile) {
        ok = doc->onOpenDocument(path);
        if (ok) doc->setPath(path);
    } else {
        if (pending) doc->setOpenedFromText(true, path);
        ok = doc->onNewDocument();
    }
    if (!ok) {
        abandon(doc, true);
        return nullptr;
    }
    // Only a blank new document starts modified; a document made from a file does not.
    if (!pending) doc->setModifiedFlag(true);
    show(doc);
    if (pending && !documentFile) openOtherSweep();
    return doc;
}

Document* Application::onFileOpen() {
    Document* doc = createDocumentWithFrame(Refusal::Open);
    if (doc == nullptr) return nullptr;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.mustExist = true;
    request.filter = kDocumentFilter;
    UiServices* ui = m_log.services();
    // Without UI services there is no choice, which is handled like a cancel. The frame already
    // exists, so it is abandoned.
    std::optional<QString> chosen = ui ? ui->chooseFile(nullptr, request) : std::nullopt;
    if (!chosen) {
        abandon(doc, true);
        return nullptr;
    }
    // The suffix is lowercased, so "DATA.CSV" is read as text; any other suffix abandons the new
    // document.
    const QString extension = QFileInfo(*chosen).suffix().toLower();
    if (extension == QLatin1String("txt") || extension == QLatin1String("dat") ||
        extension == QLatin1String("csv"))
        return openIntoDocument(doc, *chosen, true) ? doc : nullptr;
    if (extension == QLatin1String("ivm"))
        return openIntoDocument(doc, *chosen, false) ? doc : nullptr;
    abandon(doc, true);
    return nullptr;
}

Document* Application::onOpenRecentFile(int index) {
    const QString path = m_recentFiles.at(index);
    // An empty entry ends here, before any document is made.
    if (path.isEmpty()) return nullptr;
    // A file already open is brought to the front and returned instead of being opened twice.
    if (activateOpenDocument(path)) return m_active;
    Document* doc = createDocumentWithFrame(Refusal::Open);
    if (doc == nullptr) return nullptr;
    // These endings are compared case-sensitively. An entry with another ending is removed from
    // the list.
    const QString end = path.right(4);
    if (end == QLatin1String(".txt") || end == QLatin1String(".dat") ||
        end == QLatin1String(".csv"))
        return openIntoDocument(doc, path, true) ? doc : nullptr;
    if (end == QLatin1String(".ivm")) return openIntoDocument(doc, path, false) ? doc : nullptr;
    m_recentFiles.remove(index);
    abandon(doc, true);
    return nullptr;
}

Document* Application::onDuplicate() {
    // Checked before the source document is examined, so the limit is reported even when there is
    // nothing to duplicate.
    if (m_openDocuments >= kMaxDocuments) {
        m_log.reportError(
            QStringLiteral("Cannot duplicate document.\r\nMaximum number of documents "
                           "reached.\r\n"));
        return nullptr;
    }
    Document* source = m_active;
    // Needs an active document with at least one data column.
    if (source == nullptr || source->data() == nullptr || source->data()->data_count < 1)
        return nullptr;
    Document* doc = createDocumentWithFrame(Refusal::Duplicate);
    if (doc == nullptr) return nullptr;
    if (!doc->onNewDocument()) {
        abandon(doc, true);
        return nullptr;
    }
    if (doc->data() == nullptr) {
        m_log.reportError(QStringLiteral("Cannot duplicate document: insufficient memory.\r\n"));
        abandon(doc, true);
        return nullptr;
    }
    // docDataCopy returns 0 on failure.
    if (docDataCopy(*doc->data(), *source->data()) == 0) {
        m_log.reportError(QStringLiteral("Cannot duplicate document: invalid data.\r\n"));
        abandon(doc, true);
        return nullptr;
    }
    doc->setModifiedFlag(true);
    show(doc);
    return doc;
}

bool Application::canCopyFormat() const {
    return m_formatClipboard != nullptr;
}
bool Application::canPasteFormat() const {
    return m_formatHeld;
}

void Application::onCopyFormat() {
    Document* doc = m_active;
    if (doc == nullptr) return;
    // The clipboard is the application's own: a failed copy before must not
    // block this one.
    m_formatClipboard->image.invalid = 0;
    // A fresh status record, so earlier errors in the application's record do not count against
    // this copy.
    ml_status status{};
    pl_copy(m_formatClipboard.get(), &doc->graph(), &status);
    if (status.code != 0 || m_formatClipboard->image.invalid != 0) {
        m_log.reportError(QStringLiteral("Cannot copy plot format: invalid data.\r\n"));
        return;
    }
    m_formatHeld = true;
}

void Application::onPasteFormat() {
    Document* doc = m_active;
    if (!m_formatHeld || doc == nullptr) return;
    Document::Change change(*doc);
    // The Change object lives for the whole copy of the held format into the active graph.
    pl_copy_format(&doc->graph(), m_formatClipboard.get());
}

/*
 * Provides DocumentHost's service lookup and BasicDocumentHost's counting, open-path lookup and
 * import forwarding.
 */
#include "core/document_host.h"

#include "core/output.h"

UiServices* DocumentHost::services() const {
    // Null when the calling thread has no output log.
    OutputLog* log = currentOutputLog();
    return log ? log->services() : nullptr;
}

BasicDocumentHost::BasicDocumentHost() : m_defaultGraph(std::make_unique<pl_graph>()) {
    ml_status_init(m_status);
    pl_set_defaults(m_defaultGraph.get());
}

BasicDocumentHost::~BasicDocumentHost() = default;

void BasicDocumentHost::documentAdded() {
    // Both counts grow here; only the open-document count falls on close.
    ++m_openDocuments;
    ++m_documentCounter;
}

void BasicDocumentHost::documentClosed() {
    --m_openDocuments;
}

bool BasicDocumentHost::activateOpenDocument(const QString& path) {
    // A listed path is also recorded as activated.
    if (!openPaths.contains(path)) return false;
    activatedPaths.append(path);
    return true;
}

bool BasicDocumentHost::importTextFile(Document& doc, const QString& path) {
    // With no importer set, every import fails.
    return importer ? importer(doc, path) : false;
}

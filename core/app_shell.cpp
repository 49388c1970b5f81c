/*
 * Headless defaults of the shell: a frame always "exists", there is no datasheet to activate, and
 * the import dialogs return nullopt so that callers read files directly. markPerformances only
 * sets one reference line of each kind.
 */
#include "core/app_shell.h"

#include "core/document.h"

bool AppShell::createFrame(Document&) {
    return true;
}
void AppShell::destroyFrame(Document&) {}
void AppShell::showFrame(Document&) {}
bool AppShell::activateDatasheet(Document&) {
    return false;
}
void AppShell::announce(const QString&) {}
std::optional<bool> AppShell::runImportDialog(Document&) {
    return std::nullopt;
}
std::optional<bool> AppShell::runImportDropDialog(Document&, const QString&) {
    return std::nullopt;
}

void AppShell::markPerformances(Document& doc) {
    plot_t& graph = doc.graph().image;
    graph.vline_count = 1;
    graph.hline_count = 1;
}

void AppShell::reloadNoteWindow(Document&) {}

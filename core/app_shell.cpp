#include "core/app_shell.h"

#include "core/kovra_doc.h"

bool AppShell::createFrame(CKovraDoc&) {
    return true;
}
void AppShell::destroyFrame(CKovraDoc&) {}
void AppShell::showFrame(CKovraDoc&) {}
bool AppShell::activateDatasheet(CKovraDoc&) {
    return false;
}
void AppShell::announce(const QString&) {}
std::optional<bool> AppShell::runImportDialog(CKovraDoc&) {
    return std::nullopt;
}
std::optional<bool> AppShell::runImportDropDialog(CKovraDoc&, const QString&) {
    return std::nullopt;
}

void AppShell::markPerformances(CKovraDoc& doc) {
    plot_t& graph = doc.graph().image;
    graph.vline_count = 1;
    graph.hline_count = 1;
}

void AppShell::reloadNoteWindow(CKovraDoc&) {}

/*
 * Implements the shell's ASCII import and export commands for one document. Both import paths open
 * a Document::Change before any data is written, then either finish it through afterAsciiImport or
 * revert it. The file read itself runs inside a BusyScope, which stops a second import from
 * starting meanwhile. Export only reads the data columns. dataColumnCount bounds how many columns
 * the Application reader and writer are given.
 */
#include "core/ascii_commands.h"

#include <algorithm>

#include "core/application.h"
#include "core/document.h"
#include "core/services.h"

const QString kAsciiFileFilter =
    QStringLiteral("ASCII Files (*.txt;*.dat;*.csv)|*.txt;*.dat;*.csv|All files (*.*)|*.*||");

namespace {

// Keeps the count inside the fixed column array: a data_count of -1 gives 0, and one above
// DOC_MAX_COLUMNS gives DOC_MAX_COLUMNS.
int dataColumnCount(const doc_data_t& data) {
    return std::clamp(data.data_count, 0, DOC_MAX_COLUMNS);
}

}  // namespace

bool onImportAscii(Application& app, Document& doc) {
    UiServices* ui = app.outputLog().services();
    // Without UiServices no dialog can be shown, so the command ends before touching the document.
    if (ui == nullptr) return false;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.mustExist = true;
    request.filter = kAsciiFileFilter;
    request.folder = doc.getFolder();
    std::optional<QString> path = ui->chooseFile(nullptr, request);
    if (!path) return false;
    return importAsciiFile(app, doc, *path);
}

bool importAsciiFile(Application& app, Document& doc, const QString& path) {
    if (doc.busy != 0 || doc.data() == nullptr) return false;
    // The Change must exist before the read writes into the columns, so that revert can restore
    // them.
    Document::Change change(doc);
    doc_data_t& data = *doc.data();
    bool ok = false;
    {
        // The braces end the busy scope before afterAsciiImport or revert runs.
        Document::BusyScope busy(doc);
        int rows = 0;
        ok = app.importIvFile(path, data.data, dataColumnCount(data), &rows, data.note);
    }
    if (ok) {
        afterAsciiImport(app, doc, change);
        app.openOtherSweep();
    } else {
        change.revert();
    }
    return ok;
}

bool onImportAsciiDialog(Application& app, Document& doc) {
    if (doc.busy != 0 || doc.data() == nullptr) return false;
    Document::Change change(doc);
    const bool ok = app.shell().runImportDialog(doc).value_or(false);
    if (ok) {
        afterAsciiImport(app, doc, change);
        app.openOtherSweep();
    } else {
        change.revert();
    }
    return ok;
}

void afterAsciiImport(Application& app, Document& doc, Document::Change& change) {
    app.shell().reloadNoteWindow(doc);
    pl_graph& graph = doc.graph();
    // After the two removals, the data curve is added again with column 0 (voltage) as x and
    // column 1 (current) as y.
    graph.image.invalid = 0;
    pl_curve_remove(&graph, 2);
    pl_curve_remove(&graph, 1);
    if (doc_data_t* data = doc.data()) pl_curve_add(&graph, &data->data[0], &data->data[1]);
    app.shell().markPerformances(doc);
    doc.rescaleRequest = 1;
    doc.dataChanged = 1;
    // Finishing comes last, so the views update only after the graph and the flags are set.
    change.finish();
}

bool onExportData(Application& app, Document& doc) {
    UiServices* ui = app.outputLog().services();
    if (ui == nullptr || doc.data() == nullptr) return false;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.mustExist = false;
    request.overwritePrompt = true;
    request.filter = kAsciiFileFilter;
    request.folder = doc.getFolder();
    std::optional<QString> path = ui->chooseFile(nullptr, request);
    if (!path) return false;
    const doc_data_t& data = *doc.data();
    // exportIvFile has already reported the error to the log, so a failure only returns false
    // here.
    if (!app.exportIvFile(*path, data.data, dataColumnCount(data))) return false;
    app.outputLog().statusMessage(QStringLiteral("Data exported."), 0);
    return true;
}

#pragma once
// The document's ASCII commands, as operations the shell calls on the active
// document: "Import ASCII...", "Import ASCII Dialo&g..." and "&Export Data...".
// File dialogs and messages go through the application's output log and its
// UiServices; the import dialog, the note
// window and the maximum-power marks through the application's AppShell.

#include <QString>

#include "core/document.h"

class Application;

// The filter of the ASCII file dialogs.
extern const QString kAsciiFileFilter;

// "Import ASCII...": a dialog for an existing file, then importAsciiFile.
// False when cancelled or when the import failed.
bool onImportAscii(Application& app, Document& doc);

// Reads `path` into the document's data columns with the saved import
// settings, as one Change of the document: on success afterAsciiImport, on
// failure the change reverts (the data back, the snapshot taken again). Nothing happens while the
// document is busy (the import dispatches window messages; the busy flag is
// set meanwhile). True when imported.
bool importAsciiFile(Application& app, Document& doc, const QString& path);

// "Import ASCII Dialo&g...": the shell's import dialog, as one Change of the
// document; when it imported, afterAsciiImport, else the change reverts.
// True when imported.
bool onImportAsciiDialog(Application& app, Document& doc);

// The steps after a successful import into a document: the note window shows
// the note again; the graph's invalid mark is cleared, its curves 2 and 1
// removed and the data curve added again; the maximum-power marks are set
// (AppShell::markPerformances); the graph is asked to rescale; the document is
// marked changed; `change` (the import's) ends: the document is marked
// modified and its views are updated.
void afterAsciiImport(Application& app, Document& doc, Document::Change& change);

// "&Export Data...": a save-style dialog (overwrite prompt) with the ASCII
// filter, then Application::exportIvFile of the data columns; on success the
// status bar says "Data exported.". True when exported.
bool onExportData(Application& app, Document& doc);

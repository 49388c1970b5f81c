#pragma once
// The two "Import ASCII" dialogs without their windows: ImportAsciiDialogWidget chooses a
// text file, previews it and sets the import options before the document's
// data columns are read from it; ImportDropDialogWidget sets the options for a file
// that was dropped on the program or opened directly.
//
// The options (delimiter, rows to skip, number of rows, read titles) are the
// application's saved import settings; OK stores them and runs the
// application's import.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/app_options.h"

class Application;
class Document;
class QFileInfo;
class TextSink;

// The delimiter choices as the combo box shows them, and their characters.
QStringList importDelimiterCaptions();  // "TAB", ";", "SPACE"
int importDelimiterIndex(char16_t delimiter);
char16_t importDelimiterOf(int index);

// "Size: %d B, Created: " (up to 1,024 bytes) or "Size: %d KB, Created: "
// (the size divided by 1,024), the creation time, ", Modified: " and the
// modification time, both "dd/MM/yyyy HH:mm:ss" in local time; a file
// without a creation time shows its modification time twice.
QString importFileInfoText(qint64 size, const QDateTime& created, const QDateTime& modified);
QString importFileInfoText(const QFileInfo& file);

// The options both dialogs show.
struct ImportOptions {
    int delimiter = 0;  //!< index into importDelimiterCaptions()
    QString rowsToSkip;
    QString rows;
    bool readTitles = false;

    static ImportOptions of(const app_options_t& options);
    // Writes them into the settings (digits read as integers, others as 0).
    void store(app_options_t& options) const;
};

// "Import ASCII" with the file chooser and the preview.
class ImportAsciiDialog {
public:
    static constexpr int kMinPath = 5;
    static constexpr int kMaxPath = 256;

    // False (with "Cannot show the 'Import ASCII' dialog: invalid columns."
    // logged) when the document has no data columns.
    static bool canOpen(Document& doc);

    ImportAsciiDialog(Application& app, Document& doc);

    ImportOptions options;
    QString fileName() const { return m_fileName; }
    QString fileInfo() const { return m_fileInfo; }

    // A chosen file: for a path of 5 to 256 characters the preview box shows
    // its first lines and "Number of rows" the lines read; then the name and
    // the information are shown. False when the file could not be previewed.
    bool choose(const QString& path, TextSink& preview);

    // OK: the options become the saved settings and the file is read into
    // the document's data columns. True when imported.
    bool ok();

private:
    Application& m_app;
    Document& m_doc;
    QString m_fileName;
    QString m_fileInfo;
};

// "Import ASCII" for a dropped or opened file.
class ImportDropDialog {
public:
    // Examines the file: its path must have 5 to 256 characters, the file must
    // open for reading ("Couldn't read file: %s" logged with the system's
    // message) and its status must be readable ("Couldn't read file: access
    // denied."). False when the dialog cannot open.
    bool open(const QString& path);

    ImportDropDialog(Application& app, Document& doc);

    ImportOptions options;
    QString fileName() const { return m_fileName; }
    QString fileInfo() const { return m_fileInfo; }

    // OK: the options become the saved settings and the file is read with the
    // saved number of rows. True when imported.
    bool ok();

private:
    Application& m_app;
    Document& m_doc;
    QString m_fileName;
    QString m_fileInfo;
};

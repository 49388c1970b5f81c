/*
 * Backs two ASCII-import dialogs. One takes a chosen path and fills a preview through the
 * application. The other takes a given path and checks that it opens as a regular file. Both
 * convert the application's import options into text fields through ImportOptions. On OK, both
 * write the options back before importing into the document's data columns with
 * Application::importIvFile.
 */
#include "shell/import_dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/application.h"
#include "core/document.h"
#include "core/output.h"
#include "core/safe_file.h"
#include "core/services.h"

namespace {

int readDigits(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Negative or non-numeric text becomes 0, so stored counts are never negative.
    return ok && v >= 0 ? v : 0;
}

int dataColumns(Document& doc) {
    const doc_data_t* d = doc.data();
    return d ? std::clamp(d->data_count, 0, DOC_MAX_COLUMNS) : 0;
}

bool importInto(Application& app, Document& doc, const QString& path) {
    // Without a chosen file the import fails with the library's own message.
    doc_data_t* d = doc.data();
    if (d == nullptr) return false;
    int rows = 0;
    // The document stays busy for the whole import call. The row count it returns is not used.
    Document::BusyScope busy(doc);
    return app.importIvFile(path, d->data, dataColumns(doc), &rows, d->note);
}

}  // namespace

QStringList importDelimiterCaptions() {
    return {QStringLiteral("TAB"), QStringLiteral(";"), QStringLiteral("SPACE")};
}

// Maps a delimiter to its caption index: ';' to 1, space to 2, and anything else, tab included, to
// 0.
int importDelimiterIndex(char16_t delimiter) {
    switch (delimiter) {
        case u';':
            return 1;
        case u' ':
            return 2;
        default:
            return 0;
    }
}

// The reverse mapping: any index other than 1 or 2 gives tab.
char16_t importDelimiterOf(int index) {
    switch (index) {
        case 1:
            return u';';
        case 2:
            return u' ';
        default:
            return u'\t';
    }
}

QString importFileInfoText(qint64 size, const QDateTime& created, const QDateTime& modified) {
    const QString format = QStringLiteral("dd/MM/yyyy HH:mm:ss");
    // A file system without a creation time shows the modification time twice.
    const QDateTime born = created.isValid() ? created : modified;
    // Up to 1024 bytes are shown in B, anything larger in whole KB by integer division, e.g. 1536
    // gives "1 KB".
    const QString head = size <= 1024 ? QStringLiteral("Size: %1 B, Created: ").arg(size)
                                      : QStringLiteral("Size: %1 KB, Created: ").arg(size / 1024);
    return head + born.toLocalTime().toString(format) + QStringLiteral(", Modified: ") +
           modified.toLocalTime().toString(format);
}

QString importFileInfoText(const QFileInfo& file) {
    return importFileInfoText(file.size(), file.birthTime(), file.lastModified());
}

ImportOptions ImportOptions::of(const app_options_t& options) {
    ImportOptions o;
    o.delimiter = importDelimiterIndex(options.delimiter);
    o.rowsToSkip = QString::number(options.rows_to_skip);
    o.rows = QString::number(options.import_rows);
    o.readTitles = options.read_titles != 0;
    return o;
}

void ImportOptions::store(app_options_t& options) const {
    options.delimiter = importDelimiterOf(delimiter);
    // Blank or non-numeric fields are stored as 0.
    options.rows_to_skip = readDigits(rowsToSkip);
    options.import_rows = readDigits(rows);
    options.read_titles = readTitles ? 1 : 0;
}

// ---------------------------------------------------------------------------

bool ImportAsciiDialog::canOpen(Document& doc) {
    if (dataColumns(doc) > 0) return true;
    reportError(QStringLiteral("Cannot show the 'Import ASCII' dialog: invalid columns.\r\n"));
    return false;
}

ImportAsciiDialog::ImportAsciiDialog(Application& app, Document& doc)
    : options(ImportOptions::of(app.options())), m_app(app), m_doc(doc) {}

bool ImportAsciiDialog::choose(const QString& path, TextSink& preview) {
    // A path outside kMinPath..kMaxPath characters is refused before any file access.
    if (path.size() < kMinPath || path.size() > kMaxPath) return false;
    int lines = 0;
    // Only a result of exactly 1 counts as success. The previewed line count then replaces the
    // Rows field.
    if (m_app.previewTextFile(path, &preview, &lines, false) != 1) return false;
    options.rows = QString::number(lines);
    m_fileName = path;
    m_fileInfo = importFileInfoText(QFileInfo(path));
    return true;
}

bool ImportAsciiDialog::ok() {
    // The options are stored before importing, so they persist even when the import fails.
    options.store(m_app.options());
    return importInto(m_app, m_doc, m_fileName);
}

// ---------------------------------------------------------------------------

ImportDropDialog::ImportDropDialog(Application& app, Document& doc)
    : options(ImportOptions::of(app.options())), m_app(app), m_doc(doc) {}

bool ImportDropDialog::open(const QString& path) {
    // Also refuses when the document has no data columns.
    if (path.size() < ImportAsciiDialog::kMinPath || path.size() > ImportAsciiDialog::kMaxPath ||
        dataColumns(m_doc) == 0)
        return false;
    // Only a regular file is opened (a dropped named pipe would wait for a writer).
    QFile file;
    QString why;
    if (!openRegularFile(file, path, &why)) {
        reportError(QStringLiteral("Couldn't read file: %1\r\n").arg(why));
        return false;
    }
    const QFileInfo info(path);
    // A file that opened but whose information is missing or has no valid modification time is
    // still refused.
    if (!info.exists() || !info.lastModified().isValid()) {
        reportError(QStringLiteral("Couldn't read file: access denied.\r\n"));
        return false;
    }
    m_fileName = path;
    m_fileInfo = importFileInfoText(info);
    return true;
}

bool ImportDropDialog::ok() {
    options.store(m_app.options());
    return importInto(m_app, m_doc, m_fileName);
}

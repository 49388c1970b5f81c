#pragma once
// File-dialog filters as the program writes them, "Caption (*.a)|*.a|All
// files (*.*)|*.*||" (caption and pattern pairs separated by "|", the list
// ended by "||"), turned into Qt's form "Caption (*.a);;All files (*)".

#include <QString>
#include <QStringList>

// One entry of a filter: the caption shown and its patterns ("*.txt").
struct FileFilterEntry {
    QString caption;
    QStringList patterns;
};

// The entries of a filter. A caption without its pattern part takes the
// patterns in its own parentheses ("Junctiometer Document (*.ivm)||" gives
// "*.ivm"); "*.*" becomes "*" (every file, with or without a point).
QList<FileFilterEntry> parseFileFilter(const QString& filter);

// The filter in Qt's form: each entry as "caption (patterns)" with the
// patterns separated by blanks, entries separated by ";;". An empty filter
// gives "All files (*)".
QString qtFileFilter(const QString& filter);

// The path a dialog returns: when the file name has no extension and a
// default extension is given, ".ext" is appended.
QString withDefaultExtension(const QString& path, const QString& defaultExtension);

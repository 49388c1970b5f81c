/*
 * Turns the program's "|"-separated filter strings into entries, rebuilds them in Qt's
 * ";;"-separated form, and completes dialog paths with a default extension. parseFileFilter does
 * all the splitting; qtFileFilter takes its entries and rebuilds each caption without its trailing
 * parenthesised pattern part, so the patterns appear only once.
 */
#include "platform/file_filter.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Splits on any run of semicolons and blanks, so "*.a; *.b" gives "*.a" and "*.b"; each "*.*"
// becomes "*".
QStringList patternsOf(const QString& text) {
    QStringList out;
    for (const QString& p :
         text.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts))
        out << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
    return out;
}

// Removes one trailing "(...)" group that holds no parentheses, with the blanks around it: "Text
// (*.txt) " becomes "Text".
QString withoutPatternPart(const QString& caption) {
    static const QRegularExpression tail(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    return QString(caption).remove(tail);
}

}  // namespace

QList<FileFilterEntry> parseFileFilter(const QString& filter) {
    QString text = filter;
    // Everything from the first "||" on is dropped, so text after the end mark is never parsed.
    const qsizetype end = text.indexOf(QStringLiteral("||"));
    if (end >= 0) text.truncate(end);
    const QStringList parts = text.split(u'|');
    QList<FileFilterEntry> entries;
    // Parts alternate caption and patterns; with an odd count the last caption has no pattern
    // part.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString caption = parts[i].trimmed();
        // An empty caption skips the whole pair, its patterns included.
        if (caption.isEmpty()) continue;
        QStringList patterns;
        if (i + 1 < parts.size()) patterns = patternsOf(parts[i + 1]);
        if (patterns.isEmpty()) {
            // "Data (*.d;*.e)" without a pattern part gives "*.d" and "*.e".
            static const QRegularExpression inner(QStringLiteral("\\(([^()]*)\\)\\s*$"));
            const QRegularExpressionMatch m = inner.match(caption);
            if (m.hasMatch()) patterns = patternsOf(m.captured(1));
        }
        // Every entry ends up with at least one pattern.
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        entries.append({caption, patterns});
    }
    return entries;
}

QString qtFileFilter(const QString& filter) {
    QStringList out;
    for (const FileFilterEntry& e : parseFileFilter(filter))
        out << withoutPatternPart(e.caption) + QStringLiteral(" (") + e.patterns.join(u' ') +
                   QStringLiteral(")");
    if (out.isEmpty()) return QStringLiteral("All files (*)");
    return out.join(QStringLiteral(";;"));
}

QString withDefaultExtension(const QString& path, const QString& defaultExtension) {
    if (path.isEmpty() || defaultExtension.isEmpty()) return path;
    if (!QFileInfo(path).suffix().isEmpty()) return path;
    // "name." becomes "name.ext", not "name..ext".
    if (path.endsWith(u'.')) return path + defaultExtension;
    return path + u'.' + defaultExtension;
}

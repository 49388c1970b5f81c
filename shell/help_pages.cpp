/*
 * Loads a fixed list of help HTML files and rewrites each page so that every h1 and h2 heading is
 * preceded by a named anchor "hN". Each heading is also recorded with its plain-text title. The
 * first h1 becomes the page title.
 */
#include "shell/help_pages.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/safe_file.h"

QStringList helpPageFiles() {
    return {QStringLiteral("contents.html"), QStringLiteral("console.html")};
}

HelpPage parseHelpPage(const QString& file, const QString& html) {
    HelpPage page;
    page.file = file;
    // The \1 back-reference requires the closing tag to match the opening level. The lazy match
    // with DotMatchesEverything lets a heading span lines and stop at its first closing tag.
    static const QRegularExpression heading(
        QStringLiteral("<h([12])([^>]*)>(.*?)</h\\1>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString out;
    qsizetype last = 0;
    int n = 0;
    QRegularExpressionMatchIterator it = heading.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        HelpHeading h;
        h.level = m.captured(1).toInt();
        QString text = m.captured(3);
        // Tags are stripped and whitespace collapsed before the three entities are decoded.
        // Because &amp; is decoded last, "&amp;lt;" becomes "&lt;", not "<".
        text.remove(tags);
        h.title = text.simplified()
                      .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                      .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                      .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        // One counter covers both levels: h1, h2, h2 get anchors h1, h2, h3.
        h.anchor = QStringLiteral("h%1").arg(++n);
        if (page.title.isEmpty() && h.level == 1) page.title = h.title;
        // Copies the text since the previous heading, then the anchor, then the heading unchanged.
        out += html.mid(last, m.capturedStart() - last);
        out += QStringLiteral("<a name=\"%1\"></a>").arg(h.anchor);
        out += m.captured(0);
        last = m.capturedEnd();
        page.headings.push_back(h);
    }
    out += html.mid(last);
    page.html = out;
    if (page.title.isEmpty()) page.title = file;
    return page;
}

QList<HelpPage> loadHelpPages(const QString& folder) {
    QList<HelpPage> pages;
    for (const QString& name : helpPageFiles()) {
        QFile file;
        if (!openRegularFile(file, QDir(folder).filePath(name))) continue;
        // Reads at most 4 MiB, so anything past that is dropped without notice.
        const QByteArray bytes = file.read(4 * 1024 * 1024);
        pages.push_back(parseHelpPage(name, QString::fromUtf8(bytes)));
    }
    return pages;
}

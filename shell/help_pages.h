#pragma once
// The program's help pages as the help window shows them: the HTML files the
// help PDFs are made from ("contents.html", the program; "console.html", the
// console), with their table of contents (the h1 and h2 headings) and a named
// anchor at each heading so that the contents can jump to it.

#include <QList>
#include <QString>
#include <QStringList>

struct HelpHeading {
    int level = 1;   //!< 1 for h1, 2 for h2
    QString title;   //!< the heading's text without its markup
    QString anchor;  //!< the name of the anchor put at it ("h1", "h2", ...)
};

struct HelpPage {
    QString file;   //!< file name inside the help folder ("contents.html")
    QString title;  //!< the page's first h1 heading (its file name without one)
    QString html;   //!< the page with an anchor at each heading
    QList<HelpHeading> headings;
};

// The help pages, in the order the window lists them.
QStringList helpPageFiles();

// Gives every h1 and h2 heading of `html` an anchor "hN" (N counting from 1)
// and lists the headings in order.
HelpPage parseHelpPage(const QString& file, const QString& html);

// Reads the help pages from `folder`; pages that cannot be read are left
// out (an empty list when none can).
QList<HelpPage> loadHelpPages(const QString& folder);

#pragma once
// The help window: the program's and the console's help pages (the HTML the
// help PDFs are made from) in a browser with their contents beside it, links
// between and within the pages, and a search over all pages. Opened by F1 and
// Help > Contents; one window for the whole program, shown again when asked
// once more.

#include <QList>
#include <QWidget>

#include "shell/help_pages.h"

class QLabel;
class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

class HelpWindow : public QWidget {
    Q_OBJECT

public:
    // Reads the pages from `folder` (the help folder beside the program).
    explicit HelpWindow(const QString& folder, QWidget* parent = nullptr);

    // Whether any page could be read.
    bool hasPages() const { return !m_pages.isEmpty(); }
    int pageCount() const { return m_pages.size(); }
    // Shows page `index` (0 the program's, 1 the console's), at `anchor` when
    // given.
    void showPage(int index, const QString& anchor = QString());
    int currentPage() const { return m_current; }

    // Finds the next occurrence of `text` (case-insensitive) after the
    // selection of the current page, then in the following pages, wrapping
    // round; selects it and returns true, or says "Not found." and returns
    // false.
    bool find(const QString& text);

    QTextBrowser* browser() const { return m_browser; }
    QTreeWidget* contents() const { return m_contents; }
    QLineEdit* searchBox() const { return m_search; }
    QLabel* searchStatus() const { return m_status; }

private:
    void contentsClicked(QTreeWidgetItem* item);
    void linkClicked(const QUrl& url);
    bool findInCurrent(const QString& text, bool fromStart);

    QString m_folder;
    QList<HelpPage> m_pages;
    int m_current = -1;
    QTextBrowser* m_browser = nullptr;
    QTreeWidget* m_contents = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_status = nullptr;
};

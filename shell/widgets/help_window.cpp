/*
 * Builds the help window from the pages that loadHelpPages reads from the folder: a search bar
 * above a splitter holding a contents tree and a text browser. Each tree item stores its page
 * index, and for headings also the anchor, so a click goes straight to showPage. Links in the
 * browser are matched against the loaded pages' file names. find searches from the current
 * selection and then through the other pages in turn. m_current tracks the page on show, so
 * showing the same page at another anchor does not reload its HTML.
 */
#include "shell/widgets/help_window.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Item data roles. Top items carry only a page index and no anchor, so they open their page at its
// start.
constexpr int kPageRole = Qt::UserRole;
constexpr int kAnchorRole = Qt::UserRole + 1;

}  // namespace

HelpWindow::HelpWindow(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_folder(folder), m_pages(loadHelpPages(folder)) {
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(tr("Junctiometer Help"));
    resize(900, 640);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(tr("&Search:"), this));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("helpSearch"));
    m_search->setPlaceholderText(tr("Word or phrase"));
    // Item 0 of the bar is the label added just above; making the search box its buddy lets the
    // label's &S shortcut focus the box.
    static_cast<QLabel*>(bar->itemAt(0)->widget())->setBuddy(m_search);
    bar->addWidget(m_search, 1);
    auto* next = new QPushButton(tr("Find &Next"), this);
    bar->addWidget(next);
    m_status = new QLabel(this);
    bar->addWidget(m_status);
    layout->addLayout(bar);

    auto* split = new QSplitter(this);
    m_contents = new QTreeWidget(split);
    m_contents->setHeaderHidden(true);
    m_contents->setObjectName(QStringLiteral("helpContents"));
    m_browser = new QTextBrowser(split);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    // The browser does not follow links itself, so every click comes to linkClicked.
    m_browser->setOpenLinks(false);
    split->addWidget(m_contents);
    split->addWidget(m_browser);
    // The browser gets three times the contents' share of any extra width; the 220 + 680 split
    // matches the 900-wide window.
    split->setStretchFactor(1, 3);
    split->setSizes({220, 680});
    layout->addWidget(split, 1);

    for (int p = 0; p < m_pages.size(); ++p) {
        const HelpPage& page = m_pages[p];
        auto* top = new QTreeWidgetItem(m_contents, {page.title});
        top->setData(0, kPageRole, p);
        // parentItem never changes, so every heading other than level 1 hangs directly under the
        // page's item, whatever its level.
        QTreeWidgetItem* parentItem = top;
        for (const HelpHeading& h : page.headings) {
            if (h.level == 1) continue;  // the page's own title is its top item
            auto* item = new QTreeWidgetItem(parentItem, {h.title});
            item->setData(0, kPageRole, p);
            item->setData(0, kAnchorRole, h.anchor);
        }
        top->setExpanded(true);
    }
    // With no pages the browser says where it looked, no page is shown, and m_current stays -1.
    if (m_pages.isEmpty()) {
        m_browser->setPlainText(
            tr("The help pages were not found in %1.").arg(QDir::toNativeSeparators(folder)));
    }

    connect(m_contents, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { contentsClicked(item); });
    connect(m_contents, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { contentsClicked(item); });
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::linkClicked);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { find(m_search->text()); });
    connect(next, &QPushButton::clicked, this, [this] { find(m_search->text()); });
    if (!m_pages.isEmpty()) showPage(0);
}

void HelpWindow::showPage(int index, const QString& anchor) {
    // Out-of-range indices, including -1, are ignored.
    if (index < 0 || index >= m_pages.size()) return;
    // The HTML is reloaded only when the page changes. The search path makes the page's relative
    // resources resolve against the help folder.
    if (index != m_current) {
        m_current = index;
        m_browser->setSearchPaths({m_folder});
        m_browser->setHtml(m_pages[index].html);
    }
    if (anchor.isEmpty()) {
        // Moving to the start also drops any selection a search left behind.
        m_browser->moveCursor(QTextCursor::Start);
    } else {
        m_browser->scrollToAnchor(anchor);
    }
}

void HelpWindow::contentsClicked(QTreeWidgetItem* item) {
    if (item == nullptr) return;
    showPage(item->data(0, kPageRole).toInt(), item->data(0, kAnchorRole).toString());
}

void HelpWindow::linkClicked(const QUrl& url) {
    // Links between the pages ("console.html#..."), within a page ("#...") or
    // out of the program (opened by the desktop).
    if (url.scheme().isEmpty() || url.isRelative()) {
        // A relative link names a page file, or nothing when it is only a fragment. An empty or
        // unknown name keeps the current page, and if two pages share a name the later one wins.
        // For example, "console.html#x" shows the page whose file is console.html, at anchor x.
        const QString file = url.path();
        int index = m_current;
        for (int p = 0; p < m_pages.size(); ++p)
            if (!file.isEmpty() && m_pages[p].file == file) index = p;
        showPage(index, url.fragment());
        return;
    }
    QDesktopServices::openUrl(url);
}

bool HelpWindow::findInCurrent(const QString& text, bool fromStart) {
    if (fromStart) m_browser->moveCursor(QTextCursor::Start);
    // The browser searches forward from its cursor and selects the match, so each hit becomes the
    // starting point of the next call.
    return m_browser->find(text);
}

bool HelpWindow::find(const QString& text) {
    const QString wanted = text.trimmed();
    if (wanted.isEmpty() || m_pages.isEmpty()) {
        m_status->clear();
        return false;
    }
    // From the selection on, then each following page from its start, the
    // current page's beginning last.
    const int start = m_current;
    if (findInCurrent(wanted, false)) {
        m_status->clear();
        return true;
    }
    // With 3 pages and page 1 current, the loop shows pages 2, 0 and then 1 again, each from its
    // start. The last pass covers the text above the original selection.
    for (int k = 1; k <= m_pages.size(); ++k) {
        showPage((start + k) % m_pages.size());
        if (findInCurrent(wanted, true)) {
            m_status->clear();
            return true;
        }
    }
    // Nothing was found: the starting page is shown again from its top, so the old selection is
    // lost.
    showPage(start);
    m_status->setText(tr("Not found."));
    return false;
}

/*
 * Checks that parsing a help page anchors its level 1 and 2 headings and lists them as contents,
 * with the first heading as title or the file name when there is none, and that loading reads the
 * shipped help folder and gives nothing for a missing one.
 */
#include "shell/help_pages.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

TEST(HelpPages, HeadingsGetAnchorsAndMakeTheContents) {
    // The headings carry an entity, an inline tag, an upper-case tag with an attribute and a line
    // break; the titles come out decoded, untagged and on one line, and the h3 heading is not
    // listed.
    const QString html = QStringLiteral(
        "<html><body><h1>Junctiometer</h1><p>x</p>\n<h2>Fit &amp; <i>guess</i></h2>"
        "<h3>not listed</h3><H2 class=\"c\">Graph\n windows</H2></body></html>");
    const HelpPage page = parseHelpPage(QStringLiteral("contents.html"), html);
    EXPECT_EQ(page.title, QStringLiteral("Junctiometer"));
    ASSERT_EQ(page.headings.size(), 3);
    const struct {
        int level;
        const char* title;
        const char* anchor;
    } want[] = {{1, "Junctiometer", "h1"}, {2, "Fit & guess", "h2"}, {2, "Graph windows", "h3"}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(page.headings[k].level, want[k].level);
        EXPECT_EQ(page.headings[k].title, QString::fromUtf8(want[k].title));
        EXPECT_EQ(page.headings[k].anchor, QString::fromUtf8(want[k].anchor));
        EXPECT_TRUE(page.html.contains(QStringLiteral("<a name=\"%1\"></a>").arg(want[k].anchor)));
    }
    // The rest of the page stays as it was.
    QString stripped = page.html;
    // Taking the inserted anchors out must give back the input exactly.
    stripped.remove(QRegularExpression(QStringLiteral("<a name=\"h\\d\"></a>")));
    EXPECT_EQ(stripped, html);
}

TEST(HelpPages, APageWithoutHeadingsIsNamedByItsFile) {
    const HelpPage page = parseHelpPage(QStringLiteral("console.html"), QStringLiteral("<p>x</p>"));
    EXPECT_EQ(page.title, QStringLiteral("console.html"));
    EXPECT_TRUE(page.headings.isEmpty());
}

TEST(HelpPages, TheShippedPagesLoad) {
    const QList<HelpPage> pages = loadHelpPages(QStringLiteral(JM_TEST_DATA_DIR "/../../docs/help"));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].file, QStringLiteral("contents.html"));
    EXPECT_GE(pages[0].headings.size(), 5);
    EXPECT_EQ(pages[1].title, QStringLiteral("Junctiometer console"));
    EXPECT_TRUE(loadHelpPages(QStringLiteral("/nonexistent-folder")).isEmpty());
}

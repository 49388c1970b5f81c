/*
 * Checks how program filters ("caption|patterns|…||") become Qt's ";;"-separated filters, how one
 * entry keeps several patterns, and when a default extension is appended to a path.
 */
#include "platform/file_filter.h"

#include <gtest/gtest.h>

namespace {

// One conversion: a label for the trace, the program filter and the Qt filter expected from it.
struct FilterCase {
    const char* name;
    const char* filter;
    const char* qt;
};

TEST(FileFilter, TurnsProgramFiltersIntoQtFilters) {
    // The cases fix the rules: ';' between patterns becomes a space, "*.*" becomes "*", a caption
    // without parentheses gets its patterns appended, a missing "||" is accepted, and an empty
    // filter or a caption with no pattern falls back to "(*)".
    const FilterCase cases[] = {
        {"document only, patterns from the caption", "Junctiometer Document (*.ivm)||",
         "Junctiometer Document (*.ivm)"},
        {"open dialog",
         "Junctiometer Document (*.ivm)|*.ivm|ASCII Files (*.txt;*.dat;*.csv)|*.txt;*.dat;*.csv|"
         "All files (*.*)|*.*||",
         "Junctiometer Document (*.ivm);;ASCII Files (*.txt *.dat *.csv);;All files (*)"},
        {"caption without parentheses", "Bitmaps|*.bmp||", "Bitmaps (*.bmp)"},
        {"no list terminator", "Text (*.txt)|*.txt", "Text (*.txt)"},
        {"empty filter", "", "All files (*)"},
        {"caption without any pattern", "Anything||", "Anything (*)"},
    };
    for (const FilterCase& c : cases) {
        // All cases share one test, so the trace names the case that failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qtFileFilter(QString::fromUtf8(c.filter)).toStdString(), c.qt);
    }
}

TEST(FileFilter, KeepsEveryPatternOfAnEntry) {
    const QList<FileFilterEntry> entries =
        parseFileFilter(QStringLiteral("ASCII Files (*.txt;*.dat;*.csv)|*.txt;*.dat;*.csv||"));
    // The closing "||" adds no empty entry, and the three ';'-separated patterns stay apart and in
    // order.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].patterns, (QStringList{QStringLiteral("*.txt"), QStringLiteral("*.dat"),
                                                QStringLiteral("*.csv")}));
}

TEST(FileFilter, AppendsTheDefaultExtensionOnlyToANameWithoutOne) {
    const struct {
        const char* path;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"/tmp/cell", "ivm", "/tmp/cell.ivm"},
        {"/tmp/cell.", "ivm", "/tmp/cell.ivm"},
        {"/tmp/cell.ivm", "ivm", "/tmp/cell.ivm"},
        {"/tmp/cell.txt", "ivm", "/tmp/cell.txt"},
        {"/tmp/dir.d/cell", "ivm", "/tmp/dir.d/cell.ivm"},
        {"/tmp/cell", "", "/tmp/cell"},
        {"", "ivm", ""},
    };
    // A trailing dot counts as no extension; any existing extension is kept; a dot in a folder
    // name does not count; an empty extension or an empty path leaves the path as it is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(
            withDefaultExtension(QString::fromUtf8(c.path), QString::fromUtf8(c.ext)).toStdString(),
            c.expected);
    }
}

}  // namespace

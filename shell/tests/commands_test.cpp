/*
 * Tests command routing, menu contents and accelerators. FakeTarget stands in for view, document
 * and application targets so the tests can check which target CommandRouter picks and whether it
 * runs. The menu tests check each MenuKind's bar through menuCommands and check that every Cmd has
 * a menu text. The accelerator tests check commandKeys against acceleratorTable: each key reaches
 * only its first command, and only a command's first key may be a Ctrl+letter key.
 */
#include "shell/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "shell/menus.h"

namespace {

// A target that handles a given set of commands, enabled or not.
class FakeTarget : public CommandTarget {
public:
    FakeTarget(std::set<Cmd> handled, bool enabled)
        : m_handled(std::move(handled)), m_enabled(enabled) {}
    bool handlesCommand(Cmd cmd) const override { return m_handled.count(cmd) != 0; }
    // Every command gets the same state, enabled or not as constructed and never checked, so one
    // target either enables or disables all it handles.
    CommandState commandState(Cmd) override { return {m_enabled, false}; }
    // Records each run so a test can tell which target received a command.
    void runCommand(Cmd cmd) override { ran.push_back(cmd); }
    std::vector<Cmd> ran;

private:
    std::set<Cmd> m_handled;
    bool m_enabled;
};

// The list has a null entry between view and document, which routing is expected to pass over. A
// disabled first handler makes the command disabled, and running it fails without reaching later
// handlers.
TEST(CommandRouting, FirstTargetThatHandlesACommandDecides) {
    FakeTarget view({Cmd::EditCopy}, false);
    FakeTarget document({Cmd::EditCopy, Cmd::FileSave}, true);
    FakeTarget application({Cmd::FileNew, Cmd::FileSave}, true);
    CommandRouter router([&] {
        return std::vector<CommandTarget*>{&view, nullptr, &document, &application};
    });

    // The view handles Copy and disables it: the document never sees it.
    EXPECT_FALSE(router.state(Cmd::EditCopy).enabled);
    EXPECT_FALSE(router.run(Cmd::EditCopy));
    EXPECT_TRUE(document.ran.empty());

    EXPECT_EQ(router.targetFor(Cmd::FileSave), &document);
    EXPECT_TRUE(router.run(Cmd::FileSave));
    EXPECT_EQ(document.ran, std::vector<Cmd>{Cmd::FileSave});
    EXPECT_TRUE(application.ran.empty());

    EXPECT_TRUE(router.run(Cmd::FileNew));
    EXPECT_EQ(application.ran, std::vector<Cmd>{Cmd::FileNew});
}

// With no target handling it, a command has no target, is disabled, and running it returns false.
TEST(CommandRouting, CommandWithoutHandlerIsDisabled) {
    FakeTarget application({Cmd::FileNew}, true);
    CommandRouter router([&] { return std::vector<CommandTarget*>{&application}; });
    EXPECT_EQ(router.targetFor(Cmd::ViewConductance), nullptr);
    EXPECT_FALSE(router.state(Cmd::ViewConductance).enabled);
    EXPECT_FALSE(router.run(Cmd::ViewConductance));
}

// Each row says whether the command appears in the NoDocument, Datasheet and Graph bars.
// ToggleStandardBar is in none of them; it belongs to the toolbar toggles.
TEST(Menus, EachKindListsItsOwnCommands) {
    auto has = [](MenuKind kind, Cmd cmd) {
        const std::vector<Cmd> all = menuCommands(menuBarItems(kind));
        return std::find(all.begin(), all.end(), cmd) != all.end();
    };
    const struct {
        Cmd cmd;
        bool none, datasheet, graph;
    } cases[] = {
        {Cmd::FileNew, true, true, true},
        {Cmd::FileSave, false, true, true},
        {Cmd::ExportData, false, true, false},
        {Cmd::ExportGraph, false, false, true},
        {Cmd::EditUndo, false, true, true},
        {Cmd::ImportAscii, false, true, false},
        {Cmd::AutoScale, false, false, true},
        {Cmd::ViewPvPerformances, false, false, true},
        {Cmd::Duplicate, false, true, false},
        {Cmd::CopyFormat, false, false, true},
        {Cmd::PasteFormat, false, false, true},
        {Cmd::ToggleOutput, true, true, true},
        {Cmd::ToggleConsole, true, true, true},
        {Cmd::About, true, true, true},
        {Cmd::CalculateIV, false, true, true},
        {Cmd::ViewConductance, false, true, true},
        {Cmd::ToggleStandardBar, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(commandTexts(c.cmd).menuText.toStdString());
        EXPECT_EQ(has(MenuKind::NoDocument, c.cmd), c.none);
        EXPECT_EQ(has(MenuKind::Datasheet, c.cmd), c.datasheet);
        EXPECT_EQ(has(MenuKind::Graph, c.cmd), c.graph);
    }
}

// Walks every integer below kCommandCount as a Cmd, so a new enumerator without a case in
// commandTexts fails here.
TEST(Menus, EveryCommandHasAMenuText) {
    for (int i = 0; i < kCommandCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(commandTexts(static_cast<Cmd>(i)).menuText.isEmpty());
    }
}

// map::emplace keeps the first entry for a key, matching commandKeys' first-claim rule. reached
// fails to emplace when a second command returns the same key. The final equality also fails if a
// listed key reaches no command.
TEST(Accelerators, EachKeyReachesTheFirstCommandTheTableGivesIt) {
    // Every key of the table is reached from exactly one command: the first
    // one listed with it.
    std::map<QString, Cmd> owner;
    for (const Accelerator& a : acceleratorTable()) owner.emplace(a.key, a.cmd);
    std::map<QString, Cmd> reached;
    for (int i = 0; i < static_cast<int>(Cmd::Count_); ++i) {
        const Cmd cmd = static_cast<Cmd>(i);
        for (const QString& key : commandKeys(cmd)) {
            SCOPED_TRACE(key.toStdString());
            EXPECT_TRUE(reached.emplace(key, cmd).second) << "a key of two commands";
        }
    }
    EXPECT_EQ(reached, owner);
}

// Only position 0 may hold a Ctrl+letter key. EditUndo gives Ctrl+Z and then Alt+Backspace, which
// passes; a command with two Ctrl+letter keys would fail.
TEST(Accelerators, TheKeyAMenuShowsComesFirst) {
    // A Ctrl+letter key is the one a menu shows beside its command.
    for (int i = 0; i < static_cast<int>(Cmd::Count_); ++i) {
        const QStringList keys = commandKeys(static_cast<Cmd>(i));
        SCOPED_TRACE(commandTexts(static_cast<Cmd>(i)).menuText.toStdString());
        for (int k = 1; k < keys.size(); ++k) {
            const bool ctrlLetter = keys[k].size() == 6 && keys[k].startsWith(QLatin1String("Ctrl+"));
            EXPECT_FALSE(ctrlLetter) << keys.join(u' ').toStdString();
        }
    }
}

}  // namespace

// Every command that changes a document's data is one change of it: the
// command leaves one undo step that brings the data back, and the document
// marked modified. A refused command leaves no step; a command that fails
// after it began puts the data back and leaves a step that changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "console/calculator_state.h"
#include "console/column_formula.h"
#include "console/line_interpreter.h"
#include "core/ascii_commands.h"
#include "core/document.h"
#include "core/tests/app_test_support.h"
#include "datasheet/datasheet_model.h"
#include "datasheet/sheet_commands.h"
#include "fitting/fitting_session.h"
#include "fitting/iv_calculation.h"
#include "fitting/tests/fitting_test_support.h"
#include "shell/column_properties.h"

namespace {

using apptest::qpath;

// An application with one document holding the example measurement (26
// points), not modified and without an undo step, and a datasheet model of
// its data columns evaluating through the line interpreter.
struct Changes : apptest::AppEnvironment {
    // Declared before the model and the interpreter, so it is set before the constructor body uses
    // it; it stays null if onFileNew gives no document, and ready() then fails.
    Document* doc = nullptr;
    CalculatorState calculator;
    // Members are built in declaration order, so calculator must stay declared above the
    // interpreter that takes it by reference.
    LineInterpreter interpreter{calculator};
    FitDefaults defaults;
    std::unique_ptr<DatasheetModel> data;

    Changes() {
        // Set before any import runs, so the imports in both tables below work with this option at
        // 0.
        app->options().read_titles = 0;
        doc = app->onFileNew();
        // An early return leaves data null, so ready() fails the ASSERT instead of a later call
        // dereferencing a missing document or model.
        if (doc == nullptr || !fittest::loadExample(*doc)) return;
        // Cleared after the load so that each check of isModified sees only what the command under
        // test did.
        doc->setModifiedFlag(false);
        // Built only after the load, over the loaded document.
        data = std::make_unique<DatasheetModel>(doc, 0);
        // Each text entered through the model is run by the fixture's interpreter with the cell's
        // format; the result goes out through value, the answer text is dropped and the entry
        // source is not looked at.
        data->setEvaluator([this](const QString& text, const QString& format, double& value,
                                  DatasheetModel::EntrySource) {
            QString answer;
            return interpreter.run(text, answer, &value, format);
        });
    }
    // No undo step may exist before a command runs: the tests count steps by what one undo leaves
    // behind.
    bool ready() const { return doc != nullptr && data && !doc->isUndoAvailable(); }

    // The fitting session, opened, prepared, fitted once and closed: whether
    // the fit succeeded.
    bool fitOnce(const std::function<void(FittingSession&)>& prepare) {
        // When no session opens, nothing is prepared and the fit counts as not done.
        auto session = FittingSession::open(*doc, defaults);
        if (!session) return false;
        prepare(*session);
        session->fit();
        // Read before close(); the fitted state is only asked of the open session.
        const bool done = session->fitDone();
        // Closed whether or not the fit succeeded; a session closed without a fit must leave a
        // step that changes nothing.
        session->close();
        return done;
    }
    // "Calculate I(V)" with one box of its dialog typed, then OK.
    bool calculateIv(IvCalculation::Box box, const QString& typed) {
        return runCalculateIvCommand(*doc, [&](IvCalculation& calc) {
            calc.setText(box, typed);
            calc.ok();
        });
    }
    bool importText(const std::string& text) {
        // Every call writes the same file name, so a second import in one fixture would overwrite
        // the first text.
        return importAsciiFile(*app, *doc, qpath(writeText("in.txt", text)));
    }
    // The data as bytes, so that "unchanged" is an exact comparison and not a tolerance on values.
    std::string bytes() const { return fittest::dataBytes(*doc); }
};

// Selection predicates: kAll takes every cell of the given range, kNone takes none, which makes
// clearing refuse.
const CellPredicate kAll = [](int, int) { return true; };
const CellPredicate kNone = [](int, int) { return false; };

struct Command {
    const char* name;
    // Only for data-changing commands do the bytes have to differ after the command.
    bool changesData;  // false: the command changes the graph only
    std::function<void(Changes&)> run;
};

// Each entry runs one command on a fresh fixture; its own checks only require that the command
// reports success.
const Command kCommands[] = {
    {"set value", true, [](Changes& c) { EXPECT_TRUE(c.data->commitValue(0, 1, 0.5)); }},
    {"paste", true,
     [](Changes& c) { EXPECT_TRUE(pasteText(*c.data, 1, 0, QStringLiteral("0.05\t-0.25"))); }},
    {"clear", true,
     [](Changes& c) {
         EXPECT_TRUE(clearCells(*c.data, {0, 0, 1, 1}, kAll));
     }},
    {"insert row", true, [](Changes& c) { EXPECT_TRUE(insertRowAfter(*c.data, 3)); }},
    {"delete rows", true, [](Changes& c) { EXPECT_TRUE(deleteRows(*c.data, 1, 2)); }},
    {"append rows", true, [](Changes& c) { EXPECT_EQ(appendRows(*c.data, 3), 3); }},
    {"mask", true,
     [](Changes& c) {
         EXPECT_TRUE(applyMaskCommand(*c.data, MaskCommand::Mask, {0, 0, 2, 1}, kAll));
     }},
    {"sort", true,
     [](Changes& c) {
         EXPECT_TRUE(sortByColumn(*c.data, 0, false, {0, 0, 25, 0}, kAll));
     }},
    {"column formula", true,
     [](Changes& c) {
         ColumnFormula formula(*c.doc, 1, c.interpreter);
         formula.setFormula(QStringLiteral("a*2"));
         EXPECT_TRUE(formula.apply());
     }},
    {"column series", true,
     [](Changes& c) {
         ColumnSeries series(*c.doc, 0);
         EXPECT_TRUE(series.ok());
     }},
    {"column properties", true,
     [](Changes& c) {
         ColumnProperties properties(*c.doc, 0, 1);
         properties.label = QStringLiteral("I (mA)");
         EXPECT_TRUE(properties.apply());
     }},
    {"fit", true,
     [](Changes& c) {
         EXPECT_TRUE(c.fitOnce([](FittingSession& session) {
             // With every parameter fixed the fit must still report done and still leave one step.
             for (int p = 0; p < FittingSession::kParameterCount; ++p)
                 session.setFixed(FittingSession::Parameter(p), true);
         }));
     }},
    {"I(V) calculation", true,
     [](Changes& c) { EXPECT_TRUE(c.calculateIv(IvCalculation::kIsc, QStringLiteral("0.5"))); }},
    {"import", true,
     [](Changes& c) { EXPECT_TRUE(c.importText("0.1\t-0.002\n0.2\t-0.001\n0.3\t0.0005\n")); }},
    {"paste format", false,
     [](Changes& c) {
         // The format comes from a second document; the fixture's document is made active again so
         // paste lands on it, and only its graph changes, hence changesData is false.
         Document* other = c.app->onFileNew();
         ASSERT_NE(other, nullptr);
         other->graph().image.area_color = pl_rgb{5, 6, 7};
         c.app->onCopyFormat();
         c.app->setActiveDocument(c.doc);
         c.app->onPasteFormat();
         EXPECT_EQ(c.doc->graph().image.area_color, (pl_rgb{5, 6, 7}));
     }},
};

TEST(DocumentChanges, EveryCommandLeavesOneUndoStepAndMarksTheDocument) {
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.name);
        // A fresh fixture per command, so no command sees another's undo steps or modified flag.
        Changes c;
        ASSERT_TRUE(c.ready());
        const std::string before = c.bytes();
        command.run(c);
        EXPECT_TRUE(c.doc->isUndoAvailable());
        EXPECT_FALSE(c.doc->isRedoAvailable());
        EXPECT_TRUE(c.doc->isModified());
        // busy must be back at 0 once the command returns, or later commands would be refused.
        EXPECT_EQ(c.doc->busy, 0);
        if (command.changesData) {
            EXPECT_NE(c.bytes(), before);
        }
        // One undo must bring back the exact bytes and empty the history, which shows that the
        // command left exactly one step.
        c.doc->undo();
        EXPECT_EQ(c.bytes(), before);
        EXPECT_FALSE(c.doc->isUndoAvailable());
    }
}

struct Failure {
    const char* name;
    // true: the command began and then restored the data, so one step exists but undoing it
    // changes nothing.
    bool leavesStep;  // the command began, then put the data back
    std::function<void(Changes&)> run;
};

const Failure kFailures[] = {
    {"same value", false, [](Changes& c) { c.data->commitValue(0, 1, c.doc->getValue(0, 1, 0)); }},
    {"empty paste", false, [](Changes& c) { EXPECT_FALSE(pasteText(*c.data, 0, 0, QString())); }},
    {"clear of nothing selected", false,
     [](Changes& c) {
         EXPECT_FALSE(clearCells(*c.data, {0, 0, 1, 1}, kNone));
     }},
    {"unmask of unmasked points", false,
     [](Changes& c) {
         EXPECT_FALSE(applyMaskCommand(*c.data, MaskCommand::Unmask, {0, 0, 2, 1}, kAll));
     }},
    {"too many rows appended", false, [](Changes& c) { EXPECT_EQ(appendRows(*c.data, 1e6), 0); }},
    {"import into a busy document", false,
     [](Changes& c) {
         // Set by hand so the import is refused, then reset so the busy check after the run holds.
         c.doc->busy = 1;
         EXPECT_FALSE(c.importText("0.1\t-0.002\n0.2\t-0.001\n0.3\t0.0005\n"));
         c.doc->busy = 0;
     }},
    {"column dialog closed without applying", true,
     [](Changes& c) { ColumnProperties properties(*c.doc, 0, 1); }},
    {"fitting session closed without a fit", true,
     [](Changes& c) {
         // Typing the points only prepares; no fit is run, so fitOnce reports false and the close
         // alone makes the step.
         EXPECT_FALSE(c.fitOnce([](FittingSession& s) { s.typePoints(QStringLiteral("6")); }));
     }},
    {"I(V) dialog without a calculation", true,
     [](Changes& c) { EXPECT_FALSE(c.calculateIv(IvCalculation::kPoints, QStringLiteral("2"))); }},
    {"import of a file that fails half-way", true,
     [](Changes& c) { EXPECT_FALSE(c.importText("0.1\t-0.5\n0.2\t-0.4\n0.3\t-0.2\n0.4\tx\n")); }},
};

TEST(DocumentChanges, FailedCommandsLeaveTheDataAndNoStepThatChangesIt) {
    for (const Failure& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        Changes c;
        ASSERT_TRUE(c.ready());
        const std::string before = c.bytes();
        failure.run(c);
        EXPECT_EQ(c.bytes(), before);
        EXPECT_FALSE(c.doc->isModified());
        // Whether a step exists depends on the entry: refused commands leave none, ones that began
        // leave one.
        EXPECT_EQ(c.doc->isUndoAvailable(), failure.leavesStep);
        EXPECT_FALSE(c.doc->isRedoAvailable());
        EXPECT_EQ(c.doc->busy, 0);
        // Undo is called even when no step exists; either way the data must stay as it was.
        c.doc->undo();
        EXPECT_EQ(c.bytes(), before);
    }
}

}  // namespace

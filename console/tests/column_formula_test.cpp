/*
 * Exercises the Set Column Values formula and the column series fill on a fresh document. The
 * Sheet fixture wires a recording UI, a document host, an output log made current through
 * ScopedOutputLog, and a LineInterpreter over its own CalculatorState. Each test fills data
 * columns with setColumn, drives ColumnFormula or ColumnSeries the way the dialog would, and
 * checks the column contents, the last message box text, the log and the calculator's slots.
 */
#include "console/column_formula.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/line_interpreter.h"
#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "core/recording_services.h"

namespace {

// Members are built in declaration order, so each one follows what it uses: log after ui and host,
// scope after log, the interpreter after state, and doc after host.
struct Sheet : ::testing::Test {
    RecordingServices ui;
    BasicDocumentHost host;
    OutputLog log{&ui, &host.status()};
    ScopedOutputLog scope{&log};
    CalculatorState state;
    LineInterpreter interpreter{state};
    Document doc{host};

    void SetUp() override { ASSERT_TRUE(doc.onNewDocument()); }

    // Puts values into a data column (mask bytes 0).
    void setColumn(int index, const std::vector<double>& values) {
        // Resizes the column to the vector's length: it removes rows n to count-1 when the column
        // is longer and appends zeros when it is shorter, then writes the values and clears every
        // mask. Errors in the local status are not checked.
        vector_t& c = doc.data()->data[index];
        ml_status st;
        ml_status_reset(st);
        const int n = static_cast<int>(values.size());
        if (c.count > n) ml_vector_rem(&c, n, c.count - 1, st);
        while (c.count < n) ml_vector_add(&c, 0.0, st);
        for (int i = 0; i < n; ++i) {
            c.values[i] = values[i];
            c.masks[i] = 0;
        }
    }
    std::vector<double> column(int index) const {
        const vector_t& c = doc.data()->data[index];
        return std::vector<double>(c.values, c.values + c.count);
    }
    // Gives the empty string when no box was shown, so the cases use "" for "no error".
    QString lastBox() const { return ui.messageBoxes.empty() ? QString() : ui.messageBoxes.back().text; }
};

TEST_F(Sheet, FormulaFillsTheRowsFromTheOtherColumns) {
    setColumn(0, {1, 2, 3, 4, 5});
    setColumn(1, {0, 0, 0, 0, 0});
    doc.data()->data[1].masks[2] = 1;  // a masked row is unmasked when written
    ASSERT_TRUE(ColumnFormula::canOpen(doc, 1));
    ColumnFormula f(doc, 1, interpreter);
    // Row indices are shown as text: five rows give the range "0" to "4".
    EXPECT_EQ(f.fromText(), QStringLiteral("0"));
    EXPECT_EQ(f.toText(), QStringLiteral("4"));
    f.setFormula(QStringLiteral("a*2"));
    EXPECT_TRUE(f.apply());
    EXPECT_EQ(column(1), (std::vector<double>{2, 4, 6, 8, 10}));
    EXPECT_EQ(doc.data()->data[1].masks[2], 0);
    // A second ColumnFormula on the same column must find the stored formula, and an unchanged
    // Apply still succeeds.
    EXPECT_TRUE(doc.isModified());
    // The formula stays with the column; a second Apply without a change
    // does nothing more.
    ColumnFormula again(doc, 1, interpreter);
    EXPECT_EQ(again.formula(), QStringLiteral("a*2"));
    EXPECT_FALSE(f.isChanged());
    EXPECT_TRUE(f.apply());
}

TEST_F(Sheet, ValuesReachTheFormulaAtFullPrecision) {
    setColumn(0, {1.23456789, 1e-300, -2.5e12});
    setColumn(1, {0, 0, 0});
    ColumnFormula f(doc, 1, interpreter);
    f.setFormula(QStringLiteral("a*1"));
    ASSERT_TRUE(f.apply());
    // EXPECT_EQ needs bit-equal doubles, so 1e-300 and -2.5e12 must pass through the formula
    // without any rounding.
    EXPECT_EQ(column(1), column(0));
}

TEST_F(Sheet, CalculatorVariablesComeBack) {
    setColumn(0, {7, 8});
    setColumn(1, {0, 0});
    QString answer;
    // a is set before the run with more digits than a short display format shows; after the run it
    // must hold exactly that value again.
    ASSERT_TRUE(interpreter.run(QStringLiteral("a=1.234567891234e-7"), answer));
    ColumnFormula f(doc, 1, interpreter);
    f.setFormula(QStringLiteral("a+b"));
    ASSERT_TRUE(f.apply());
    EXPECT_EQ(state.slot('a').value, 1.234567891234e-7);
    // b was not set before: it keeps the last row's value.
    EXPECT_TRUE(state.slot('b').set);
    EXPECT_EQ(state.slot('b').value, 0.0);
    // 7+0 and 8+0: the row values fill the formula's letters during the run.
    EXPECT_EQ(column(1), (std::vector<double>{7, 8}));
    EXPECT_FALSE(state.operationInProgress);
    EXPECT_EQ(doc.busy, 0);
}

TEST_F(Sheet, OneCharacterFormulas) {
    struct Case {
        const char* formula;
        std::vector<double> expected;
        const char* box;
    } const cases[] = {
        {"a", {1, 2, 3}, ""},
        {"A", {1, 2, 3}, ""},
        {"7", {7, 7, 7}, ""},
        {"z", {10, 20, 30}, "Invalid expression."},
        {"+", {10, 20, 30}, "Invalid expression."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        setColumn(0, {1, 2, 3});
        setColumn(1, {10, 20, 30});
        ui.messageBoxes.clear();
        ColumnFormula f(doc, 1, interpreter);
        f.setFormula(QString::fromLatin1(c.formula));
        // apply succeeds exactly when no box is expected; on failure column 1 keeps 10, 20 and 30.
        // The box text has no "! " in front.
        EXPECT_EQ(f.apply(), c.box[0] == '\0');
        EXPECT_EQ(column(1), c.expected);
        EXPECT_EQ(lastBox(), QString::fromLatin1(c.box));
    }
}

TEST_F(Sheet, InputErrorsAreRefused) {
    setColumn(0, {1, 2, 3});
    setColumn(1, {4, 5, 6});
    ColumnFormula f(doc, 1, interpreter);
    f.setFormula(QStringLiteral("a+1"));
    // From 2 to 2 is refused as a row range, and 9 is refused because it is past the last of three
    // rows.
    f.typeFrom(QStringLiteral("2"));
    f.typeTo(QStringLiteral("2"));
    EXPECT_FALSE(f.apply());
    EXPECT_EQ(lastBox(), QStringLiteral("Invalid row indices."));
    f.typeTo(QStringLiteral("9"));
    EXPECT_FALSE(f.apply());
    f.typeFrom(QStringLiteral("0"));
    f.typeTo(QStringLiteral("x2"));  // digits only
    // typeTo keeps only digits: "x2" becomes "2".
    EXPECT_EQ(f.toText(), QStringLiteral("2"));

    // 256 characters of '1' and the empty formula are both refused.
    f.setFormula(QString(256, u'1'));
    EXPECT_FALSE(f.apply());
    EXPECT_EQ(lastBox(), QStringLiteral("Invalid expression."));
    f.setFormula(QString());
    EXPECT_FALSE(f.apply());
    EXPECT_FALSE(f.result());

    // While the document is busy nothing runs, and OK waits.
    f.setFormula(QStringLiteral("a+1"));
    doc.busy = 1;
    // While the document is busy, Apply and OK each show their own box and canClose is false; once
    // busy is cleared, OK applies a+1 over rows 0 to 2.
    EXPECT_FALSE(f.apply());
    EXPECT_EQ(lastBox(),
              QStringLiteral(
                  "Another operation is in progress.\nPlease wait before starting new operation."));
    EXPECT_FALSE(f.ok());
    EXPECT_EQ(lastBox(), QStringLiteral("Calculation in progress. Please wait."));
    EXPECT_FALSE(f.canClose());
    doc.busy = 0;
    EXPECT_TRUE(f.ok());
    EXPECT_EQ(column(1), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(column(0), (std::vector<double>{1, 2, 3}));
}

TEST_F(Sheet, EvaluationErrorStopsTheRun) {
    setColumn(0, {1, 0, 3});
    setColumn(1, {9, 9, 9});
    ColumnFormula f(doc, 1, interpreter);
    f.setFormula(QStringLiteral("a+q"));  // q is not set
    // q is unset, so the run stops without writing any row. The log line carries the interpreter's
    // own answer, busy goes back to 0, and the formula is still stored.
    EXPECT_FALSE(f.apply());
    EXPECT_EQ(column(1), (std::vector<double>{9, 9, 9}));
    ASSERT_FALSE(ui.messageBoxes.empty());
    EXPECT_EQ(ui.messageBoxes.back().icon, MessageIcon::Error);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Cannot evaluate expression: ! Variable not set.")));
    EXPECT_EQ(doc.busy, 0);
    // The formula is kept all the same.
    EXPECT_EQ(ColumnFormula(doc, 1, interpreter).formula(), QStringLiteral("a+q"));
}

TEST_F(Sheet, OpeningNeedsMatchingColumns) {
    setColumn(0, {1, 2, 3});
    setColumn(1, {1, 2});
    // Columns of different lengths (3 and 2 rows) cannot be opened together, and index 2 is
    // refused as an invalid column.
    EXPECT_FALSE(ColumnFormula::canOpen(doc, 1));
    EXPECT_TRUE(log.text().contains(
        QStringLiteral("Cannot show the 'Set Column Values' dialog: invalid column dimension.")));
    setColumn(1, {1, 2, 3});
    EXPECT_FALSE(ColumnFormula::canOpen(doc, 2));
    EXPECT_TRUE(log.text().contains(
        QStringLiteral("Cannot show the 'Set Column Values' dialog: invalid column.")));
    EXPECT_TRUE(ColumnFormula::canOpen(doc, 0));
}

TEST_F(Sheet, SeriesFillsTheColumn) {
    struct Case {
        const char* name;
        double from, to, increment, multiplier;
        bool toEnabled;
        int points;
        std::vector<double> expected;  // leading values
        int written;
        // Each case gives From, To, Increment, Multiplier, whether To is used, the column length
        // (filled with -1), the expected leading values, the rows written and the expected box.
        // From 0 to 1 in steps of 0.1 writes 11 rows and 0 to 1.1 writes 12. Multiplying by 2 from
        // 1 without To fills all 4 rows with 1, 2, 4, 8, and 0 to 10 stops at the 5 rows there
        // are.
        const char* box;
    } const cases[] = {
        {"arithmetic to 1", 0, 1, 0.1, 1, true, 20, {0, 0.1, 0.2}, 11, ""},
        {"rounding of the division gives no extra point", 0, 1.1, 0.1, 1, true, 20, {0}, 12, ""},
        {"geometric without To", 1, 0, 0, 2, false, 4, {1, 2, 4, 8}, 4, ""},
        {"more points than the column", 0, 10, 1, 1, true, 5, {0, 1, 2, 3, 4}, 5, ""},
        {"too many points", 0, 1000, 0.5, 1, true, 20, {}, 0, "Invalid number of points."},
        {"From above To", 2, 1, 0.1, 1, true, 20, {}, 0, "Invalid From/To values."},
        {"no increment", 0, 1, 0, 1, true, 20, {}, 0, "Invalid From/To values."},
        {"increment over the span", 0, 1, 1, 1, true, 20, {}, 0, "Invalid Increment value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setColumn(0, std::vector<double>(static_cast<size_t>(c.points), -1.0));
        ui.messageBoxes.clear();
        ASSERT_TRUE(ColumnSeries::canOpen(doc, 0));
        ColumnSeries s(doc, 0);
        s.from = c.from;
        s.to = c.to;
        s.increment = c.increment;
        s.multiplier = c.multiplier;
        s.toEnabled = c.toEnabled;
        EXPECT_EQ(s.ok(), c.box[0] == '\0');
        EXPECT_EQ(s.written(), c.written);
        EXPECT_EQ(lastBox(), QString::fromLatin1(c.box));
        const std::vector<double> values = column(0);
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(values[i], c.expected[i], 1e-12);
        // The first row after the series must still hold -1, so nothing is written past it.
        if (c.written < c.points) {
            EXPECT_EQ(values[static_cast<size_t>(c.written)], -1.0);
        }
    }
    EXPECT_FALSE(ColumnSeries::canOpen(doc, 5));
}

}  // namespace

/*
 * Tests DatasheetModel against a real Document under Qt's item-model tester. The fixture creates a
 * new document, puts one model on each table, evaluates cell entry through a LineInterpreter, and
 * refreshes both models whenever the document updates its views. The tests cover the shown rows
 * and headers, value formatting, heading modes, how edits are evaluated and stored (mask, status,
 * modified flag, undo), read-only rules for masked points and the fit table, and how row changes
 * reach the model as signals.
 */
#include "datasheet/datasheet_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <cmath>
#include <limits>

#include "console/calculator_state.h"
#include "console/line_interpreter.h"
#include "core/document_host.h"
#include "core/document.h"
#include "libmath/ml_number.h"
#include "libmath/ml_vector.h"

namespace {

// A new document (51 empty points in both tables) with a model on each table,
// the data model evaluating through the line interpreter.
class DatasheetModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(doc.onNewDocument());
        // The modified flag is cleared after creation, so the tests can assert that a refused edit
        // leaves the document unmodified.
        doc.setModifiedFlag(false);
        // The evaluator ignores the entry source and the interpreter's answer text, keeping only
        // the numeric value and the success result.
        data.setEvaluator([this](const QString& text, const QString& format, double& value,
                                 DatasheetModel::EntrySource) {
            QString answer;
            return interpreter.run(text, answer, &value, format);
        });
        // Both models refresh on viewsUpdated, which is why tests that edit the document directly
        // call updateAllViews before checking a model.
        QObject::connect(&doc, &Document::viewsUpdated, &data, &DatasheetModel::refresh);
        QObject::connect(&doc, &Document::viewsUpdated, &fit, &DatasheetModel::refresh);
        // A first refresh lets both models reflect the new document before any test runs.
        doc.updateAllViews();
    }

    BasicDocumentHost host;
    Document doc{host};
    // data shows table 0 and fit shows table 1; the tests expect the fit model to be read-only.
    DatasheetModel data{&doc, 0};
    DatasheetModel fit{&doc, 1};
    // In fatal mode, any model consistency violation during a test stops the run instead of
    // passing unnoticed.
    QAbstractItemModelTester dataTester{&data,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester fitTester{&fit, QAbstractItemModelTester::FailureReportingMode::Fatal};
    // calculator is declared before interpreter because members initialize in declaration order
    // and the interpreter is built from it.
    CalculatorState calculator;
    LineInterpreter interpreter{calculator};
};

TEST_F(DatasheetModelTest, NewDocumentShowsFiftyOneEmptyPointsUnderItsTitles) {
    EXPECT_EQ(data.rowCount(), 51);
    EXPECT_EQ(data.columnCount(), 2);
    EXPECT_EQ(fit.rowCount(), 51);
    EXPECT_EQ(data.headerData(0, Qt::Horizontal).toString(), QStringLiteral("V (V)"));
    EXPECT_EQ(data.headerData(1, Qt::Horizontal).toString(), QStringLiteral("I (A)"));
    EXPECT_EQ(data.headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(data.headerData(50, Qt::Vertical).toString(), QStringLiteral("51"));
    EXPECT_EQ(data.data(data.index(0, 0)).toString(), QString());
    EXPECT_TRUE(data.data(data.index(0, 0), DatasheetModel::EmptyRole).toBool());
    EXPECT_TRUE(data.flags(data.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(fit.flags(fit.index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(DatasheetModelTest, CellTextFollowsTheColumnFormatAndIsTidied) {
    const struct {
        const char* format;
        double value;
        const char16_t* text;
    } cases[] = {
        {"%.3f", 0.25, u"0.25"},
        {"%.3f", 0, u"0"},
        {"%.2e", 0.15, u"1.5e-1"},
        {"%.9f", -0.7605, u"-0.7605"},
        {"%.3f", std::numeric_limits<double>::infinity(), u"\u221e"},
        {"%d", 1.5, u"1.5"},  // a refused format prints with "%.3f"
    };
    vector_t* v = doc.findColumn(0, 0, 0);
    // Each case rewrites column 0's format in place and stores row 3 with mask 0 as a valid point,
    // then compares the text shown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        ml_u16_copy(v->format, ML_VECTOR_FORMAT_LEN,
                    QString::fromLatin1(c.format).toStdU16String());
        doc.setValue(0, 0, 3, c.value);
        doc.setMask(0, 0, 3, 0);
        EXPECT_EQ(data.cellText(3, 0), QString::fromStdU16String(c.text));
    }
}

TEST_F(DatasheetModelTest, HeadingModesNameTheColumn) {
    vector_t* v = doc.findColumn(0, 0, 0);
    v->heading_mode = ML_HEADING_BOTH;
    EXPECT_EQ(data.headerData(0, Qt::Horizontal).toString(), QStringLiteral("[AX] V (V)"));
    v->heading_mode = ML_HEADING_NAME;
    EXPECT_EQ(data.headerData(0, Qt::Horizontal).toString(), QStringLiteral("A"));
}

TEST_F(DatasheetModelTest, EditsStoreTheEvaluatedValue) {
    const struct {
        const char* text;
        bool stored;
        double value;
    } cases[] = {
        {"7", true, 7},
        {"2*3", true, 6},
        {"1e-3", true, 0.001},
        {"0.123456789", true, 0.123456789},  // full precision, not the shown "0.123"
        {"sqrt(", false, 0},
        {"", false, 0},
        {"   ", false, 0},
    };
    // Each case gets its own row, so a refused entry can be checked against a point that is still
    // empty.
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(data.setData(data.index(row, 0), QString::fromLatin1(c.text)), c.stored);
        if (c.stored) {
            EXPECT_DOUBLE_EQ(doc.getValue(0, 0, row), c.value);
            EXPECT_EQ(doc.getMask(0, 0, row), 0);  // the empty point became a valid one
        } else {
            // Only the low nibble is compared; the high nibble may differ on an empty point.
            EXPECT_EQ(doc.getMask(0, 0, row) & 0x0F, 0x0F);  // still empty
        }
        ++row;
    }
    // One stored edit is enough to set the modified flag and dataChanged and to clear column 0's
    // status to 0.
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(doc.dataChanged, 1);
    EXPECT_EQ(doc.findColumn(0, 0, 0)->status, 0);
}

TEST_F(DatasheetModelTest, RefusedEditLeavesDocumentUntouched) {
    EXPECT_FALSE(data.setData(data.index(0, 0), QStringLiteral("1+")));
    EXPECT_FALSE(doc.isModified());
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_EQ(doc.findColumn(0, 0, 0)->status, 255);  // still "never held data"
}

TEST_F(DatasheetModelTest, MaskedPointsAndTheFitSheetAreReadOnly) {
    doc.setValue(0, 1, 2, 0.5);
    // Setting the mask directly makes the point masked without going through the mask commands.
    doc.setMask(0, 1, 2, 0x01);
    EXPECT_TRUE(data.data(data.index(2, 1), DatasheetModel::MaskedRole).toBool());
    // A masked cell still shows its value; only editing it is refused.
    EXPECT_EQ(data.data(data.index(2, 1)).toString(), QStringLiteral("5e-1"));
    EXPECT_FALSE(data.flags(data.index(2, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(data.setData(data.index(2, 1), QStringLiteral("9")));
    EXPECT_DOUBLE_EQ(doc.getValue(0, 1, 2), 0.5);
    EXPECT_FALSE(fit.setData(fit.index(0, 0), QStringLiteral("9")));
    EXPECT_FALSE(fit.isCellWritable(0, 0));
}

TEST_F(DatasheetModelTest, UndoAndRedoOfAnEditReachTheModel) {
    ASSERT_TRUE(data.setData(data.index(4, 0), QStringLiteral("2*(3+4)")));
    EXPECT_EQ(data.data(data.index(4, 0)).toString(), QStringLiteral("14"));
    QSignalSpy changed(&data, &QAbstractItemModel::dataChanged);
    doc.undo();
    // Undo must reach the model as a dataChanged signal, not only change the document.
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(data.data(data.index(4, 0)).toString(), QString());
    EXPECT_TRUE(data.data(data.index(4, 0), DatasheetModel::EmptyRole).toBool());
    doc.redo();
    EXPECT_EQ(data.data(data.index(4, 0)).toString(), QStringLiteral("14"));
}

TEST_F(DatasheetModelTest, SameValueCommitsNothing) {
    doc.setValue(0, 0, 0, 3);
    doc.setMask(0, 0, 0, 0);
    // Entering a value equal to the stored one still returns true, yet records no undo step and
    // sets no modified flag.
    EXPECT_TRUE(data.setData(data.index(0, 0), QStringLiteral("1+2")));
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_FALSE(doc.isModified());
}

TEST_F(DatasheetModelTest, RowsFollowTheDocument) {
    QSignalSpy inserted(&data, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&data, &QAbstractItemModel::rowsRemoved);
    // A single updateAllViews after the insertion must produce exactly one rowsInserted signal and
    // 52 rows.
    ASSERT_EQ(doc.insertRow(0, 10), 11);
    doc.updateAllViews();
    EXPECT_EQ(data.rowCount(), 52);
    EXPECT_EQ(inserted.count(), 1);
    // Two deletions followed by one refresh arrive as a single rowsRemoved signal, taking 52 rows
    // to 50.
    ASSERT_EQ(doc.deleteRow(0, 0), 0);
    ASSERT_EQ(doc.deleteRow(0, 0), 0);
    doc.updateAllViews();
    EXPECT_EQ(data.rowCount(), 50);
    EXPECT_EQ(removed.count(), 1);
}

TEST_F(DatasheetModelTest, StoreCellTextReadsSingleDigitsAndEmptyText) {
    EXPECT_TRUE(data.storeCellText(0, 0, QStringLiteral("7")));
    EXPECT_DOUBLE_EQ(doc.getValue(0, 0, 0), 7);
    // Empty text stores 0 and turns the empty point into a valid one.
    EXPECT_TRUE(data.storeCellText(1, 0, QString()));
    EXPECT_DOUBLE_EQ(doc.getValue(0, 0, 1), 0);
    EXPECT_EQ(doc.getMask(0, 0, 1), 0);
    EXPECT_FALSE(data.storeCellText(2, 0, QStringLiteral("2*")));
    // Row 60 lies past the 51 points, so the store fails.
    EXPECT_FALSE(data.storeCellText(60, 0, QStringLiteral("1")));
}

}  // namespace

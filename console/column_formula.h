#pragma once
// "Set Column Values" and "Create Series" without their windows: filling a
// data column of a document from a formula over the rows' values, or with a
// recurrent series.
//
// Set Column Values evaluates the formula through the line interpreter for
// every row of a row range, with the row's values of the document's columns
// in the variables a (column 0) and b (column 1). The values reach the
// variables at full precision and the calculator's own variables are given
// back afterwards, also at full precision.
//
// Each dialog is one change of the document from the moment it opens (its
// logic object is made): Undo takes back everything the dialog did. The
// document is marked modified at each fill.
//
// Input errors are shown in message boxes (error icon) through the thread's
// output log's services; evaluation errors are logged with reportError ("Cannot
// evaluate expression: " and the interpreter's message).

#include <QString>

#include "core/document.h"
#include "libmath/ml_vector.h"

class LineInterpreter;

class ColumnFormula {
public:
    static constexpr int kMaxShown = 63;    //!< characters of the formula box and of a stored formula
    static constexpr int kMaxRead = 255;    //!< longest formula read
    static constexpr int kMaxColumns = 2;
    static constexpr int kMaxPoints = 512;

    // The document's data columns, the target column `target` (0 or 1). False
    // (with "Cannot show the 'Set Column Values' dialog: invalid column." or
    // "...: invalid column dimension." logged) when the columns do not allow
    // the dialog.
    static bool canOpen(Document& doc, int target);

    ColumnFormula(Document& doc, int target, LineInterpreter& interpreter);

    // ---- the boxes ----
    QString label() const;  //!< the target column's name and " = "
    QString formula() const { return m_formula; }
    QString fromText() const { return m_from; }
    QString toText() const { return m_to; }
    void setFormula(const QString& text);
    // Row boxes: digits only.
    void typeFrom(const QString& typed);
    void typeTo(const QString& typed);
    bool isChanged() const { return m_changed; }
    bool result() const { return m_result; }

    // Apply: checks the rows and the formula, fills the rows, keeps the
    // formula with the column, marks the document modified and updates its
    // views (also after a run stopped by an error, which keeps the rows it
    // wrote). Returns the result flag (true when the rows were filled, or
    // nothing had changed since the last Apply).
    bool apply();
    // OK: Apply, closing (true) only when it succeeded; while the document is
    // busy, "Calculation in progress. Please wait." and false.
    bool ok();
    // Cancel or the close box: false (with the message) while busy.
    bool canClose() const;

private:
    vector_t* column(int index) const;
    int columnCount() const;
    int length() const;
    bool fillFromOneCharacter(QChar c, int from, int to);
    bool evaluateRows(const QString& formula, int from, int to);

    Document& m_doc;
    Document::Change m_change;
    int m_target;
    LineInterpreter& m_interpreter;
    QString m_formula;
    QString m_from;
    QString m_to;
    bool m_changed = true;  // the first Apply always runs
    bool m_result = false;
};

// "Create Series": From, the To box enabled by its check box, Increment and
// Multiplier; value 0 = From, value i = value i-1 x Multiplier + Increment.
class ColumnSeries {
public:
    // False (with "Cannot show the 'Create series' dialog: invalid column."
    // logged) without a target column (data column `target` of the document).
    static bool canOpen(Document& doc, int target);

    ColumnSeries(Document& doc, int target);

    double from = 0;
    bool toEnabled = false;
    double to = 1.0;
    double increment = 0.1;
    double multiplier = 1.0;

    // OK: checks the values (message boxes "Invalid From/To values.",
    // "Invalid Increment value.", "Invalid number of points." keep the dialog
    // open: false), then fills the column ("Invalid column." closes it
    // without filling). True when the dialog closes.
    bool ok();
    // Points written by the last OK.
    int written() const { return m_written; }

private:
    Document& m_doc;
    Document::Change m_change;
    int m_target;
    int m_written = 0;
};

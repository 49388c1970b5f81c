#pragma once
// "Column Properties" without its window: a column's label, heading mode and
// number format, edited for the columns of one datasheet's set, with the
// up-down control that steps to the previous or next column. The dialog is one
// change of the document from the moment it opens (the object is made): Undo
// takes back everything it applied.

#include <QString>

#include "core/document.h"

struct vector_t;

class ColumnProperties {
public:
    enum class Kind { None, Decimal, Scientific };  //!< "Decimal 1000", "Scientific 1E3"
    enum class Heading { Label, Name, Both };        //!< "&Label", "&Name", "&Both"
    static constexpr int kMaxLabel = 31;

    // `table` 0 for the data columns, 1 for the fit columns. False (with
    // "Cannot show the properties dialog: invalid column." logged) when the
    // set has no column or `index` is not one of them.
    static bool canOpen(Document& doc, int table, int index);

    ColumnProperties(Document& doc, int table, int index);

    int index() const { return m_index; }
    int count() const;

    // ---- the controls, loaded from the column ----
    QString label;
    Kind kind = Kind::None;
    QString pre;  //!< "Pre:" digits before the point
    QString suf;  //!< "Suf:" digits after it
    Heading heading = Heading::Label;

    // Loads the column `index` into the controls and updates the document's
    // views.
    void load(int index);

    // Apply: "Pre:" and "Suf:" must be integers from 0 to 9 (else the message
    // box "Please enter an integer between 0 and 9." and false); stores the
    // format ("%" width "." precision and "f" or "e"), the label (31
    // characters at most; a data column's fit counterpart gets this label and
    // " - Fit", or its own name for labels of 26 characters or more) and the
    // heading mode; the document's views are updated and it is marked
    // modified.
    bool apply();

    // The up-down control: applies the current column, then loads the
    // previous (-1) or next (+1) column, staying within the set. False when
    // the current column could not be applied.
    bool step(int direction);

    // The format built from a kind and the two digit counts: %w.pf, %w.0f,
    // %.pf, %f (and "e" alike).
    static QString buildFormat(Kind kind, int width, int precision);

private:
    vector_t* column(int index) const;
    vector_t* fitCounterpart(const vector_t& column) const;

    Document& m_doc;
    Document::Change m_change;
    int m_table;
    int m_index;
};

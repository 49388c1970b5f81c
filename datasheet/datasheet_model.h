#pragma once
// DatasheetModel: the table model of one column set of a document (kind 0 the
// data columns, kind 1 the fit columns), a thin adapter that keeps no copy of
// the data. Row i is point i of the columns (the row count is the first
// column's point count), column c is column c of the set; the horizontal
// header gives the column titles by heading mode, the vertical header the
// point numbers 1, 2, ...
//
// Cell text: the value printed with the column's own format through the safe
// number formatter (at most 63 characters) and tidied (ml_tidy_number: an
// infinite value shows as U+221E); an empty point (mask low nibble 0xF) shows
// nothing. A masked point (low nibble 1) reports itself through MaskRole; the
// sheet's delegate draws it in red.
//
// Storing a value goes through the document only: setData with a text runs
// the cell-edit commit (undo snapshot, value, mask, modified mark, view
// update); setData with a number stores it directly. The fit sheet and masked
// points are read-only.
//
// The model follows the document: on every view update it inserts or removes
// the rows and columns that changed and reports every cell and header as
// changed; a document replaced as a whole (a different point count after an
// undo, an opened file) is the same update.

#include <QAbstractTableModel>
#include <QString>
#include <functional>

class Document;

class DatasheetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    //! Custom roles of the cells.
    enum Role {
        MaskRole = Qt::UserRole + 1,  //!< the point's whole mask byte (int)
        MaskedRole,                   //!< true for a masked point (low nibble 1)
        EmptyRole,                    //!< true for an empty point (low nibble 0xF)
    };

    // Where a cell's text comes from: typed into the cell by the user, or
    // from outside the program (the clipboard). Text from outside may only
    // calculate: it must not run console commands such as "quit".
    enum class EntrySource { Typed, Outside };

    // Evaluates a cell's text with the column's format as the output format;
    // false when the text is refused. The shell hands in the line interpreter
    // (its calculations-only mode for text from outside); without one, texts
    // are read as plain decimal numbers.
    using Evaluator = std::function<bool(const QString& text, const QString& format,
                                         double& value, EntrySource source)>;

    // `doc` must outlive the model or be released with setDocument(nullptr).
    // `table` 0 = data columns (editable), 1 = fit columns (read-only).
    DatasheetModel(Document* doc, int table, QObject* parent = nullptr);

    Document* document() const { return m_doc; }
    void setDocument(Document* doc);
    int table() const { return m_table; }
    bool isEditable() const { return m_table == 0; }
    void setEvaluator(Evaluator evaluator) { m_evaluator = std::move(evaluator); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The text of a value cell ("" outside the set or for an empty point).
    QString cellText(int row, int column) const;
    // The column title by the column's heading mode.
    QString columnTitle(int column) const;
    // A point may be written: the sheet is editable, the cell lies in the set,
    // and the point is empty or not masked.
    bool isCellWritable(int row, int column) const;

    // Writes the value a text from outside (a pasted field) stands for into a
    // point: a text of two or more characters through the evaluator in its
    // calculations-only mode (refused: nothing changes, false), a
    // decimal digit as its value, any other single character through the
    // evaluator, an empty text as 0. An empty point becomes a valid one (mask
    // byte 0). No undo snapshot, no modified mark: see commitCellEdit.
    bool storeCellText(int row, int column, const QString& text);

    // The end of an in-place edit. An empty text, one the evaluator refuses or
    // a cell that may not be written changes nothing (false). Otherwise the
    // value is committed (commitValue).
    bool commitCellEdit(int row, int column, const QString& text);
    // Commits a value into a writable point: unless the point already holds
    // exactly that value, the undo snapshot, the value stored at full
    // precision (not rounded to the column's format), an empty point made
    // valid, the column marked as holding data, the document's data-changed
    // flag and modified mark set and its views updated. True when the point
    // holds the value afterwards.
    bool commitValue(int row, int column, double value);

    // The guarded store of clearing, cutting and pasting: only into a writable
    // point, and only when the text differs from what the cell shows; then
    // storeCellText. True when a value was stored. No undo snapshot, no
    // modified mark (the command that calls it takes care of both).
    bool setCellText(int row, int column, const QString& text);

    // Row operations on every column of the set, each reported to the views
    // as the exact rows inserted or removed. No undo snapshot, no modified
    // mark (see datasheet/sheet_commands.h).
    // Inserts an empty point (value 0, mask byte 255) after `row`; false when
    // the document refuses.
    bool insertPointAfter(int row);
    // Removes point `row`; false when the document refuses.
    bool removePoint(int row);

    // Brings the model in step with the document (its view update).
    void refresh();

private:
    bool evaluate(const QString& text, const QString& format, double& value,
                  EntrySource source) const;
    QString columnFormat(int column) const;
    void resetWhenOutOfStep();
    int documentRows() const;
    int documentColumns() const;

    Document* m_doc;
    int m_table;
    int m_rows = 0;
    int m_columns = 0;
    Evaluator m_evaluator;
};

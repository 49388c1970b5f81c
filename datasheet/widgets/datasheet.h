#pragma once
// CDatasheet: the grid window that shows one column set of a document, a
// QTableView over a DatasheetModel. The horizontal header shows the column
// titles, the vertical header the point numbers; values are right-aligned in
// their column formats, empty points blank, masked points in red. The data
// sheet edits a value in place: the editor starts with the cell's text, and
// the entered text is committed through the model (evaluated by the line
// interpreter, with an undo snapshot). The fit sheet is read-only.

#include <QTableView>

#include "datasheet/datasheet_model.h"

class CKovraDoc;

class CDatasheet : public QTableView {
    Q_OBJECT

public:
    // Sample texts that size the header column, the data columns and the rows.
    static constexpr const char* kHeaderSample = "1234";
    static constexpr const char* kValueSample = "123456.123456";
    static constexpr int kMinColumnWidth = 20;  //!< pixels
    static constexpr int kMinRowHeight = 20;    //!< pixels

    // `table` 0 = data columns (editable), 1 = fit columns (read-only).
    CDatasheet(CKovraDoc* doc, int table, QWidget* parent = nullptr);

    DatasheetModel* sheetModel() const { return m_model; }
    CKovraDoc* document() const { return m_model->document(); }
    bool isEditable() const { return m_model->isEditable(); }
    void setEvaluator(DatasheetModel::Evaluator evaluator);

    // The sizes of the first show: the header column as wide as "1234", each
    // data column as wide as "123456.123456", each row as tall as that text
    // plus 5 pixels (each at least its minimum).
    void applyDefaultSizes();
    // The size of the area that shows the first min(rows, 14) grid rows
    // (header row included) and the first min(columns, 5) grid columns
    // (header column included).
    QSize gridExtent(int maxRows = 14, int maxColumns = 5) const;

    // The document changed: counts and cells follow it; new rows take the
    // height of the first row.
    void documentUpdated();

    // Closes an open cell editor, committing its text.
    void endCellEdit();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DatasheetModel* m_model;
};

/*
 * Declares both column dialogs; each keeps a reference to its logic object, which must outlive the
 * dialog, and hands out its boxes through getters.
 */
#pragma once
// "Set Column Values" (FormulaDialog) and "Create Series" (SeriesDialog): the
// windows of ColumnFormula and ColumnSeries (console/column_formula.h).

#include <QDialog>

#include "console/column_formula.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Set Column Values dialog; its constructor needs a live LineInterpreter, whose angle unit the
// Options menu changes directly.
class FormulaDialog : public QDialog {
    Q_OBJECT

public:
    FormulaDialog(ColumnFormula& formula, LineInterpreter& interpreter, QWidget* parent);

    QLineEdit* formulaBox() const { return m_formula; }
    QLineEdit* fromBox() const { return m_from; }
    QLineEdit* toBox() const { return m_to; }
    QPushButton* applyButton() const { return m_apply; }
    void apply();

protected:
    // Intercepts every way of closing so the logic can refuse.
    void done(int result) override;

private:
    void showBoxes();

    ColumnFormula& m_logic;
    LineInterpreter& m_interpreter;
    QLabel* m_label = nullptr;
    QLineEdit* m_formula = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QPushButton* m_apply = nullptr;
};

// Create Series dialog; values reach m_logic only through accept().
class SeriesDialog : public QDialog {
    Q_OBJECT

public:
    SeriesDialog(ColumnSeries& series, QWidget* parent);

    QLineEdit* fromBox() const { return m_from; }
    QLineEdit* toBox() const { return m_to; }
    QCheckBox* toCheck() const { return m_toCheck; }
    QLineEdit* incrementBox() const { return m_increment; }

    // Closes only after every enabled box holds a number and the series logic accepts it.
    void accept() override;

private:
    ColumnSeries& m_logic;
    QLineEdit* m_from = nullptr;
    QCheckBox* m_toCheck = nullptr;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_increment = nullptr;
    QLineEdit* m_multiplier = nullptr;
};

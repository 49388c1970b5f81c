#pragma once
// "Column Properties" (ColumnDialog): a column's label, heading mode and number
// format, with an up-down control that steps through the set's columns. The
// logic is shell/column_properties.h.

#include <QDialog>
#include <functional>

#include "shell/column_properties.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class ColumnDialog : public QDialog {
    Q_OBJECT

public:
    // `selectColumn` is told the column shown after each step (the sheet
    // selects it).
    ColumnDialog(ColumnProperties& logic, std::function<void(int)> selectColumn, QWidget* parent);

    QLineEdit* labelBox() const { return m_label; }
    QComboBox* formatBox() const { return m_format; }
    QLineEdit* preBox() const { return m_pre; }
    QLineEdit* sufBox() const { return m_suf; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }

    bool apply();
    void step(int direction);
    void accept() override;

protected:
    // Up and Down in the label step to the next and the previous column.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showColumn();
    void readControls();

    ColumnProperties& m_logic;
    std::function<void(int)> m_selectColumn;
    QLineEdit* m_label = nullptr;
    QComboBox* m_format = nullptr;
    QLineEdit* m_pre = nullptr;
    QLineEdit* m_suf = nullptr;
    QButtonGroup* m_heading = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
};

#pragma once
// The input dialog of Append Rows: "Number of rows:" with the default 1,
// at most three characters, and OK enabled while the entry is a number.

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

class AppendRowsDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 3;  //!< characters of the entry

    explicit AppendRowsDialog(QWidget* parent = nullptr);

    QLineEdit* entry() const { return m_entry; }
    // The number entered, or nullopt when the entry is not a number.
    std::optional<double> value() const;

    // Runs the dialog; nullopt when it is cancelled.
    static std::optional<double> ask(QWidget* parent);

private:
    QLineEdit* m_entry;
    QPushButton* m_ok;
};

#pragma once
// The two edit boxes that most dialogs share.
//
// RealEdit: a single-line box for a real number. Whatever is typed or
// pasted into it passes the real-number filter (core/number_box.h): digits,
// ".", ",", "+", "-", "e" and "E" stay, other letters and "/" and "*" are
// dropped, every other character stays. Whether the text left is a number is
// for the dialog to check when it applies (isNumberText).
//
// ReadOnlyEdit: a read-only multi-line text box, black on white, whose
// caret goes to the end of the text (scrolled into view) when it is first
// shown and whenever its text is set, so that the last lines of a report
// are the ones in sight.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>

// The filter of RealEdit as a validator: it changes the text instead of
// refusing it, so a pasted "abc0.7x6/*" becomes "0.76".
class RealNumberFilter : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

class RealEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit RealEdit(QWidget* parent = nullptr);
    RealEdit(const QString& text, QWidget* parent = nullptr);
};

class ReadOnlyEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ReadOnlyEdit(QWidget* parent = nullptr);
    // Shows `text` ("\r\n" line ends become line breaks) with the caret at its end.
    void setText(const QString& text);
    void moveCaretToEnd();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_caretMoved = false;
};

// The number check of a dialog's Apply or OK: a box whose text is not one
// whole number refuses with the message box "Please enter a number." (error
// icon, through the output log's user interface) and takes the focus with
// its text selected. True when the box holds a number (`value`, may be null,
// receives it).
bool checkNumberBox(QLineEdit* box, double* value = nullptr);
// The message alone, for a dialog that checks its texts itself.
void refuseNotANumber(QLineEdit* box);

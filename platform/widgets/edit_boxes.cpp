/*
 * Holds the number-box filter, the read-only report box and the number check of dialogs.
 * RealNumberFilter rewrites text instead of refusing it, and RealEdit installs it. checkNumberBox
 * refuses through refuseNotANumber.
 */
#include "platform/widgets/edit_boxes.h"

#include <QTextCursor>

#include "core/number_box.h"
#include "core/output.h"
#include "core/services.h"
#include "platform/widgets/qt_user_dialogs.h"

// Keeps the characters realBoxKeeps accepts and moves the caret back by those dropped before it.
// For example, if it drops x and y, "x1y2" with the caret at 3 becomes "12" with the caret at 1,
// still before "2".
QValidator::State RealNumberFilter::validate(QString& input, int& pos) const {
    QString kept;
    int keptPos = 0;
    for (int i = 0; i < input.size(); ++i) {
        if (!realBoxKeeps(input[i])) continue;
        kept += input[i];
        if (i < pos) ++keptPos;
    }
    input = kept;
    pos = keptPos;
    // Always Acceptable, so no keystroke is refused; whether the text is a number is checked
    // later.
    return Acceptable;
}

RealEdit::RealEdit(QWidget* parent) : RealEdit(QString(), parent) {}

RealEdit::RealEdit(const QString& text, QWidget* parent) : QLineEdit(parent) {
    setValidator(new RealNumberFilter(this));
    // QLineEdit::setText does not run the validator, so the initial text is filtered here and cut
    // to maxLength.
    setText(filterRealBoxText(text, maxLength()));
}

ReadOnlyEdit::ReadOnlyEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Tab moves on to the next control; the caret still moves with the keys.
    setTabChangesFocus(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
}

void ReadOnlyEdit::setText(const QString& text) {
    setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    moveCaretToEnd();
}

void ReadOnlyEdit::moveCaretToEnd() {
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
}

void ReadOnlyEdit::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    // Only the first show moves the caret, so showing the box again keeps where the user left it.
    if (!m_caretMoved) {
        m_caretMoved = true;
        moveCaretToEnd();
    }
}

bool checkNumberBox(QLineEdit* box, double* value) {
    if (box == nullptr) return false;
    if (isNumberText(box->text(), value)) return true;
    refuseNotANumber(box);
    return false;
}

void refuseNotANumber(QLineEdit* box) {
    const QString text = QObject::tr("Please enter a number.");
    OutputLog* log = currentOutputLog();
    // With the log's UI services, their box gets the main window's title; otherwise the plain
    // dialogs get the box's window as owner and no caption.
    if (UiServices* ui = log ? log->services() : nullptr)
        ui->messageBox(nullptr, text, ui->mainWindowTitle(), MessageIcon::Error);
    else
        currentUserDialogs().messageBox(box ? box->window() : nullptr, text, QString(),
                                        MessageIcon::Error);
    // A null box still gets the message, but nothing takes the focus.
    if (box != nullptr) {
        box->setFocus();
        box->selectAll();
    }
}

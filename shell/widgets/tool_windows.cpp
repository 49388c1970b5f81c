/*
 * Builds the two floating tool windows from one shared layout helper: each holds a single
 * QPlainTextEdit that fills a vertical layout, and its caret is moved to the end whenever its text
 * is set. The output window only displays the log passed to setLog and reports its closing through
 * closedByUser. The note window moves text between its editor and a Document, and uses m_loading
 * so that loading or trimming text is not taken for a user edit. Edits reach the document's note
 * only through storeNote, which every close runs; Esc calls close(), so it takes the same path as
 * the close box.
 */
#include "shell/widgets/tool_windows.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/document.h"
#include "shell/commands.h"
#include "shell/widgets/icons.h"

namespace {

// The layout is installed on `parent` and the editor is parented to it, so Qt deletes both with
// the window; `margin` applies to all four sides.
QPlainTextEdit* makeBox(QWidget* parent, int margin) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(margin, margin, margin, margin);
    auto* edit = new QPlainTextEdit(parent);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(edit);
    return edit;
}

// Scrolls as well as moving the caret, so the newest text is in view.
void caretToEnd(QPlainTextEdit* edit) {
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
}

}  // namespace

OutputWindow::OutputWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("outputWindow"));
    setWindowTitle(QStringLiteral("Output Window"));
    setWindowIcon(commandIcon(Cmd::ToggleOutput));
    setMinimumSize(160, 120);
    resize(460, 220);
    m_edit = makeBox(this, 1);
    m_edit->setReadOnly(true);
    m_edit->setObjectName(QStringLiteral("outputText"));
    m_edit->setAccessibleName(tr("Output log"));
    QFont mono = m_edit->font();
    mono.setStyleHint(QFont::TypeWriter);
    mono.setFamily(QStringLiteral("Monospace"));
    // The TypeWriter style hint lets Qt fall back to a fixed-pitch font when no family named
    // Monospace exists.
    m_edit->setFont(mono);
    m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void OutputWindow::setLog(const QString& log) {
    // The tail is cut before line ends are normalised, so the result can be shorter than kMaxText:
    // a 10000-character log keeps characters 1808 to 9999, and each "\r\n" among them becomes one
    // character.
    QString text = log.right(kMaxText);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_edit->setPlainText(text);
    caretToEnd(m_edit);
}

void OutputWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closedByUser();
}

void OutputWindow::keyPressEvent(QKeyEvent* event) {
    // close() sends a close event, so Esc also runs closeEvent and emits closedByUser.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

NoteWindow::NoteWindow(Document* doc, QWidget* parent) : QWidget(parent, Qt::Tool), m_doc(doc) {
    setObjectName(QStringLiteral("noteWindow"));
    setMinimumSize(160, 120);
    resize(360, 240);
    m_edit = makeBox(this, 0);
    m_edit->setObjectName(QStringLiteral("noteText"));
    m_edit->setAccessibleName(tr("Note"));
    m_edit->setTabChangesFocus(true);
    connect(m_edit, &QPlainTextEdit::textChanged, this, &NoteWindow::textEdited);
    updateCaption();
    reload();
}

void NoteWindow::updateCaption() {
    if (m_doc == nullptr) return;
    QString title = m_doc->getBaseTitle();
    setWindowTitle(title + QStringLiteral(" : Note"));
}

void NoteWindow::reload() {
    if (m_doc == nullptr) return;
    // setPlainText fires textChanged; the flag keeps textEdited from marking the document modified
    // by a reload.
    m_loading = true;
    m_edit->setPlainText(m_doc->getNote());
    m_loading = false;
    caretToEnd(m_edit);
}

void NoteWindow::textEdited() {
    if (m_loading) return;
    const QString text = m_edit->toPlainText();
    if (text.size() > kMaxText) {
        // The box holds at most 1023 characters: the surplus of a paste or
        // a typed character is dropped.
        m_loading = true;
        QTextCursor cursor = m_edit->textCursor();
        const int position = std::min(cursor.position(), kMaxText);
        m_edit->setPlainText(text.left(kMaxText));
        cursor = m_edit->textCursor();
        cursor.setPosition(position);
        m_edit->setTextCursor(cursor);
        m_loading = false;
    }
    // Runs for every change that passes the guard, including one that was just trimmed.
    if (m_doc != nullptr) m_doc->setModifiedFlag(true);
}

void NoteWindow::storeNote() {
    if (m_doc == nullptr) return;
    // The cut repeats the limit so a note never exceeds kMaxText characters, even if the editor
    // holds more.
    m_doc->setNote(m_edit->toPlainText().left(kMaxText));
}

void NoteWindow::closeEvent(QCloseEvent* event) {
    // The note is stored before the window closes, so closing never loses typed text unless the
    // document is gone (m_doc null).
    storeNote();
    event->accept();
}

void NoteWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

#pragma once
// The two small tool windows that float over the main window: the output
// window (OutputWindow), which shows the program's output log, and a
// document's note window (NoteWindow), which edits its free-text note.
// Both are tool windows owned by the main window, at least 160 x 120 pixels.

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include "core/document.h"

// The output window ("Output Window"): a read-only text box with the whole
// log, caret at its end. Esc and the close box hide it; the main window then
// forgets it (hidden() is emitted), so the next report opens a fresh one.
class OutputWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxText = 8192;  //!< characters the box holds

    explicit OutputWindow(QWidget* parent);
    // Shows `log` (its last 8192 characters), caret at the end and in view.
    void setLog(const QString& log);
    QString text() const { return m_edit->toPlainText(); }
    QPlainTextEdit* editor() const { return m_edit; }

signals:
    void closedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPlainTextEdit* m_edit;
};

// The note window (document title + " : Note"): a text box of at most 1023
// characters. Every edit marks the document modified; Esc and the close box
// copy the text into the document's note and hide the window.
class NoteWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxText = 1023;  //!< characters of a note

    NoteWindow(Document* doc, QWidget* parent);
    Document* document() const { return m_doc; }
    // Forgets the document (it is closing).
    void detach() { m_doc = nullptr; }
    // Copies the text (at most 1023 characters) into the document's note.
    void storeNote();
    // Shows the document's note again.
    void reload();
    // The caption follows the document's title.
    void updateCaption();
    QString text() const { return m_edit->toPlainText(); }
    QPlainTextEdit* editor() const { return m_edit; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void textEdited();

    QPointer<Document> m_doc;
    QPlainTextEdit* m_edit;
    bool m_loading = false;
};

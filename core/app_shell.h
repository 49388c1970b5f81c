#pragma once
// What the application's document management and the ASCII commands ask of
// the windows: a document's frame, the import dialogs, the maximum-power marks
// of the performances, the note window and the main window's status-bar
// announcements. The shell implements it on Qt widgets; the base class is the
// headless behaviour (the command line, tests): frames always "exist", no
// dialogs, no windows to update.

#include <QString>
#include <optional>

class Document;

// The read-only edit box that previewTextFile fills.
class TextSink {
public:
    virtual ~TextSink() = default;
    // Replaces the box's whole text.
    virtual void setText(const QString& text) = 0;
    // Puts the caret after the last character.
    virtual void moveCaretToEnd() = 0;
};

// A TextSink that keeps the text (tests, the command line).
class StringTextSink : public TextSink {
public:
    void setText(const QString& text) override { this->text = text; }
    void moveCaretToEnd() override { caretAtEnd = true; }
    QString text;
    bool caretAtEnd = false;
};

class AppShell {
public:
    virtual ~AppShell() = default;

    // Creates the document's first window (its datasheet frame), not shown yet.
    // False when it cannot be created.
    virtual bool createFrame(Document& doc);
    // Destroys the window made by createFrame (the document is abandoned).
    virtual void destroyFrame(Document& doc);
    // Shows the frame (the framework's initial update).
    virtual void showFrame(Document& doc);
    // When the document has a datasheet window, brings it to the front: true.
    virtual bool activateDatasheet(Document& doc);

    // The main window's status-bar routine for announcements ("Operation in
    // progress...", "Done."); it decides whether to show them.
    virtual void announce(const QString& text);

    // "Import ASCII Dialo&g...": runs the import dialog (ImportAsciiDialogWidget) on the
    // document's data columns; true when it imported. nullopt: no dialog here.
    virtual std::optional<bool> runImportDialog(Document& doc);
    // The import dialog for an opened or dropped text file (ImportDropDialogWidget);
    // true when it imported. nullopt: no dialog here.
    virtual std::optional<bool> runImportDropDialog(Document& doc, const QString& path);

    // After an import: evaluates the photovoltaic performances of the data
    // columns and sets the maximum-power reference lines as after a
    // calculation. The headless version cannot evaluate them and leaves one
    // reference line of each kind.
    virtual void markPerformances(Document& doc);

    // The note window, when open, shows the document's note again.
    virtual void reloadNoteWindow(Document& doc);
};

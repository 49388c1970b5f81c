#pragma once
// The user-interface services that the document core asks for: the state of
// the main window, the output window, message boxes, questions, file dialogs
// and the status bar. core declares them; platform/ implements them on Qt
// widgets, and tests and the command line use RecordingServices
// (core/recording_services.h), which records every request and answers from a
// script.

#include <QString>
#include <optional>

// Icon of a message box.
enum class MessageIcon {
    Information = 0,  //!< any value other than 1 and 2
    Warning = 1,
    Error = 2,
};

// Answer to a question with Yes, No and Cancel buttons.
enum class QuestionAnswer { Yes, No, Cancel };

// What a file dialog is asked to do.
struct FileDialogRequest {
    enum class Kind {
        Open,  //!< a dialog of the open kind
        Save,  //!< a dialog of the save kind
    };
    Kind kind = Kind::Open;
    bool mustExist = true;         //!< only an existing file may be chosen
    bool overwritePrompt = false;  //!< the dialog itself asks before replacing a file
    QString filter;                //!< "Caption (*.ext)|*.ext|...||" as the program writes it
    QString initialName;           //!< name shown at first ("*.ivm")
    QString defaultExtension;      //!< appended when the user types none ("ivm")
    //! The folder the dialog opens in (the document's); empty: the folder of
    //! the last file chosen in a file dialog.
    QString folder;
};

class UiServices {
public:
    virtual ~UiServices() = default;

    // The main window: whether it exists, whether it is shown, its title.
    virtual bool mainWindowExists() const = 0;
    virtual bool mainWindowVisible() const = 0;
    virtual QString mainWindowTitle() const = 0;

    // Makes sure the output window exists, creating it when needed (placed by
    // the application's saved fractions); false when it cannot be created.
    virtual bool ensureOutputWindow() = 0;
    // Shows the whole output log in the output window, caret at its end.
    virtual void showOutputLog(const QString& log) = 0;

    // A modal message box owned by the window that is in the foreground now.
    virtual void messageBox(const QString& text, const QString& caption, MessageIcon icon) = 0;
    // A modal question with Yes, No and Cancel buttons; `defaultCancel` makes
    // the third button the default one (else the first).
    virtual QuestionAnswer askYesNoCancel(const QString& text, const QString& caption,
                                          bool defaultCancel) = 0;
    // A modal question with Yes and No only (Yes the default); true for Yes.
    // Closing the box answers No. By default the three-button question.
    virtual bool askYesNo(const QString& text, const QString& caption) {
        return askYesNoCancel(text, caption, false) == QuestionAnswer::Yes;
    }

    // Puts a text into a pane of the status bar (pane 0 is the message pane).
    virtual void setStatusPaneText(int pane, const QString& text) = 0;

    // A modal file dialog; nullopt when it is cancelled.
    virtual std::optional<QString> chooseFile(const FileDialogRequest& request) = 0;
};

#pragma once
// The user-interface services that the document core asks for: the state of
// the main window, the output window, the status bar, and talking to the user
// (message boxes, questions, file dialogs). core declares them; the main
// window implements them on Qt widgets, HeadlessUi (core/headless_ui.h)
// without windows for the command line, and tests use RecordingServices
// (core/recording_services.h), which records every request and answers from
// a script.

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

class QColor;
class QFont;
class QWidget;

// Talking to the user: messages, questions, file dialogs, font and colour
// choosers. Every dialog is modal and owned by `owner`; a null owner means the
// window that is in the foreground now. The Qt widgets implementation is
// QtUserDialogs (platform/widgets/qt_user_dialogs.h), the test double
// RecordingServices (core/recording_services.h) and the program without
// windows HeadlessUi (core/headless_ui.h).
class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // A message box with an OK button and the given icon.
    virtual void messageBox(QWidget* owner, const QString& text, const QString& caption,
                            MessageIcon icon) = 0;
    // A question with Yes, No and Cancel; `defaultCancel` makes Cancel the
    // default button (else Yes). Closing the box answers Cancel.
    virtual QuestionAnswer askYesNoCancel(QWidget* owner, const QString& text,
                                          const QString& caption, bool defaultCancel) = 0;
    // A question with Yes and No only (Yes the default); true for Yes.
    // Closing the box answers No.
    virtual bool askYesNo(QWidget* owner, const QString& text, const QString& caption) = 0;
    // A file dialog; nullopt when it is cancelled. The path returned carries
    // the default extension when the user typed a name without one.
    virtual std::optional<QString> chooseFile(QWidget* owner, const FileDialogRequest& request) = 0;
    // A font chooser opened at `font`; true with the choice in `font` when
    // the user accepted one.
    virtual bool chooseFont(QWidget* owner, QFont& font) = 0;
    // A colour chooser opened at `color`; true with a valid choice in
    // `color` when the user accepted one.
    virtual bool chooseColor(QWidget* owner, QColor& color) = 0;
};

// What the document core asks of the program's windows, besides talking to
// the user.
class UiServices : public UserDialogs {
public:
    // The main window: whether it exists, whether it is shown, its title.
    virtual bool mainWindowExists() const = 0;
    virtual bool mainWindowVisible() const = 0;
    virtual QString mainWindowTitle() const = 0;

    // Makes sure the output window exists, creating it when needed (placed by
    // the application's saved fractions); false when it cannot be created.
    virtual bool ensureOutputWindow() = 0;
    // Shows the whole output log in the output window, caret at its end.
    virtual void showOutputLog(const QString& log) = 0;

    // Puts a text into a pane of the status bar (pane 0 is the message pane).
    virtual void setStatusPaneText(int pane, const QString& text) = 0;
};

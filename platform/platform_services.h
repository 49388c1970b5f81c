#pragma once
// The services of the desktop that the windows ask for: modal message boxes
// and questions, file dialogs, the clipboard (plain text, and graphs as image
// and SVG), the per-user
// settings folder and the system's "open" verb for help files.
//
// QtPlatformServices (platform/widgets/qt_services.h) implements them on Qt widgets;
// ScriptedPlatformServices (platform/scripted_services.h) records every
// request and answers from a script, so that tests drive the program without
// a modal dialog ever opening.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

#include "core/services.h"

class QWidget;

// The lock keys' state.
struct KeyboardLocks {
    bool capsLock = false;
    bool numLock = false;
};

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // A modal message box with an OK button and the given icon, owned by
    // `owner` (may be null).
    virtual void messageBox(QWidget* owner, const QString& text, const QString& caption,
                            MessageIcon icon) = 0;
    // A modal question with Yes, No and Cancel; `defaultCancel` makes Cancel
    // the default button (else Yes). Closing the box answers Cancel.
    virtual QuestionAnswer askYesNoCancel(QWidget* owner, const QString& text,
                                          const QString& caption, bool defaultCancel) = 0;
    // A modal question with Yes and No only (Yes the default); true for Yes.
    // Closing the box answers No.
    virtual bool askYesNo(QWidget* owner, const QString& text, const QString& caption) = 0;
    // A modal file dialog; nullopt when it is cancelled. The path returned
    // carries the default extension when the user typed a name without one.
    virtual std::optional<QString> chooseFile(QWidget* owner, const FileDialogRequest& request) = 0;

    // The clipboard as plain text (empty when it holds none).
    virtual QString clipboardText() const = 0;
    virtual void setClipboardText(const QString& text) = 0;
    // Puts a graph on the clipboard in two formats at once: the image and the
    // SVG document (MIME type "image/svg+xml"), so that it pastes into office
    // programs and vector drawing programs alike.
    virtual void setClipboardGraph(const QImage& image, const QByteArray& svg) = 0;

    // The per-user folder of the settings files ("options.par", "plotdef.par"),
    // created when missing; empty when it cannot be made.
    virtual QString settingsFolder() const = 0;

    // Asks the desktop to open a file with its usual program (help files).
    // False when it could not.
    virtual bool openWithDesktop(const QString& path) = 0;

    // Caps Lock and Num Lock as the keyboard has them, where the platform
    // tells applications (an X11 display); nullopt elsewhere (Wayland keeps
    // the lock state from applications, the headless platform has none).
    virtual std::optional<KeyboardLocks> keyboardLocks() const { return std::nullopt; }
};

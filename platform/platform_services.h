#pragma once
// The services of the desktop that the windows ask for, besides talking to the
// user (UserDialogs, core/services.h): the clipboard (plain text, and graphs
// as image and SVG), the per-user settings folder, the system's "open" verb
// for help files and the lock keys.
//
// QtPlatformServices (platform/widgets/qt_services.h) implements them on Qt widgets;
// ScriptedPlatformServices (platform/scripted_services.h) records every
// request and answers from a script, so that tests drive the program without
// touching the desktop.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

#include "core/services.h"

// The lock keys' state.
struct KeyboardLocks {
    bool capsLock = false;
    bool numLock = false;
};

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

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

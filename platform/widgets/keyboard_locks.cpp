/*
 * Reads Caps Lock and Num Lock through XKB named indicators on Qt's X11 display. It gives nullopt
 * without Xlib support, a QGuiApplication or an X11 display.
 */
#include "platform/widgets/keyboard_locks.h"

#include <QGuiApplication>

#if defined(JM_HAVE_XKB) && QT_CONFIG(xcb)
// Xlib after Qt: its macros (None, Bool, KeyPress, ...) must not reach Qt's headers.
#include <X11/XKBlib.h>
#endif

std::optional<KeyboardLocks> x11KeyboardLocks() {
#if defined(JM_HAVE_XKB) && QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (display == nullptr) return std::nullopt;
    auto indicator = [display](const char* name, bool& on) {
        // Passing True asks only for an existing atom, so a name the server lacks yields 0 instead
        // of a new atom.
        const Atom atom = XInternAtom(display, name, True);
        if (atom == 0) return false;
        int index = 0;
        Bool state = 0;
        if (!XkbGetNamedIndicator(display, atom, &index, &state, nullptr, nullptr)) return false;
        on = state != 0;
        return true;
    };
    KeyboardLocks locks;
    // Both indicators must be read; if either lookup fails, the result is nullopt instead of half
    // a state.
    if (!indicator("Caps Lock", locks.capsLock) || !indicator("Num Lock", locks.numLock))
        return std::nullopt;
    return locks;
#else
    return std::nullopt;
#endif
}

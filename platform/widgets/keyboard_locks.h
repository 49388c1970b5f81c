#pragma once
// The lock keys' state from the X11 display the program runs on.

#include <optional>

#include "platform/platform_services.h"

// Caps Lock and Num Lock from the X keyboard extension's named indicators,
// when the program shows its windows on an X11 display and was built with
// Xlib; nullopt otherwise.
std::optional<KeyboardLocks> x11KeyboardLocks();

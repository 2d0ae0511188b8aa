// The X display that Wine draws a program's windows on, driven as a person
// drives it: xdotool activates a window through the window manager and types
// on the keyboard. There is such a display only under Wine, with xdotool
// installed (scripts/wine-desktop provides one).
#pragma once

#include "win32/Win32Api.h"

#include <functional>
#include <optional>
#include <string>

class XDesktop {
public:
    // Why there is no X display to drive here, or nothing when there is one.
    static std::optional<std::string> Unavailable();

    // Runs `xdotool ARGUMENTS` and waits for it to end, for up to 30 s,
    // calling `pump` meanwhile so that the windows it drives take their
    // input. True when xdotool ran and succeeded.
    static bool Xdotool(const std::string& arguments, const std::function<void()>& pump);

    // The X window that shows the top-level `window`, in xdotool's words.
    static std::optional<std::string> XWindowOf(HWND window);
};

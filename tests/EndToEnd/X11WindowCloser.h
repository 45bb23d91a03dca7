#pragma once

#include <QtGlobal>

namespace Tavrel::Testing {

// Closes a program's windows the way a window manager's close button does: a WM_DELETE_WINDOW message to each
// shown top-level window that the process owns (by _NET_WM_PID) on the display in $DISPLAY.
class X11WindowCloser
{
public:
    X11WindowCloser() = delete;

    // Whether this build can talk to the X server at all.
    [[nodiscard]] static bool available();
    // The number of windows asked to close; 0 when none was found or the display cannot be reached.
    static int closeWindowsOf(qint64 processId);
};

} // namespace Tavrel::Testing

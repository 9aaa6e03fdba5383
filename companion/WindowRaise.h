#pragma once

#include <sys/types.h>

#include <string>

namespace lumora::companion {

// What the Alt-Tab key does for the player: the window manager is asked (EWMH "_NET_ACTIVE_WINDOW")
// to raise and focus the topmost window of its stacking list that is not the player's own (by
// "_NET_WM_PID"), docks and desktops left aside: the third-party app's. X11 only; false, with a log
// line, without an X display, under a window manager that lists no windows, or when no other window
// is there. display: an X display name, empty for $DISPLAY.
bool RaiseOtherWindow(const std::string& display, pid_t player);

}  // namespace lumora::companion

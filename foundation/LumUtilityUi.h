#pragma once

#include <string>

#include "foundation/UiServices.h"

namespace lumora::LumUtility {

// Settings keys of the parked pointer's last position.
inline constexpr const char* MOUSE_CURSOR_X_KEY = "MouseCursorX";
inline constexpr const char* MOUSE_CURSOR_Y_KEY = "MouseCursorY";

// A short toast: title in bold, text below it. Without a window layer only a log line.
void ShowToast(const std::string& title, const std::string& text);
// (Re)starts the idle-pointer timer: 3 seconds without movement park and hide the pointer. UI thread.
void StartCursorVisibilityTimer();

// The stored app window size ("LumAppWidth", "LumAppHeight"); the screen's size in raw pixels
// when either is 0 or less, or absent (0 x 0 without a window layer).
AppDimension GetLumAppDimension();

// The size of the download progress indicator.
double GetProgressHeightWidth();

}  // namespace lumora::LumUtility

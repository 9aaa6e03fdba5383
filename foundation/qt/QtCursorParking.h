#pragma once

#include <QPoint>

class QTimer;
class QWindow;

namespace lumora {

// The idle pointer: 3 seconds after the last movement it is parked at the middle of the right
// edge of the app's window and hidden; a real movement shows it again. UI thread.
class QtCursorParking {
public:
    // Creates the timer on first use (3 seconds) and starts it when it is not running.
    static void StartCursorVisibilityTimer();
    // One shot per start: stops the timer, parks and hides the pointer.
    static void TimerCursorVisibility_Tick();
    // Stores the pointer's position under "MouseCursorX" and "MouseCursorY" and moves it to
    // (window width, half the window height); nothing without a window.
    static void SetHardwareCursorPosition();

    // A pointer movement: when the timer exists, stop it, show the pointer and start it again.
    // The movement that the parking itself causes is ignored.
    static void PointerMoved(const QPoint& globalPosition);
    // Shows the pointer again and stops the timer when it exists.
    static void RestoreCursor();

    // Null until StartCursorVisibilityTimer first runs.
    static QTimer* timerCursorVisibility();
    static bool IsCursorHidden();
    // The window the pointer belongs to: the focused one, else the first visible window.
    static QWindow* AppWindow();
};

}  // namespace lumora

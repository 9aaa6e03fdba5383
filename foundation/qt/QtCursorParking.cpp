/*
 * Parks and hides an idle pointer, with all state in one CursorState object that
 * StartCursorVisibilityTimer creates. The timeout runs TimerCursorVisibility_Tick, which stores
 * the position, moves the pointer and blanks it; PointerMoved or RestoreCursor brings it back.
 * Until the state exists, movements and restores do nothing.
 */
#include "foundation/qt/QtCursorParking.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <optional>
#include <string>

#include "foundation/LumUtilityUi.h"
#include "foundation/SettingsHelper.h"

namespace lumora {

namespace {

constexpr std::chrono::milliseconds IDLE_INTERVAL{3000};

// Lives with the application object, so that a new one starts afresh.
class CursorState final : public QObject {
public:
    explicit CursorState(QObject* application) : QObject(application), timer(this) {
        QObject::connect(&timer, &QTimer::timeout, this, &QtCursorParking::TimerCursorVisibility_Tick);
    }

    QTimer timer;
    bool hidden = false;
    std::optional<QPoint> parkedAt;
};

// The QPointer turns null when the application object deletes its child, so a later start creates
// a new state instead of using a dangling one.
QPointer<CursorState>& State() {
    static QPointer<CursorState> state;
    return state;
}

void ShowPointer() {
    CursorState* state = State();
    // Override cursors form a stack, so restoring without a matching set would remove a cursor set
    // elsewhere; the hidden flag keeps the two paired.
    if (state == nullptr || !state->hidden) return;
    QGuiApplication::restoreOverrideCursor();
    state->hidden = false;
}

}  // namespace

void QtCursorParking::StartCursorVisibilityTimer() {
    if (State().isNull()) State() = new CursorState(QCoreApplication::instance());
    QTimer& timer = State()->timer;
    if (timer.intervalAsDuration() != IDLE_INTERVAL) timer.setInterval(IDLE_INTERVAL);
    if (!timer.isActive()) timer.start();
}

void QtCursorParking::TimerCursorVisibility_Tick() {
    CursorState* state = State();
    if (state == nullptr) return;
    // A QTimer repeats by default; stopping it here makes each start a single shot.
    state->timer.stop();
    SetHardwareCursorPosition();
    if (AppWindow() != nullptr && !state->hidden) {
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
        state->hidden = true;
    }
}

void QtCursorParking::SetHardwareCursorPosition() {
    QWindow* window = AppWindow();
    if (window == nullptr) return;
    const QPoint position = QCursor::pos();
    SettingsHelper::SaveLocalStorageValue(LumUtility::MOUSE_CURSOR_X_KEY, std::to_string(position.x()));
    SettingsHelper::SaveLocalStorageValue(LumUtility::MOUSE_CURSOR_Y_KEY, std::to_string(position.y()));
    QCursor::setPos(window->screen(), window->mapToGlobal(QPoint(window->width(), window->height() / 2)));
    // The position is read back because the system may place the pointer elsewhere than asked, for
    // example at the screen's edge. PointerMoved compares against the real spot.
    if (CursorState* state = State()) state->parkedAt = QCursor::pos();
}

void QtCursorParking::PointerMoved(const QPoint& globalPosition) {
    CursorState* state = State();
    if (state == nullptr || state->parkedAt == globalPosition) return;
    state->parkedAt.reset();
    // StartCursorVisibilityTimer leaves a running timer alone, so without this stop a movement
    // would not restart the three seconds.
    state->timer.stop();
    ShowPointer();
    StartCursorVisibilityTimer();
}

void QtCursorParking::RestoreCursor() {
    CursorState* state = State();
    if (state == nullptr) return;
    state->timer.stop();
    ShowPointer();
}

QTimer* QtCursorParking::timerCursorVisibility() {
    CursorState* state = State();
    return state == nullptr ? nullptr : &state->timer;
}

bool QtCursorParking::IsCursorHidden() {
    const CursorState* state = State();
    return state != nullptr && state->hidden;
}

QWindow* QtCursorParking::AppWindow() {
    if (QWindow* focused = QGuiApplication::focusWindow()) return focused;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->type() != Qt::ToolTip) return window;
    return nullptr;
}

}  // namespace lumora

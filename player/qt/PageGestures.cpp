/*
 * Filters events to recognise gestures. A left or right press on the page is stored in press_, and
 * the matching release is compared with it in Released, which calls at most one of the gesture
 * callbacks. Mouse moves take a separate path: they are reported for widgets throughout the page's
 * window and do not touch press_.
 */
#include "player/qt/PageGestures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

namespace lumora {
namespace {

// Touches reach the page as the mouse events that Qt makes of them.
bool IsFromTouch(const QPointerEvent& event) {
    return event.pointingDevice() != nullptr && event.pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
}

}  // namespace

PageGestures::PageGestures(QWidget& page) : QObject(&page), page_(page) {
    page_.installEventFilter(this);
    // The page's own filter does not see moves over its child widgets; the application-wide one
    // does, and eventFilter narrows it to the page's window.
    qApp->installEventFilter(this);
}

PageGestures::~PageGestures() { qApp->removeEventFilter(this); }

bool PageGestures::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (PointerMoved && widget != nullptr && widget->window() == page_.window())
            PointerMoved(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    }
    if (watched != &page_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt delivers the second press of a quick pair as a double click instead of a press.
        // Without this case its release would find no stored press and the second tap would be
        // lost.
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) break;
            press_ = Press{mouse->globalPosition(), mouse->timestamp(), IsFromTouch(*mouse), mouse->button() == Qt::RightButton};
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            Released(mouse->globalPosition(), mouse->timestamp());
            return true;
        }
        default:
            break;
    }
    return false;
}

void PageGestures::Released(QPointF position, quint64 timestamp) {
    if (!press_) return;
    const Press press = *press_;
    // Cleared before a callback runs, so one press gives at most one gesture and a further release
    // is ignored.
    press_.reset();
    const QPointF movement = position - press.position;
    // The distance is the sum of both axes: with a drag distance of 10, a movement of (6, -5)
    // counts 11 and is judged as a swipe. If DecideSwipe finds none, the movement is dropped and
    // does not become a tap.
    if (movement.manhattanLength() > QGuiApplication::styleHints()->startDragDistance()) {
        const SwipeAction action = DecideSwipe(movement.x(), movement.y());
        if (action != SwipeAction::None && Swiped) Swiped(action);
        return;
    }
    // A touch pressed at 1000 and released at 1800 is held; at 1799 it is a tap. A mouse button
    // held down stays a tap.
    const bool held = press.touch && timestamp >= press.timestamp + kHoldMilliseconds;
    if (press.rightButton || held) {
        if (RightTapped) RightTapped();
    } else if (Tapped) {
        Tapped();
    }
}

}  // namespace lumora

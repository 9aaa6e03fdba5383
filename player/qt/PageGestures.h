#pragma once

#include <QObject>
#include <QPointF>
#include <functional>
#include <optional>

#include "player/SwipeGesture.h"

class QWidget;

namespace lumora {

// Turns the pointer input that reaches a page into its gestures, each decided when the pointer is
// released (Qt has no inertia phase): a tap; a right tap (the right button, or a touch held in
// place); or a swipe, judged by DecideSwipe from the whole movement. A press that moves no more
// than the platform's drag distance is a tap, a longer one a swipe. Pointer movements anywhere in
// the page's window are reported too. UI thread.
class PageGestures final : public QObject {
    Q_OBJECT
public:
    // A touch held this long without moving is a right tap.
    static constexpr qint64 kHoldMilliseconds = 800;

    explicit PageGestures(QWidget& page);
    ~PageGestures() override;

    std::function<void()> Tapped;
    std::function<void()> RightTapped;
    std::function<void(SwipeAction)> Swiped;
    // The pointer moved to this global position over the page's window.
    std::function<void(QPoint)> PointerMoved;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Press {
        QPointF position;
        quint64 timestamp = 0;
        bool touch = false;
        bool rightButton = false;
    };

    void Released(QPointF position, quint64 timestamp);

    QWidget& page_;
    std::optional<Press> press_;
};

}  // namespace lumora

/*
 * Exercises a PageGestures object on an 800 by 600 page and checks which gestures it reports. The
 * fixture's three callbacks append a word to one shared list, so kind, number and order of the
 * reports are compared together. One test builds mouse events by hand with their own positions and
 * times, another lets QTest produce real touches, and the last gives the press to a child widget
 * and expects the list to stay empty.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "player/qt/PageGestures.h"
#include "support/TestApplication.h"

namespace lumora::testing {
namespace {

// A touch screen's mouse events, as Qt makes them of touches nobody takes.
const QPointingDevice* TouchScreen() {
    // Static, because a QMouseEvent keeps just a pointer to its device. The TouchScreen type is
    // what tells the touch cases from the mouse cases, as both are sent as left-button mouse
    // events.
    static const QPointingDevice device("test touch screen", 9001, QInputDevice::DeviceType::TouchScreen,
                                        QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 1, 0);
    return &device;
}

// One event of a sequence: the position is in page coordinates, the time counts from the start of
// the sequence.
struct Step {
    QEvent::Type type;
    QPointF at;
    quint64 milliseconds;
};

class PageGesturesTest : public ::testing::Test {
protected:
    PageGesturesTest() {
        page.resize(800, 600);
        gestures->Tapped = [this] { seen.push_back("tap"); };
        gestures->RightTapped = [this] { seen.push_back("right tap"); };
        gestures->Swiped = [this](SwipeAction action) {
            seen.push_back(action == SwipeAction::ShowSettings ? "settings" : "exit");
        };
    }

    // Plays the steps in order. sendEvent delivers before it returns, so the callbacks that a
    // release triggers have already filled the list when this method ends.
    void Send(const std::vector<Step>& steps, Qt::MouseButton button, const QPointingDevice* device) {
        for (const Step& step : steps) {
            // Follows Qt's own convention: a release no longer counts its button as held, while a
            // move names no button of its own but still carries the held one.
            const Qt::MouseButtons held = step.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
            QMouseEvent event(step.type, step.at, page.mapToGlobal(step.at), step.type == QEvent::MouseMove ? Qt::NoButton : button,
                              held, Qt::NoModifier, device);
            // The time is written on the event, so a hold of 2000 ms costs the test no waiting.
            event.setTimestamp(step.milliseconds);
            QApplication::sendEvent(&page, &event);
        }
    }

    // Declared before the page, since a QWidget needs a living QApplication from its construction
    // to its destruction.
    TestApplication application;
    QWidget page;
    PageGestures* gestures = new PageGestures(page);
    std::vector<std::string> seen;
};

// The cases sit on both sides of each limit. A 220-pixel move to the left opens the settings with
// a drift of 50 down or 90 up, but not with 70 down or with none. A downward move of 250 exits,
// one of 150 does nothing. A touch held 900 ms is a right tap and one of 300 ms a tap, while a
// mouse press stays a tap even after 2000 ms.
TEST_F(PageGesturesTest, EachSequenceIsDecidedAtItsRelease) {
    constexpr auto press = QEvent::MouseButtonPress;
    constexpr auto move = QEvent::MouseMove;
    constexpr auto release = QEvent::MouseButtonRelease;
    const QPointF start(400, 300);
    const struct {
        const char* name;
        std::vector<Step> steps;
        Qt::MouseButton button;
        bool touch;
        std::vector<std::string> expected;
    } cases[] = {
        {"click", {{press, start, 0}, {release, start, 80}}, Qt::LeftButton, false, {"tap"}},
        {"click with a jitter", {{press, start, 0}, {move, start + QPointF(2, -1), 40}, {release, start + QPointF(3, -2), 80}},
         Qt::LeftButton, false, {"tap"}},
        {"long mouse press", {{press, start, 0}, {release, start, 2000}}, Qt::LeftButton, false, {"tap"}},
        {"right click", {{press, start, 0}, {release, start, 80}}, Qt::RightButton, false, {"right tap"}},
        {"touch held in place", {{press, start, 0}, {release, start + QPointF(1, 1), 900}}, Qt::LeftButton, true, {"right tap"}},
        {"short touch", {{press, start, 0}, {release, start, 300}}, Qt::LeftButton, true, {"tap"}},
        {"leftward swipe drifting 50 down",
         {{press, start, 0}, {move, start + QPointF(-100, 20), 50}, {release, start + QPointF(-220, 50), 120}},
         Qt::LeftButton, true, {"settings"}},
        {"leftward swipe drifting 90 up", {{press, start, 0}, {release, start + QPointF(-220, -90), 120}}, Qt::LeftButton,
         false, {"settings"}},
        {"leftward swipe drifting 70 down", {{press, start, 0}, {release, start + QPointF(-220, 70), 120}}, Qt::LeftButton,
         true, {}},
        {"leftward swipe without drift", {{press, start, 0}, {release, start + QPointF(-220, 0), 120}}, Qt::LeftButton, true, {}},
        {"rightward swipe", {{press, start, 0}, {release, start + QPointF(220, 20), 120}}, Qt::LeftButton, true, {}},
        {"downward swipe of 250", {{press, start, 0}, {move, start + QPointF(5, 120), 60}, {release, start + QPointF(10, 250), 150}},
         Qt::LeftButton, true, {"exit"}},
        {"downward swipe of 150", {{press, start, 0}, {release, start + QPointF(0, 150), 150}}, Qt::LeftButton, true, {}},
        {"a release without its press", {{release, start, 80}}, Qt::LeftButton, false, {}},
        {"two taps", {{press, start, 0}, {release, start, 50}, {press, start, 400}, {release, start, 450}}, Qt::LeftButton, false,
         {"tap", "tap"}},
        {"a double click", {{press, start, 0}, {release, start, 50}, {QEvent::MouseButtonDblClick, start, 150}, {release, start, 200}},
         Qt::LeftButton, false, {"tap", "tap"}},
    };
    // The cases share one PageGestures, so state left over from one sequence would show up in the
    // next. The release without its press, for example, follows a finished sequence and must not
    // be measured from that one's start.
    for (const auto& c : cases) {
        seen.clear();
        Send(c.steps, c.button, c.touch ? TouchScreen() : QPointingDevice::primaryPointingDevice());
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

// Covers the step the table leaves out: the touches are sent as such, and Qt turns those that
// nobody accepts into the mouse events the gestures are read from.
TEST_F(PageGesturesTest, RealTouchesReachThePageAsTapsAndSwipes) {
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QPointingDevice* screen = QTest::createTouchDevice();
    // The temporary touch sequence sends its event when it is destroyed at the end of the
    // statement, so each of these statements is one separate event.
    QTest::touchEvent(&page, screen).press(0, QPoint(400, 300));
    QTest::touchEvent(&page, screen).release(0, QPoint(400, 300));
    QTest::touchEvent(&page, screen).press(0, QPoint(400, 300));
    QTest::touchEvent(&page, screen).move(0, QPoint(300, 320));
    // The second sequence ends 200 to the left and 30 below its press, which counts as the
    // settings swipe.
    QTest::touchEvent(&page, screen).release(0, QPoint(200, 330));
    EXPECT_EQ(seen, (std::vector<std::string>{"tap", "settings"}));
}

TEST_F(PageGesturesTest, PressesThatAChildTakesAreNoGestures) {
    auto* button = new QWidget(&page);
    button->setGeometry(0, 0, 100, 100);
    // Accepting the event keeps it from being passed on to the parent page, and returning true
    // keeps it from the button itself.
    struct Taking final : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
                event->accept();
                return true;
            }
            return false;
        }
    } taking;
    button->installEventFilter(&taking);
    // The local position is relative to the button. As the button lies at the page's origin, the
    // same point would also be inside the page.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), button->mapToGlobal(QPointF(50, 50)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace lumora::testing

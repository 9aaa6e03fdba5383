/*
 * Checks that the dispatcher runs posted work, timers and coroutine continuations on Qt's event
 * loop, and that an exception in posted work or in a widget's event handling is reported without
 * ending the loop. The tests queue everything first, then run the loop until a scheduled or posted
 * quit, and look at what was recorded afterwards. A short test in between covers page changes of
 * the frame.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/DispatcherTimer.h"
#include "platform/Task.h"
#include "platform/qt/QtDispatcher.h"
#include "platform/UnhandledError.h"
#include "player/qt/AppFrame.h"
#include "support/TestApplication.h"

namespace lumora::platform {
namespace {

using namespace std::chrono_literals;

class QtDispatcherTest : public ::testing::Test {
protected:
    lumora::testing::TestApplication application;
    QtDispatcher dispatcher;
    // Makes the dispatcher the current one as long as the fixture lives; being declared last, it
    // is withdrawn before the dispatcher is destroyed.
    ScopedCurrentDispatcher current{dispatcher};
};

TEST_F(QtDispatcherTest, TimersNeverFireEarlyAndPoolJobsResumeOnTheUiThread) {
    std::vector<std::string> trace;
    const auto start = dispatcher.GetClock().SteadyNow();
    std::vector<Duration> ticks;
    DispatcherTimer timer(dispatcher);
    timer.SetInterval(40ms);
    timer.Tick = [&] {
        ticks.push_back(dispatcher.GetClock().SteadyNow() - start);
        // Stops itself at the third tick, due after 120 ms and so ahead of the quit at 200 ms.
        if (ticks.size() == 3) timer.Stop();
    };
    timer.Start();

    const auto uiThread = std::this_thread::get_id();
    bool resumedOnUi = false;
    // The coroutine reaches its captures through this closure, so the closure must outlive the
    // task; calling a temporary lambda here would leave it with dangling references.
    auto work = [&]() -> Task<void> {
        auto five = [] { return 5; };
        const int value = co_await RunOnPool(five);
        resumedOnUi = std::this_thread::get_id() == uiThread && value == 5;
        co_await Delay(10ms);
        trace.push_back("after delay");
    };
    Task<void> task = work();
    dispatcher.Post([&] { trace.push_back("posted"); });

    // A fallback that goes through Qt's own timer, so the loop ends even if the dispatcher never
    // runs the quit scheduled below.
    QTimer::singleShot(2000, qApp, &QApplication::quit);
    dispatcher.ScheduleAt(start + 200ms, [] { QApplication::quit(); });
    QApplication::exec();

    ASSERT_EQ(ticks.size(), 3u);
    // Just lower bounds of 40, 80 and 120 ms, since a busy machine may delay ticks but must not
    // make them early.
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_GE(ticks[i], 40ms * static_cast<int>(i + 1));
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_TRUE(resumedOnUi);
    EXPECT_EQ(trace.front(), "posted");
    EXPECT_EQ(trace.back(), "after delay");
}

TEST_F(QtDispatcherTest, FrameShowsOnePageAtATime) {
    AppFrame frame;
    auto* first = new QLabel("first");
    frame.Navigate(first);
    auto* second = new QLabel("second");
    frame.Navigate(second);
    EXPECT_EQ(frame.currentWidget(), second);
    // Navigating replaces the page instead of stacking the new one on top.
    EXPECT_EQ(frame.count(), 1);
}

// A widget whose event handling fails.
class FailingWidget final : public QWidget {
protected:
    bool event(QEvent* event) override {
        // Fails on the one event type the test posts; the rest take the normal way.
        if (event->type() == QEvent::User) throw std::runtime_error("broken event");
        return QWidget::event(event);
    }
};

TEST(LumApplicationTest, FailuresOfPostedWorkAndOfEventHandlingAreReportedAndTheLoopGoesOn) {
    const lumora::testing::TestApplication application;
    QtDispatcher dispatcher;
    ScopedCurrentDispatcher current{dispatcher};
    std::vector<std::string> reported;
    SetUnhandledErrorHandler([&](std::exception_ptr error, const std::string& caller) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            reported.push_back(caller + ": " + failure.what());
        }
    });
    FailingWidget widget;
    bool ranAfter = false;
    dispatcher.Post([] { throw std::runtime_error("broken work"); });
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
    // Posted behind the two failing events, so it runs only if the loop survives both.
    dispatcher.Post([&] {
        ranAfter = true;
        QApplication::quit();
    });
    QTimer::singleShot(5000, qApp, &QApplication::quit);
    QApplication::exec();
    // The handler refers to a local list and must be removed before that list goes out of scope.
    SetUnhandledErrorHandler(nullptr);

    EXPECT_TRUE(ranAfter);
    // The reports come in the order of posting, each starting with the place where the exception
    // was caught.
    EXPECT_EQ(reported, (std::vector<std::string>{"Dispatcher.Post: broken work", "QApplication.notify: broken event"}));
}

}  // namespace
}  // namespace lumora::platform

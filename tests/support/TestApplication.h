#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>

namespace lumora::testing {

// The process's Qt application for a test, with a program name and no arguments.
class TestApplication {
public:
    TestApplication() : application_(argc_, argv_) {}
    // Qt's animation driver outlives the application: an animation start still posted, or a driver
    // timer that has not yet noticed that its last animation is gone, would keep the next test's
    // animations from ever running. Tests on a manual dispatcher never run Qt's event loop, so it runs
    // here for a few driver ticks before the application goes.
    ~TestApplication() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QEventLoop loop;
        QTimer::singleShot(kAnimationDriverSettle, &loop, &QEventLoop::quit);
        loop.exec();
    }
    TestApplication(const TestApplication&) = delete;
    TestApplication& operator=(const TestApplication&) = delete;

private:
    static constexpr std::chrono::milliseconds kAnimationDriverSettle{50};
    int argc_ = 1;
    char name_[8] = "lumora";
    char* argv_[1] = {name_};
    QApplication application_;
};

}  // namespace lumora::testing

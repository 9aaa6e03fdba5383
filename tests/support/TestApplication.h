#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>

#include "platform/qt/WebEngineProcess.h"
#include "player/qt/LumApplication.h"

namespace lumora::testing {

// The process's Qt application for a test: the player's, with a program name and no arguments, ready
// for web views. Made by the first test that needs it and kept to the end of the process: the web
// engine cannot start again once its application has gone.
class TestApplication {
public:
    TestApplication() { Instance(); }
    // Tests on a manual dispatcher never run Qt's event loop: an animation start still posted, or a
    // driver timer that has not yet noticed that its last animation is gone, would keep the next
    // test's animations from ever running. The loop runs here for a few driver ticks as a test ends.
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

    static LumApplication& Instance() {
        static int argc = 1;
        static char name[] = "lumora";
        static char* argv[] = {name, nullptr};
        static LumApplication* const application = (platform::PrepareWebEngineProcess(), new LumApplication(argc, argv));
        return *application;
    }
};

}  // namespace lumora::testing

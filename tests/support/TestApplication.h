#pragma once

#include <QApplication>

namespace lumora::testing {

// The process's Qt application for a test, with a program name and no arguments.
class TestApplication {
public:
    TestApplication() : application_(argc_, argv_) {}
    // Tests on a manual dispatcher never run Qt's event loop: what they posted (an animation's start
    // among them) is delivered before the application goes, else it stays pending for the next test's.
    ~TestApplication() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TestApplication(const TestApplication&) = delete;
    TestApplication& operator=(const TestApplication&) = delete;

private:
    int argc_ = 1;
    char name_[8] = "lumora";
    char* argv_[1] = {name_};
    QApplication application_;
};

}  // namespace lumora::testing

#pragma once

#include <QApplication>

namespace lumora::testing {

// The process's Qt application for a test, with a program name and no arguments.
class TestApplication {
public:
    TestApplication() : application_(argc_, argv_) {}

private:
    int argc_ = 1;
    char name_[8] = "lumora";
    char* argv_[1] = {name_};
    QApplication application_;
};

}  // namespace lumora::testing

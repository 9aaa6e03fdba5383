#pragma once

#include <string>

namespace lumora::testing {

// Sends what the process writes to standard error into a temporary file for the object's lifetime.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string Text() const;
    int CountLinesWith(const std::string& text) const;

private:
    int file_ = -1;
    int savedStderr_ = -1;
};

}  // namespace lumora::testing

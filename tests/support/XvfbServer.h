#pragma once

#include <sys/types.h>

#include <string>

namespace lumora::testing {

// A private X server without a GPU (Xvfb on a display it picks itself), ended with the object.
class XvfbServer {
public:
    XvfbServer(int width, int height);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // False when Xvfb is missing or did not answer within ten seconds.
    bool Started() const { return !display_.empty(); }
    // Such as ":5".
    const std::string& Display() const { return display_; }

private:
    pid_t server_ = -1;
    std::string display_;
};

}  // namespace lumora::testing

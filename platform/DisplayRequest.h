#pragma once

namespace lumora::platform {

// Keeps the display on while at least one request is active. Requests count: every RequestActive
// needs its own RequestRelease. UI thread.
class DisplayRequest {
public:
    virtual ~DisplayRequest() = default;

    void RequestActive();
    // A release without an active request is logged and ignored.
    void RequestRelease();
    bool IsActive() const { return activeRequests_ > 0; }

protected:
    // The first request became active.
    virtual void KeepDisplayOn() = 0;
    // The last active request was released.
    virtual void LetDisplaySleep() = 0;

private:
    int activeRequests_ = 0;
};

}  // namespace lumora::platform

#pragma once

#include <string>

#include "platform/Task.h"

namespace lumora {

// What the layout-schedule state machine asks of the main page and the window around it: the
// application view's full-screen mode, the app's advertisement flag, the layout screenshot timers
// and the clean-up of decrypted media. UI thread. Every operation does nothing by default.
class ILayoutScheduleHost {
public:
    virtual ~ILayoutScheduleHost() = default;

    virtual bool IsFullScreenMode() { return true; }
    virtual void TryEnterFullScreenMode() {}
    virtual void ExitFullScreenMode() {}
    // Puts the player back into full-screen mode after an advertisement layout (App.RestoreLum).
    virtual platform::Task<void> RestoreLum() { co_return; }
    // App.IsAdTime: an advertisement layout is on screen.
    virtual void SetIsAdTime(bool /*isAdTime*/) {}
    // Stops the layout start and end screenshot timers.
    virtual void ScreenCaptureLayoutStartEndTimer() {}
    // Arms the screenshot before the layout ends at the boundary ("yyyy-MM-dd HH:mm:ss").
    virtual void SetScreenshotTimerLayoutEnd(const std::string& /*boundary*/) {}
    // Arms the screenshot after the layout start.
    virtual void SetScreenshotTimerLayoutStart() {}
    // Removes decrypted media copies that are not needed soon.
    virtual void CleanDecryptedFiles() {}
};

}  // namespace lumora

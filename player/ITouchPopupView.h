#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Task.h"

namespace lumora {

// A pointer position in view pixels.
struct PopupPoint {
    float X = 0;
    float Y = 0;

    bool operator==(const PopupPoint&) const = default;
};

// The full-page popup over the main page that shows the touch address. UI thread.
class ITouchPopupView {
public:
    virtual ~ITouchPopupView() = default;

    virtual bool IsOpen() const = 0;
    virtual void Open() = 0;
    // Closing unloads the page, which stops it and its audio.
    virtual void Close() = 0;
    // Starts the address in the popup's web renderer; completes once it is started.
    virtual platform::Task<void> SetPopupWebControl(const std::string& url) = 0;
    // The device mute state from before the popup muted it, for the page's own audio.
    virtual void SetMuteValueBeforePopupOpen(std::optional<bool> muted) = 0;
    // The window's pointer position now.
    virtual PopupPoint PointerPosition() const = 0;

    // Input inside the popup (wheel, tap, right tap) or the page starting a navigation.
    std::function<void()> Activity;
    // The popup's close button.
    std::function<void()> CloseRequested;
};

}  // namespace lumora

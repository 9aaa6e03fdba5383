#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/DispatcherTimer.h"
#include "platform/Task.h"
#include "player/ITouchPopupView.h"

namespace lumora {

// The main page's touch popup: a tap opens the configured touch address in a full-page popup over
// the layout and mutes the signage; the popup closes after the configured time without input. A
// touch address that is a third-party app's deep link hands the screen to that app instead. UI
// thread; create with std::make_shared.
class TouchPopup : public std::enable_shared_from_this<TouchPopup> {
public:
    static constexpr std::chrono::seconds kPointerCheckInterval{2};

    explicit TouchPopup(std::shared_ptr<ITouchPopupView> view);
    ~TouchPopup();
    TouchPopup(const TouchPopup&) = delete;
    TouchPopup& operator=(const TouchPopup&) = delete;

    // A tap on the page. Does nothing without a touch address or with a time-out below 1 second.
    platform::Task<void> InitializePopup();
    // Saves the device mute state for the popup's end, then mutes the device.
    static void MutePlanogramOnTouchPopup();
    // Input in the popup: the idle time counts again from now.
    void PopupActivity();
    void RestartTimerIdleState();
    void ClosePopup();
    bool IsOpen() const { return view_->IsOpen(); }

    void timerIdleState_Tick();
    void timerCheckPointerPosition_Tick();

    const std::optional<std::string>& touchScreenWebViewUrl() const { return touchScreenWebViewUrl_; }
    const std::unique_ptr<platform::DispatcherTimer>& timerIdleState() const { return timerIdleState_; }
    const std::unique_ptr<platform::DispatcherTimer>& timerPointerPositionCheck() const { return timerPointerPositionCheck_; }

private:
    platform::Task<void> HandOverToThirdPartyApp();
    void SetPopupIdleCheckTimers();
    platform::Task<void> SetPopupWebControl();

    std::shared_ptr<ITouchPopupView> view_;
    std::optional<std::string> touchScreenWebViewUrl_;
    std::int32_t touchScreenWebViewNoActionTimeoutInSeconds_ = 0;
    std::unique_ptr<platform::DispatcherTimer> timerIdleState_;
    std::unique_ptr<platform::DispatcherTimer> timerPointerPositionCheck_;
    PopupPoint pointerPosition_;
};

}  // namespace lumora

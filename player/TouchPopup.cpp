/*
 * Opens a web popup for a tap and closes it when its idle time runs out. InitializePopup reads the
 * settings anew for each tap, then hands the address to a third-party app or starts the timers,
 * loads the web control and opens the view. The view's Activity callback and a poll of the pointer
 * position both restart the idle timer. ClosePopup drops the timers and restores the saved mute
 * state.
 */
#include "player/TouchPopup.h"

#include "control/LumUtilityTPA.h"
#include "foundation/DeviceSound.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityUi.h"
#include "foundation/SettingsHelper.h"
#include "player/App.h"
#include "player/LayoutHelper.h"
#include "player/MainPageLogic.h"

namespace lumora {
namespace {

using C = LumConstants;

std::unique_ptr<platform::DispatcherTimer> StartedTimer(platform::Duration interval, std::function<void()> tick) {
    auto timer = std::make_unique<platform::DispatcherTimer>();
    timer->SetInterval(interval);
    timer->Tick = std::move(tick);
    timer->Start();
    return timer;
}

void StopAndDrop(std::unique_ptr<platform::DispatcherTimer>& timer) {
    if (!timer) return;
    timer->Stop();
    timer->Tick = nullptr;
    timer.reset();
}

}  // namespace

TouchPopup::TouchPopup(std::shared_ptr<ITouchPopupView> view) : view_(std::move(view)) {
    view_->Activity = [this] { PopupActivity(); };
    view_->CloseRequested = [this] { ClosePopup(); };
}

TouchPopup::~TouchPopup() {
    // The view is shared and can outlive this object, and its callbacks hold a plain this pointer,
    // so they are cleared.
    view_->Activity = nullptr;
    view_->CloseRequested = nullptr;
    StopAndDrop(timerIdleState_);
    StopAndDrop(timerPointerPositionCheck_);
}

platform::Task<void> TouchPopup::InitializePopup() {
    // Keeps the object alive across the awaits, even if its owner lets go.
    const auto self = shared_from_this();
    const OptionalSetting url = SettingsHelper::ReadSetting(C::SETTING_TOUCHSCREEN_WEBVIEW_URL_KEY, false);
    touchScreenWebViewUrl_ = url ? std::optional<std::string>(platform::ToText(url)) : std::nullopt;
    touchScreenWebViewNoActionTimeoutInSeconds_ =
        platform::ToInt32(SettingsHelper::ReadSetting(C::SETTING_TOUCHSCREEN_WEBVIEW_NOACTION_TIMEOUT_INSECONDS_KEY, false));
    if (!touchScreenWebViewUrl_ || touchScreenWebViewUrl_->empty() || touchScreenWebViewNoActionTimeoutInSeconds_ < 1)
        co_return;
    if (MainPageLogic::IsURLTPA(touchScreenWebViewUrl_)) {
        co_await HandOverToThirdPartyApp();
        co_return;
    }
    // The idle time counts from here, so loading the web control uses up part of it.
    SetPopupIdleCheckTimers();
    co_await SetPopupWebControl();
    if (!view_->IsOpen()) view_->Open();
    MutePlanogramOnTouchPopup();
    view_->SetMuteValueBeforePopupOpen(App::MuteValueBeforePopupOpen());
    LayoutHelper::UpdateEndingPlayBackLayout(std::nullopt, touchScreenWebViewUrl_, false);
}

platform::Task<void> TouchPopup::HandOverToThirdPartyApp() {
    const auto self = shared_from_this();
    const std::string scheme = touchScreenWebViewUrl_->substr(0, touchScreenWebViewUrl_->find(':'));
    auto notify = [scheme] { return LumUtility::NotifyTPA(scheme, true, true); };
    if (!co_await platform::RunOnPool(notify)) co_return;
    if (App* app = App::Current()) app->Window().ExitFullScreenMode();
    MutePlanogramOnTouchPopup();
    auto readInfo = [scheme] { return LumUtility::ReadTPAInfoByDeeplinkSchema(scheme); };
    const std::optional<TPAInfo> info = co_await platform::RunOnPool(readInfo);
    App::SaveTPAStatus(true, info ? std::to_string(info->tpappId) : std::string{});
}

void TouchPopup::MutePlanogramOnTouchPopup() {
    // Read before muting: in the other order the saved value would be true, and ClosePopup would
    // leave the device silent.
    App::SetMuteValueBeforePopupOpen(DeviceSound::IsMuted());
    DeviceSound::SetIsMuted(true);
}

// A second opening replaces the timers of the first, which would otherwise close the new popup early.
void TouchPopup::SetPopupIdleCheckTimers() {
    if (touchScreenWebViewNoActionTimeoutInSeconds_ <= 0) return;
    StopAndDrop(timerIdleState_);
    StopAndDrop(timerPointerPositionCheck_);
    timerIdleState_ = StartedTimer(std::chrono::seconds{touchScreenWebViewNoActionTimeoutInSeconds_},
                                   [this] { timerIdleState_Tick(); });
    timerPointerPositionCheck_ = StartedTimer(kPointerCheckInterval, [this] { timerCheckPointerPosition_Tick(); });
}

platform::Task<void> TouchPopup::SetPopupWebControl() {
    const auto self = shared_from_this();
    co_await view_->SetPopupWebControl(touchScreenWebViewUrl_.value_or(""));
}

void TouchPopup::timerIdleState_Tick() { ClosePopup(); }

// Movement is noticed up to one check interval late: with a time-out of 30 seconds, a move at
// second 11 that is seen at second 12 closes the popup at second 42.
void TouchPopup::timerCheckPointerPosition_Tick() {
    const PopupPoint position = view_->PointerPosition();
    if (position == pointerPosition_) return;
    pointerPosition_ = position;
    RestartTimerIdleState();
}

void TouchPopup::PopupActivity() {
    // Taking the position over keeps the next pointer check from counting the same movement again.
    pointerPosition_ = view_->PointerPosition();
    RestartTimerIdleState();
}

void TouchPopup::RestartTimerIdleState() {
    if (timerIdleState_ && timerIdleState_->IsEnabled()) timerIdleState_->Stop();
    // The idle timer starts again only while the pointer check runs; after ClosePopup both are
    // null, so late input arms nothing.
    if (timerPointerPositionCheck_ && timerPointerPositionCheck_->IsEnabled() && timerIdleState_) timerIdleState_->Start();
}

void TouchPopup::ClosePopup() {
    if (view_->IsOpen()) view_->Close();
    StopAndDrop(timerIdleState_);
    StopAndDrop(timerPointerPositionCheck_);
    // With no saved value the device keeps its mute state; the value is cleared next, so a second
    // close does not set it again.
    if (const std::optional<bool> muted = App::MuteValueBeforePopupOpen()) DeviceSound::SetIsMuted(*muted);
    App::SetMuteValueBeforePopupOpen(std::nullopt);
    LayoutHelper::HandleInterruptionEnding(false);
    LumUtility::StartCursorVisibilityTimer();
}

}  // namespace lumora

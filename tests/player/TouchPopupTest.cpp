/*
 * Drives the touch popup through a fake view and a manually advanced dispatcher, so that idle
 * times of many seconds pass in virtual time. A test stores the address and timeout as settings,
 * taps, advances the clock or plays user input through the view, then checks the view, the
 * device's mute state and the recorded interruptions. The settings must be in place before the
 * tap. Third-party app status and the remembered mute value are reached through static calls on
 * the app, so the fixture clears them after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "control/LumUtilityTPA.h"
#include "foundation/DeviceSound.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/SettingsHelper.h"
#include "platform/ManualDispatcher.h"
#include "player/App.h"
#include "player/FakeAppWindow.h"
#include "player/PlaybackRecordQueue.h"
#include "player/RunInVirtualTime.h"
#include "player/TouchPopup.h"
#include "records/ContentPlayBackManager.h"
#include "records/SQLiteHelper.h"
#include "support/FakeUriHandler.h"
#include "support/TestAppContext.h"

namespace lumora::testing {
namespace {

using C = LumConstants;
using namespace std::chrono_literals;

// The popup as the page shows it: open or closed, with the address it was given and a pointer
// that the test moves.
class FakeTouchPopupView final : public ITouchPopupView {
public:
    bool IsOpen() const override { return open; }
    void Open() override { open = true; }
    void Close() override {
        open = false;
        ++closeCount;
    }
    platform::Task<void> SetPopupWebControl(const std::string& url) override {
        // Appending instead of overwriting lets a test see a second load of the same address as a
        // second entry.
        addresses.push_back(url);
        co_return;
    }
    void SetMuteValueBeforePopupOpen(std::optional<bool> muted) override { pageMute = muted; }
    PopupPoint PointerPosition() const override { return pointer; }

    bool open = false;
    int closeCount = 0;
    std::vector<std::string> addresses;
    // Three states matter here: empty when nothing was handed over, false for a device that had
    // sound, true for one already muted.
    std::optional<bool> pageMute;
    PopupPoint pointer;
};

class TouchPopupTest : public ::testing::Test {
protected:
    TouchPopupTest() {
        // This identifier comes back in the deep-link test as deviceId=42 in the launched address.
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{42});
        SQLiteHelper::Initialize();
    }
    ~TouchPopupTest() override {
        // The popup goes first, while the dispatcher, app and view are still alive. The static app
        // state is then cleared by hand, because destroying the fixture does not obviously undo
        // it, and the dispatcher, the record queue and the log are drained before the members, the
        // test context among them, are destroyed.
        popup.reset();
        App::SaveTPAStatus(false, std::nullopt);
        App::SetMuteValueBeforePopupOpen(std::nullopt);
        dispatcher.RunUntilIdle();
        PlaybackRecordQueue::WriteQueued();
        LogHelper::WaitUntilIdle();
    }

    void Configure(const std::string& url, std::int32_t timeoutSeconds) {
        SettingsHelper::AddSetting(C::SETTING_TOUCHSCREEN_WEBVIEW_URL_KEY, url, false);
        SettingsHelper::AddSetting(C::SETTING_TOUCHSCREEN_WEBVIEW_NOACTION_TIMEOUT_INSECONDS_KEY, timeoutSeconds, false);
    }

    void Tap() {
        // The task is a named local, so it outlives the virtual-time run that drives it to its
        // end.
        platform::Task<void> tap = popup->InitializePopup();
        RunInVirtualTime(dispatcher, tap);
    }

    // The ended interruption rows once they satisfy the condition (written on the pool), or as they
    // are after ten seconds.
    static std::vector<LumContentPlayBackErrorReport> InterruptionsOnce(
        const std::function<bool(const std::vector<LumContentPlayBackErrorReport>&)>& condition) {
        // The deadline uses the real clock: the rows are written by pool threads, which the manual
        // dispatcher's virtual time does not drive. On a timeout the last rows read are returned,
        // and the caller's own assertion then reports what was there.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        auto rows = ContentPlayBackManager::GetContentPlayBackError();
        while (!condition(rows) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
            rows = ContentPlayBackManager::GetContentPlayBackError();
        }
        return rows;
    }

    void Advance(std::chrono::milliseconds by) {
        // Time moves first, then work that became due or was posted meanwhile is run, so
        // expectations after this call see its effects.
        dispatcher.AdvanceBy(by);
        dispatcher.RunUntilIdle();
    }

    TestAppContext context;
    // Declaration order matters from here on: the dispatcher exists and is the current one before
    // the app, view and popup are built, and it is destroyed after them.
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher scopedDispatcher{dispatcher};
    std::shared_ptr<FakeAppWindow> window = std::make_shared<FakeAppWindow>();
    App app{window};
    std::shared_ptr<FakeTouchPopupView> view = std::make_shared<FakeTouchPopupView>();
    std::shared_ptr<TouchPopup> popup = std::make_shared<TouchPopup>(view);
};

// One popup takes all three taps, so the checks at the end cover the sum of their effects: a
// single load by any of them would leave an address behind.
TEST_F(TouchPopupTest, WithoutAnAddressOrWithATimeoutBelowOneSecondATapDoesNothing) {
    Tap();
    Configure("https://example.org/touch", 0);
    Tap();
    Configure("", 30);
    Tap();
    EXPECT_FALSE(view->open);
    EXPECT_TRUE(view->addresses.empty());
    EXPECT_FALSE(DeviceSound::IsMuted());
}

TEST_F(TouchPopupTest, ATapOpensTheAddressMutesTheDeviceAndRecordsTheInterruption) {
    Configure("https://example.org/touch", 30);
    Tap();
    EXPECT_TRUE(view->open);
    EXPECT_EQ(view->addresses, std::vector<std::string>{"https://example.org/touch"});
    EXPECT_TRUE(DeviceSound::IsMuted());
    // Compares against an optional: false means that an unmuted state was remembered, which is
    // different from no value. After the close the value is empty again.
    EXPECT_EQ(App::MuteValueBeforePopupOpen(), false);
    EXPECT_EQ(view->pageMute, false);
    view->CloseRequested();
    EXPECT_FALSE(view->open);
    EXPECT_FALSE(DeviceSound::IsMuted());
    EXPECT_EQ(App::MuteValueBeforePopupOpen(), std::nullopt);
    EXPECT_EQ(popup->timerIdleState(), nullptr);
    EXPECT_EQ(popup->timerPointerPositionCheck(), nullptr);
    const auto interruptions = InterruptionsOnce([](const auto& rows) { return !rows.empty(); });
    // An assertion that stops the test, since the next line reads the first row and would be out
    // of range on an empty list.
    ASSERT_EQ(interruptions.size(), 1u);
    EXPECT_EQ(interruptions[0].reasonForFailure, "Touch URL https://example.org/touch was playing");
}

TEST_F(TouchPopupTest, AMutedDeviceStaysMutedAfterThePopup) {
    // Muting before the tap makes the remembered value true, so closing has to restore silence and
    // not simply switch the sound on.
    DeviceSound::SetIsMuted(true);
    Configure("local://Touch/index.html", 30);
    Tap();
    EXPECT_EQ(view->pageMute, true);
    popup->ClosePopup();
    EXPECT_TRUE(DeviceSound::IsMuted());
}

TEST_F(TouchPopupTest, ThePopupClosesTheIdleTimeAfterTheLastInput) {
    Configure("https://example.org/touch", 30);
    Tap();
    Advance(29s);
    EXPECT_TRUE(view->open);
    Advance(1s);
    EXPECT_FALSE(view->open);

    // The second opening checks the restart: input at 20 s moves the end from 30 s to 50 s, so the
    // popup is still open at 49 s and closed at 50 s.
    Tap();
    Advance(20s);
    view->Activity();
    Advance(29s);
    EXPECT_TRUE(view->open) << "input restarts the idle time";
    Advance(1s);
    EXPECT_FALSE(view->open);
}

TEST_F(TouchPopupTest, ThePointerCheckNoticesAMovementOnlyAtItsTwoSecondTicks) {
    Configure("https://example.org/touch", 30);
    Tap();
    Advance(27s);
    view->pointer = {5, 7};
    Advance(1s);  // the tick at 28 s sees the move: the idle time counts from there
    EXPECT_TRUE(view->open);
    // At 57 s the popup must still be open. Counted from the movement itself at 27 s it would
    // close now; counted from the tick at 28 s it closes at 58 s.
    Advance(29s);
    EXPECT_TRUE(view->open);
    Advance(1s);
    EXPECT_FALSE(view->open);
}

TEST_F(TouchPopupTest, ASecondTapWhileOpenReplacesTheTimersOfTheFirst) {
    Configure("https://example.org/touch", 30);
    Tap();
    Advance(20s);
    Tap();
    // 40 s after the first tap, its 30 s have run out, but the second tap at 20 s counts to 50 s.
    Advance(20s);
    EXPECT_TRUE(view->open) << "the first idle timer must not close the second popup";
    Advance(10s);
    EXPECT_FALSE(view->open);
}

TEST_F(TouchPopupTest, ADeepLinkLaunchesTheRegisteredAppInsteadOfThePopup) {
    FakeUriHandler handler("lumorafaketpa");
    TPAInfo registered;
    registered.tpappId = 9;
    registered.deeplinkSchema = "lumorafaketpa";
    // The registration has to precede the tap: the scheme of the configured address, the part
    // before the colon, is matched with the stored deeplinkSchema.
    LumUtility::SaveTPAInfo({registered});
    window->fullScreen = true;
    Configure("lumorafaketpa:start", 30);
    Tap();
    // The launched address keeps only the scheme of the configured one; "start" is dropped, and
    // the device identifier and the 30 s timeout are passed as parameters.
    EXPECT_EQ(handler.WaitForUris(1),
              std::vector<std::string>{"lumorafaketpa://launch?deviceId=42&timeoutInSeconds=30"});
    EXPECT_FALSE(view->open);
    EXPECT_FALSE(window->fullScreen);
    EXPECT_TRUE(DeviceSound::IsMuted());
    // The sound state from before the launch is remembered as for a popup, although no popup
    // opened.
    EXPECT_EQ(App::MuteValueBeforePopupOpen(), false);
    EXPECT_TRUE(App::IsTPATime());
    EXPECT_EQ(App::ThirdPartyAppId(), "9");
}

TEST_F(TouchPopupTest, ADeepLinkWithoutAnAppChangesNothing) {
    // Full screen is set beforehand so that leaving it by mistake would show; with no registered
    // app for the scheme, window, sound and app status must all stay as they were.
    window->fullScreen = true;
    Configure("lumoranoapp:start", 30);
    Tap();
    EXPECT_TRUE(window->fullScreen);
    EXPECT_FALSE(DeviceSound::IsMuted());
    EXPECT_FALSE(App::IsTPATime());
}

}  // namespace
}  // namespace lumora::testing

/*
 * Launches App against a fake window, stored settings and a hand-driven dispatcher, then checks
 * the page, the window calls and the settings the launch leaves behind. A launch is a task that
 * makes progress only while the dispatcher is pumped, so each test starts it, runs virtual time
 * until it ends, and then reads the results. Settings, local files and the log sink are reached
 * through static calls, so the fixture sets them up before a launch and each test states its own
 * starting values. Log lines arrive asynchronously, which is why the log is waited for before it
 * is read.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "platform/ManualDispatcher.h"
#include "player/App.h"
#include "player/FakeAppWindow.h"
#include "player/FakePlaybackViews.h"
#include "player/RunInVirtualTime.h"
#include "records/SQLiteHelper.h"
#include "support/ScopedEnvironmentValue.h"
#include "support/TempFolder.h"
#include "support/TestAppContext.h"

namespace lumora::testing {
namespace {

using C = LumConstants;
using namespace std::chrono_literals;

class AppLaunchTest : public ::testing::Test {
protected:
    // The members below are already built when this body runs, so App exists before the address is
    // stored; the address only has to be there before a launch. It is a loopback address, which
    // keeps requests on this machine.
    AppLaunchTest() {
        LogHelper::InstallSink(logs);
        SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, std::string("http://127.0.0.1:9"));
        SQLiteHelper::Initialize();
    }
    // The body runs before the members are destroyed, so queued work can still use the app, window
    // and context. Log lines are waited for next, and the sink is taken out last so that none of
    // them miss it.
    ~AppLaunchTest() override {
        dispatcher.RunUntilIdle();
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    // These two settings are what separates a launch to the main page from one to onboarding in
    // the tests below. The identifier is stored as a 32-bit integer and the token as text.
    static void StoreOnboardedDevice() {
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{42});
        SettingsHelper::SaveLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN, std::string("token"));
    }

    // Runs the launch to its end in virtual time.
    void Launch(LaunchActivatedEventArgs args) {
        platform::Task<void> launch = app.OnLaunched(std::move(args));
        RunInVirtualTime(dispatcher, launch);
    }

    // The order of these members matters. The context comes first so that it outlives everything
    // else, the dispatcher precedes the scope that refers to it, and the app comes last, so it is
    // built with that dispatcher current and destroyed before its window.
    TestAppContext context;
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher scopedDispatcher{dispatcher};
    std::shared_ptr<LogCapture> logs = std::make_shared<LogCapture>();
    std::shared_ptr<FakeAppWindow> window = std::make_shared<FakeAppWindow>();
    App app{window};
};

TEST_F(AppLaunchTest, ChoosesTheFirstPageFromTheStoredSettings) {
    struct Case {
        const char* name;
        bool onboarded;
        std::optional<bool> appNotActive;
        AppPage expected;
    };
    // The second and fourth rows add the inactive mark to the first and third; the expected page
    // stays the same, so onboarding alone decides.
    const Case cases[] = {
        {"not onboarded", false, std::nullopt, AppPage::Onboarding},
        {"not onboarded, marked inactive", false, true, AppPage::Onboarding},
        {"onboarded and active", true, std::nullopt, AppPage::Main},
        {"onboarded and inactive", true, true, AppPage::Main},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Everything is removed so that no case inherits the device or the inactive mark of the
        // one before. The server address is kept because only the fixture's constructor writes it.
        context.Context().Settings().RemoveAllExcept({C::API_BASE_URL});
        if (item.onboarded) StoreOnboardedDevice();
        if (item.appNotActive) SettingsHelper::SaveLocalStorageValue(C::APP_NOT_ACTIVE, *item.appNotActive);
        // The same window serves all cases, and a launch that finds a page shown does not
        // navigate, so the page has to be cleared or the later cases would record no navigation.
        window->page = AppPage::None;
        window->navigations.clear();

        Launch({"launch-argument", false});

        EXPECT_EQ(window->page, item.expected);
        EXPECT_EQ(window->navigations, std::vector<std::string>{"launch-argument"});
    }
    // The activation count is not reset in the loop: four cases with one activation each give 4.
    EXPECT_EQ(window->activateCount, 4);
}

// The stored flags, the download name and the status file stand for what an earlier run left
// behind; the launch has to clear all of them.
TEST_F(AppLaunchTest, InitialisationPreparesLocalStateAndTheWindow) {
    StoreOnboardedDevice();
    SettingsHelper::SaveLocalStorageValue(C::SETTING_IS_WORD_IN_PROGRESS, true);
    SettingsHelper::SaveLocalStorageValue(C::SETTING_IS_PPT_IN_PROGRESS, true);
    SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_PACKAGE_DOWNLOADING_NAME, std::string("pkg.zip"));
    ASSERT_TRUE(LumUtility::AddFileToLocal(C::TPA_STATUS_FILE));
    // Three refusals followed by one accepted request give the 4 full-screen requests expected
    // below.
    window->refusalsBeforeFullScreen = 3;
    {
        // Nothing here creates a file at this path, so the launch finds no companion program to
        // start. The inner scope keeps the value in place until the launch has ended.
        const ScopedEnvironmentValue companion("LUMORA_COMPANION", (LumUtility::LocalFolder() / "no-companion").string());
        Launch({});
    }

    EXPECT_FALSE(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::SETTING_IS_WORD_IN_PROGRESS)));
    EXPECT_FALSE(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::SETTING_IS_PPT_IN_PROGRESS)));
    EXPECT_FALSE(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_PACKAGE_DOWNLOADING_NAME));
    EXPECT_FALSE(std::filesystem::exists(LumUtility::LocalFolder() / C::TPA_STATUS_FILE));
    EXPECT_FALSE(App::IsTPATime());
    EXPECT_EQ(window->prepareCount, 1);
    EXPECT_EQ(window->fullScreenRequests, 4);
    // The test sets no bounds, so 1920 by 1080 is the size the fake window starts with, stored
    // once full screen was reached.
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_WIDTH)), "1920");
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_HEIGHT)), "1080");
}

// The companion's office check has no part in the first layout: it starts when that layout shows, or
// once its patience is over when none shows, and at once at a launch after a layout has shown.
TEST_F(AppLaunchTest, TheOfficeCheckStartsWithTheFirstLayoutOrAfterItsPatience) {
    StoreOnboardedDevice();
    const ScopedEnvironmentValue companion("LUMORA_COMPANION", (LumUtility::LocalFolder() / "no-companion").string());
    // With no companion at the given path, each office check that runs fails and leaves one line
    // with this text, so counting the lines counts the checks.
    constexpr const char* kOfficeCheckFailed = "MS Office full trust";
    // Time moves in steps of 100 ms, with ready work run before each, so that a timer set by a
    // continuation starts close to its proper moment. The last run handles what the final step
    // made due. The result is the total since the test began, not the number of new checks.
    const auto checksAfter = [&](std::chrono::milliseconds virtualTime) {
        for (auto waited = 0ms; waited < virtualTime; waited += 100ms) {
            dispatcher.RunUntilIdle();
            dispatcher.AdvanceBy(100ms);
        }
        dispatcher.RunUntilIdle();
        LogHelper::WaitUntilIdle();
        return logs->Count(kOfficeCheckFailed);
    };

    Launch({});
    EXPECT_EQ(checksAfter(App::OFFICE_CHECK_PATIENCE - 2s), 0u);
    app.LayoutShown();
    EXPECT_EQ(checksAfter(1s), 1u);
    EXPECT_EQ(checksAfter(App::OFFICE_CHECK_PATIENCE), 1u) << "the patience ran out after the check had started";
    // The layout shown again and the second launch together add just one check, which brings the
    // total from 1 to 2 without waiting for the patience.
    app.LayoutShown();
    Launch({});
    EXPECT_EQ(checksAfter(1s), 2u);

    // Whether a layout has shown is remembered per App: this second one has to wait out the
    // patience although the first has already shown a layout. The check is absent 2 s before the
    // limit and present once those 2 s have passed.
    App withoutLayout{window};
    platform::Task<void> launch = withoutLayout.OnLaunched({});
    RunInVirtualTime(dispatcher, launch);
    EXPECT_EQ(checksAfter(App::OFFICE_CHECK_PATIENCE - 2s), 2u);
    EXPECT_EQ(checksAfter(2s), 3u);
}

// The second launch argument marks a prelaunch. The window is still prepared, so a later launch
// only has the page and the activation left to add.
TEST_F(AppLaunchTest, PrelaunchInitialisesButNeitherNavigatesNorActivates) {
    StoreOnboardedDevice();
    Launch({"x", true});
    EXPECT_EQ(window->page, AppPage::None);
    EXPECT_EQ(window->activateCount, 0);
    EXPECT_EQ(window->prepareCount, 1);
}

// Preparation and activation happen at both launches, giving 2 each, while the page already shown
// keeps the navigation count at 1.
TEST_F(AppLaunchTest, SecondLaunchWithAPageShownOnlyActivates) {
    StoreOnboardedDevice();
    Launch({});
    Launch({});
    EXPECT_EQ(window->navigations.size(), 1u);
    EXPECT_EQ(window->activateCount, 2);
    EXPECT_EQ(window->prepareCount, 2);
}

TEST_F(AppLaunchTest, AWindowThatNeverGoesFullScreenGivesUpAfter500Requests) {
    // More refusals than the limit of 500, so it is the limit and not the window that ends the
    // attempts. No width is stored because full screen was never reached.
    window->refusalsBeforeFullScreen = 1000;
    Launch({});
    EXPECT_EQ(window->fullScreenRequests, 500);
    EXPECT_FALSE(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_WIDTH));
    ASSERT_EQ(window->preferredMinSizes.size(), 1u);
}

// A window that is not full screen stores nothing and returns false. In full screen the first size
// is stored, the same size again returns false, and changed bounds are stored anew.
TEST_F(AppLaunchTest, SaveLumAppDimensionStoresOnlyANewFullScreenSize) {
    EXPECT_FALSE(app.SaveLumAppDimension());
    EXPECT_FALSE(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_WIDTH));
    window->fullScreen = true;
    EXPECT_TRUE(app.SaveLumAppDimension());
    EXPECT_FALSE(app.SaveLumAppDimension());
    // The fractional width shows that the size is stored without rounding.
    window->bounds = {1366.5, 768};
    EXPECT_TRUE(app.SaveLumAppDimension());
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_WIDTH)), "1366.5");
}

// Zero, text that is not a number, a negative number and a missing id all leave the status off and
// the file absent, even though the first argument asks for it to be on.
TEST_F(AppLaunchTest, ThirdPartyAppStatusNeedsAPositiveId) {
    for (const std::optional<std::string>& id : {std::optional<std::string>{"0"}, std::optional<std::string>{"seven"},
                                                 std::optional<std::string>{"-3"}, std::optional<std::string>{}}) {
        App::SaveTPAStatus(true, id);
        // The status file is checked only after the dispatcher has run, since the call may leave
        // file work queued there.
        dispatcher.RunUntilIdle();
        EXPECT_FALSE(App::IsTPATime()) << id.value_or("none");
        EXPECT_FALSE(std::filesystem::exists(LumUtility::LocalFolder() / C::TPA_STATUS_FILE));
    }
    App::SaveTPAStatus(true, "7");
    dispatcher.RunUntilIdle();
    EXPECT_EQ(App::ThirdPartyAppId(), "7");
    EXPECT_TRUE(std::filesystem::exists(LumUtility::LocalFolder() / C::TPA_STATUS_FILE));
    App::SaveTPAStatus(false, std::nullopt);
    dispatcher.RunUntilIdle();
    EXPECT_FALSE(App::IsTPATime());
    EXPECT_FALSE(std::filesystem::exists(LumUtility::LocalFolder() / C::TPA_STATUS_FILE));
}

TEST_F(AppLaunchTest, AFailedPageIsLoggedByName) {
    App::OnNavigationFailed(AppPage::Main);
    LogHelper::WaitUntilIdle();
    EXPECT_TRUE(logs->Contains("Failed to load Page Lumora.MainPage"));
}

// This test does without the fixture because the fixture's constructor stores a server address,
// which would hide the failure of the first step.
TEST(AppInitialisationTest, AFailedFirstStepIsLoggedAndTheLaterStepsStillRun) {
    // Packaged assets without "Info.txt": the server address cannot be read.
    TempFolder assets;
    // Held in an optional so that the value can be withdrawn by reset as soon as the context has
    // been built with the empty assets folder.
    std::optional<ScopedEnvironmentValue> assetsFolder(std::in_place, "LUMORA_ASSETS", assets.Path().string());
    TestAppContext context;
    assetsFolder.reset();
    auto logs = std::make_shared<LogCapture>();
    LogHelper::InstallSink(logs);
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher scopedDispatcher{dispatcher};
    auto window = std::make_shared<FakeAppWindow>();
    App app{window};
    SettingsHelper::SaveLocalStorageValue(C::SETTING_IS_WORD_IN_PROGRESS, true);

    platform::Task<void> launch = app.OnLaunched({});
    // At most 100 steps of 100 ms, so 10 s of virtual time: a launch that never ends fails the
    // assertion below instead of hanging the test.
    for (int step = 0; step < 100 && !launch.IsCompleted(); ++step) {
        dispatcher.RunUntilIdle();
        dispatcher.AdvanceBy(100ms);
    }
    dispatcher.RunUntilIdle();
    LogHelper::WaitUntilIdle();

    ASSERT_TRUE(launch.IsCompleted());
    EXPECT_TRUE(logs->Contains("InitializeLumApp => SetBaseURL"));
    // The database file, the cleared flag, the prepared window and the onboarding page each come
    // from a step that had to run after the failed one.
    EXPECT_TRUE(std::filesystem::exists(LumUtility::LocalFolder() / C::SQLITE_DB_FILE));
    EXPECT_FALSE(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::SETTING_IS_WORD_IN_PROGRESS)));
    EXPECT_EQ(window->prepareCount, 1);
    EXPECT_EQ(window->page, AppPage::Onboarding);
    LogHelper::InstallSink(nullptr);
}

}  // namespace
}  // namespace lumora::testing

/*
 * Tests activation by URI from the text to its effect on the player. The first tests parse URIs
 * and queries on their own; the others pass a URI to App::OnStartArgument, run the task in virtual
 * time and look at the fake window, the stored files and App's state. That state is static and
 * would carry over to the next test, so the fixture's destructor resets it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "control/LumUtilityTPA.h"
#include "foundation/DeviceSound.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "platform/ManualDispatcher.h"
#include "player/ActivationUri.h"
#include "player/App.h"
#include "player/FakeAppWindow.h"
#include "player/FakePlaybackViews.h"
#include "player/RunInVirtualTime.h"
#include "records/SQLiteHelper.h"
#include "support/FakeUriHandler.h"
#include "support/TestAppContext.h"

namespace lumora::testing {
namespace {

using C = LumConstants;
using namespace std::chrono_literals;

TEST(ActivationUriTest, SchemeHostAndQueryAreReadInLowerCase) {
    // The fragment "#x" is dropped, and the query is put in lower case along with the scheme and
    // host.
    const auto uri = ActivationUri::Parse("LUM://PAUSE?TPAPPID=3#x");
    ASSERT_TRUE(uri);
    EXPECT_EQ(uri->scheme, "lum");
    EXPECT_EQ(uri->host, "pause");
    EXPECT_EQ(uri->query, "tpappid=3");
    // A URI without "//" or with nothing after it still parses and has an empty host; only text
    // without a scheme gives no value.
    EXPECT_EQ(ActivationUri::Parse("lum:")->host, "");
    EXPECT_EQ(ActivationUri::Parse("lumoraclose:")->scheme, "lumoraclose");
    EXPECT_EQ(ActivationUri::Parse("lum://?tpappid=1")->host, "");
    EXPECT_EQ(ActivationUri::Parse(""), std::nullopt);
    EXPECT_EQ(ActivationUri::Parse("/home/user/file"), std::nullopt);
}

TEST(ActivationUriTest, QueryPairsAreTrimmedAndTheLastOccurrenceCounts) {
    // "tpappid=3=4" gives "3", as the value ends at the second "=". Of "tpappid=2&tpappid=5" the 5
    // counts. Pairs with an empty key or value are passed over, "launch=yes" does not set the flag
    // while "launch=true" does, and "1.2.A" becomes "1.2.a".
    const struct {
        const char* query;
        std::optional<std::string> id;
        bool launch;
        std::optional<std::string> version;
    } cases[] = {
        {"tpappid=3=4", "3", false, std::nullopt},
        {"?tpappid= 9 &launch=yes", "9", false, std::nullopt},
        {"launch=true&tpappid=2&tpappid=5&appversion=1.2.A", "5", true, "1.2.a"},
        {"tpappid&=7& =8&launch= ", std::nullopt, false, std::nullopt},
        {"", std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const TPAQueries queries = GetTPAQueries(c.query);
        EXPECT_EQ(queries.tpaId, c.id) << c.query;
        EXPECT_EQ(queries.launch, c.launch) << c.query;
        EXPECT_EQ(queries.appVersion, c.version) << c.query;
    }
}

class AppActivationTest : public ::testing::Test {
protected:
    AppActivationTest() {
        LogHelper::InstallSink(logs);
        // A loopback address, so requests made during these tests stay on this machine.
        SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, std::string("http://127.0.0.1:9"));
        // Comes back as deviceId=42 in the URI handed to a launched app.
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{42});
        SQLiteHelper::Initialize();
        // Counts the requests instead of ending the test process.
        app.SetExitRequest([this] { ++exitRequests; });
    }
    ~AppActivationTest() override {
        // Clears the hold by another app. The dispatcher and the log are then drained before the
        // sink is taken away, so that late lines still find it.
        App::SaveTPAStatus(false, std::nullopt);
        dispatcher.RunUntilIdle();
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    // A player that runs and shows its main page in full screen.
    void StartRunning() {
        // The page is what marks the player as running: with AppPage::None an activation without a
        // command navigates as a launch does.
        window->page = AppPage::Main;
        window->fullScreen = true;
    }

    void Activate(const std::string& uri) {
        platform::Task<void> activation = app.OnStartArgument(uri);
        RunInVirtualTime(dispatcher, activation);
    }

    TestAppContext context;
    platform::ManualDispatcher dispatcher;
    // Set up before the App, so the virtual dispatcher is already current when the App is built.
    platform::ScopedCurrentDispatcher scopedDispatcher{dispatcher};
    std::shared_ptr<LogCapture> logs = std::make_shared<LogCapture>();
    std::shared_ptr<FakeAppWindow> window = std::make_shared<FakeAppWindow>();
    App app{window};
    int exitRequests = 0;
};

TEST_F(AppActivationTest, PauseHandsTheScreenOverAndResumeTakesItBackWithTheMuteState) {
    StartRunning();
    Activate("LUM://PAUSE?TPAPPID=3");
    EXPECT_FALSE(window->fullScreen);
    EXPECT_EQ(window->minimizeCount, 1);
    EXPECT_EQ(App::ThirdPartyAppId(), "3");
    EXPECT_TRUE(std::filesystem::exists(LumUtility::LocalFolder() / C::TPA_STATUS_FILE));
    EXPECT_EQ(window->activateCount, 0);

    // Resume applies the remembered mute state to the device and then forgets it, so it is taken
    // back once only.
    App::SetMuteValueBeforePopupOpen(true);
    Activate("lum://resume");
    EXPECT_TRUE(window->fullScreen);
    EXPECT_FALSE(App::IsTPATime());
    EXPECT_TRUE(DeviceSound::IsMuted());
    EXPECT_EQ(App::MuteValueBeforePopupOpen(), std::nullopt);
    EXPECT_EQ(window->activateCount, 1);
    // The main page was already shown, so coming back brings the window forward without
    // navigating.
    EXPECT_EQ(window->navigations.size(), 0u);
}

TEST_F(AppActivationTest, PauseWithoutAnIdLeavesFullScreenButRecordsNoApp) {
    StartRunning();
    Activate("lum://pause");
    EXPECT_FALSE(window->fullScreen);
    EXPECT_FALSE(App::IsTPATime());
}

TEST_F(AppActivationTest, RequestLaunchesTheRegisteredAppAndHandsItTheScreen) {
    FakeUriHandler handler("lumorafaketpa");
    TPAInfo registered;
    registered.tpappId = 9;
    // The blanks around the scheme are trimmed, as the launched URI below shows.
    registered.deeplinkSchema = " lumorafaketpa ";
    LumUtility::SaveTPAInfo({registered});
    StartRunning();
    // The query parser does not take "yes" as a launch flag, yet the registered app is started for
    // this request.
    Activate("lum://request?tpappid=9&launch=yes");
    // The registered record sets no timeout, so that value is empty in the URI.
    EXPECT_EQ(handler.WaitForUris(1), std::vector<std::string>{"lumorafaketpa://info?deviceId=42&timeoutInSeconds="});
    EXPECT_EQ(App::ThirdPartyAppId(), "9");
    EXPECT_FALSE(window->fullScreen);

    // Id 4 is not registered: app 9 keeps the screen and no second URI is sent.
    Activate("lum://request?tpappid=4&launch=true");
    EXPECT_EQ(App::ThirdPartyAppId(), "9");
    EXPECT_EQ(handler.Uris().size(), 1u);
}

TEST_F(AppActivationTest, InfoEndsTheHoldReturnsToFullScreenAndStoresTheVersion) {
    StartRunning();
    Activate("lum://pause?tpappid=2");
    Activate("lum://info?tpappid=2&appversion=4.1");
    EXPECT_FALSE(App::IsTPATime());
    EXPECT_TRUE(window->fullScreen);
    // Unlike resume, info returns to full screen without activating the window.
    EXPECT_EQ(window->activateCount, 0);
    const auto versions = LumUtility::ReadTPAVersions();
    ASSERT_TRUE(versions);
    ASSERT_EQ(versions->size(), 1u);
    EXPECT_EQ((*versions)[0].tpAppId, 2);
    EXPECT_EQ((*versions)[0].tpAppVersion, "4.1");
}

TEST_F(AppActivationTest, CloseAsksTheApplicationToExitWhateverItsState) {
    // Works before any page is shown, and the page stays None, so the player is not started just
    // to be closed.
    Activate("lumoraclose://");
    EXPECT_EQ(exitRequests, 1);
    EXPECT_EQ(window->page, AppPage::None);
    StartRunning();
    Activate("lum://pause?tpappid=3");
    Activate("LumoraClose:");
    EXPECT_EQ(exitRequests, 2);
}

TEST_F(AppActivationTest, AnActivationWithoutCommandStartsThePlayerLikeALaunch) {
    // Without a host there is no command, so the URI becomes the argument of the first navigation.
    Activate("lum://?tpappid=3");
    EXPECT_EQ(window->page, AppPage::Onboarding);
    EXPECT_EQ(window->navigations, std::vector<std::string>{"lum://?tpappid=3"});
    EXPECT_EQ(window->activateCount, 1);
    // A page is showing by now, so an unknown command only brings the window forward.
    Activate("lum://unknown");
    EXPECT_EQ(window->navigations.size(), 1u);
    EXPECT_EQ(window->activateCount, 2);
}

}  // namespace
}  // namespace lumora::testing

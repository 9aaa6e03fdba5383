/*
 * Checks when App asks again for its own package and when it asks installed third-party apps for
 * their versions, using a fake server and a handler that records the opened URIs. Both decisions
 * rest on stored settings and, for the versions, on the virtual date, so the tests write a
 * setting, trigger the call, let the dispatcher settle and count what went out. The cases of a
 * loop share their settings, so their order is part of the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/LumUtilityTPA.h"
#include "fakecms/FakeCmsServer.h"
#include "foundation/LumConstants.h"
#include "foundation/NetworkState.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "player/App.h"
#include "player/PlaybackFixture.h"
#include "support/FakeUriHandler.h"

namespace lumora::testing {
namespace {

using C = LumConstants;

// A registered device whose server is the fake one, on 2024-03-15 at 11:00 virtual time.
class AppPackageChecksTest : public PlaybackFixture {
protected:
    AppPackageChecksTest() {
        server.SetCurrentToken("token");
        SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, server.BaseUrl());
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{101});
        SettingsHelper::SaveLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN, std::string("token"));
    }

    // No time is advanced here, so the task has to finish without waiting for a timer. Reading its
    // result under EXPECT_NO_THROW turns an exception held by the task into a test failure.
    void Run(platform::Task<void>&& task) {
        dispatcher.RunUntilIdle();
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_NO_THROW(task.Result());
    }
    static std::string LastRequestDate() {
        return platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_TPA_LAST_REQUEST_DATE));
    }

    fakecms::FakeCmsServer server;
    ScopedNetworkState network{std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{})};
};

TEST_F(AppPackageChecksTest, ThePackageIsAskedForAgainOnlyAfterAFailedRequestWhileTheServerAnswers) {
    struct Case {
        const char* name;
        std::optional<std::string> apiFailed;
        bool serverAway;
        bool asks;
    };
    // The case without a stored value has to come first, because the loop never removes the
    // setting. The two failed rows differ only in whether the server answers.
    const Case cases[] = {
        {"never failed", std::nullopt, false, false},
        {"last request fine", "false", false, false},
        {"failed, server away", "true", true, false},
        {"failed, server answers", "true", false, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        if (item.apiFailed) SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_PACKAGE_API_FAILED, *item.apiFailed);
        server.SetAway(item.serverAway);
        // Cleared for each case, so the count below belongs to that case alone.
        server.ClearRequests();
        Run(App::DownloadPackageRetry());
        EXPECT_EQ(server.RequestsTo("/app-upgrade/download2").size(), item.asks ? 1u : 0u);
    }
}

TEST_F(AppPackageChecksTest, TheAppsAreAskedForTheirVersionsOnceAServerDay) {
    FakeUriHandler handler("lumorafaketpa");
    TPAInfo app;
    app.tpappId = 4;
    app.deeplinkSchema = "lumorafaketpa";
    LumUtility::SaveTPAInfo({app});
    struct Case {
        const char* name;
        std::optional<std::string> lastRequest;
        bool asks;
    };
    // The calendar day counts, not the hours passed. At 11:00, midnight of the same day is 11
    // hours back and does not ask again, while 23:59:59 of the day before is only one second
    // further back and does. A time without a date cannot match today, so it asks too.
    const Case cases[] = {
        {"never asked", std::nullopt, true},
        {"asked today", "2024-03-15 00:00:00", false},
        {"asked yesterday", "2024-03-14 23:59:59", true},
        {"a time of day only", "10:00:00", true},
    };
    // The handler keeps the URIs of earlier cases, so the number waited for grows by one with each
    // case that asks.
    std::size_t requests = 0;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        if (item.lastRequest) SettingsHelper::SaveLocalStorageValue(C::SETTING_TPA_LAST_REQUEST_DATE, *item.lastRequest);
        App::CollectTPAVersions();
        Settle();
        if (item.asks) {
            EXPECT_EQ(LastRequestDate(), "2024-03-15 11:00:00");
            EXPECT_EQ(handler.WaitForUris(++requests).back(), "lumorafaketpa://request");
        } else {
            EXPECT_EQ(LastRequestDate(), *item.lastRequest);
        }
    }
}

TEST_F(AppPackageChecksTest, OneVersionRoundRunsAtATimeAndItsDateIsWrittenAsItStarts) {
    using namespace std::chrono_literals;
    FakeUriHandler handler("lumorafaketpa");
    TPAInfo app;
    app.deeplinkSchema = "lumorafaketpa";
    // The same app saved twice makes a round of two requests with a wait between them, which
    // leaves time to trigger a second round.
    LumUtility::SaveTPAInfo({app, app});
    SetNow(At(23, 59, 0));

    App::CollectTPAVersions();
    Settle();

    EXPECT_EQ(LastRequestDate(), "2024-03-15 23:59:00");
    EXPECT_EQ(handler.WaitForUris(1).size(), 1u);
    // A second round would add a timer of its own, so an unchanged count shows that the trigger
    // was ignored.
    const std::size_t timers = dispatcher.PendingTimerCount();
    // The next day's trigger comes while the round waits for its second app.
    RunUntil(At(23, 59, 0) + 90s);
    App::CollectTPAVersions();
    Settle();
    EXPECT_EQ(dispatcher.PendingTimerCount(), timers);
    EXPECT_EQ(LastRequestDate(), "2024-03-15 23:59:00");

    // At 00:01:00 the second app is asked and the round is over, so the next trigger starts a new
    // one and stores that time as its date.
    RunUntil(At(23, 59, 0) + 120s);
    EXPECT_EQ(handler.WaitForUris(2).size(), 2u);
    App::CollectTPAVersions();
    Settle();
    EXPECT_EQ(LastRequestDate(), "2024-03-16 00:01:00");
    EXPECT_EQ(handler.WaitForUris(3).size(), 3u);
    // At 00:03:00, two minutes after the second round began, its second app has been asked as
    // well, which makes four requests in all.
    RunUntil(At(23, 59, 0) + 240s);
    EXPECT_EQ(handler.WaitForUris(4).size(), 4u);
}

}  // namespace
}  // namespace lumora::testing

/*
 * Checks what a reload of the device configuration sets off: a token request for a new feed key
 * stamp, a rewrite of the business-time file, a package pass for a new app address and the
 * hand-over of pending configuration data. A test prepares the fake server's answer, starts a
 * reload, pumps the dispatcher until the task is done, then counts requests or log lines or reads
 * the file. The cases of a table share one fixture, so what one reload stores is the starting
 * point of the next and their order matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fakecms/SampleCustomer.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "player/ConfigurationUpdate.h"
#include "player/MainPageLogic.h"
#include "player/PlaybackFixture.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;
using namespace std::chrono_literals;

// An onboarded device whose server is the fake server with the sample customer.
class ConfigurationUpdateTest : public PlaybackFixture {
protected:
    ConfigurationUpdateTest() {
        server.SetCurrentToken("device-token");
        SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, server.BaseUrl());
        SettingsHelper::SaveLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN, std::string("device-token"));
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{101});
        SettingsHelper::AddSetting(C::CLIENT_GENERATED_DEVICE_IDENTIFIER, std::string("TESTDEVICE01"), false);
    }

    // The handler captures this fixture and counts into its member, so it has to leave the event
    // before the members are destroyed.
    ~ConfigurationUpdateTest() override { LumEventListner::FacebookTokenChanged().Remove(tokenChange); }

    // Runs one reload until it and the rewrite of the business-time file it starts are done.
    ConfigurationChange Update(bool isNewOnboarding) {
        // With the folder gone, the file found at the end can only come from a write made after
        // this point, not from an earlier reload.
        fs::remove_all(LumUtility::LocalFolder() / "BusinessTime");
        platform::Task<ConfigurationChange> task = UpdateDeviceConfiguration(isNewOnboarding);
        // The dispatcher is pumped inside the condition because parts of the reload are queued
        // there; sleeping alone would leave them waiting.
        EXPECT_TRUE(Eventually([&] {
            dispatcher.RunUntilIdle();
            return task.IsCompleted();
        }));
        EXPECT_TRUE(Eventually([] { return fs::exists(LumUtility::LocalFolder() / "BusinessTime" / "BusinessTime.txt"); }));
        return task.Result();
    }

    // Waits in real time (the work runs on the pool) until the condition holds.
    template <typename Condition>
    static bool Eventually(Condition condition) {
        // Allows about 10 s, 1000 steps of 10 ms, and returns as soon as the condition holds. The
        // check after the loop gives the last sleep its chance.
        for (int step = 0; step < 1000; ++step) {
            if (condition()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return condition();
    }

    void ServeFeedKeyStamp(const char* stamp) {
        Config config = fakecms::DeviceEndpoints::SampleConfig();
        config.facebookKeyUpdateTimestamp = stamp;
        device.SetConfig(config);
    }

    // Atomic because the event may be raised on a pool thread while the test thread reads the
    // count. It is declared before the subscription so that it exists when the handler is added.
    std::atomic<int> tokenChanges{0};
    EventSubscription tokenChange = LumEventListner::FacebookTokenChanged().Add([this] { ++tokenChanges; });
    // Has to stay above the device member, whose initialiser serves the sample customer on this
    // server.
    fakecms::FakeCmsServer server;
    fakecms::DeviceEndpoints device =
        fakecms::ServeSampleCustomer(server, std::chrono::year_month_day{std::chrono::year{2024} / 3 / 15});
    ScopedNetworkState network{std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{})};
};

TEST_F(ConfigurationUpdateTest, OnlyAChangedFeedKeyStampRequestsTheFacebookToken) {
    struct Case {
        const char* stamp;
        int tokenRequests;
    };
    // The first reload stores a stamp where there was none.
    const Case cases[] = {{"2024-01-01 00:00:00", 1}, {"2024-01-01 00:00:00", 1}, {"2024-02-01 00:00:00", 2}};
    // The expected numbers are running totals, as neither the counter nor the server's request
    // list is reset between cases: 1 after the first stamp, still 1 when it is repeated, 2 after
    // the February stamp.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.stamp);
        ServeFeedKeyStamp(item.stamp);

        const ConfigurationChange change = Update(false);

        EXPECT_EQ(change.after.feedKeyStamp, item.stamp);
        // Waits for the event first, since the token request may outlast the reload; the request
        // count below is then compared exactly.
        EXPECT_TRUE(Eventually([&] { return tokenChanges >= item.tokenRequests; }));
        EXPECT_EQ(server.RequestsTo("/facebook/access-token").size(), static_cast<std::size_t>(item.tokenRequests));
    }
}

TEST_F(ConfigurationUpdateTest, EveryReloadRewritesTheBusinessTimeFileAnsweredOrNot) {
    // The answered pass comes first. In the second one the configuration request gets a 500 and
    // the file has been deleted, yet it has to come back with the same start time of 07:00:00.
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "no answer");
        server.ClearFaults();
        if (!answered) server.Fail("GET", "/deviceConfig", fakecms::Fault::Status(500));
        fs::remove_all(LumUtility::LocalFolder() / "BusinessTime");

        Update(false);

        const auto businessTime = LumUtility::ReadJsonFromTextFile<json::Json>("BusinessTime.txt", "BusinessTime");
        // Ends the test here when the file can't be read, because the next line dereferences the
        // result.
        ASSERT_TRUE(businessTime);
        EXPECT_EQ(businessTime->value("startTime", ""), "07:00:00");
    }
}

TEST_F(ConfigurationUpdateTest, ANewTouchAddressOfAThirdPartyAppStartsItsPackagePass) {
    struct PageHost final : IMainPageHost {
        void NavigateToOnboarding() override {}
    };
    // One page logic serves the whole table, so each address is compared with what the case before
    // it left behind.
    const auto page =
        std::make_shared<MainPageLogic>(root, std::make_shared<PageHost>(), std::make_shared<ILayoutScheduleHost>());
    struct Case {
        const char* touchUrl;
        std::size_t passes;
    };
    // The same address again, and a web address, start no pass.
    const Case cases[] = {{"menuboard://launch", 1}, {"menuboard://launch", 1}, {"https://example.org/", 1},
                          {"otherapp://launch", 2}};
    // The passes are running totals too: the first app address gives 1, its repetition and the web
    // address leave it at 1, and the second app address brings it to 2.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.touchUrl);
        Config config = fakecms::DeviceEndpoints::SampleConfig();
        config.touchScreenWebViewUrl = item.touchUrl;
        device.SetConfig(config);
        platform::Task<bool> update = page->UpdateConfig(true, false);
        EXPECT_TRUE(Eventually([&] {
            dispatcher.RunUntilIdle();
            return update.IsCompleted();
        }));
        Settle();
        EXPECT_EQ(server.RequestsTo("/app-upgrade/tpa").size(), item.passes);
    }
}

TEST_F(ConfigurationUpdateTest, ChangedPanelTimesOrANewOnboardingHandThePendingConfigurationDataOn) {
    struct Case {
        const char* name;
        const char* panelOnTime;
        bool isNewOnboarding;
        bool pending;
    };
    // The first row counts as a change although 07:00:00 is the usual sample time, because no
    // panel times have been stored before it. The third row repeats the same times, so its
    // hand-over comes from the onboarding flag alone.
    const Case cases[] = {
        {"first configuration", "07:00:00", false, true},
        {"unchanged", "07:00:00", false, false},
        {"unchanged, new onboarding", "07:00:00", true, true},
        {"panel on time moved", "06:30:00", false, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        Config config = fakecms::DeviceEndpoints::SampleConfig();
        config.panelOnTime = item.panelOnTime;
        device.SetConfig(config);
        // Taken anew in each case, so that the check below measures the lines this reload adds and
        // not those of earlier rows.
        const std::size_t before = logs->Count("PendingConfigCollection called with parameters => configUpdate: True");

        const ConfigurationChange change = Update(item.isNewOnboarding);
        Settle();

        // Pending data and changed times differ in the onboarding row: there the hand-over is
        // expected (pending is true) while the times are reported as unchanged (true and not true
        // gives false).
        EXPECT_EQ(change.PanelTimesChanged(), item.pending && !item.isNewOnboarding);
        EXPECT_EQ(logs->Count("PendingConfigCollection called with parameters => configUpdate: True"),
                  before + (item.pending ? 1 : 0));
    }
}

}  // namespace
}  // namespace lumora::testing

/*
 * Runs App's background operations against a fake server: the sync, the configuration refresh and
 * the login of an inactive device. Each goes through Finish, which moves virtual time until the
 * task and the downloads it started are done; the tests then compare files, settings, requests and
 * log lines. The cases of one test share the server and the stored settings, so each loop first
 * undoes what the case before it left.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/DownloadingHelper.h"
#include "fakecms/SampleCustomer.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "platform/CompanionLauncher.h"
#include "player/App.h"
#include "player/SampleDeviceFixture.h"
#include "server/TransportLimits.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;
using namespace std::chrono_literals;

class AppBackgroundWorkTest : public SampleDeviceFixture {
protected:
    ~AppBackgroundWorkTest() override {
        // Stops the progress reports before settling. The companion is a process of its own and
        // may still be working in the content folder, so the destructor waits for it as well.
        DownloadingHelper::DownloadIntermediateProgressStop();
        Settle();
        platform::CompanionLauncher::WaitUntilNoneRuns(std::chrono::seconds(60));
    }

    // Runs the UI thread, a virtual second at a time, until the task and the batch it started are done.
    void Finish(platform::Task<void>&& task) {
        dispatcher.RunUntilIdle();
        // The task may complete while its downloads still run, hence both conditions. The limit of
        // 600 virtual seconds turns an operation that never ends into a failed assertion instead
        // of an endless loop.
        for (int second = 0; second < 600 && (!task.IsCompleted() || DownloadingHelper::IsDownloadingInProgress);
             ++second)
            dispatcher.AdvanceBy(1s);
        // Guards Result() below. A failed ASSERT leaves only this helper, and the calling test
        // goes on.
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_NO_THROW(task.Result());
        Settle();
    }

    static bool HasMedia(const char* contentId) {
        return fs::exists(LumUtility::LocalFolder() / "Content" / contentId);
    }
};

TEST_F(AppBackgroundWorkTest, ASyncFetchesTheMediaFromTheLocalServerWhenItAnswersElseDownloadsThem) {
    // Without a schedule there is nothing to fetch, so the last two fields are both false. With
    // one, exactly one of them is true: either the local server is asked to fetch the media or the
    // device downloads them itself.
    struct Case {
        const char* name;
        bool localServer;
        bool scheduleAnswered;
        bool fetchedByLocalServer;
        bool downloaded;
    };
    const Case cases[] = {
        {"no schedule", false, false, false, false},
        {"cloud server only", false, true, false, true},
        {"local server", true, true, true, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The companion converts the downloaded documents inside the content folder.
        ASSERT_TRUE(platform::CompanionLauncher::WaitUntilNoneRuns(60s));
        // Files of the case before would otherwise pass for the result of this one.
        for (const char* folder : {"ScheduleJson", "Content"}) fs::remove_all(LumUtility::LocalFolder() / folder);
        server.ClearRequests();
        server.ClearFaults();
        if (!item.scheduleAnswered) server.Fail("GET", "/schedule/101", fakecms::Fault::Status(500));
        if (item.localServer) {
            // The fake server plays the local server too, so the two roles are told apart by path:
            // "/fetch-files" for the local one and "/media/" for downloads.
            SettingsHelper::AddSetting(C::SETTING_LOCAL_SERVER_IP_KEY, server.HostAndPort(), true);
        } else {
            SettingsHelper::RemoveSetting(C::SETTING_LOCAL_SERVER_IP_KEY, true);
        }

        Finish(App::PerformSync(false));

        EXPECT_EQ(fs::exists(LumUtility::LocalFolder() / "ScheduleJson" / "Schedule.txt"), item.scheduleAnswered);
        EXPECT_EQ(server.RequestsTo("/fetch-files").size(), item.fetchedByLocalServer ? 1u : 0u);
        EXPECT_EQ(!server.RequestsTo("/media/101").empty(), item.downloaded);
        // When the local server is asked, the device's own content folders stay absent.
        for (const char* id : {"101", "102", "104", "106"}) EXPECT_EQ(HasMedia(id), item.downloaded) << id;
    }
}

TEST_F(AppBackgroundWorkTest, ALayoutThatKeepsFailingLetsTheRestPlayAndFailsTheSyncUntilItIsFetched) {
    // Content 104 comes with layout 12, so it is the one missing below while 101, 102 and 106 are
    // fetched.
    server.Fail("GET", "/layout/device/12", fakecms::Fault::Status(500));

    Finish(App::PerformSync(false));

    EXPECT_TRUE(fs::exists(LumUtility::LocalFolder() / "ScheduleJson" / "Schedule.txt"));
    EXPECT_FALSE(fs::exists(LumUtility::LocalFolder() / "LayoutJson" / "Layout_12.txt"));
    for (const char* id : {"101", "102", "106"}) EXPECT_TRUE(HasMedia(id)) << id;
    EXPECT_FALSE(HasMedia("104"));
    EXPECT_EQ(Stored(C::DOWNLOAD_IS_LAST_SYNC_FAILED), "True");

    // The folders are kept this time: the second sync has to add what was missing and take back
    // the failed mark.
    server.ClearFaults();
    Finish(App::PerformSync(false));

    EXPECT_TRUE(HasMedia("104"));
    EXPECT_EQ(Stored(C::DOWNLOAD_IS_LAST_SYNC_FAILED), "False");
}

TEST_F(AppBackgroundWorkTest, AConfigurationRefreshStoresWhatTheServerSentAndRewritesTheBusinessTimes) {
    // The panelOnTime here is the start time expected in the business times file. It is 09:00:00
    // while no answer has been stored and 06:30:00 once the server's configuration has arrived.
    struct Case {
        const char* name;
        bool answered;
        const char* panelOnTime;
    };
    // The unanswered case has to come first, since the answered one stores a setting that would
    // remain.
    const Case cases[] = {{"no answer", false, "09:00:00"}, {"answered", true, "06:30:00"}};
    Config config = fakecms::DeviceEndpoints::SampleConfig();
    config.panelOnTime = "06:30:00";
    device.SetConfig(config);
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        server.ClearFaults();
        if (!item.answered) server.Fail("GET", "/deviceConfig", fakecms::Fault::Status(500));
        // The log keeps growing over the cases, so the line is counted before and after. One more
        // is expected whether or not the server answered.
        const std::size_t recorded = logs->Count("PendingConfigCollection called with parameters => configUpdate: True");

        Finish(App::UpdateConfigInBackground());

        EXPECT_EQ(platform::ToText(SettingsHelper::ReadSetting("panelOnTime", false)),
                  item.answered ? "06:30:00" : "");
        // The file exists even without an answer, so the refresh writes it in both cases.
        const auto businessTime = LumUtility::ReadJsonFromTextFile<json::Json>("BusinessTime.txt", "BusinessTime");
        ASSERT_TRUE(businessTime);
        EXPECT_EQ(businessTime->at("startTime"), item.panelOnTime);
        EXPECT_EQ(logs->Count("PendingConfigCollection called with parameters => configUpdate: True"), recorded + 1);
    }
}

TEST_F(AppBackgroundWorkTest, AnInactiveDeviceLogsInAgainEvery110MinutesAndHearsWhenItIsAccepted) {
    // The virtual clock stands at 11:00, so a check at 09:20 is 100 minutes old and too recent,
    // while one at 09:10 is exactly 110 minutes old and already due. A refused login still counts
    // as a check and renews the stored time. With the server away no login is recorded and the
    // stored time stays as it was.
    struct Case {
        const char* name;
        std::optional<std::string> lastCheck;
        bool serverAnswers;
        std::optional<std::int32_t> refusalCode;
        bool logsIn;
        bool accepted;
    };
    const Case cases[] = {
        {"never checked", std::nullopt, true, std::nullopt, true, true},
        {"checked 100 minutes ago", "2024-03-15 09:20:00", true, std::nullopt, false, false},
        {"checked 110 minutes ago", "2024-03-15 09:10:00", true, std::nullopt, true, true},
        {"checked in an older form", "09:10:00", true, std::nullopt, true, true},
        {"still refused", "2024-03-15 08:00:00", true, 2, true, false},
        {"server away", std::nullopt, false, std::nullopt, false, false},
    };
    std::vector<std::optional<std::int32_t>> codes;
    const EventSubscription subscription = LumEventListner::AuthenticationStatusChanged().Add(
        [&codes](const UnauthorizedEventArgs& e) { codes.push_back(e.UnauthorizedCode); });
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Set again for each case, because an accepted login clears it.
        SettingsHelper::SaveLocalStorageValue(C::APP_NOT_ACTIVE, true);
        if (item.lastCheck) {
            SettingsHelper::SaveLocalStorageValue(C::SETTING_LAST_ACTIVE_CHECK_DATE, *item.lastCheck);
        } else {
            SettingsHelper::RemoveLocalStorageKey(C::SETTING_LAST_ACTIVE_CHECK_DATE);
        }
        fakecms::FakeDevice refused = server.Device();
        // An empty code also takes back the refusal of an earlier case.
        refused.refusalCode = item.refusalCode;
        server.SetDevice(refused);
        server.SetAway(!item.serverAnswers);
        server.ClearRequests();
        // Emptied after the preparation, so only events raised by the check itself are compared.
        codes.clear();

        Finish(App::CheckForActive());

        EXPECT_EQ(server.RequestsTo("/device/login").size(), item.logsIn ? 1u : 0u);
        // An accepted login raises the event once with 200; a refused or skipped one raises none.
        EXPECT_EQ(codes, item.accepted ? std::vector<std::optional<std::int32_t>>{200}
                                       : std::vector<std::optional<std::int32_t>>{});
        EXPECT_EQ(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::APP_NOT_ACTIVE)), !item.accepted);
        EXPECT_EQ(Stored(C::SETTING_LAST_ACTIVE_CHECK_DATE),
                  item.logsIn ? "2024-03-15 11:00:00" : item.lastCheck.value_or(""));
    }
    // The event is reached through a static function and outlives the test, while the handler
    // refers to the local list, so it has to be removed here.
    LumEventListner::AuthenticationStatusChanged().Remove(subscription);
}

}  // namespace
}  // namespace lumora::testing

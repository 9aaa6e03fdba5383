/*
 * Drives ReportingTimers on a manual clock against a fake server and a real SQLite store. The
 * fixture sets the local time to 11:00 on Friday 15 March 2024, writes the interval settings and
 * creates the timers; each test then arms or stops them, moves the virtual time and looks at the
 * intervals, the requests the server received or the stored rows. Settings, local storage and
 * database outlive a single ReportingTimers object, which the restart tests use to play a second
 * run. Settings have to be written before the timers are armed, as arming is what reads them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "fakecms/FakeCmsServer.h"
#include "fakecms/ReportEndpoints.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "platform/ManualDispatcher.h"
#include "player/CleanStopRecords.h"
#include "player/ReportingTimers.h"
#include "records/ContentPlayBackManager.h"
#include "records/DatabaseLogSink.h"
#include "records/DeviceOnOffManager.h"
#include "records/SQLiteHelper.h"
#include "server/TransportLimits.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

using namespace std::chrono;
using C = LumConstants;
using Upload = ReportingTimers::Upload;

// Member order matters: the dispatcher is installed as the current one before the timers are
// created, and the report endpoints are built on a server that already exists. Destruction runs
// the other way round.
class ReportingTimersTest : public ::testing::Test {
protected:
    ReportingTimersTest() {
        SetNow(11, 0);
        InstallDatabaseLogSink();
        SQLiteHelper::Initialize();
        SettingsHelper::SaveLocalStorageValue("APIBaseURL", server.BaseUrl());
        SettingsHelper::SaveLocalStorageValue("SeverDeviceAuthToken", std::string("device-token"));
        server.SetCurrentToken("device-token");
        // The values are plain numbers in text form; the unit depends on the setting. "5" becomes
        // 5 seconds for the panel status but 5 minutes for the device errors.
        Configure({{C::SETTING_FREQUENCY_OF_PANEL_STATUS_UPDATE_KEY, "5"},
                   {C::SETTING_FREQUENCY_OF_SNAPSHOTS_UPDATE_KEY, "60"},
                   {C::SETTING_ERROR_UPDATE_INTERVAL_TIME_KEY, "5"},
                   {C::SETTING_FREQUENCY_OF_DATA_COLLECTION_UPDATE_KEY, "30"},
                   {C::SETTING_FREQUENCY_OF_CONTENT_PLAYBACK_UPDATE_KEY, "120"},
                   {C::SETTING_LOG_UPDATE_INTERVAL_TIME_KEY, "15"}});
    }
    ~ReportingTimersTest() override {
        // The timers go first, then the work they had queued is run and the log is drained. Only
        // after that is the sink taken out, so that late log entries still find it.
        timers.reset();
        dispatcher.RunUntilIdle();
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    // Changes hour and minute but stays on 15 March 2024, so calling it after the clock has passed
    // midnight puts the date back as well.
    void SetNow(int hour, int minute) {
        dispatcher.VirtualClock().SetLocalNow(
            platform::LocalTime{local_days{2024y / March / 15}.time_since_epoch() + hours{hour} + minutes{minute}});
    }
    static void Configure(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [key, value] : values) SettingsHelper::AddSetting(key, std::string(value), false);
    }
    // Runs what is ready without advancing the virtual time itself; a task that waits for a timer
    // needs AdvanceBy from the test.
    void Run(platform::Task<void> task) {
        dispatcher.RunUntilIdle();
        task.Result();
    }
    std::size_t Requests(const std::string& path) const { return server.RequestsTo(path).size(); }
    // The row has no end time and is marked as playing, which is the state an interrupted run
    // leaves behind. The start is in Unix milliseconds.
    static void AddOpenRow(std::int64_t start) {
        LumContentPlayBackReport open;
        open.startTimeOfCampaign = start;
        open.planogramId = 5;
        open.campaignId = 11;
        open.contentId = 101;
        open.playbackStatus = "YES";
        open.CurrentlyPlaying = true;
        ContentPlayBackManager::AddContentPlayBack(open);
    }

    testing::TestAppContext context;
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher scopedDispatcher{dispatcher};
    HttpHelper::ScopedTransportLimits limits{HttpHelper::TransportLimits{milliseconds{1500}, milliseconds{300}, milliseconds{300}, {}}};
    ScopedNetworkState network{std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{})};
    fakecms::FakeCmsServer server;
    fakecms::ReportEndpoints reports{server};
    std::shared_ptr<ReportingTimers> timers = std::make_shared<ReportingTimers>();
};

// Four uploads count in seconds, the device errors and the log in minutes. Sampling of the panel
// status must run along with its upload.
TEST_F(ReportingTimersTest, InsidePanelTimeEachTimerRunsAtItsConfiguredIntervalAndUnit) {
    Run(timers->InitializeReportingTimers());

    EXPECT_EQ(timers->UploadInterval(Upload::PanelStatus), seconds{5});
    EXPECT_EQ(timers->UploadInterval(Upload::Snapshots), seconds{60});
    EXPECT_EQ(timers->UploadInterval(Upload::DeviceError), minutes{5});
    EXPECT_EQ(timers->UploadInterval(Upload::DataCollection), seconds{30});
    EXPECT_EQ(timers->UploadInterval(Upload::ContentPlayback), seconds{120});
    EXPECT_EQ(timers->UploadInterval(Upload::Log), minutes{15});
    EXPECT_TRUE(timers->IsPanelStatusCollectionRunning());
}

TEST_F(ReportingTimersTest, AnUnusableIntervalStopsOnlyItsTimerAndAHugeOneIsCut) {
    // Zero, negative, empty, non-numeric and partly numeric text: "5 min" must not be read as 5.
    const char* unusable[] = {"0", "-3", "", "abc", "5 min"};
    for (const char* value : unusable) {
        SCOPED_TRACE(value);
        Configure({{C::SETTING_ERROR_UPDATE_INTERVAL_TIME_KEY, value},
                   {C::SETTING_LOG_UPDATE_INTERVAL_TIME_KEY, "99999999999999999999"}});
        Run(timers->SetReportingTimers());

        EXPECT_FALSE(timers->UploadInterval(Upload::DeviceError));
        // The value has twenty digits and is cut to the largest 32-bit number of milliseconds,
        // 2,147,483,647, or a little under 25 days, instead of overflowing.
        EXPECT_EQ(timers->UploadInterval(Upload::Log), milliseconds{std::numeric_limits<std::int32_t>::max()});
        EXPECT_EQ(timers->UploadInterval(Upload::PanelStatus), seconds{5});
    }
    // A missing setting must behave like an unusable one; no built-in interval steps in.
    SettingsHelper::RemoveSetting(C::SETTING_ERROR_UPDATE_INTERVAL_TIME_KEY, false);
    Run(timers->SetReportingTimers());
    EXPECT_FALSE(timers->UploadInterval(Upload::DeviceError));
}

TEST_F(ReportingTimersTest, ArmingAgainRestartsTheInterval) {
    Run(timers->SetReportingTimers());
    dispatcher.AdvanceBy(seconds{30});
    EXPECT_EQ(Requests("/dataCollection/v2"), 1u);

    // Armed again at 50 s, the 30 s interval starts over. The old timer would have fired at 60 s,
    // yet at 79 s there is still one request; the second comes at 80 s.
    dispatcher.AdvanceBy(seconds{20});
    Run(timers->SetReportingTimers());
    dispatcher.AdvanceBy(seconds{29});
    EXPECT_EQ(Requests("/dataCollection/v2"), 1u);
    dispatcher.AdvanceBy(seconds{1});
    EXPECT_EQ(Requests("/dataCollection/v2"), 2u);
}

TEST_F(ReportingTimersTest, OutsidePanelTimeEverythingIsDroppedAndCreatedAgainAtTheNextOnTime) {
    // The timers are armed inside panel time first, so that there is something to drop when 23:00
    // is found to be outside it.
    Run(timers->SetReportingTimers());
    SetNow(23, 0);
    Run(timers->InitializeReportingTimers());

    for (const Upload upload : {Upload::PanelStatus, Upload::Snapshots, Upload::DeviceError, Upload::DataCollection,
                                Upload::ContentPlayback, Upload::Log})
        EXPECT_FALSE(timers->UploadInterval(upload));
    EXPECT_FALSE(timers->IsPanelStatusCollectionRunning());
    dispatcher.AdvanceBy(hours{1});
    // No request at all may have arrived, which also shows that arming by itself uploads nothing
    // before the first interval has passed.
    EXPECT_TRUE(server.Requests().empty());

    SetNow(9, 30);
    Run(timers->InitializeReportingTimers());
    EXPECT_EQ(timers->UploadInterval(Upload::Log), minutes{15});
}

TEST_F(ReportingTimersTest, AnInactiveDeviceInsidePanelTimeChangesNothing) {
    Run(timers->SetReportingTimers());
    SettingsHelper::SaveLocalStorageValue(C::APP_NOT_ACTIVE, true);
    // With "0" an arming that took effect would drop the panel status timer. That it keeps its 5
    // seconds proves that the inactive device left everything as it was.
    Configure({{C::SETTING_FREQUENCY_OF_PANEL_STATUS_UPDATE_KEY, "0"}});

    Run(timers->SetReportingTimers());

    EXPECT_EQ(timers->UploadInterval(Upload::PanelStatus), seconds{5});
}

TEST_F(ReportingTimersTest, AStatusWindowOutsidePanelTimeSamplesUntilItsThirtyMinutesEnd) {
    SetNow(23, 0);
    // Opening the window sends a first status at once, without waiting for an interval, even
    // though 23:00 is outside panel time.
    timers->HandleStartSendingDeviceAndPanelStatus();
    dispatcher.RunUntilIdle();
    EXPECT_TRUE(timers->IsPanelStatusCollectionRunning());
    EXPECT_EQ(Requests("/dataCollection/v2"), 1u);

    dispatcher.AdvanceBy(minutes{20});
    // A second start replaces the end of the window. Opened at 0 and again at 20 minutes, it is
    // still open at 49 minutes, past the first end at 30, and closes at 50. The stored flag has to
    // follow the window both times.
    timers->HandleStartSendingDeviceAndPanelStatus();
    dispatcher.AdvanceBy(minutes{29});
    EXPECT_TRUE(timers->IsPanelStatusCollectionRunning());
    EXPECT_TRUE(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::APP_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS)));

    dispatcher.AdvanceBy(minutes{1});
    EXPECT_FALSE(timers->IsPanelStatusCollectionRunning());
    EXPECT_FALSE(timers->IsStopSendDeviceAndPanelStatusRunning());
    EXPECT_FALSE(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::APP_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS)));
}

// Two reasons can keep the sampling alive: panel time and an open status window. It may stop only
// when neither holds, so both orders of ending them are tried here.
TEST_F(ReportingTimersTest, ClosingTheWindowInsidePanelTimeKeepsTheSamplingAndPanelOffKeepsItWhileOpen) {
    Run(timers->SetReportingTimers());
    timers->HandleStartSendingDeviceAndPanelStatus();
    timers->HandleStopSendingDeviceAndPanelStatus();
    EXPECT_TRUE(timers->IsPanelStatusCollectionRunning());

    timers->HandleStartSendingDeviceAndPanelStatus();
    SetNow(23, 0);
    // Panel time is over but the window is still open, so the sampling stays until the window is
    // closed two lines below.
    Run(timers->StopReportingTimers(true));
    EXPECT_TRUE(timers->IsPanelStatusCollectionRunning());
    timers->HandleStopSendingDeviceAndPanelStatus();
    EXPECT_FALSE(timers->IsPanelStatusCollectionRunning());
}

TEST_F(ReportingTimersTest, TheDownloadProgressWindowEndsByItselfOrByRemoval) {
    timers->AddTimerToStopContinuousReporting(23);
    EXPECT_TRUE(timers->IsStopSendDownloadProgressRunning());
    // The number need not match the one the window was opened with: removing with 24 ends a window
    // added with 23.
    timers->RemoveTimerToStopContinuousReporting(24);
    EXPECT_FALSE(timers->IsStopSendDownloadProgressRunning());

    timers->AddTimerToStopContinuousReporting(23);
    // Adding a second time must not leave a second window behind; 30 minutes later none is
    // running.
    timers->AddTimerToStopContinuousReporting(7);
    dispatcher.AdvanceBy(minutes{30});
    EXPECT_FALSE(timers->IsStopSendDownloadProgressRunning());
}

TEST_F(ReportingTimersTest, TheAtLoadProcessingClosesThePreviousRunBeforeTheFirstHeartbeatWrites) {
    // The previous run started at 08:00:00 and was last known alive at 10:30:00. It has no close
    // time, so its end must be worked out from that last check.
    SQLiteHelper::ExecuteCommand("INSERT INTO DeviceOnOffTime (startTime, lastCheckTime) VALUES (?, ?)",
                                 {std::string("2024-03-15 08:00:00"), std::string("2024-03-15 10:30:00")});
    // This is 08:00:00 on the same day, the start of the previous period, in Unix milliseconds.
    AddOpenRow(1'710'489'600'000);

    // Both start before either has run: the heartbeat must not refresh the stale period.
    platform::Task<void> atLoad = timers->ProcessOnOffAtLoad();
    platform::Task<void> heartbeat = timers->SetOnOffTimer();
    Run(std::move(atLoad));
    dispatcher.RunUntilIdle();

    // A heartbeat that ran first would move the old lastCheckTime to 11:00:00, and the half hour
    // of downtime would be lost.
    const auto periods = DeviceOnOffManager::GetDeviceOnOff();
    ASSERT_EQ(periods.size(), 1u) << "the closed period was replayed and removed";
    EXPECT_EQ(periods[0].startTime, "2024-03-15 11:00:00");
    const auto closed = ContentPlayBackManager::GetContentPlayBack();
    ASSERT_EQ(closed.size(), 1u);
    // Closed at the last heartbeat plus 10 seconds.
    EXPECT_EQ(closed[0].endTimeOfCampaign, 1'710'498'610'000);
    // The downtime runs from the end given to the row, 10:30:10, to the start of the new run,
    // 11:00:00, so the two records meet without a gap or an overlap.
    const auto down = ContentPlayBackManager::GetContentPlayBackError();
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].startTimeOfFailure, 1'710'498'610'000);
    EXPECT_EQ(down[0].endTimeOfFailure, 1'710'500'400'000);
    EXPECT_EQ(down[0].reasonForFailure, "Media player down");
    EXPECT_TRUE(timers->IsOnOffTimerRunning());

    // The heartbeat writes the current time into the new period; a later run would take it as the
    // last sign of life.
    dispatcher.AdvanceBy(seconds{15});
    EXPECT_EQ(DeviceOnOffManager::GetDeviceOnOff().at(0).lastCheckTime, "2024-03-15 11:00:15");
    SetNow(23, 0);
    Run(timers->StopReportingTimers(true));
    EXPECT_FALSE(timers->IsOnOffTimerRunning());
}

// Adds what is needed to play a second run on the data of the first. Moments are given to the
// second, since the cases turn on gaps of 5 to 20 seconds.
class ReportingTimersRestartTest : public ReportingTimersTest {
protected:
    static platform::LocalTime At(int hour, int minute, int second) {
        return platform::LocalTime{local_days{2024y / March / 15}.time_since_epoch() + hours{hour} + minutes{minute} +
                                   seconds{second}};
    }
    static std::int64_t Unix(platform::LocalTime moment) { return LumUtility::GetUnixTimeStamp(moment, true); }
    void SetNowAt(platform::LocalTime moment) { dispatcher.VirtualClock().SetLocalNow(moment); }
    // The start-up of a new run.
    void Restart() {
        // Only the timers object is new. Database and settings are kept, so the load processing
        // finds what the earlier run left there.
        timers = std::make_shared<ReportingTimers>();
        Run(timers->ProcessOnOffAtLoad());
        dispatcher.RunUntilIdle();
    }
    // A playback row without an end counts as ending at 0 and so fails too: after a restart no row
    // may be left open. An error row without an end passes only if its start is missing as well.
    static void ExpectNoRowEndsBeforeItStarts() {
        for (const auto& row : ContentPlayBackManager::GetContentPlayBack())
            EXPECT_GE(row.endTimeOfCampaign.value_or(0), row.startTimeOfCampaign);
        for (const auto& row : ContentPlayBackManager::GetContentPlayBackError())
            EXPECT_GE(row.endTimeOfFailure.value_or(0), row.startTimeOfFailure.value_or(0)) << row.reasonForFailure;
    }
};

TEST_F(ReportingTimersRestartTest, ACleanStopEndsItsRowsAndPeriodAtTheStopSoTheRestartGuessesNothing) {
    // The first start opens the period that the clean stop is to close.
    Restart();
    AddOpenRow(Unix(At(11, 19, 50)));
    SetNowAt(At(11, 20, 0));

    // The stop writes the true end, 11:20:00, into both the row and the period. A restart that
    // found no close time would have to estimate one from the last heartbeat.
    CleanStopRecords::Write();
    dispatcher.RunUntilIdle();

    ASSERT_EQ(ContentPlayBackManager::GetContentPlayBack().size(), 1u);
    EXPECT_EQ(ContentPlayBackManager::GetContentPlayBack()[0].endTimeOfCampaign, Unix(At(11, 20, 0)));
    EXPECT_EQ(DeviceOnOffManager::GetDeviceOnOff().back().closeTime, "2024-03-15 11:20:00");

    SetNowAt(At(11, 20, 10));
    Restart();

    EXPECT_EQ(ContentPlayBackManager::GetContentPlayBack()[0].endTimeOfCampaign, Unix(At(11, 20, 0)));
    const auto errors = ContentPlayBackManager::GetContentPlayBackError();
    // The entry is looked up by its start, as the list may hold other errors too. The player was
    // down from the stop at 11:20:00 until the restart at 11:20:10.
    const auto down = std::ranges::find(errors, std::optional(Unix(At(11, 20, 0))),
                                        &LumContentPlayBackErrorReport::startTimeOfFailure);
    ASSERT_NE(down, errors.end());
    EXPECT_EQ(down->endTimeOfFailure, Unix(At(11, 20, 10)));
    EXPECT_EQ(down->reasonForFailure, "Media player down");
    ExpectNoRowEndsBeforeItStarts();
    const auto periods = DeviceOnOffManager::GetDeviceOnOff();
    ASSERT_FALSE(periods.empty());
    EXPECT_EQ(periods.back().startTime, "2024-03-15 11:20:10");
    // The new run has its own period, still open, so its close time is empty.
    EXPECT_EQ(periods.back().closeTime, "");
}

TEST_F(ReportingTimersRestartTest, ARestartRightAfterAKillEndsNoRowBeforeItStarts) {
    // A kill leaves no close time, only the last check at 11:19:55, five seconds after the row
    // below started. The end estimated from that check must not fall before 11:19:50.
    SQLiteHelper::ExecuteCommand("INSERT INTO DeviceOnOffTime (startTime, lastCheckTime) VALUES (?, ?)",
                                 {std::string("2024-03-15 11:00:00"), std::string("2024-03-15 11:19:55")});
    AddOpenRow(Unix(At(11, 19, 50)));
    SetNowAt(At(11, 20, 10));

    Restart();

    ASSERT_EQ(ContentPlayBackManager::GetContentPlayBack().size(), 1u);
    EXPECT_TRUE(ContentPlayBackManager::GetContentPlayBack()[0].endTimeOfCampaign.has_value());
    ExpectNoRowEndsBeforeItStarts();
}

TEST_F(ReportingTimersTest, PanelTimesClearTheScreenAtOffAndResumeAtTheNextWorkingDaysOn) {
    // Friday the 15th is followed by a day off, so the next panel-on is Sunday the 17th. The
    // uploads set to "0" stay out of the long advance; the log upload is kept to show that it
    // stops and returns.
    Configure({{C::SETTING_PANEL_ON_TIME_KEY, "09:00:00"}, {C::SETTING_PANEL_OFF_TIME_KEY, "22:00:00"},
               {C::SETTING_WEEK_OFF_KEY, "SAT"}, {C::SETTING_FREQUENCY_OF_PANEL_STATUS_UPDATE_KEY, "0"},
               {C::SETTING_FREQUENCY_OF_DATA_COLLECTION_UPDATE_KEY, "0"},
               {C::SETTING_FREQUENCY_OF_CONTENT_PLAYBACK_UPDATE_KEY, "0"}, {C::SETTING_ERROR_UPDATE_INTERVAL_TIME_KEY, "0"}});
    SetNow(21, 0);
    int cleared = 0;
    int resumed = 0;
    // The first callback clears the screen, the second resumes playback; here they only count.
    timers->SetPlaybackControl([&] { ++cleared; }, [&]() -> platform::Task<void> {
        ++resumed;
        co_return;
    });

    Run(timers->InitializeReportingTimers());
    const auto day = [](int d, int h) {
        return platform::LocalTime{local_days{2024y / March / d}.time_since_epoch() + hours{h}};
    };
    EXPECT_EQ(timers->PanelOffMoment(), day(15, 22));
    EXPECT_EQ(timers->NextPanelOnMoment(), day(17, 9));

    // At exactly 22:00:00 the screen is not cleared yet; it must be within the 3.1 seconds that
    // follow.
    dispatcher.AdvanceBy(hours{1});
    EXPECT_EQ(cleared, 0);
    dispatcher.AdvanceBy(milliseconds{100});
    dispatcher.AdvanceBy(seconds{3});
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(timers->UploadInterval(Upload::Log));
    EXPECT_FALSE(timers->IsOnOffTimerRunning());
    EXPECT_FALSE(timers->PanelOffMoment());

    // From 22:00 on Friday to 09:00 on Sunday is 35 hours. Taking off the 3.1 seconds already
    // spent lands exactly on 09:00:00, when playback has not resumed yet; 100 ms later it has.
    dispatcher.AdvanceBy(hours{35} - seconds{3} - milliseconds{100});
    EXPECT_EQ(resumed, 0);
    dispatcher.AdvanceBy(milliseconds{100});
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(timers->UploadInterval(Upload::Log), minutes{15});
    EXPECT_TRUE(timers->IsOnOffTimerRunning());
    EXPECT_EQ(timers->PanelOffMoment(), day(17, 22));
    EXPECT_EQ(timers->NextPanelOnMoment(), day(18, 9));
}

TEST_F(ReportingTimersTest, AfterAZoneChangeThePanelOffComesAtItsMomentOfTheNewLocalTime) {
    Configure({{C::SETTING_PANEL_ON_TIME_KEY, "09:00:00"}, {C::SETTING_PANEL_OFF_TIME_KEY, "22:00:00"},
               {C::SETTING_FREQUENCY_OF_PANEL_STATUS_UPDATE_KEY, "0"}, {C::SETTING_FREQUENCY_OF_SNAPSHOTS_UPDATE_KEY, "0"},
               {C::SETTING_FREQUENCY_OF_DATA_COLLECTION_UPDATE_KEY, "0"},
               {C::SETTING_FREQUENCY_OF_CONTENT_PLAYBACK_UPDATE_KEY, "0"}, {C::SETTING_ERROR_UPDATE_INTERVAL_TIME_KEY, "0"},
               {C::SETTING_LOG_UPDATE_INTERVAL_TIME_KEY, "0"}});
    for (const minutes shift : {minutes{30}, minutes{-60}}) {
        SCOPED_TRACE(shift.count());
        // The pass before left its own offset behind, so it is put back to zero before the local
        // time is set.
        dispatcher.VirtualClock().SetUtcOffset(seconds{0});
        SetNow(21, 0);
        int cleared = 0;
        timers = std::make_shared<ReportingTimers>();
        timers->SetPlaybackControl([&] { ++cleared; }, [] () -> platform::Task<void> { co_return; });
        Run(timers->InitializeReportingTimers());

        dispatcher.VirtualClock().SetUtcOffset(shift);
        timers->ReplanPanelTimes();
        // Off is one hour away at 21:00. With +30 minutes the local time becomes 21:30 and 30
        // minutes remain; with -60 it becomes 20:00 and two hours remain. The checks sit one
        // second before that moment and two seconds after it.
        const auto wait = hours{1} - shift + milliseconds{100};
        dispatcher.AdvanceBy(wait - seconds{1});
        EXPECT_EQ(cleared, 0);
        dispatcher.AdvanceBy(seconds{3});
        EXPECT_EQ(cleared, 1);
        Run(timers->StopReportingTimers(false));
    }
}

TEST_F(ReportingTimersTest, TheOffTimerStopsAtTheMidnightThatStartsAnOffDay) {
    // No off time is configured here. On Friday at 23:00 the coming day off is what limits the
    // panel time, so the off moment is 00:00 on Saturday the 16th.
    Configure({{C::SETTING_WEEK_OFF_KEY, "SAT"}});
    SetNow(23, 0);
    timers->SetPanelOffTimer();
    EXPECT_EQ(timers->PanelOffMoment(), platform::LocalTime{local_days{2024y / March / 16}.time_since_epoch()});
}

}  // namespace
TEST_F(ReportingTimersTest, EachPanelOnSetsThePushChannelUpAgain) {
    Configure({{C::SETTING_PANEL_ON_TIME_KEY, "09:00:00"}, {C::SETTING_PANEL_OFF_TIME_KEY, "22:00:00"}});
    SetNow(23, 0);
    int renewals = 0;
    timers->SetPushChannelRenewal([&renewals]() -> platform::Task<void> {
        ++renewals;
        co_return;
    });

    Run(timers->InitializeReportingTimers());
    // Ten hours after 23:00 it is exactly 09:00:00 on the next day, and the renewal is still to
    // come; it runs once within the next 100 ms.
    dispatcher.AdvanceBy(hours{10});
    EXPECT_EQ(renewals, 0);
    dispatcher.AdvanceBy(milliseconds{100});
    dispatcher.RunUntilIdle();
    EXPECT_EQ(renewals, 1);
}

}  // namespace lumora

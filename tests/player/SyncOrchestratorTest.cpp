/*
 * Runs whole synchronisations of SyncOrchestrator against a fake server and checks stored files,
 * downloads, the layout shown and the number of schedule requests. The fixture connects an
 * onboarded device, a schedule machine and the orchestrator; a test starts a task and lets Finish
 * move the virtual time until task, download batch and pending resync are done. Faults, replaced
 * catalogs and resyncs asked for in the middle of a batch make up the harder cases. The download
 * flags and events are shared static state, so handlers that a test adds are removed again before
 * it ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "download/DownloadingHelper.h"
#include "download/LargeContentDecryption.h"
#include "fakecms/SampleCustomer.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilitySyncState.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "player/PlaybackFixture.h"
#include "player/SyncOrchestrator.h"
#include "server/TransportLimits.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;
using namespace std::chrono_literals;

// Keeps tests of a silent server quick; limits not set here stay at their defaults.
HttpHelper::TransportLimits ShortLimits() {
    HttpHelper::TransportLimits limits;
    limits.requestTimeout = 1500ms;
    limits.probeTimeout = 300ms;
    limits.downloadStallLimit = 300ms;
    return limits;
}

// An onboarded, active device whose cloud server is the fake server with the sample customer, a
// schedule machine on the fake views, and the orchestration under test.
class SyncOrchestratorTest : public PlaybackFixture {
protected:
    SyncOrchestratorTest()
        : PlaybackFixture({{"ENCRYPTION_PWD", "0123456789abcdef"}, {"ENCRYPTION_SALT", "fedcba9876543210"}}) {
        fakecms::ServeSampleCustomer(server, std::chrono::year_month_day{std::chrono::year{2024} / 3 / 15});
        // Must equal the token stored below, which the device presents.
        server.SetCurrentToken("device-token");
        server.SetReply("POST", "/analytics/content-download", fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)));
        SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, server.BaseUrl());
        SettingsHelper::SaveLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN, std::string("device-token"));
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{101});
        SettingsHelper::AddSetting(C::CLIENT_CUSTOMER_ID, std::int32_t{7}, false);
        SettingsHelper::AddSetting(C::CLIENT_GENERATED_DEVICE_IDENTIFIER, std::string("TESTDEVICE01"), false);
        // Counts cancelled batches for the tests; the handler captures this fixture, so the
        // destructor has to remove it.
        cancelledSubscription = LumEventListner::DownloadingBatchCancelled().Add([this] { ++cancelledBatches; });
    }
    ~SyncOrchestratorTest() override {
        // The event outlives the fixture, so the handler goes first. Progress reporting and the
        // schedule are stopped next, and the work still queued is settled while server and machine
        // exist.
        LumEventListner::DownloadingBatchCancelled().Remove(cancelledSubscription);
        DownloadingHelper::DownloadIntermediateProgressStop();
        machine->CleanCurrentSchedule();
        Settle();
    }

    // Runs the UI thread, a virtual second at a time, until the task and everything it started is done.
    void Finish(platform::Task<void>& task) {
        // A completed task is not enough: a batch or a pending resync may still be running. The
        // loop gives up after 600 virtual seconds, and a task that has not ended by then fails the
        // assertion below.
        for (int second = 0; second < 600 && (!task.IsCompleted() || DownloadingHelper::IsDownloadingInProgress ||
                                              orchestrator->IsResyncPending());
             ++second)
            dispatcher.AdvanceBy(1s);
        ASSERT_TRUE(task.IsCompleted());
        // The schedule's first tick builds the layout.
        dispatcher.AdvanceBy(2s);
        Settle();
    }

    std::size_t ScheduleRequests() const { return server.RequestsTo("/schedule/101").size(); }
    std::size_t MediaRequests(const std::string& file) const { return server.RequestsTo("/media/" + file).size(); }
    // An empty name gives the Content folder itself, which some tests use to create it.
    static fs::path ContentFile(const std::string& name) { return LumUtility::LocalFolder() / "Content" / name; }

    fakecms::FakeCmsServer server;
    // A catalog served instead of the sample one.
    std::unique_ptr<fakecms::ScheduleEndpoints> endpoints;
    ScopedNetworkState network{std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{})};
    HttpHelper::ScopedTransportLimits limits{ShortLimits()};
    std::shared_ptr<LayoutScheduleMachine> machine =
        std::make_shared<LayoutScheduleMachine>(root, std::make_shared<ILayoutScheduleHost>());
    // Read through the callback at the time of each question, so a test can change it after the
    // orchestrator has been built.
    bool stopsResyncs = false;
    std::shared_ptr<SyncOrchestrator> orchestrator =
        std::make_shared<SyncOrchestrator>(machine, [this] { return stopsResyncs; });
    EventSubscription cancelledSubscription;
    int cancelledBatches = 0;
};

TEST_F(SyncOrchestratorTest, ASyncStoresTheScheduleFetchesTheMediaAndRestartsPlayback) {
    platform::Task<void> sync = orchestrator->SetLayoutTimerAfterSync(false);
    Finish(sync);

    EXPECT_TRUE(fs::exists(LumUtility::LocalFolder() / "ScheduleJson" / "Schedule.txt"));
    // These are the media files the sample schedule needs, stored under their content ids.
    for (const char* id : {"101", "102", "104", "106"}) EXPECT_TRUE(fs::exists(ContentFile(id))) << id;
    EXPECT_EQ(LayoutHelper::LayoutID(), 11);
    EXPECT_FALSE(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::DOWNLOAD_IS_LAST_SYNC_FAILED)));
    EXPECT_EQ(cancelledBatches, 0);
}

TEST_F(SyncOrchestratorTest, WithoutAnAnswerThePlayerKeepsPlayingWhatItStored) {
    platform::Task<void> first = orchestrator->SetLayoutTimerAfterSync(false);
    Finish(first);
    const std::string stored = LumUtility::ReadTextFile("Schedule.txt", "ScheduleJson").value();
    // From here on requests are answered with status 500, so the second sync has nothing new to
    // store.
    server.Fail("", ".*", fakecms::Fault::Status(500));

    platform::Task<void> second = orchestrator->SetLayoutTimerAfterSync(false);
    Finish(second);

    // The stored text must be identical, not merely present: a failed answer may not overwrite or
    // empty it.
    EXPECT_EQ(LumUtility::ReadTextFile("Schedule.txt", "ScheduleJson").value(), stored);
    EXPECT_EQ(LayoutHelper::LayoutID(), 11);
}

TEST_F(SyncOrchestratorTest, ASyncThatFailsOrChangesNothingOnScreenKeepsTheLayoutPlayingAndAChangeRebuildsIt) {
    // The first sync puts a layout on screen; the cases then run one after another on the same
    // player.
    platform::Task<void> first = orchestrator->SetLayoutTimerAfterSync(false);
    Finish(first);
    ASSERT_EQ(LayoutHelper::LayoutID(), 11);
    struct Case {
        const char* name;
        std::function<void()> serve;
        bool rebuilt;
    };
    const Case cases[] = {
        {"no answer", [this] { server.Fail("", ".*", fakecms::Fault::Status(500)); }, false},
        {"the same schedule", [] {}, false},
        {"a content of the layout changed", [this] {
             auto catalog = fakecms::SampleCustomer(server.BaseUrl(), std::chrono::year_month_day{
                                                                          std::chrono::year{2024} / 3 / 15});
             // Only the name of one content in the layout changes, which is enough to call for a
             // rebuild.
             catalog.contents[101]["name"] = "Welcome again";
             // Kept in the fixture because the endpoints must still be there when the sync runs,
             // after this function has returned.
             endpoints = std::make_unique<fakecms::ScheduleEndpoints>(server, catalog);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault of the first case would otherwise make the later ones fail as well.
        server.ClearFaults();
        c.serve();
        // The second child of the root holds the layout. Comparing this object before and after
        // tells a rebuild from a layout that was left playing, which the layout id, 11 in each
        // case, cannot.
        const auto grid = root->ChildAt(1);

        platform::Task<void> sync = orchestrator->SetLayoutTimerAfterSync(false);
        Finish(sync);

        EXPECT_EQ(LayoutHelper::LayoutID(), 11);
        // After a rebuild the old layout must be gone and not remain beside the new one.
        ASSERT_EQ(root->ChildCount(), 2u);
        EXPECT_EQ(root->ChildAt(1) != grid, c.rebuilt);
        EXPECT_NE(machine->layoutScheduleTimer(), nullptr);
    }
}

TEST_F(SyncOrchestratorTest, ResyncsAskedForDuringABatchGiveOneCancellationAndOneResync) {
    int asked = 0;
    const auto started = LumEventListner::DownloadingBatchStarted().Add([&] {
        // The resync starts a batch of its own. Without this check each batch would ask for
        // further resyncs and the test would not come to rest.
        if (asked++ > 0) return;
        // The three requests are made while the batch is starting, and their task handles are
        // dropped at once; the orchestrator must finish the work without them.
        for (int request = 0; request < 3; ++request) platform::Task<void> resync = orchestrator->HandleResync();
    });
    platform::Task<void> sync = orchestrator->SetLayoutTimerAfterSync(false);
    Finish(sync);
    LumEventListner::DownloadingBatchStarted().Remove(started);

    EXPECT_EQ(cancelledBatches, 1);
    // One request by the first sync and one by the resync, although three were asked for.
    EXPECT_EQ(ScheduleRequests(), 2u);
    EXPECT_TRUE(fs::exists(ContentFile("101")));
    EXPECT_EQ(LayoutHelper::LayoutID(), 11);
}

TEST_F(SyncOrchestratorTest, AResyncAskedForWhileTheScheduleIsFetchedRunsOnceAfterThatSync) {
    // Nothing has been pumped yet when the resyncs are asked for, so they meet a sync that is
    // still fetching its schedule.
    platform::Task<void> sync = orchestrator->SetLayoutTimerAfterSync(false);
    platform::Task<void> first = orchestrator->HandleResync();
    platform::Task<void> second = orchestrator->HandleResync();
    Finish(sync);

    EXPECT_EQ(ScheduleRequests(), 2u);
    // No batch was running at that time, so there was none to cancel; both requests merge into one
    // later sync.
    EXPECT_EQ(cancelledBatches, 0);
    EXPECT_FALSE(orchestrator->IsResyncPending());
}

TEST_F(SyncOrchestratorTest, AResyncDuringABatchStartedElsewhereRunsWhenThatBatchEnds) {
    // Set by hand to imitate a batch this orchestrator did not start. The resync may only ask for
    // its cancellation and wait; it must not fetch a schedule yet.
    DownloadingHelper::IsDownloadingInProgress = true;
    platform::Task<void> resync = orchestrator->HandleResync();
    Settle();
    EXPECT_TRUE(DownloadingHelper::IsCancelDownloadRequested);
    EXPECT_EQ(ScheduleRequests(), 0u);

    // Has to be cleared before Finish, which keeps advancing as long as the flag is set.
    DownloadingHelper::IsDownloadingInProgress = false;
    Finish(resync);

    EXPECT_EQ(ScheduleRequests(), 1u);
    EXPECT_EQ(LayoutHelper::LayoutID(), 11);
}

TEST_F(SyncOrchestratorTest, ADeleteDuringABatchClearsTheMediaAndFetchesEverythingAgain) {
    fs::create_directories(ContentFile(""));
    // No schedule names this file, so a download cannot bring it back; its absence later proves
    // that the folder was cleared.
    std::ofstream(ContentFile("999")) << "left over";
    int asked = 0;
    const auto started = LumEventListner::DownloadingBatchStarted().Add([&] {
        // Only the first batch asks for the delete, since the sync that follows starts a batch
        // too.
        if (asked++ == 0) platform::Task<void> resync = orchestrator->HandleResyncAfterDelete();
    });
    platform::Task<void> sync = orchestrator->SetLayoutTimerAfterSync(false);
    Finish(sync);
    LumEventListner::DownloadingBatchStarted().Remove(started);

    EXPECT_FALSE(orchestrator->isSynchingAfterDelete());
    EXPECT_EQ(ScheduleRequests(), 2u);
    EXPECT_FALSE(fs::exists(ContentFile("999")));
    // Fetched again after the clearing, by the second of the two syncs.
    EXPECT_TRUE(fs::exists(ContentFile("101")));
}

TEST_F(SyncOrchestratorTest, ADeleteWithNoBatchRunningClearsTheMediaAtOnce) {
    platform::Task<void> first = orchestrator->SetLayoutTimerAfterSync(false);
    Finish(first);
    std::ofstream(ContentFile("999")) << "left over";

    platform::Task<void> resync = orchestrator->HandleResyncAfterDelete();
    Finish(resync);

    EXPECT_FALSE(fs::exists(ContentFile("999")));
    // Once for the first sync and once after the delete: the stored file was really removed and
    // not reused.
    EXPECT_EQ(MediaRequests("101"), 2u);
}

TEST_F(SyncOrchestratorTest, ACancelledBatchResyncsOnlyAnActivePageThatStays) {
    struct Case {
        const char* name;
        bool inactive;
        bool stops;
        std::size_t scheduleRequests;
    };
    // A resync needs both conditions: the page is active and no reset is under way. Either one
    // failing must leave the server without a schedule request.
    for (const Case& item : {Case{"active", false, false, 1}, Case{"inactive", true, false, 0},
                             Case{"reset under way", false, true, 0}}) {
        SCOPED_TRACE(item.name);
        server.ClearRequests();
        SettingsHelper::SaveLocalStorageValue(C::APP_NOT_ACTIVE, item.inactive);
        stopsResyncs = item.stops;

        orchestrator->LumEventListner_DownloadingBatchCancelled();
        // The handler returns no task to wait for, so a virtual minute is given for a sync to show
        // up.
        for (int second = 0; second < 60; ++second) dispatcher.AdvanceBy(1s);
        Settle();

        EXPECT_EQ(ScheduleRequests(), item.scheduleRequests);
        // The active case starts a schedule, which must not run on into the next case.
        machine->CleanCurrentSchedule();
    }
}

TEST_F(SyncOrchestratorTest, NetworkRecoverySyncsOnlyAfterAFailedBatch) {
    // The succeeded case comes first, so a sync wrongly started there is counted before the failed
    // case makes one legitimate.
    for (const bool lastSyncFailed : {false, true}) {
        SCOPED_TRACE(lastSyncFailed ? "failed" : "succeeded");
        server.ClearRequests();
        SettingsHelper::SaveLocalStorageValue(C::DOWNLOAD_IS_LAST_SYNC_FAILED, lastSyncFailed);

        orchestrator->NetworkInformation_NetworkStatusChanged();
        for (int second = 0; second < 60; ++second) dispatcher.AdvanceBy(1s);
        Settle();

        EXPECT_EQ(ScheduleRequests(), lastSyncFailed ? 1u : 0u);
        // A sync alone does not restart playback.
        EXPECT_EQ(machine->layoutScheduleTimer(), nullptr);
    }
}

// The player starts while its server does not answer; the server comes up this long after it.
class LateServerTest : public SyncOrchestratorTest, public ::testing::WithParamInterface<std::chrono::minutes> {};

TEST_P(LateServerTest, APlayerStartedWhileItsServerIsDownSyncsSoonAfterTheServerIsBack) {
    server.SetAway(true);
    // The player starts as it would normally, with a full sync if one is due, but the server does
    // not answer.
    platform::Task<void> start = orchestrator->SetLayoutTimerAfterSync(LumUtility::IsFullSyncNeeded());
    Finish(start);
    // No layout may have been stored, and the failure must be remembered, as it is what calls for
    // another sync later.
    EXPECT_FALSE(fs::exists(LumUtility::LocalFolder() / "LayoutJson" / "Layout_11.txt"));
    EXPECT_TRUE(LumUtility::IsLastSyncFailed());

    // Finish spent two seconds at its end, which are taken off here. With one minute as the
    // parameter this advances 58 seconds.
    dispatcher.AdvanceBy(GetParam() - 2s);
    server.SetAway(false);
    // Attempts made while the server was away do not count; from here on exactly one schedule
    // request is expected.
    server.ClearRequests();
    // The player has 80 virtual seconds to notice the server and complete the sync, however long
    // the outage was.
    for (int second = 0; second < 80; ++second) dispatcher.AdvanceBy(1s);
    Settle();

    EXPECT_EQ(ScheduleRequests(), 1u);
    EXPECT_TRUE(fs::exists(LumUtility::LocalFolder() / "LayoutJson" / "Layout_11.txt"));
    for (const char* id : {"101", "102", "104", "106"}) EXPECT_TRUE(fs::exists(ContentFile(id))) << id;
    EXPECT_FALSE(LumUtility::IsLastSyncFailed());
    EXPECT_EQ(LayoutHelper::LayoutID(), 11);

    // Once a sync has succeeded the retries must end: five more minutes bring no further request.
    for (int minute = 0; minute < 5; ++minute) dispatcher.AdvanceBy(1min);
    EXPECT_EQ(ScheduleRequests(), 1u);
}

// The suffix turns the parameter into a readable test name, such as 5Minutes.
INSTANTIATE_TEST_SUITE_P(StartedAfter, LateServerTest,
                         ::testing::Values(std::chrono::minutes{1}, std::chrono::minutes{5}, std::chrono::minutes{30}),
                         [](const auto& info) { return std::to_string(info.param.count()) + "Minutes"; });

TEST_F(SyncOrchestratorTest, AFailedSyncWithTheServerAnsweringWaitsForTheBackOffOfItsFullSync) {
    SettingsHelper::AddSetting(C::SETTING_PLANOGRAM_SYNC_START_TIME_KEY, std::string("10:00:00"), false);
    // Only the schedule fails; the server still answers other requests. This separates the case
    // from a server that is away, where the player tries again much sooner.
    server.Fail("GET", "/schedule/.*", fakecms::Fault::Status(500));
    ASSERT_TRUE(LumUtility::IsFullSyncNeeded());
    platform::Task<void> start = orchestrator->SetLayoutTimerAfterSync(true);
    Finish(start);
    EXPECT_EQ(ScheduleRequests(), 1u);

    // After 29 minutes there is still one request. The second has to come in the 90 seconds that
    // follow, once the fault is gone, so the wait is about half an hour.
    dispatcher.AdvanceBy(29min);
    EXPECT_EQ(ScheduleRequests(), 1u);
    server.ClearFaults();
    for (int second = 0; second < 90; ++second) dispatcher.AdvanceBy(1s);
    Settle();
    EXPECT_EQ(ScheduleRequests(), 2u);
    EXPECT_FALSE(LumUtility::IsFullSyncNeeded());
}

TEST_F(SyncOrchestratorTest, AnUnansweredContentRefreshStillTellsTheListeners) {
    // Three outcomes are told apart: empty means no announcement was made, false an announcement
    // without content, true one with content. The test needs false.
    std::optional<bool> announcedWithContent;
    const auto subscription = LumEventListner::ContentJsonUpdated().Add(
        [&](const ContentUpdatedEventArgs& args) { announcedWithContent = args.LayoutContent.result.has_value(); });
    server.Fail("GET", "/content/.*", fakecms::Fault::Status(500));

    platform::Task<void> refresh = orchestrator->GetUpdatedContent(101);
    Finish(refresh);
    LumEventListner::ContentJsonUpdated().Remove(subscription);

    ASSERT_TRUE(announcedWithContent.has_value());
    EXPECT_FALSE(*announcedWithContent);
}

TEST_F(SyncOrchestratorTest, DecryptedCopiesNotDueSoonAreRemovedAndTheirDecryptionRearmed) {
    fs::create_directories(ContentFile(""));
    std::ofstream(ContentFile("123_de")) << "plain";
    std::ofstream(ContentFile("124")) << "stored";
    // Marks the content as decrypted, to match the copy on disk. Once that copy is removed the
    // status must go back, or the content would count as decrypted without a file.
    LumUtility::UpdateDecryptStatus(123, DecryptStatus::DECRYPTED);

    SyncOrchestrator::CleanDecryptedFiles();
    Settle();

    EXPECT_FALSE(fs::exists(ContentFile("123_de")));
    // The stored file has no "_de" suffix and must survive the cleaning.
    EXPECT_TRUE(fs::exists(ContentFile("124")));
    EXPECT_EQ(LumUtility::GetDecryptStatus(123), DecryptStatus::NOT_DECRYPTED);

    // The part before "_de" is not a number, so there is no content id to update; the cleaning has
    // to log this and not fail.
    std::ofstream(ContentFile("abc_de")) << "plain";
    SyncOrchestrator::CleanDecryptedFiles();
    Settle();
    EXPECT_TRUE(logs->Contains("MainPage.CleanDecryptedFiles"));
}

TEST_F(SyncOrchestratorTest, ADecryptedCopyNameWithoutAnIdDoesNotKeepTheOthersFromBeingCleaned) {
    fs::create_directories(ContentFile(""));
    // One name without an id next to one with an id: the first is logged, and the second must
    // still be removed.
    std::ofstream(ContentFile("abc_de")) << "plain";
    std::ofstream(ContentFile("125_de")) << "plain";

    SyncOrchestrator::CleanDecryptedFiles();
    Settle();

    EXPECT_FALSE(fs::exists(ContentFile("125_de")));
    EXPECT_TRUE(logs->Contains("abc_de"));
}

TEST_F(SyncOrchestratorTest, ThePendingLocalServerLinkIsReportedOnceItIsAnswered) {
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "answered" : "refused");
        // Removes a fault set by an earlier pass, so that each pass decides for itself whether the
        // request fails.
        server.ClearFaults();
        if (!answered) server.Fail("PUT", "/device/set-local-server", fakecms::Fault::Status(500));
        SettingsHelper::SaveLocalStorageValue(C::IS_ADD_DEVICE_SERVER_PENDING, true);
        SettingsHelper::SaveLocalStorageValue(C::LOCAL_SERVER_IP_UNREPORTED, std::string("10.0.0.9"));

        SyncOrchestrator::ReportLinkedLocalServer();
        Settle();

        // After a refusal the flag and the address both stay, so the report can be made again
        // later; once answered, both are cleared.
        EXPECT_EQ(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::IS_ADD_DEVICE_SERVER_PENDING)), !answered);
        EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue(C::LOCAL_SERVER_IP_UNREPORTED)),
                  answered ? "" : "10.0.0.9");
    }
}

TEST_F(SyncOrchestratorTest, ALocalTouchAddressHandsItsDocumentsFolderToTheCompanion) {
    const fs::path documents = context.Context().Paths().documentsFolder;
    // Only this folder exists, so the address naming "missing" has no folder to hand over.
    fs::create_directories(documents / "promo");
    struct Case {
        const char* touchUrl;
        bool handedOver;
    };
    // The first part of a local address names a folder below the documents folder. ".." would lead
    // out of it, and a web address or an empty setting names no local folder, so none of these may
    // be handed over.
    for (const Case& item : {Case{"local://promo/index.html", true}, Case{"local://missing/index.html", false},
                             Case{"local://../index.html", false}, Case{"https://example.org/promo", false},
                             Case{"", false}}) {
        SCOPED_TRACE(item.touchUrl);
        // Without this, the source stored by the first case would still be there when the later
        // ones expect none.
        SettingsHelper::RemoveLocalStorageKey(C::HTML_CONTENT_SOURCE_PATH);
        SettingsHelper::AddSetting(C::SETTING_TOUCHSCREEN_WEBVIEW_URL_KEY, std::string(item.touchUrl), false);

        platform::Task<void> copy = SyncOrchestrator::CopyHtmlContentToLocalFolder();
        Finish(copy);

        const std::string source = platform::ToText(SettingsHelper::GetLocalStorageValue(C::HTML_CONTENT_SOURCE_PATH));
        EXPECT_EQ(source, item.handedOver ? (documents / "promo").string() : "");
        // The destination is compared only after a handover, because its key is not removed
        // between the cases and keeps the value of the first one.
        if (item.handedOver) {
            EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue(C::HTML_CONTENT_DESTINATION_PATH)),
                      (LumUtility::LocalFolder() / "promo").string());
        }
    }
}

}  // namespace
}  // namespace lumora::testing

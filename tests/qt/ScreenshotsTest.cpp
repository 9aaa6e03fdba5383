/*
 * Plays layouts on a simulated device and checks which screenshots it takes, stores, uploads and
 * deletes. Layouts and schedules are written as JSON files, the page's schedule machine plays them
 * in an offscreen window, and timers fire as the tests move the virtual clock. Pictures land in
 * the ScreenCapture folder and, for uploads, at the fake server, where their middle pixel tells
 * which layout was on screen. Much of the state is process-wide, so the constructor installs it
 * and the destructor undoes it in a set order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "control/RemoteCommandHandler.h"
#include "fakecms/FakeCmsServer.h"
#include "fakecms/ReportEndpoints.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/NetworkState.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "platform/ManualDispatcher.h"
#include "player/App.h"
#include "player/LayoutHelper.h"
#include "player/MainPageLogic.h"
#include "player/qt/AppFrame.h"
#include "player/qt/QtAppWindow.h"
#include "player/qt/QtContainerView.h"
#include "player/qt/QtRendererFactory.h"
#include "player/qt/QtTransitionRunner.h"
#include "records/SQLiteHelper.h"
#include "server/TransportLimits.h"
#include "support/CapturingLogSink.h"
#include "support/TestAppContext.h"
#include "support/TestApplication.h"
#include "support/CommandDeviceLogin.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace std::chrono_literals;
using C = LumConstants;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// These must stay equal to the background colours that the fixture stores for layouts 11 and 12,
// since tests compare pixels exactly.
const QColor kLobbyColour{0xcc, 0x33, 0x22};
const QColor kMenuColour{0x22, 0x66, 0xcc};

HttpHelper::TransportLimits ShortRequests() {
    HttpHelper::TransportLimits limits;
    limits.requestTimeout = 3s;
    limits.probeTimeout = 1s;
    return limits;
}

class PageHost final : public IMainPageHost {
public:
    void NavigateToOnboarding() override {}
};

// A device on 2024-03-15 in virtual time whose window (320 x 180, offscreen) shows the main page's
// root grid, played by the page's layout schedule; its server is the fake server. Layout 11 has the
// lobby colour, layout 12 the menu colour.
class ScreenshotsTest : public ::testing::Test {
protected:
    ScreenshotsTest() {
        // The sink comes first so that it sees what the rest of the setup logs, and the clock is
        // set before the database and the page are created.
        LogHelper::InstallSink(logs);
        SetNow(At(11, 0, 0));
        SQLiteHelper::Initialize();
        LogInCommandDevice(server);
        SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_WIDTH, 320.0);
        SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_HEIGHT, 180.0);
        StoreLayout(11, "#CC3322");
        StoreLayout(12, "#2266CC");
        frame.resize(320, 180);
        auto* pageWidget = new QWidget;
        root = QtContainerView::CreateIn(pageWidget);
        root->AddContainer();
        frame.Navigate(pageWidget);
        frame.show();
        LayoutHelper::Install({std::make_shared<QtRendererFactory>(), std::make_shared<QtTransitionRunner>(), nullptr,
                               nullptr});
        RemoteCommandHandler::Install(std::make_shared<RemoteCommandHandler>());
        page = std::make_shared<MainPageLogic>(root, std::make_shared<PageHost>(), std::make_shared<ILayoutScheduleHost>());
    }

    ~ScreenshotsTest() override {
        // The page stops and is let go before the shared state is reset, then pending work drains
        // while the handler and views are still installed. The log must be idle before its sink is
        // taken away.
        page->OnNavigatedFrom();
        page->ScheduleMachine().CleanCurrentSchedule();
        page.reset();
        App::SetIsAdTime(false);
        App::SaveTPAStatus(false, std::nullopt);
        dispatcher.RunUntilIdle();
        RemoteCommandHandler::Install(nullptr);
        LayoutHelper::ClearLayoutContents();
        LayoutHelper::Install(PlaybackViews{});
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    static platform::LocalTime At(int hour, int minute, int second, int millisecond = 0) {
        return platform::LocalTime{local_days{2024y / March / 15}.time_since_epoch() + hours{hour} + minutes{minute} +
                                   seconds{second} + milliseconds{millisecond}};
    }
    platform::LocalTime Now() const { return platform::Clock::Current().LocalNow(); }
    void SetNow(platform::LocalTime now) { dispatcher.VirtualClock().SetLocalNow(now); }
    // Every timer due up to the moment fires at its own time, with the pool's work in between.
    void RunUntil(platform::LocalTime moment) {
        // Time moves in steps of at most 100 ms, and the last step is cut to end exactly on the
        // moment. Going from 11:00:00 to 11:00:02 takes twenty steps, with queued work drained
        // before each and once more at the end.
        while (Now() < moment) {
            dispatcher.RunUntilIdle();
            dispatcher.AdvanceBy(std::min<platform::Duration>(100ms, moment - Now()));
        }
        dispatcher.RunUntilIdle();
    }
    template <typename T>
    T Run(platform::Task<T> task) {
        // Queued work runs but the clock stands still, so a task that waits for a virtual timer
        // would fail the next check.
        dispatcher.RunUntilIdle();
        EXPECT_TRUE(task.IsCompleted());
        return task.Result();
    }

    static void Configure(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [key, value] : values) SettingsHelper::AddSetting(key, std::string(value), false);
    }
    static void ProofOfPlaySnapshots(bool on) { SettingsHelper::AddSetting(C::SETTING_PROOF_OF_PLAY_SCREENSHOT_KEY, on, false); }

    // The clock region covers a quarter of the width and height, 80 by 45 of 320 by 180 pixels,
    // which leaves the background visible in the middle where the tests read it. Content ids
    // derive from the layout id, so layout 11 holds content 110.
    static void StoreLayout(std::int32_t layoutId, const std::string& colour) {
        const std::string id = std::to_string(layoutId);
        ASSERT_TRUE(LumUtility::SaveStringToTextFile(
            R"({"result":{"layoutId":)" + id + R"(,"layoutType":"NORMAL","backgroundColor":")" + colour +
                R"(","regions":[{"layoutRegionId":1,"widthInPercentage":25,"heightInPercentage":25,)"
                R"("globalRegionContentPlaylistContents":[{"contentId":)" + std::to_string(layoutId * 10) +
                R"(,"order":1,"durationInSeconds":60,"widgetType":"CLOCK"}]}]}})",
            "Layout_" + id + ".txt", "LayoutJson"));
    }
    struct Entry {
        std::int32_t layoutId;
        const char* start;
        const char* end;
    };
    // Writes the entries to the schedule file and has the page's schedule machine start on them at
    // once. Times are device times; where one entry ends as the next begins, the layouts follow
    // each other directly.
    void Play(const std::vector<Entry>& entries) {
        std::string layouts;
        for (const auto& entry : entries) {
            if (!layouts.empty()) layouts += ",";
            layouts += R"({"planogramId":1,"layoutId":)" + std::to_string(entry.layoutId) + R"(,"startDateTime":")" +
                       entry.start + R"(","endDateTime":")" + entry.end + R"("})";
        }
        ASSERT_TRUE(LumUtility::SaveStringToTextFile(R"({"result":{"deviceId":101,"layouts":[)" + layouts + "]}}",
                                                     "Schedule.txt", "ScheduleJson"));
        Run(page->ScheduleMachine().SetLayoutScheduleTimer());
    }

    static fs::path Folder(const char* name) { return LumUtility::LocalFolder() / name; }
    static std::set<std::string> Names(const char* folderName) {
        std::set<std::string> names;
        // With the error code, a folder that does not exist gives an empty set instead of an
        // exception, so an empty result can mean either no folder or no files.
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(Folder(folderName), missing))
            names.insert(entry.path().filename().string());
        return names;
    }
    static std::string Bytes(const fs::path& file) {
        std::ifstream input(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    }
    // The colour in the middle of the PNG picture.
    static QColor Middle(const std::string& png) {
        const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
        // Bytes that are no PNG give an invalid colour, which equals neither layout colour.
        if (image.isNull()) return {};
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
    // The screenshots of one snapshot upload: file name to PNG bytes.
    static std::map<std::string, std::string> Archive(const fakecms::RecordedRequest& request) {
        // The map sorts by file name, and the names contain the time, so periodic screenshots come
        // out oldest first.
        std::map<std::string, std::string> files;
        for (const auto& [name, entry] :
             fakecms::ReportEndpoints::ArchiveEntries(fakecms::ReportEndpoints::FormPart(request, "file").content))
            files[name] = entry.content;
        return files;
    }

    std::vector<std::string> Acknowledgements(std::int32_t messageId) const {
        // Answers keep the order in which the server lists its requests, so a test can require
        // RECEIVED to come before DONE.
        std::vector<std::string> acknowledgements;
        for (const auto& request : server.RequestsTo("/push/acknowledge")) {
            const json::Json body = json::Json::parse(request.body);
            if (body["messageId"] == messageId) acknowledgements.push_back(body["acknowledgement"].get<std::string>());
        }
        return acknowledgements;
    }
    void SendSnapshotCommand(std::int32_t messageId, const std::string& requestId) {
        Run(page->HandleCommands(R"({"messageId":)" + std::to_string(messageId) +
                                     R"(,"pushId":28,"deviceId":101,"uniqueRequestId":")" + requestId + R"("})",
                                 false));
    }

    TestApplication application;
    // Members are built in this order and destroyed in reverse: the dispatcher exists before the
    // page and app that run on it, and the frame before the app window that wraps it.
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher scopedDispatcher{dispatcher};
    TestAppContext context;
    std::shared_ptr<CapturingLogSink> logs = std::make_shared<CapturingLogSink>();
    HttpHelper::ScopedTransportLimits limits{ShortRequests()};
    // A fixed connection with internet access makes the online state independent of the machine
    // that runs the tests.
    ScopedNetworkState network{std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{})};
    fakecms::FakeCmsServer server;
    fakecms::ReportEndpoints reports{server};
    AppFrame frame;
    App app{std::make_shared<QtAppWindow>(frame)};
    std::shared_ptr<QtContainerView> root;
    std::shared_ptr<MainPageLogic> page;
};

TEST_F(ScreenshotsTest, APlayingDeviceSendsItsPeriodicScreenshotsAndPurgesOnlyTheFilesItSent) {
    // The capture interval is in minutes and the upload frequency in seconds. Starting at
    // 11:00:02, pictures come at once and at 11:01:02 and 11:02:02, and the upload follows after
    // 150 s at 11:02:32.
    Configure({{C::SETTING_SCREEN_CAPTURE_INTERVAL_TIME_KEY, "1"}, {C::SETTING_FREQUENCY_OF_SNAPSHOTS_UPDATE_KEY, "150"}});
    Play({{11, "2024-03-15 11:00:00", "2024-03-15 12:00:00"}});
    RunUntil(At(11, 0, 2));
    Run(page->Reporting().SetReportingTimers());
    EXPECT_THAT(Names("ScreenCapture"), ElementsAre("Screen-2024_03_15 11_00_02.png"));
    // What a capture that was cut off leaves.
    const std::string cutOff = "Screen-2024_03_15 10_59_00.png.a1B2c3.writing";
    // This file must neither go into the archive nor be deleted with the sent pictures, because
    // its name is not that of a finished screenshot.
    std::ofstream(Folder("ScreenCapture") / cutOff) << "\x89PNG";

    RunUntil(At(11, 2, 40));

    const auto uploads = server.RequestsTo("/device-snapshots");
    ASSERT_EQ(uploads.size(), 1u);
    const auto sent = Archive(uploads[0]);
    std::set<std::string> sentNames;
    for (const auto& [name, png] : sent) {
        sentNames.insert(name);
        EXPECT_EQ(Middle(png), kLobbyColour) << name;
    }
    EXPECT_THAT(sentNames, ElementsAre("Screen-2024_03_15 11_00_02.png", "Screen-2024_03_15 11_01_02.png",
                                       "Screen-2024_03_15 11_02_02.png"));
    const json::Json values = json::Json::parse(fakecms::ReportEndpoints::FormPart(uploads[0], "values").content);
    ASSERT_EQ(values.at("snapshots").size(), 3u);
    EXPECT_TRUE(values.at("snapshots").at(0).at("snapshotType").is_null());
    EXPECT_THAT(Names("ScreenCapture"), ElementsAre(cutOff));

    RunUntil(At(11, 3, 5));
    EXPECT_THAT(Names("ScreenCapture"), ElementsAre(cutOff, "Screen-2024_03_15 11_03_02.png"));
}

TEST_F(ScreenshotsTest, AFailedUploadKeepsTheScreenshotsForTheNextTick) {
    Configure({{C::SETTING_SCREEN_CAPTURE_INTERVAL_TIME_KEY, "1"}, {C::SETTING_FREQUENCY_OF_SNAPSHOTS_UPDATE_KEY, "100"}});
    Play({{11, "2024-03-15 11:00:00", "2024-03-15 12:00:00"}});
    RunUntil(At(11, 0, 2));
    // The server's refusal is set before the timers start. Uploads are due at 11:01:42 and
    // 11:03:22: the first fails and both pictures stay; the second carries those two and the ones
    // of 11:02:02 and 11:03:02, four in all.
    reports.AnswerWith("/device-snapshots", 500);
    Run(page->Reporting().SetReportingTimers());

    RunUntil(At(11, 1, 50));
    ASSERT_EQ(server.RequestsTo("/device-snapshots").size(), 1u);
    EXPECT_THAT(Names("ScreenCapture"), ElementsAre("Screen-2024_03_15 11_00_02.png", "Screen-2024_03_15 11_01_02.png"));

    reports.AnswerAll();
    RunUntil(At(11, 3, 30));
    const auto uploads = server.RequestsTo("/device-snapshots");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(Archive(uploads[1]).size(), 4u);
    EXPECT_THAT(Names("ScreenCapture"), IsEmpty());
}

TEST_F(ScreenshotsTest, ProofOfPlayScreenshotsShowEachLayoutJustAfterItsStartAndJustBeforeItsEnd) {
    ProofOfPlaySnapshots(true);
    // Layout 12 starts as layout 11 ends. The end picture is due 1.5 s before the boundary, so
    // 11:00:10 gives 11:00:08.5, which the file name shows as 11_00_08.
    Play({{11, "2024-03-15 11:00:00", "2024-03-15 11:00:10"}, {12, "2024-03-15 11:00:10", "2024-03-15 11:00:20"}});
    RunUntil(At(11, 0, 25));

    EXPECT_THAT(Names("ScreenCapture"),
                UnorderedElementsAre("Start_Layout_11_Screen-2024_03_15 11_00_01.png",
                                     "End_Layout_11_Screen-2024_03_15 11_00_08.png",
                                     "Start_Layout_12_Screen-2024_03_15 11_00_11.png",
                                     "End_Layout_12_Screen-2024_03_15 11_00_18.png"));
    for (const std::string& name : Names("ScreenCapture")) {
        const QColor expected = name.find("_11_") != std::string::npos ? kLobbyColour : kMenuColour;
        EXPECT_EQ(Middle(Bytes(Folder("ScreenCapture") / name)), expected) << name;
    }
    // Neither timer may still be armed once the schedule has run out.
    EXPECT_FALSE(page->Screenshots().LayoutStartInterval());
    EXPECT_FALSE(page->Screenshots().LayoutEndInterval());
}

TEST_F(ScreenshotsTest, WithoutTheProofOfPlayFlagOrAPlayingLayoutNoLayoutScreenshotIsTaken) {
    Play({{11, "2024-03-15 11:00:00", "2024-03-15 11:00:10"}});
    // By 11:00:12 the layout has started and ended, so both pictures would have been due if the
    // flag were on.
    RunUntil(At(11, 0, 12));
    EXPECT_THAT(Names("ScreenCapture"), IsEmpty());

    // The flag comes on while nothing plays.
    ProofOfPlaySnapshots(true);
    page->Screenshots().SetScreenshotTimerLayoutStart();
    RunUntil(At(11, 0, 14));
    EXPECT_THAT(Names("ScreenCapture"), IsEmpty());
}

TEST_F(ScreenshotsTest, TheLayoutEndScreenshotComesAtLeast300MillisecondsAfterArming) {
    ProofOfPlaySnapshots(true);
    ScreenshotTimers& screenshots = page->Screenshots();
    // The delay is the time to the boundary less 1.5 s, but at least 300 ms. From 11:00:00 a
    // boundary at 11:00:10 gives 8.5 s; one at 11:00:01 would give -0.5 s and one in the past even
    // less, so both become 300 ms.
    const struct {
        const char* boundary;
        milliseconds delay;
    } cases[] = {
        {"2024-03-15 11:00:10", 8500ms},
        {"2024-03-15 11:00:01", 300ms},
        {"2024-03-15 10:59:00", 300ms},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.boundary);
        screenshots.SetScreenshotTimerLayoutEnd(item.boundary);
        EXPECT_EQ(screenshots.LayoutEndInterval(), item.delay);
    }
    screenshots.ScreenCaptureLayoutStartEndTimer();
    // A boundary in another date format arms no timer and leaves a log entry instead.
    screenshots.SetScreenshotTimerLayoutEnd("15.03.2024 11:00");
    EXPECT_FALSE(screenshots.LayoutEndInterval());
    LogHelper::WaitUntilIdle();
    EXPECT_TRUE(logs->Contains("MainPage.SetScreenshotTimerLayoutEnd"));
}

TEST_F(ScreenshotsTest, ThePeriodicTimerNeedsAPositiveIntervalAndArmingAgainKeepsItsCountdown) {
    ScreenshotTimers& screenshots = page->Screenshots();
    // Empty, zero, negative and non-numeric intervals count as switched off: no timer is armed and
    // no first picture is taken.
    for (const char* interval : {"", "0", "-5", "ten"}) {
        SCOPED_TRACE(interval);
        Configure({{C::SETTING_SCREEN_CAPTURE_INTERVAL_TIME_KEY, interval}});
        Run(screenshots.SetScreenshotTimer());
        EXPECT_FALSE(screenshots.PeriodicInterval());
    }
    EXPECT_THAT(Names("ScreenCapture"), IsEmpty());

    Configure({{C::SETTING_SCREEN_CAPTURE_INTERVAL_TIME_KEY, "2"}});
    Run(screenshots.SetScreenshotTimer());
    EXPECT_EQ(screenshots.PeriodicInterval(), minutes{2});
    // Arming took a picture at once, at 11:00:00. The second call at 11:01:00 takes another but
    // leaves the two-minute countdown running, so the next comes at 11:02:00 and not at 11:03:00.
    RunUntil(At(11, 1, 0));
    Run(screenshots.SetScreenshotTimer());
    RunUntil(At(11, 2, 30));
    EXPECT_THAT(Names("ScreenCapture"), ElementsAre("Screen-2024_03_15 11_00_00.png", "Screen-2024_03_15 11_01_00.png",
                                                    "Screen-2024_03_15 11_02_00.png"));

    // Setting the interval to zero stops a timer that is already running.
    Configure({{C::SETTING_SCREEN_CAPTURE_INTERVAL_TIME_KEY, "0"}});
    Run(screenshots.SetScreenshotTimer());
    EXPECT_FALSE(screenshots.PeriodicInterval());
}

TEST_F(ScreenshotsTest, NothingIsTakenWhileAnAdvertisementOrAThirdPartyAppHasTheScreenOrTheWindowIsHidden) {
    ScreenshotTimers& screenshots = page->Screenshots();
    // Each case switches one obstacle on and off; for the window the flag is turned round, because
    // the page is told whether it is visible.
    const struct {
        const char* name;
        std::function<void(bool)> set;
    } cases[] = {
        {"advertisement", [](bool on) { App::SetIsAdTime(on); }},
        {"third-party app",
         [](bool on) { App::SaveTPAStatus(on, on ? std::optional<std::string>("3") : std::nullopt); }},
        {"hidden window", [this](bool on) { page->Current_VisibilityChanged(!on); }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        item.set(true);
        Run(screenshots.CaptureScreen("Screen-"));
        EXPECT_THAT(Names("ScreenCapture"), IsEmpty());
        item.set(false);
    }
    // With nothing in the way the same call takes a picture, which shows that the folder stayed
    // empty because of the obstacles. The clock has not moved, hence 11_00_00.
    Run(screenshots.CaptureScreen("Screen-"));
    EXPECT_THAT(Names("ScreenCapture"), ElementsAre("Screen-2024_03_15 11_00_00.png"));
}

TEST_F(ScreenshotsTest, TheSnapshotCommandSendsThePictureNowAndIsAcknowledgedTruthfully) {
    Play({{12, "2024-03-15 11:00:00", "2024-03-15 12:00:00"}});
    RunUntil(At(11, 0, 3));

    SendSnapshotCommand(301, "req-now");
    EXPECT_THAT(Acknowledgements(301), ElementsAre("RECEIVED", "DONE"));
    const auto uploads = server.RequestsTo("/device-snapshots/now/upload");
    ASSERT_EQ(uploads.size(), 1u);
    // The clock stands still during the command, so the expected stamp can be worked out
    // afterwards; it serves as both form field and file name.
    const std::string stamp = std::to_string(LumUtility::GetUnixTimeStamp(At(11, 0, 3), true));
    EXPECT_EQ(fakecms::ReportEndpoints::FormPart(uploads[0], "uniqueRequestId").content, "req-now");
    EXPECT_EQ(fakecms::ReportEndpoints::FormPart(uploads[0], "timestamp").content, stamp);
    EXPECT_EQ(fakecms::ReportEndpoints::FormPart(uploads[0], "snapshot").filename, stamp + ".png");
    EXPECT_EQ(Middle(fakecms::ReportEndpoints::FormPart(uploads[0], "snapshot").content), kMenuColour);
    EXPECT_FALSE(fs::exists(Folder("ScreenCaptureCurrent")));

    // Both obstacles are on for command 302, and the advertisement is the one reported. Command
    // 303 then meets only the third-party app.
    App::SetIsAdTime(true);
    App::SaveTPAStatus(true, "3");
    SendSnapshotCommand(302, "req-ad");
    App::SetIsAdTime(false);
    SendSnapshotCommand(303, "req-app");
    App::SaveTPAStatus(false, std::nullopt);
    EXPECT_THAT(Acknowledgements(302), ElementsAre("RECEIVED", "NOT_DONE"));
    EXPECT_THAT(Acknowledgements(303), ElementsAre("RECEIVED", "NOT_DONE"));
    const auto refusals = reports.JsonBodies("/device-snapshots/now/error");
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[0], json::Json::parse(R"({"uniqueRequestId":"req-ad","errorCode":"AD_PLAYING",)"
                                             R"("reason":"Cannot upload image as advertisement app is playing"})"));
    EXPECT_EQ(refusals[1], json::Json::parse(R"({"uniqueRequestId":"req-app","errorCode":"TPA_PLAYING",)"
                                             R"("reason":"Cannot upload image as third party app is playing"})"));
    // The refused commands have sent no picture, so the count is still one.
    EXPECT_EQ(server.RequestsTo("/device-snapshots/now/upload").size(), 1u);

    // When the server refuses the picture, the command is acknowledged as NOT_DONE and the file
    // stays in its folder.
    reports.AnswerWith("/device-snapshots/now/upload", 500);
    SendSnapshotCommand(304, "req-failed");
    EXPECT_THAT(Acknowledgements(304), ElementsAre("RECEIVED", "NOT_DONE"));
    EXPECT_EQ(Names("ScreenCaptureCurrent").size(), 1u);
}

}  // namespace
}  // namespace lumora::testing

/*
 * Runs the main page's start-up for a newly onboarded device against a fake server and checks what
 * it records, uploads and requests. The fixture stores a device model with two panels and an
 * onboarding time; Load then drives Page_Loaded to completion and waits for the downloads to
 * finish. By that point samples may have been uploaded or may still be stored, so the two
 * collectors read both places and the tests need not know which. The last test calls
 * UpdateDeviceModel without a page load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "download/DownloadingHelper.h"
#include "fakecms/ReportEndpoints.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/SettingsHelper.h"
#include "player/MainPageLogic.h"
#include "player/SampleDeviceFixture.h"
#include "records/DataCollectionManager.h"
#include "records/PanelStatusManager.h"

namespace lumora::testing {
namespace {

using C = LumConstants;
using namespace std::chrono_literals;

class PageHost final : public IMainPageHost {
public:
    void NavigateToOnboarding() override {}
};

// 2024-03-15 11:00:00, the fixture's virtual start, in Unix milliseconds.
constexpr std::int64_t kLoadMoment = 1'710'500'400'000;

// A device onboarded just now (no server configuration stored yet) with panels 3 and 4.
class MainPageStartUpTest : public SampleDeviceFixture {
protected:
    // The page member already exists when this body runs, so what is stored here reaches it
    // through a later load or reload. The same two panels go to the fixture's device and into the
    // stored model. The model's group stays unset, which the reload test relies on.
    MainPageStartUpTest() {
        device.SetServerTime(kLoadMoment);
        Device model;
        model.deviceName = "Lobby screen";
        model.panels = std::vector<PanelModel>{};
        for (const std::int32_t id : {3, 4}) {
            PanelModel panel;
            panel.panelId = id;
            model.panels->push_back(panel);
        }
        device.SetPanels(*model.panels);
        LumUtility::SaveDeviceModel(model);
        // The settings screen noted the onboarding well before the page loaded.
        SettingsHelper::SaveLocalStorageValue(C::ONBOARD_DATETIME, std::string("2024-03-14 08:00:00"));
    }
    // DownloadingHelper keeps static state that outlives the fixture, so its progress is stopped
    // here. The schedule is cleaned and the queue run while page and dispatcher still exist.
    ~MainPageStartUpTest() override {
        DownloadingHelper::DownloadIntermediateProgressStop();
        page->ScheduleMachine().CleanCurrentSchedule();
        Settle();
    }

    // The stored state must still count as a new onboarding on entry. Completion of Page_Loaded is
    // not the end, as downloads may still be running, hence the second pump. A failed ASSERT
    // leaves this method but not the test that called it.
    void Load() {
        ASSERT_TRUE(LumUtility::IsNewOnBoarding());
        platform::Task<void> load = page->Page_Loaded();
        ASSERT_TRUE(PumpUntil(dispatcher, [&] { return load.IsCompleted(); }));
        load.Result();
        ASSERT_TRUE(PumpUntil(dispatcher, [] { return !DownloadingHelper::IsDownloadingInProgress; }));
        Settle();
    }

    // The after-onboarding times of the device samples, uploaded or still stored.
    std::vector<std::int64_t> DeviceSamplesAfterOnboarding() const {
        // The null default lets a row whose field is missing compare as unequal, so it is skipped
        // and does not throw.
        std::vector<std::int64_t> times;
        for (const json::Json& body : reports.JsonBodies("/dataCollection/v2"))
            for (const json::Json& row : body)
                if (row.value("deviceAdditionalInfo", json::Json()) == C::REPORT_AFTER_ONBOARDING)
                    times.push_back(row.at("timeOfStatus").get<std::int64_t>());
        // A sample both uploaded and still stored would be listed twice, so the exact comparison
        // in the test also catches a double record.
        for (const LumDataCollection& row : DataCollectionManager::GetDataCollection())
            if (row.deviceAdditionalInfo == C::REPORT_AFTER_ONBOARDING) times.push_back(row.timeOfStatus);
        return times;
    }

    // "panelId@time" of the after-onboarding panel samples, uploaded or still stored.
    std::vector<std::string> PanelSamplesAfterOnboarding() const {
        std::vector<std::string> samples;
        const auto note = [&samples](std::int32_t panelId, std::int64_t time) {
            samples.push_back(std::to_string(panelId) + "@" + std::to_string(time));
        };
        // Uploads nest the statuses below their panel, so the panel id comes from one level above
        // the timestamp.
        for (const json::Json& body : reports.JsonBodies("/panel/v2/status"))
            for (const json::Json& panel : body.at("panels"))
                for (const json::Json& status : panel.at("panelStatuses"))
                    if (status.value("panelAdditionalInfo", json::Json()) == C::REPORT_AFTER_ONBOARDING)
                        note(panel.at("panelId").get<std::int32_t>(), status.at("timestamp").get<std::int64_t>());
        for (const auto& panel : PanelStatusManager::GetPanelStatus().panels)
            for (const PanelStatus& status : panel.panelStatuses)
                if (status.panelAdditionalInfo == C::REPORT_AFTER_ONBOARDING) note(*panel.panelId, *status.timestamp);
        // Uploaded and stored samples arrive in no fixed order. The sort is by text, so "10@"
        // would come before "3@" in an expected list.
        std::ranges::sort(samples);
        return samples;
    }

    fakecms::ReportEndpoints reports{server};
    std::shared_ptr<MainPageLogic> page =
        std::make_shared<MainPageLogic>(root, std::make_shared<PageHost>(), std::make_shared<ILayoutScheduleHost>());
};

TEST_F(MainPageStartUpTest, AFreshlyOnboardedDeviceRecordsItsSamplesAtThePageLoadAndUploadsThem) {
    Load();

    EXPECT_EQ(Stored(C::SETTING_MAINPAGE_LOAD_TIME), "2024-03-15 11:00:00");
    // Samples carry the moment of the load, not the onboarding time of the day before: one for the
    // device, then 3@1710500400000 and 4@1710500400000 for the panels.
    EXPECT_EQ(DeviceSamplesAfterOnboarding(), (std::vector<std::int64_t>{kLoadMoment}));
    const std::string at = "@" + std::to_string(kLoadMoment);
    EXPECT_EQ(PanelSamplesAfterOnboarding(), (std::vector<std::string>{"3" + at, "4" + at}));
    // The fresh configuration's pending records go out without the ten-second wait of a restart.
    EXPECT_EQ(logs->Count("PendingConfigCollection called with parameters => configUpdate: True"), 1u);
    EXPECT_EQ(logs->Count("PendingConfigCollection called with parameters => configUpdate: False"), 0u);
    EXPECT_FALSE(server.RequestsTo("/dataCollection/v2").empty());
    EXPECT_FALSE(server.RequestsTo("/panel/v2/status").empty());
}

TEST_F(MainPageStartUpTest, TheThirdPartyAppPassStartsOnlyOnceTheAppPackageCheckHasAnswered) {
    // The start value of -1 keeps a package check that never happened from passing as zero earlier
    // requests. It is atomic because the server's handler writes it and the test body reads it.
    std::atomic<int> appsAskedBeforeAnswer{-1};
    server.Handle("GET", "/app-upgrade/download2", [this, &appsAskedBeforeAnswer](const fakecms::RecordedRequest&) {
        // Holding the answer back for 400 ms of real time gives an app pass that did not wait the
        // chance to send its request, which the count would then reveal.
        std::this_thread::sleep_for(400ms);
        appsAskedBeforeAnswer = static_cast<int>(server.RequestsTo("/tpapp").size());
        return fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr));
    });
    Load();

    EXPECT_EQ(appsAskedBeforeAnswer.load(), 0);
    EXPECT_EQ(server.RequestsTo("/tpapp").size(), 1u);
    // An answer whose envelope holds null leaves this flag set to true.
    EXPECT_EQ(Stored(C::SETTING_APP_PACKAGE_API_FAILED), "true");
}

TEST_F(MainPageStartUpTest, ADeviceModelReloadResyncsOnlyWhenTheDevicesGroupChanged) {
    // Also waits for downloads to finish, so that request counts taken after a reload include the
    // sync it started.
    const auto reload = [this] {
        platform::Task<void> update = page->UpdateDeviceModel();
        ASSERT_TRUE(PumpUntil(dispatcher, [&] { return update.IsCompleted(); }));
        update.Result();
        ASSERT_TRUE(PumpUntil(dispatcher, [] { return !DownloadingHelper::IsDownloadingInProgress; }));
    };
    // The stored model knows no group; the server puts the device in group 3.
    reload();
    EXPECT_EQ(server.RequestsTo("/device/me").size(), 1u);
    EXPECT_EQ(LumUtility::GetDeviceModel()->deviceGroupId, 3);
    // How many schedule requests the first sync makes is left open. The second reload finds group
    // 3 already stored and must add none.
    const std::size_t schedules = server.RequestsTo("/schedule/101").size();
    EXPECT_GE(schedules, 1u);

    reload();
    EXPECT_EQ(server.RequestsTo("/device/me").size(), 2u);
    EXPECT_EQ(server.RequestsTo("/schedule/101").size(), schedules);
}

}  // namespace
}  // namespace lumora::testing

/*
 * Checks how MainPageLogic changes a device's stored state when events from the LumEventListner
 * hub reach it, and how its start-up, offline import and device-model reload behave. The fixture
 * stores an onboarded device and keeps one page subscribed from OnNavigatedTo until
 * OnNavigatedFrom. A typical test raises an event, calls Settle so that queued work runs, and
 * moves the virtual clock past the page's delays. It then compares settings, local files, the log
 * or the fake host's navigation count with what is expected. Settings are shared by the pages of a
 * test, so the two loops that run a page clear them before each case.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "fakecms/FakeCmsServer.h"
#include "fakecms/SampleCustomer.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "player/MainPageLogic.h"
#include "player/PlaybackFixture.h"

namespace lumora::testing {
namespace {

using C = LumConstants;
using namespace std::chrono_literals;

// Counts navigations instead of making them, so a test can tell one reset from a repeated one.
// displayActive keeps just the last request.
class FakeMainPageHost final : public IMainPageHost {
public:
    void NavigateToOnboarding() override { ++onboardingNavigations; }
    void SetDisplayRequestActive(bool active) override { displayActive = active; }
    int onboardingNavigations = 0;
    bool displayActive = false;
};

// The page is navigated to in the constructor body, once the member initialisers have built host
// and page. It is left again in the destructor body, while the dispatcher and settings of the base
// fixture still exist.
class MainPageModesTest : public PlaybackFixture {
protected:
    MainPageModesTest() { page->OnNavigatedTo(); }
    ~MainPageModesTest() override { page->OnNavigatedFrom(); }

    // Fills three kinds of storage: plain local values, settings inside a composite, and a file
    // below the local folder. The last AddSetting argument picks the composite, true for the
    // editable one and false for the non-editable one. Each kind holds something that a reset must
    // remove, so the reset test below notices a wipe that skips one of them.
    void StoreOnboardedDevice() {
        SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, std::string("http://127.0.0.1:9"));
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{42});
        SettingsHelper::SaveLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN, std::string("token"));
        SettingsHelper::AddSetting(C::SETTING_CUSTOMER_CODE, std::string("ACME"), true);
        SettingsHelper::AddSetting(C::SETTING_LOCAL_SERVER_IP_KEY, std::string("10.0.0.9"), true);
        SettingsHelper::AddSetting(C::CLIENT_CUSTOMER_ID, std::int32_t{7}, false);
        SettingsHelper::AddSetting(C::CLIENT_GENERATED_DEVICE_IDENTIFIER, std::string("ABC"), false);
        SettingsHelper::AddSetting("panelOnTime", std::string("09:00:00"), false);
        const std::filesystem::path schedule = LumUtility::LocalFolder() / "ScheduleJson";
        std::filesystem::create_directories(schedule);
        std::ofstream(schedule / "Schedule.txt") << "{}";
    }

    // A set makes whole-key comparisons independent of storage order. A composite appears here as
    // a single key, so its contents need a check of their own.
    std::set<std::string> StoredKeys() {
        std::set<std::string> keys;
        for (const auto& key : context.Context().Settings().Keys()) keys.insert(key);
        return keys;
    }

    std::shared_ptr<FakeMainPageHost> host = std::make_shared<FakeMainPageHost>();
    std::shared_ptr<MainPageLogic> page =
        std::make_shared<MainPageLogic>(root, host, std::make_shared<ILayoutScheduleHost>());
};

TEST_F(MainPageModesTest, LoginAnswerCodesChooseTheMode) {
    enum class Reaction { Nothing, Active, Inactive, Reset };
    struct Case {
        std::optional<std::int32_t> code;
        Reaction reaction;
    };
    // Codes 2 and 5 deactivate the device but leave its token, while 3, 4, 6 and 7 remove the
    // device. The neighbouring codes 0, 1 and 8 and an absent code must change nothing.
    const Case cases[] = {
        {200, Reaction::Active},   {2, Reaction::Inactive}, {5, Reaction::Inactive}, {3, Reaction::Reset},
        {4, Reaction::Reset},      {6, Reaction::Reset},    {7, Reaction::Reset},    {1, Reaction::Nothing},
        {8, Reaction::Nothing},    {0, Reaction::Nothing},  {std::nullopt, Reaction::Nothing},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.code ? std::to_string(*item.code) : "none");
        // This also drops the APP_NOT_ACTIVE value left by an earlier code, which would otherwise
        // make the Nothing cases fail.
        context.Context().Settings().RemoveAllExcept({});
        StoreOnboardedDevice();
        host->onboardingNavigations = 0;

        LumEventListner::RaiseAuthenticationStatusChangedEvent(item.code);
        Settle();
        // A reset has finished its wipe 1000 ms after the event, as the next test shows, so 1100
        // ms is past it. The second Settle runs whatever the timer queued.
        dispatcher.AdvanceBy(1100ms);
        Settle();

        const OptionalSetting notActive = SettingsHelper::GetLocalStorageValue(C::APP_NOT_ACTIVE);
        EXPECT_EQ(host->onboardingNavigations, item.reaction == Reaction::Reset ? 1 : 0);
        EXPECT_EQ(page->isRemovedDevice(), item.reaction == Reaction::Reset);
        switch (item.reaction) {
            case Reaction::Nothing:
                EXPECT_FALSE(notActive.has_value());
                EXPECT_TRUE(SettingsHelper::GetLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN).has_value());
                break;
            case Reaction::Active:
                // An active answer stores an explicit false, which differs from the missing value
                // in the Nothing cases, so presence is asserted before the value is read.
                ASSERT_TRUE(notActive.has_value());
                EXPECT_FALSE(platform::ToBoolean(notActive));
                break;
            case Reaction::Inactive:
                EXPECT_TRUE(platform::ToBoolean(notActive));
                EXPECT_TRUE(SettingsHelper::GetLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN).has_value());
                break;
            case Reaction::Reset:
                EXPECT_FALSE(SettingsHelper::GetLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN).has_value());
                break;
        }
        if (item.reaction == Reaction::Reset) {
            // A reset is permanent for this page; a fresh page stands for the next one.
            page->OnNavigatedFrom();
            // The replacement needs its own OnNavigatedTo to hear the hub. The fixture's
            // destructor later leaves whichever page is held here.
            page = std::make_shared<MainPageLogic>(root, host, std::make_shared<ILayoutScheduleHost>());
            page->OnNavigatedTo();
        }
    }
}

// Follows a reset through two stages. Straight after the event the host has been sent to
// onboarding once and HOLD_ONBOARDING is true; after 1000 ms of virtual time the hold is false and
// the wipe is complete.
TEST_F(MainPageModesTest, ResetKeepsOnlyTheServerAddressWindowSizeAndDeviceIdentifier) {
    StoreOnboardedDevice();
    LumEventListner::RaiseAuthenticationStatusChangedEvent(3);
    Settle();

    EXPECT_TRUE(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::HOLD_ONBOARDING)));
    EXPECT_EQ(host->onboardingNavigations, 1);
    dispatcher.AdvanceBy(1000ms);
    Settle();

    EXPECT_FALSE(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::HOLD_ONBOARDING)));
    // HOLD_ONBOARDING remains as a key although its value is now false. EDITABLE_SETTING is
    // absent, so the customer code and local server address are gone, and the non-editable
    // composite shrinks from three entries to the device identifier.
    EXPECT_EQ(StoredKeys(), (std::set<std::string>{C::API_BASE_URL, C::HOLD_ONBOARDING, C::SETTING_APP_WIDTH,
                                                   C::SETTING_APP_HEIGHT, C::NON_EDITABLE_SETTING}));
    EXPECT_EQ(SettingsHelper::NonEditableSettings(),
              (SettingComposite{{C::CLIENT_GENERATED_DEVICE_IDENTIFIER, std::string("ABC")}}));
    EXPECT_TRUE(std::filesystem::is_empty(LumUtility::LocalFolder()));
    EXPECT_TRUE(page->isRemovedDevice());
}

// Ends like a reset with two differences: the page does not count as a removed device, and the
// editable composite survives, cut from two entries down to the customer code.
TEST_F(MainPageModesTest, CustomerChangeKeepsTheCustomerForTheNextOnboarding) {
    StoreOnboardedDevice();
    LumEventListner::RaiseOnboardingCustomerChangedEvent();
    Settle();
    dispatcher.AdvanceBy(1000ms);
    Settle();

    EXPECT_EQ(host->onboardingNavigations, 1);
    EXPECT_FALSE(page->isRemovedDevice());
    EXPECT_EQ(StoredKeys(), (std::set<std::string>{C::API_BASE_URL, C::HOLD_ONBOARDING, C::SETTING_APP_WIDTH,
                                                   C::SETTING_APP_HEIGHT, C::NON_EDITABLE_SETTING,
                                                   C::EDITABLE_SETTING}));
    EXPECT_EQ(SettingsHelper::EditableSettings(), (SettingComposite{{C::SETTING_CUSTOMER_CODE, std::string("ACME")}}));
}

TEST_F(MainPageModesTest, AnUnsubscribedPageIgnoresTheHub) {
    StoreOnboardedDevice();
    page->OnNavigatedFrom();
    EXPECT_FALSE(host->displayActive);
    // Code 2 makes a subscribed page store APP_NOT_ACTIVE, so the missing value shows that
    // OnNavigatedFrom ended the subscription.
    LumEventListner::RaiseAuthenticationStatusChangedEvent(2);
    Settle();
    EXPECT_FALSE(SettingsHelper::GetLocalStorageValue(C::APP_NOT_ACTIVE).has_value());
}

TEST_F(MainPageModesTest, InactiveDevicesAcceptOnlyEnableAndRemove) {
    struct Case {
        bool active;
        std::int32_t action;
        bool allowed;
    };
    for (const Case& item : {Case{true, 1, true}, Case{true, 12, true}, Case{false, 12, true}, Case{false, 6, true},
                             Case{false, 5, false}, Case{false, 1, false}}) {
        // The stored flag is the opposite of the table's active column. Action 1 shows that the
        // answer depends on it, being allowed while active and refused while inactive; action 12
        // passes either way.
        SettingsHelper::SaveLocalStorageValue(C::APP_NOT_ACTIVE, !item.active);
        EXPECT_EQ(MainPageLogic::IsActionAllowedBasedOnAppStatus(item.action), item.allowed)
            << item.active << " " << item.action;
    }
}

// The comparison ignores case, as the HTTPS and Local rows show, and it needs both slashes:
// "https:/x" already counts as a third-party app. An absent address does not.
TEST(MainPageTouchAddress, OnlyOtherSchemesAreThirdPartyApps) {
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, false},         {"", false},           {"HTTPS://example.com", false},
        {"http://example.com", false}, {"Local://x", false},  {"myapp:open", true},
        {"ftp://host", true},          {"https:/x", true},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(MainPageLogic::IsURLTPA(url), expected) << url.value_or("none");
}

}  // namespace
}  // namespace lumora::testing

namespace lumora::testing {
namespace {

// Overlaps the loads of two pages over the same stored device, once active and once inactive. The
// newer load must be the one that carries on, and it arms the schedule timer just for the active
// device.
TEST_F(MainPageModesTest, StartUpArmsTheScheduleOnlyForTheNewestLoadOfAnActiveDevice) {
    struct Case {
        const char* name;
        bool inactive;
    };
    for (const Case& item : {Case{"active", false}, Case{"inactive", true}}) {
        SCOPED_TRACE(item.name);
        context.Context().Settings().RemoveAllExcept({C::SETTING_APP_WIDTH, C::SETTING_APP_HEIGHT});
        StoreOnboardedDevice();
        // The file has to be gone before each case, or the one written for the active device would
        // satisfy the check for the inactive one.
        std::filesystem::remove_all(LumUtility::LocalFolder() / "BusinessTime");
        SettingsHelper::AddSetting("panelOffTime", std::string("23:00:00"), false);
        SettingsHelper::AddSetting("weekOffs", std::string(""), false);
        SettingsHelper::AddSetting("planogramSyncStartTime", std::string("01:00:00"), false);
        if (item.inactive) SettingsHelper::SaveLocalStorageValue(C::APP_NOT_ACTIVE, true);
        // A fresh capture makes the log counts of each case start at zero.
        logs = std::make_shared<LogCapture>();
        LogHelper::InstallSink(logs);
        auto older = std::make_shared<MainPageLogic>(root, host, std::make_shared<ILayoutScheduleHost>());
        platform::Task<void> olderLoad = older->Page_Loaded();
        // The newer load begins 2 s after the older one, which is then still waiting and finds
        // itself outdated when it wakes. The loop below gives both up to 40 steps of 500 ms, or 20
        // s of virtual time, to complete.
        dispatcher.AdvanceBy(2s);
        platform::Task<void> newerLoad = page->Page_Loaded();
        for (int step = 0; step < 40 && !(olderLoad.IsCompleted() && newerLoad.IsCompleted()); ++step) {
            Settle();
            dispatcher.AdvanceBy(500ms);
        }
        ASSERT_TRUE(olderLoad.IsCompleted() && newerLoad.IsCompleted());
        Settle();

        // Only the newest load goes on past its wait; the configuration reload rewrote the business times.
        EXPECT_EQ(logs->Count("PendingConfigCollection called with parameters => configUpdate: False"), 1u);
        const auto businessTime = LumUtility::LocalFolder() / "BusinessTime" / "BusinessTime.txt";
        // Waits in real time rather than virtual time, for at most 500 times 10 ms, or 5 s. After
        // that the check below fails instead of the test hanging.
        for (int wait = 0; wait < 500 && !std::filesystem::exists(businessTime); ++wait)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(std::filesystem::exists(businessTime));
        EXPECT_EQ(page->ScheduleMachine().layoutScheduleTimer() != nullptr, !item.inactive);
        // An active device's start-up ends with the third-party-app pass.
        EXPECT_EQ(logs->Count("No TPA packages available at server"), item.inactive ? 0u : 1u);
        // The fixture's page is used again for the inactive case, which expects a null timer, so
        // the timer armed here must not survive.
        page->ScheduleMachine().CleanCurrentSchedule();
        older->ScheduleMachine().CleanCurrentSchedule();
        Settle();
    }
}

TEST_F(MainPageModesTest, AnOfflineImportPlaysTheStoredScheduleWithoutASync) {
    StoreOnboardedDevice();
    // Built and destroyed before the event is raised, so that Invoke has to cope with a page that
    // no longer exists. As the fixture's page has left too, the first Invoke must arm nothing.
    auto gone = std::make_shared<MainPageLogic>(root, host, std::make_shared<ILayoutScheduleHost>());
    gone.reset();
    page->OnNavigatedFrom();
    IPageViewModel::OfflineDataLoaded().Invoke();
    Settle();
    ASSERT_EQ(page->ScheduleMachine().layoutScheduleTimer(), nullptr);
    page->OnNavigatedTo();

    IPageViewModel::OfflineDataLoaded().Invoke();
    // Invoke does no more than queue the work: the timer stays null until Settle runs the
    // dispatcher.
    EXPECT_EQ(page->ScheduleMachine().layoutScheduleTimer(), nullptr);
    Settle();

    EXPECT_NE(page->ScheduleMachine().layoutScheduleTimer(), nullptr);
    // This page has no settings list, so the import also has to work with a null
    // settingsViewModel.
    EXPECT_EQ(page->settingsViewModel(), nullptr);
    page->ScheduleMachine().CleanCurrentSchedule();
    Settle();
}

// The main page's own settings list, counting its rebuilds.
class CountingSettingsList final : public IPageViewModel {
public:
    void SetCurrentPage(std::weak_ptr<IPage>) override {}
    void StartWatcher() override {}
    platform::Task<void> GetSettingList() override {
        ++rebuilds;
        co_return;
    }
    int rebuilds = 0;
};

TEST_F(MainPageModesTest, AReloadOfTheDeviceModelRebuildsThePagesSettingsList) {
    StoreOnboardedDevice();
    fakecms::FakeCmsServer server;
    fakecms::ServeSampleCustomer(server, std::chrono::year_month_day{std::chrono::year{2024} / 3 / 15});
    // Matches the token saved by StoreOnboardedDevice. The server address is saved after that call
    // because the helper writes an address of its own.
    server.SetCurrentToken("token");
    SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, server.BaseUrl());
    const auto settingsList = std::make_shared<CountingSettingsList>();
    IPageViewModel::InstallFactory([settingsList] { return settingsList; });
    // The factory is in place only while this page is built, so the rebuild counted later shows
    // that the page took its list at construction and kept it. Construction alone must not trigger
    // a rebuild.
    const auto withList = std::make_shared<MainPageLogic>(root, host, std::make_shared<ILayoutScheduleHost>());
    IPageViewModel::InstallFactory({});
    EXPECT_EQ(settingsList->rebuilds, 0);

    platform::Task<void> reload = withList->UpdateDeviceModel();
    // The step limit turns a reload that never completes into a failed assertion instead of an
    // endless loop.
    for (int step = 0; step < 40 && !reload.IsCompleted(); ++step) {
        Settle();
        dispatcher.AdvanceBy(500ms);
    }
    ASSERT_TRUE(reload.IsCompleted());
    EXPECT_EQ(server.RequestsTo("/device/me").size(), 1u);
    EXPECT_EQ(settingsList->rebuilds, 1);
}

}  // namespace
}  // namespace lumora::testing

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "Views/OnBoardingPage.h"
#include "download/DownloadingHelper.h"
#include "fakecms/SampleCustomer.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LumUtilityIdentity.h"
#include "player/App.h"
#include "player/qt/QtAppWindow.h"
#include "views/PlayerWindowTest.h"
#include "views/SampleLobby.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

// A player started from a fresh local folder whose packaged server address points at the fake server
// with the sample customer, and whose configuration names the sample customer code; real views
// offscreen.
class OnboardingEndToEndTest : public testing::PlayerWindowTest {
protected:
    OnboardingEndToEndTest() {
        UseFreshDevice(server.BaseUrl(), {{"ENCRYPTION_PWD", "0123456789abcdef"},
                                          {"ENCRYPTION_SALT", "fedcba9876543210"},
                                          {"ONBOARDING_CUSTOMER_CODE", fakecms::SAMPLE_CUSTOMER_CODE}});
    }

    // The sample customer, its lobby layout playing for the next hours and its device accepted at the
    // first poll.
    void ServeSampleCustomer() {
        const platform::LocalTime now = platform::Clock::Current().LocalNow();
        const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(now)};
        deviceEndpoints = std::make_unique<fakecms::DeviceEndpoints>(fakecms::ServeSampleCustomer(server, today));
        deviceEndpoints->RequireAcceptance({.afterPolls = 0, .afterDelay = std::nullopt});
        deviceEndpoints->SetConfig(testing::AllDayConfig());
        fakecms::CustomerCatalog catalog = fakecms::SampleCustomer(server.BaseUrl(), today);
        catalog.schedule = testing::LobbySchedule(101);
        scheduleEndpoints = std::make_unique<fakecms::ScheduleEndpoints>(server, catalog);
        server.SetReply("POST", "/analytics/content-download", fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)));
    }

    fakecms::FakeCmsServer server;
    std::unique_ptr<fakecms::DeviceEndpoints> deviceEndpoints;
    std::unique_ptr<fakecms::ScheduleEndpoints> scheduleEndpoints;
};

TEST_F(OnboardingEndToEndTest, AFreshDeviceOnboardsByTheCustomerCodeSyncsAndShowsTheFirstLayout) {
    ServeSampleCustomer();
    ASSERT_TRUE(LumUtility::IsOnboardingNeeded());
    App app(std::make_shared<QtAppWindow>(*frame));
    platform::Task<void> launch = app.OnLaunched({"", false});

    ASSERT_TRUE(WaitUntil([&] { return Onboarding() != nullptr; }, 10s));
    ASSERT_TRUE(WaitUntil([&] { return Main() != nullptr; }, 60s));
    EXPECT_EQ(deviceEndpoints->Registrations().size(), 1u);
    EXPECT_EQ(LumUtility::GetCustomerID(), 7);
    EXPECT_FALSE(LumUtility::IsOnboardingNeeded());

    ASSERT_TRUE(WaitUntil([&] { return CurrentLayoutId() == 11; }, 60s));
    EXPECT_FALSE(server.RequestsTo("/schedule/101").empty());
    // The first item of the main region is the welcome image. An item that is still downloading when its
    // turn comes is skipped; once stored it shows at its next turn, at the latest one playlist cycle
    // (20 s) later.
    ASSERT_TRUE(WaitUntil([] { return DownloadingHelper::IsContentFileAlreadyExistAsync("101").has_value(); }, 60s));
    EXPECT_TRUE(WaitForWelcomeImage("onboarding-e2e.png"));
}

}  // namespace
}  // namespace lumora

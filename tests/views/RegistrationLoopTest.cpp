/*
 * Drives the view model's registration loop against a fake server on virtual time and checks the
 * status texts, the requests sent, the stored values and the page shown. Start runs the loop up to
 * its first wait; from there AdvanceBy moves it from poll to poll. The loop's rhythm is a try
 * every 2 s and a pause of 1 s between registration and the main page, and the expected counts
 * below follow from it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "foundation/SettingsHelper.h"
#include "views/ViewsFixture.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Compared word for word with the status texts of the view model, so a changed wording there must
// be changed here too.
constexpr const char* kConnecting = "Connecting to server...";
constexpr const char* kRegistering = "Waiting for device registration...";
constexpr const char* kWaitingForToken = "Waiting for device authentication token...";
constexpr const char* kRegistered = "Device registered successfully...";
constexpr const char* kDownloadingImages = "Downloading default background images...";

// Fixes the clock and supplies one view model per test; the device, the server and the stored
// settings come from the base fixture.
class RegistrationLoopTest : public testing::ViewsTest {
protected:
    RegistrationLoopTest() {
        // A fixed start, Monday 2 March 2026 at 10:30:00, lets tests spell out the moments that
        // the loop stores.
        clock().SetLocalNow(platform::LocalTime{std::chrono::local_days{std::chrono::year{2026} / 3 / 2} + 10h + 30min});
    }

    platform::ManualClock& clock() { return dispatcher.VirtualClock(); }

    // Starts the loop and runs it until it waits.
    void Start(bool isRetry = false) {
        // The task is dropped when Start returns, yet the loop goes on: later steps run from the
        // dispatcher's timers as a test advances the time.
        platform::Task<void> loop = viewModel->CheckDeviceRegistered(isRetry);
        dispatcher.RunUntilIdle();
    }

    // Counts the acceptance polls since the server's request list was last cleared, answered or
    // not.
    std::size_t Polls() { return server.RequestsTo("/device/onboarding/TESTDEVICE01").size(); }

    std::shared_ptr<SettingsViewModel> viewModel = NewViewModel();
};

// Without a customer the loop ends before any request and leaves OnboardingStarted false. The
// width expected is 1920 / 2.5 = 768.
TEST_F(RegistrationLoopTest, WithoutACustomerItOnlyAsksForTheCustomerCode) {
    SettingsHelper::RemoveSetting("3CustomerId", false);

    Start();

    EXPECT_THAT(StatusHistory(), ElementsAre("Please enter customer code from setting screen."));
    EXPECT_DOUBLE_EQ(viewModel->OnBoardingScreenWidth(), 1920 / 2.5);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(viewModel->OnboardingStarted);
}

TEST_F(RegistrationLoopTest, ANewDeviceWaitsUnacceptedThenIsAcceptedAfterSomePollsAndShowsTheMainPage) {
    // Three polls go unaccepted, at 0, 2 and 4 s, and the fourth at 6 s finds the device accepted.
    device.RequireAcceptance({.afterPolls = 3, .afterDelay = std::nullopt});

    Start();
    EXPECT_EQ(viewModel->DeviceRegisterStatus(), kRegistering);
    ASSERT_EQ(device.Registrations().size(), 1u);
    EXPECT_EQ(device.Registrations()[0].customerId, 7);
    EXPECT_EQ(Polls(), 1u);

    // One millisecond short of the interval nothing is sent, which pins the wait at 2 s and not
    // less.
    dispatcher.AdvanceBy(1999ms);
    EXPECT_EQ(Polls(), 1u);
    dispatcher.AdvanceBy(1ms);
    EXPECT_EQ(Polls(), 2u);
    dispatcher.AdvanceBy(2s);
    EXPECT_EQ(Polls(), 3u);
    EXPECT_EQ(viewModel->DeviceRegisterStatus(), kRegistering);
    EXPECT_TRUE(FlatText("SeverDeviceAuthToken").empty());

    dispatcher.AdvanceBy(2s);
    EXPECT_EQ(Polls(), 4u);
    EXPECT_EQ(viewModel->DeviceRegisterStatus(), kRegistered);
    EXPECT_EQ(FlatText("5DeviceIdentifierSeverGenerated"), "101");
    EXPECT_EQ(FlatText("SeverDeviceAuthToken"), server.CurrentToken());
    // The start at 10:30:00 plus three waits of 2 s gives 10:30:06.
    EXPECT_EQ(FlatText("OnboardDatetime"), "2026-03-02 10:30:06");
    // These three start at midnight of the day before the acceptance, not at the acceptance
    // itself.
    for (const char* key : {"StatusReportMilestoneDate", "LastPanelOnTickDateTime", "LastPanelOffTickDateTime"})
        EXPECT_EQ(FlatText(key), "2026-03-01 00:00:00") << key;
    // The main page must not appear yet: it follows one second after the registration.
    EXPECT_EQ(window->page, AppPage::None);

    dispatcher.AdvanceBy(1s);
    EXPECT_THAT(StatusHistory(), ElementsAre(kConnecting, kRegistering, kWaitingForToken, kRegistered,
                                             kDownloadingImages));
    EXPECT_EQ(server.RequestsTo("/customer/v2/default-planogram-image").size(), 1u);
    EXPECT_EQ(window->page, AppPage::Main);
    EXPECT_FALSE(viewModel->RetryButtonVisible());
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);
}

TEST_F(RegistrationLoopTest, AnOperatorAcceptingOnTheServerEndsTheWait) {
    device.RequireAcceptance();
    Start();
    dispatcher.AdvanceBy(20s);
    // Polls at 0, 2, 4 and so on up to 20 s make 11.
    EXPECT_EQ(Polls(), 11u);
    EXPECT_EQ(viewModel->DeviceRegisterStatus(), kRegistering);

    server.ClearRequests();
    device.AcceptRegistered();
    // After the count is cleared, the one poll at 22 s finds the acceptance and the main page
    // follows at 23 s, just within the 3 s.
    dispatcher.AdvanceBy(3s);

    EXPECT_EQ(Polls(), 1u);
    EXPECT_EQ(window->page, AppPage::Main);
}

// A refusal ends the loop: no poll, no timer, only the server's text and the Retry button. A plain
// Start then sends no second registration, so the request count stays at 1; only the start with
// isRetry set registers again.
TEST_F(RegistrationLoopTest, ARefusalShowsTheServersMessageAndRetryRegistersAgain) {
    device.RequireAcceptance({.afterPolls = 0, .afterDelay = std::nullopt});
    device.RefuseRegistration(400, "Device limit of the customer reached", 8000);

    Start();

    EXPECT_EQ(viewModel->DeviceRegisterStatus(), "Device limit of the customer reached");
    EXPECT_TRUE(viewModel->RetryButtonVisible());
    EXPECT_EQ(Polls(), 0u);
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);

    Start();
    EXPECT_EQ(server.RequestsTo("/unregistered-device").size(), 1u) << "a second start needs Retry";

    device.AllowRegistration();
    Start(true);
    EXPECT_FALSE(viewModel->RetryButtonVisible());
    dispatcher.AdvanceBy(1s);
    EXPECT_EQ(window->page, AppPage::Main);
}

// An unreadable reply to the registration is treated unlike a refusal: it is logged, and the loop
// still goes on to its first poll without offering Retry.
TEST_F(RegistrationLoopTest, AFailedRegistrationCallIsLoggedAndTheLoopStillWaitsForAcceptance) {
    device.RequireAcceptance();
    fakecms::Fault unreadable;
    unreadable.malformedJson = true;
    server.Fail("POST", "/unregistered-device", unreadable);

    Start();

    EXPECT_TRUE(Logged("SettingsViewModel.CheckDeviceRegistered"));
    EXPECT_EQ(viewModel->DeviceRegisterStatus(), kRegistering);
    EXPECT_EQ(Polls(), 1u);
    EXPECT_FALSE(viewModel->RetryButtonVisible());
}

TEST_F(RegistrationLoopTest, TheServerAwayAndBackIsWaitedForBeforeAndDuringTheAcceptancePolls) {
    device.RequireAcceptance({.afterPolls = 2, .afterDelay = std::nullopt});
    server.SetAway(true);

    Start();
    dispatcher.AdvanceBy(6s);
    // Tries at 0, 2, 4 and 6 s, each of which sets the connecting text again; the registration is
    // not sent before the server answers.
    EXPECT_EQ(server.RequestsTo("/api-version").size(), 4u);
    EXPECT_THAT(StatusHistory(), ElementsAre(kConnecting, kConnecting, kConnecting, kConnecting));
    EXPECT_TRUE(server.RequestsTo("/unregistered-device").empty());

    server.SetAway(false);
    // The try at 8 s succeeds, and the registration and the first poll follow at the same moment.
    dispatcher.AdvanceBy(2s);
    EXPECT_EQ(viewModel->DeviceRegisterStatus(), kRegistering);
    EXPECT_EQ(Polls(), 1u);

    server.SetAway(true);
    dispatcher.AdvanceBy(10s);
    // Five more polls go out from 10 to 18 s while the server is away. They are counted although
    // they fail, and the failures neither end the loop nor change the status.
    EXPECT_EQ(Polls(), 6u);
    EXPECT_EQ(viewModel->DeviceRegisterStatus(), kRegistering);
    EXPECT_FALSE(viewModel->RetryButtonVisible());

    server.SetAway(false);
    dispatcher.AdvanceBy(4s);
    dispatcher.AdvanceBy(1s);
    EXPECT_EQ(window->page, AppPage::Main);
}

TEST_F(RegistrationLoopTest, AnotherCustomerDuringThePollsEndsTheLoopWithoutAMessage) {
    device.RequireAcceptance();
    Start();
    ASSERT_EQ(Polls(), 1u);

    // The loop notices the changed customer when it next wakes: it ends without another poll,
    // leaves the last status text standing and keeps no timer.
    StoreCustomer(8);
    dispatcher.AdvanceBy(10s);

    EXPECT_EQ(Polls(), 1u);
    EXPECT_EQ(viewModel->DeviceRegisterStatus(), kRegistering);
    EXPECT_FALSE(viewModel->RetryButtonVisible());
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);
    EXPECT_EQ(window->page, AppPage::None);
}

TEST_F(RegistrationLoopTest, AFailureAfterTheRegistrationOffersRetryInsteadOfLeavingTheDeviceStuck) {
    device.RequireAcceptance({.afterPolls = 0, .afterDelay = std::nullopt});
    // A server time offset beyond the calendar: the acceptance moments cannot be written.
    SettingsHelper::SaveLocalStorageValue("ServerTimeDifferenceOffset", 1e15);

    // The poll finds the acceptance, but the failure comes before the registered text is set, so
    // the status still says that the device waits. With no timer left, Retry is the only way on.
    Start();

    EXPECT_EQ(Polls(), 1u);
    EXPECT_TRUE(viewModel->RetryButtonVisible());
    EXPECT_EQ(viewModel->DeviceRegisterStatus(), kRegistering);
    EXPECT_TRUE(Logged("SettingsViewModel.CheckDeviceRegistered"));
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);

    // With a usable offset the retry passes the step that failed and reaches the main page.
    SettingsHelper::SaveLocalStorageValue("ServerTimeDifferenceOffset", 0.0);
    Start(true);
    dispatcher.AdvanceBy(1s);
    EXPECT_EQ(window->page, AppPage::Main);
    EXPECT_FALSE(viewModel->RetryButtonVisible());
}

// A stored server id skips both the registration and the polls. Logins go out at 0, 2 and 4 s; the
// first two get a 401 and the third brings the token.
TEST_F(RegistrationLoopTest, ADeviceWithAServerIdButNoTokenGoesStraightToTheToken) {
    StoreServerDeviceId(101);
    server.Fail("POST", "/device/login", fakecms::Fault::Status(401, 2));

    Start();
    EXPECT_THAT(StatusHistory(), ElementsAre(kConnecting, kWaitingForToken));
    EXPECT_TRUE(server.RequestsTo("/unregistered-device").empty());
    EXPECT_EQ(Polls(), 0u);

    dispatcher.AdvanceBy(4s);
    EXPECT_EQ(server.RequestsTo("/device/login").size(), 3u);
    EXPECT_EQ(viewModel->DeviceRegisterStatus(), kRegistered);
    dispatcher.AdvanceBy(1s);
    EXPECT_EQ(window->page, AppPage::Main);
}

}  // namespace
}  // namespace lumora

/*
 * Tests the onboarding page against a scripted server on a dispatcher that moves only when told
 * to. RunUntilIdle carries out what is due and AdvanceBy lets seconds pass at once, so the status
 * line can be read between two steps of a registration. In the fixture, device sets how the server
 * answers, server records the requests and window records the page navigated to. The last test
 * uses a real frame and window instead.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <thread>

#include "Views/OnBoardingPage.h"
#include "Views/OnBoardingPageLogic.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumUtilityPages.h"
#include "foundation/SettingsHelper.h"
#include "player/qt/AppFrame.h"
#include "player/qt/QtAppWindow.h"
#include "views/ViewsFixture.h"
#include "support/TestApplication.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

class OnBoardingPageTest : public testing::ViewsTest {
protected:
    // Shows the page and runs it until it waits.
    void Show(OnBoardingPage& page) {
        page.resize(1280, 720);
        page.show();
        dispatcher.RunUntilIdle();
    }

    std::string Status(const OnBoardingPage& page) const { return page.StatusLine()->text().toStdString(); }

    // Widgets need a Qt application first. As a fixture member it exists before a test makes its
    // page and goes only after that page is destroyed.
    lumora::testing::TestApplication application;
};

TEST_F(OnBoardingPageTest, AConfiguredCustomerCodeOnboardsAFreshDeviceWhileTheStatusLineFollows) {
    UseFreshDevice({{"ONBOARDING_CUSTOMER_CODE", "LUMDEMO"}});
    device.AddCustomerCode("LUMDEMO", 7);
    device.RequireAcceptance({.afterPolls = 1, .afterDelay = std::nullopt});
    OnBoardingPage page;

    Show(page);

    EXPECT_TRUE(LumUtility::IsOnBoardingPage);
    EXPECT_EQ(platform::ToText(SettingsHelper::ReadSetting("2customerCode", true)), "LUMDEMO");
    EXPECT_EQ(platform::ToInt32(SettingsHelper::ReadSetting("3CustomerId", false)), 7);
    EXPECT_EQ(FlatText("isOnboardingLoaded"), "True");
    EXPECT_FALSE(server.RequestsTo("/time").empty());
    EXPECT_EQ(Status(page), "Waiting for device registration...");
    EXPECT_FALSE(page.RetryButton()->isVisible());

    // Within these two seconds a poll finds the device accepted. The success text then stays for
    // at most one more second before the main page follows.
    dispatcher.AdvanceBy(2s);
    EXPECT_EQ(Status(page), "Device registered successfully...");
    dispatcher.AdvanceBy(1s);
    EXPECT_EQ(window->page, AppPage::Main);
}

TEST_F(OnBoardingPageTest, RetryIsOfferedAfterARefusalAndRegistersAgain) {
    device.RefuseRegistration(400, "Device limit of the customer reached", 8000);
    OnBoardingPage page;
    Show(page);
    EXPECT_EQ(Status(page), "Device limit of the customer reached");
    // isVisible is true only while the page itself is shown too, so this relies on Show.
    ASSERT_TRUE(page.RetryButton()->isVisible());

    // The server has to accept again before the click, because the dispatcher runs the new
    // registration right after it.
    device.AllowRegistration();
    page.RetryButton()->click();
    dispatcher.RunUntilIdle();
    EXPECT_FALSE(page.RetryButton()->isVisible());
    dispatcher.AdvanceBy(1s);
    EXPECT_EQ(window->page, AppPage::Main);
}

TEST_F(OnBoardingPageTest, AnInactiveDeviceOrCustomerReplacesTheStatusLine) {
    // Without a customer id the page stops at its hint and registers nothing, so no registration
    // text can overwrite the ones expected below.
    SettingsHelper::RemoveSetting("3CustomerId", false);
    OnBoardingPage page;
    Show(page);
    ASSERT_EQ(Status(page), "Please enter customer code from setting screen.");

    const struct {
        std::int32_t code;
        const char* status;
    } cases[] = {{2, "Device is inactive."}, {4, "Device is inactive."}, {5, "Customer is inactive."},
                 {200, "Customer is inactive."}};
    for (const auto& c : cases) {
        // The event comes from a second thread, while widgets may be touched only on the main one.
        // After join the event has been raised, and RunUntilIdle then carries out the posted
        // change of the status line.
        std::thread([code = c.code] { LumEventListner::RaiseAuthenticationStatusChangedEvent(code); }).join();
        dispatcher.RunUntilIdle();
        EXPECT_EQ(Status(page), c.status) << c.code;
    }
}

TEST_F(OnBoardingPageTest, ClosingTheSettingsScreenStartsNothingForAHeldReloadedOrOnboardedDevice) {
    const struct {
        const char* name;
        const char* key;
        SettingValue value;
    } cases[] = {
        {"held", "HoldOnboarding", true},
        {"shown before", "isOnboardingReloaded", true},
        {"onboarded", "SeverDeviceAuthToken", std::string("token-a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFreshDevice();
        // With a customer stored, a missing customer cannot be the reason why nothing starts.
        StoreCustomer(7);
        // The onboarded case needs the server's device id besides the token that its key and value
        // store.
        if (std::string(c.name) == "onboarded") StoreServerDeviceId(101);
        SettingsHelper::SaveLocalStorageValue(c.key, c.value);
        // Requests made while setting up must not count against the call under test.
        server.ClearRequests();
        auto logic = std::make_shared<OnBoardingPageLogic>();

        platform::Task<void> closed = logic->SettingsScreen_Closed();
        dispatcher.RunUntilIdle();

        EXPECT_TRUE(server.Requests().empty());
        EXPECT_EQ(logic->ViewModel().DeviceRegisterStatus(), "");
        // The flag works once: closing the settings screen turns it to False, so only the case
        // that set it finds a value here.
        EXPECT_EQ(FlatText("isOnboardingReloaded"), std::string(c.name) == "shown before" ? "False" : "");
    }
}

TEST_F(OnBoardingPageTest, TheWindowShowsTheInstalledOnboardingPageElseAPlaceholder) {
    AppFrame frame;
    QtAppWindow appWindow(frame);

    // The installed function is shared by all windows and outlasts this one; setting it to nullptr
    // below also leaves none behind for later tests.
    QtAppWindow::InstallOnboardingPage([] { return new OnBoardingPage; });
    appWindow.Navigate(AppPage::Onboarding, {});
    EXPECT_NE(qobject_cast<OnBoardingPage*>(frame.currentWidget()), nullptr);
    EXPECT_EQ(appWindow.CurrentPage(), AppPage::Onboarding);

    QtAppWindow::InstallOnboardingPage(nullptr);
    appWindow.Navigate(AppPage::Onboarding, {});
    EXPECT_EQ(qobject_cast<OnBoardingPage*>(frame.currentWidget()), nullptr);
    // The failed cast before this would pass for an empty frame as well; only the label proves
    // that a placeholder is shown.
    EXPECT_NE(qobject_cast<QLabel*>(frame.currentWidget()), nullptr);
    // Finishes what the shown page has started while the frame and the window still exist.
    dispatcher.RunUntilIdle();
}

}  // namespace
}  // namespace lumora

/*
 * Takes a device from a stored customer code to the main page. It waits for a connection,
 * registers the device and polls for onboarding when an id is pending, polls for the auth token,
 * then fetches the background images and navigates. Server calls run on the pool while the
 * coroutine reports progress through the status text. The customer id read in the connection loop
 * marks the run: the later polls compare it after each delay and end the run when it has changed.
 */
#include <chrono>
#include <stdexcept>

#include "Views/SettingsViewModel.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/SettingsHelper.h"
#include "player/App.h"
#include "server/DefaultBackgroundImages.h"
#include "server/DeviceLogin.h"
#include "server/DeviceRegistration.h"
#include "server/HttpHelper.h"

namespace lumora {
namespace {

using C = LumConstants;
using namespace std::chrono_literals;

constexpr auto kPollInterval = 2s;
constexpr auto kRegisteredPause = 1s;
constexpr int kRegistrationRefused = 8000;
constexpr const char* kDetail = "SettingsViewModel.CheckDeviceRegistered";

// A missing answer, result or flag counts as not onboarded, so the poll goes on. True also means
// the result is present, which the caller relies on when it reads deviceId.
bool IsOnboarded(const std::optional<LumOnBoarding>& answer) {
    return answer && answer->result && answer->result->isDeviceOnboarded.value_or(false);
}

}  // namespace

platform::Task<void> SettingsViewModel::CheckDeviceRegistered(bool isRetry) {
    // Held in the coroutine frame so that the view model outlives each suspension, even if its
    // other owners let go.
    const auto self = shared_from_this();
    std::int32_t customerId = 0;
    for (;;) {
        SetRetryButtonVisible(false);
        customerId = LumUtility::GetCustomerID();
        // Checked on each round, so a code cleared while offline ends the wait. On the first round
        // this returns before OnboardingStarted is set, so a later call without isRetry can still
        // start the run.
        if (customerId <= 0) {
            SetOnBoardingScreenWidth(WindowWidth() / kSettingsScreenShare);
            SetDeviceRegisterStatus("Please enter customer code from setting screen.");
            co_return;
        }
        if (OnboardingStarted && !isRetry) co_return;
        OnboardingStarted = true;
        SetDeviceRegisterStatus("Connecting to server...");
        auto isConnected = [] { return HttpHelper::IsConnected(); };
        // Stays false when the check throws, so an error is logged and then treated as no
        // connection.
        bool connected = false;
        try {
            connected = co_await platform::RunOnPool(isConnected);
        } catch (const std::exception& ex) {
            LogHelper::ExceptionLogging(ex, kDetail);
        }
        if (connected) break;
        co_await platform::Delay(kPollInterval);
        // Without this the next round would meet the OnboardingStarted flag set above and return.
        isRetry = true;
    }

    try {
        if (LumUtility::HasPendingDeviceId()) {
            SetDeviceRegisterStatus("Waiting for device registration...");
            try {
                auto addDevice = [] { return APIHelper::AddDeviceToRegister(); };
                const auto registration = co_await platform::RunOnPool(addDevice);
                // Sends an empty answer down the same path as a failed call: logged, then on to
                // the onboarding poll. Only the refusal code ends the run here.
                if (!registration) throw std::runtime_error("no answer to the device registration");
                if (registration->code == kRegistrationRefused) {
                    SetDeviceRegisterStatus(registration->message.value_or(std::string{}));
                    SetRetryButtonVisible(true);
                    co_return;
                }
            } catch (const std::exception& ex) {
                LogHelper::ExceptionLogging(ex, kDetail);
            }

            auto askOnboarding = [] { return APIHelper::GetOnBoarding(); };
            auto onboarding = co_await platform::RunOnPool(askOnboarding);
            while (!IsOnboarded(onboarding)) {
                co_await platform::Delay(kPollInterval);
                if (LumUtility::GetCustomerID() != customerId) co_return;
                onboarding = co_await platform::RunOnPool(askOnboarding);
            }
            RecordAcceptance(onboarding->result->deviceId);
        }

        SetDeviceRegisterStatus("Waiting for device authentication token...");
        auto logIn = [] { return HttpHelper::GetDeviceAuthToken(false); };
        auto token = co_await platform::RunOnPool(logIn);
        while (!HttpHelper::HasToken(token)) {
            co_await platform::Delay(kPollInterval);
            if (LumUtility::GetCustomerID() != customerId) co_return;
            token = co_await platform::RunOnPool(logIn);
        }

        SetDeviceIdVisibility(false);
        SetDeviceRegisterStatus("Device registered successfully...");
        co_await platform::Delay(kRegisteredPause);

        SetDeviceRegisterStatus("Downloading default background images...");
        auto fetchImages = [] { APIHelper::GetDefaultVeltrixBackgroundImages(); };
        co_await platform::RunOnPool(fetchImages);
        if (App* app = App::Current()) app->Window().Navigate(AppPage::Main, {});
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, kDetail);
        // An error in either poll or the download ends the run. OnboardingStarted stays set, so a
        // new call has to pass isRetry to get past the check.
        SetRetryButtonVisible(true);
    }
}

void SettingsViewModel::RecordAcceptance(const std::optional<std::int32_t>& serverDeviceId) {
    const platform::LocalTime now = LumExtensions::ServerNow();
    // Midnight at the start of yesterday: Tuesday 14:30 floors to Tuesday 00:00 and becomes Monday
    // 00:00.
    const platform::LocalTime previousDayStart = std::chrono::floor<std::chrono::days>(now) - std::chrono::days{1};
    const std::string previousDay = LumExtensions::ToLumDateTimeString(previousDayStart);
    SettingsHelper::SaveLocalStorageValue(C::ONBOARD_DATETIME, LumExtensions::ToLumDateTimeString(now));
    SettingsHelper::SaveLocalStorageValue(C::STATUS_REPORT_MILESTONE_DATE, previousDay);
    SettingsHelper::SaveLocalStorageValue(C::LAST_PANEL_ON_TICK_DATETIME, previousDay);
    SettingsHelper::SaveLocalStorageValue(C::LAST_PANEL_OFF_TICK_DATETIME, previousDay);
    if (serverDeviceId) {
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::to_string(*serverDeviceId));
    } else {
        // Removes an id left by an earlier registration, which would otherwise stay stored for
        // this one.
        SettingsHelper::RemoveLocalStorageKey(C::SERVER_GENERATED_DEVICE_IDENTIFIER);
    }
}

}  // namespace lumora

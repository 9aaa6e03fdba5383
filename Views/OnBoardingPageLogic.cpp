/*
 * Runs the onboarding sequence and keeps the status line current while the page is up. Page_Loaded
 * prepares the identifier, address and server time, enters a configured customer code and then
 * decides whether registration starts; closing the flyout and the Retry button join in at the
 * later steps. Network and refusal events are passed through the dispatcher before they touch the
 * view model. The coroutines hold shared pointers to what they use after a suspension, because the
 * page may be gone by then.
 */
#include "Views/OnBoardingPageLogic.h"

#include <exception>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityPages.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "foundation/Enumerations.h"
#include "platform/AppContext.h"
#include "server/ServerTimeOffset.h"

namespace lumora {
namespace {

using C = LumConstants;

constexpr const char* kConfiguredCustomerCode = "ONBOARDING_CUSTOMER_CODE";

// The status text for a refusal the page shows; none for other codes.
const char* RefusalStatus(const UnauthorizedEventArgs& e) {
    // An event without a code, or with a number the switch does not list, gives null, and the
    // status line stays as it is.
    if (!e.UnauthorizedCode) return nullptr;
    switch (static_cast<UnAuthorizedErrorCode>(*e.UnauthorizedCode)) {
        case UnAuthorizedErrorCode::DEVICE_INACTIVE: return "Device is inactive.";
        case UnAuthorizedErrorCode::CUSTOMER_IS_INACTIVE: return "Customer is inactive.";
        default: return nullptr;
    }
}

bool FlatFlag(const char* key) { return platform::ToBoolean(SettingsHelper::GetLocalStorageValue(key)); }

std::string ConfiguredCustomerCode() {
    // No application context reads as no configured code, which EnterConfiguredCustomerCode treats
    // as nothing to do.
    if (!platform::AppContext::HasCurrent()) return {};
    return platform::AppContext::Current().Config().Value(kConfiguredCustomerCode);
}

}  // namespace

// The dispatcher is taken from the creating thread, so construction has to happen on the UI thread
// for later posts to arrive there.
OnBoardingPageLogic::OnBoardingPageLogic()
    : dispatcher_(platform::Dispatcher::Current()), settingsViewModel_(SettingsViewModel::Create()) {}

OnBoardingPageLogic::~OnBoardingPageLogic() { OnNavigatedFrom(); }

// Called at each showing of the page; the optional tokens keep a second call from subscribing
// twice.
void OnBoardingPageLogic::OnNavigatedTo() {
    LumUtility::IsOnBoardingPage = true;
    // The handlers capture this weak pointer and not the logic itself, so an event that is still
    // queued when the view model is gone does nothing.
    const std::weak_ptr<SettingsViewModel> viewModel = settingsViewModel_;
    platform::Dispatcher& dispatcher = dispatcher_;
    if (!networkSubscription_) {
        networkSubscription_ = NetworkUtility::NetworkStatusChanged().Add([viewModel, &dispatcher] {
            dispatcher.Post([viewModel] {
                if (const auto alive = viewModel.lock()) alive->LoadDeviceInformation();
            });
        });
    }
    if (!authenticationSubscription_) {
        authenticationSubscription_ =
            LumEventListner::AuthenticationStatusChanged().Add([viewModel, &dispatcher](const UnauthorizedEventArgs& e) {
                // Worked out before posting, so the event arguments are not needed later. The
                // pointer refers to a string literal and stays valid in the queue.
                const char* status = RefusalStatus(e);
                if (status == nullptr) return;
                dispatcher.Post([viewModel, status] {
                    if (const auto alive = viewModel.lock()) alive->SetDeviceRegisterStatus(status);
                });
            });
    }
    // Requires that a shared_ptr owns this object. Being weak, it does not let the view model keep
    // the page alive.
    settingsViewModel_->SetCurrentPage(weak_from_this());
    settingsViewModel_->StartWatcher();
}

// Can be called repeatedly, which happens when the page's destructor is followed by this object's
// own: the reset tokens make the second call do nothing.
void OnBoardingPageLogic::OnNavigatedFrom() {
    if (networkSubscription_) NetworkUtility::NetworkStatusChanged().Remove(*networkSubscription_);
    if (authenticationSubscription_) LumEventListner::AuthenticationStatusChanged().Remove(*authenticationSubscription_);
    networkSubscription_.reset();
    authenticationSubscription_.reset();
}

platform::Task<void> OnBoardingPageLogic::Page_Loaded() {
    // Keeps this object alive across the awaits below, which go on using its members.
    const auto self = shared_from_this();
    co_await OnBoarding_Loaded();
    if (LumUtility::IsBlankText(LumUtility::GetBaseURL())) co_return;
    co_await EnterConfiguredCustomerCode();
    co_await SettingsScreen_Closed();
}

// Exceptions are logged and end here, so Page_Loaded still reaches its own check of the address.
platform::Task<void> OnBoardingPageLogic::OnBoarding_Loaded() {
    const auto viewModel = settingsViewModel_;
    try {
        // The first load sets the loaded flag; a load that finds it already set marks a reload,
        // which StartOrHoldRegistration looks for later.
        SettingsHelper::SaveLocalStorageValue(
            FlatFlag(C::SETTING_IS_ONBOARDING_LOADED) ? C::SETTING_IS_ONBOARDING_RELOADED : C::SETTING_IS_ONBOARDING_LOADED,
            true);
        viewModel->SetDeviceID(LumUtility::GetDeviceIdentifier());
        if (LumUtility::IsBlankText(LumUtility::GetBaseURL())) {
            viewModel->SetOnBoardingScreenWidth(SettingsViewModel::WindowWidth());
            viewModel->SetDeviceRegisterStatus("Initializing...");
            auto setBaseUrl = [] { LumUtility::SetBaseURL(); };
            co_await platform::RunOnPool(setBaseUrl);
        }
        // Asked again because the pool call above may have found an address in the meantime.
        if (LumUtility::IsBlankText(LumUtility::GetBaseURL())) {
            viewModel->SetDeviceRegisterStatus("API base URL not set.");
        } else {
            viewModel->SetOnBoardingScreenWidth(SettingsViewModel::WindowWidth() /
                                                SettingsViewModel::kSettingsScreenShare);
            // Null when no page is attached, or after the page's destructor has cleared it.
            if (ShowSettingFlyout) ShowSettingFlyout();
            viewModel->SetDeviceRegisterStatus(SettingsViewModel::kUpdateSettingsStatus);
        }
        // Called for its effect; the returned offset is not used here.
        auto askServerTime = [] { APIHelper::GetServerTimeOffset(); };
        co_await platform::RunOnPool(askServerTime);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "OnBoardingPage.OnBoarding_Loaded");
    }
}

platform::Task<void> OnBoardingPageLogic::EnterConfiguredCustomerCode() {
    const auto viewModel = settingsViewModel_;
    const std::string code = ConfiguredCustomerCode();
    // A customer id above 0 means the device already has a customer, and the configured code must
    // not replace it.
    if (code.empty() || LumUtility::GetCustomerID() > 0) co_return;
    for (const auto& row : viewModel->ListOfSettings()) {
        if (row->SettingName() != C::SETTING_CUSTOMER_CODE) continue;
        row->SetSettingValue(code);
        co_await viewModel->SettingUpdateCommandClick(row);
        // Leaving right after the await means the loop never resumes over a list that the command
        // may have changed.
        co_return;
    }
}

platform::Task<void> OnBoardingPageLogic::SettingsScreen_Closed() {
    co_await StartOrHoldRegistration(settingsViewModel_);
}

// The pointer is taken by value so that the coroutine itself keeps the view model alive, whichever
// page passed it.
platform::Task<void> OnBoardingPageLogic::StartOrHoldRegistration(std::shared_ptr<SettingsViewModel> viewModel) {
    if (!LumUtility::IsOnboardingNeeded() || FlatFlag(C::HOLD_ONBOARDING)) co_return;
    // After a reload this call only clears the load status; a later call that finds the flag gone
    // goes on to the check.
    if (FlatFlag(C::SETTING_IS_ONBOARDING_RELOADED)) {
        LumUtility::ClearOnboardLoadStatus();
        co_return;
    }
    co_await viewModel->CheckDeviceRegistered(false);
}

platform::Task<void> OnBoardingPageLogic::btnRetry_Tapped() {
    const auto viewModel = settingsViewModel_;
    // Retry passes true where the automatic start passes false, and skips the hold and reload
    // tests.
    co_await viewModel->CheckDeviceRegistered(true);
}

}  // namespace lumora

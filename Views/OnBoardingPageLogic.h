#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "foundation/EventHandlerList.h"
#include "foundation/LumEventListner.h"
#include "platform/Dispatcher.h"
#include "platform/Task.h"
#include "player/IPage.h"
#include "Views/SettingsViewModel.h"

namespace lumora {

// The onboarding page without its widgets: what it shows while the device is not onboarded, and
// the start of the registration loop. UI thread; create with std::make_shared.
class OnBoardingPageLogic : public IPage, public std::enable_shared_from_this<OnBoardingPageLogic> {
public:
    OnBoardingPageLogic();
    ~OnBoardingPageLogic() override;
    OnBoardingPageLogic(const OnBoardingPageLogic&) = delete;
    OnBoardingPageLogic& operator=(const OnBoardingPageLogic&) = delete;

    SettingsViewModel& ViewModel() { return *settingsViewModel_; }
    platform::Dispatcher& PageDispatcher() override { return dispatcher_; }
    const std::shared_ptr<SettingsViewModel>& settingsViewModel() const { return settingsViewModel_; }

    // Shows the settings flyout over the page; set by the page.
    std::function<void()> ShowSettingFlyout;

    // The frame shows the page: marks it current, follows the network and the server's refusals
    // (an inactive device or customer replaces the status line) and watches the removable drives.
    void OnNavigatedTo();
    void OnNavigatedFrom();

    // The first showing: the load flags, the device identifier, the server address and the server time,
    // then what closing the settings screen does. A configured customer code ("ONBOARDING_CUSTOMER_CODE")
    // is entered for a device without a customer, as a technician would type it.
    platform::Task<void> Page_Loaded();
    platform::Task<void> OnBoarding_Loaded();
    // Starts the registration unless the device is onboarded, held, or the page was shown before.
    platform::Task<void> SettingsScreen_Closed();
    // What closing the settings flyout does on any page: the same, with that page's view model.
    static platform::Task<void> StartOrHoldRegistration(std::shared_ptr<SettingsViewModel> viewModel);
    platform::Task<void> btnRetry_Tapped();

private:
    platform::Task<void> EnterConfiguredCustomerCode();

    platform::Dispatcher& dispatcher_;
    std::shared_ptr<SettingsViewModel> settingsViewModel_;
    std::optional<EventSubscription> authenticationSubscription_;
    std::optional<EventHandlerList<>::Token> networkSubscription_;
};

}  // namespace lumora

/*
 * Opens the settings flyout for a page, sharing ownership of the view model but only referring to
 * the page, which must therefore outlive the object.
 */
#include "Views/PageSettings.h"

#include "Views/SettingsPage.h"
#include "Views/SettingsViewModel.h"

namespace lumora {

PageSettings::PageSettings(std::shared_ptr<SettingsViewModel> viewModel, QWidget& page)
    : settingsViewModel_(std::move(viewModel)), page_(page) {}

std::unique_ptr<IPageSettings> PageSettings::ForPage(QWidget& page, const std::shared_ptr<IPageViewModel>& viewModel) {
    // Null for a null view model as well as for another type.
    auto settings = std::dynamic_pointer_cast<SettingsViewModel>(viewModel);
    if (!settings) return nullptr;
    return std::make_unique<PageSettings>(std::move(settings), page);
}

void PageSettings::ShowSettingFlyout() { SettingsPage::ShowSettingFlyout(settingsViewModel_, page_); }

}  // namespace lumora

#pragma once

#include <memory>

#include "player/IPageViewModel.h"
#include "player/qt/IPageSettings.h"

class QWidget;

namespace lumora {

class SettingsViewModel;

// The settings flyout over a page, bound to the page's own view model.
class PageSettings final : public IPageSettings {
public:
    PageSettings(std::shared_ptr<SettingsViewModel> viewModel, QWidget& page);
    // For the main page, whose logic holds its view model; none when that is no settings view model.
    static std::unique_ptr<IPageSettings> ForPage(QWidget& page, const std::shared_ptr<IPageViewModel>& viewModel);

    void ShowSettingFlyout() override;

private:
    std::shared_ptr<SettingsViewModel> settingsViewModel_;
    QWidget& page_;
};

}  // namespace lumora

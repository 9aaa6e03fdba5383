#pragma once

namespace lumora {

// What the settings screens give a page: its own settings view model and the settings flyout over
// it. UI thread.
class IPageSettings {
public:
    virtual ~IPageSettings() = default;
    // Shows the settings flyout over the page.
    virtual void ShowSettingFlyout() = 0;
};

}  // namespace lumora

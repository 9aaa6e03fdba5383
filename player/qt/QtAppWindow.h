#pragma once

#include "player/IAppWindow.h"

namespace lumora {

class AppFrame;

// The application object's window over the frame: full screen, the saved size and the pages.
class QtAppWindow final : public IAppWindow {
public:
    explicit QtAppWindow(AppFrame& frame);

    bool IsFullScreenMode() const override;
    bool TryEnterFullScreenMode() override;
    void ExitFullScreenMode() override;
    AppDimension VisibleBounds() const override;
    void SetPreferredMinSize(AppDimension size) override;
    void PrepareFullScreenView() override;
    AppPage CurrentPage() const override { return page_; }
    void Navigate(AppPage page, const std::string& parameter) override;
    void Activate() override;
    bool IsVisible() const override;

private:
    AppFrame& frame_;
    AppPage page_ = AppPage::None;
};

}  // namespace lumora

#pragma once

#include <functional>

#include "player/IAppWindow.h"

class QWidget;

namespace lumora {

class AppFrame;

// The application object's window over the frame: full screen, the saved size and the pages.
class QtAppWindow final : public IAppWindow {
public:
    // Creates the onboarding page, which the frame then owns.
    using PageFactory = std::function<QWidget*()>;

    explicit QtAppWindow(AppFrame& frame);

    // The onboarding page of every window; without one a placeholder stands in.
    static void InstallOnboardingPage(PageFactory factory);

    bool IsFullScreenMode() const override;
    bool TryEnterFullScreenMode() override;
    void ExitFullScreenMode() override;
    void Minimize() override;
    AppDimension VisibleBounds() const override;
    void SetPreferredMinSize(AppDimension size) override;
    void PrepareFullScreenView() override;
    AppPage CurrentPage() const override { return page_; }
    void Navigate(AppPage page, const std::string& parameter) override;
    void Activate() override;
    bool IsVisible() const override;
    // The window's widgets rendered as they are painted now, whether or not the window is shown.
    std::shared_ptr<const ScreenPicture> GrabScreen() override;

private:
    void ShowFullScreen();

    AppFrame& frame_;
    AppPage page_ = AppPage::None;
};

}  // namespace lumora

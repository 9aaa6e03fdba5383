#pragma once

#include <memory>
#include <string>

#include "foundation/UiServices.h"
#include "player/ScreenPicture.h"

namespace lumora {

// The pages the window's frame can show.
enum class AppPage { None, Onboarding, Main };

// What the application object asks of its one window and the frame in it. UI thread.
class IAppWindow {
public:
    virtual ~IAppWindow() = default;
    virtual bool IsFullScreenMode() const = 0;
    // True when the window is (now) in full-screen mode.
    virtual bool TryEnterFullScreenMode() = 0;
    virtual void ExitFullScreenMode() = 0;
    // Gives the screen to another application's window.
    virtual void Minimize() = 0;
    // The size of the part of the window that content can use, in view pixels.
    virtual AppDimension VisibleBounds() const = 0;
    virtual void SetPreferredMinSize(AppDimension size) = 0;
    // Transparent title-bar buttons, content into the title bar, full screen as the launch mode, the
    // whole window for the layout and a minimal system overlay.
    virtual void PrepareFullScreenView() = 0;
    virtual AppPage CurrentPage() const = 0;
    // Shows the page with the navigation parameter; throws when the page cannot be created.
    virtual void Navigate(AppPage page, const std::string& parameter) = 0;
    virtual void Activate() = 0;
    virtual bool IsVisible() const = 0;
    // A picture of what the window shows now; none when it cannot be taken.
    virtual std::shared_ptr<const ScreenPicture> GrabScreen() { return nullptr; }
};

}  // namespace lumora

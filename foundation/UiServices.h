#pragma once

#include <memory>
#include <string>

namespace lumora {

struct AppDimension {
    double Width = 0;
    double Height = 0;

    bool operator==(const AppDimension&) const = default;
};

// What the window layer does for code without a window of its own: toasts, the idle pointer and
// the screen's size. Any thread may call ShowToast; the others run on the UI thread.
class UiServices {
public:
    virtual ~UiServices() = default;

    virtual void ShowToast(const std::string& title, const std::string& text) = 0;
    virtual void StartCursorVisibilityTimer() = 0;
    // The size of the screen of the app's window in raw pixels.
    virtual AppDimension ScreenPixelSize() const = 0;

    // Null until the window layer installs its services.
    static std::shared_ptr<UiServices> Current();
    static void Install(std::shared_ptr<UiServices> services);
};

}  // namespace lumora

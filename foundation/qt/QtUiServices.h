#pragma once

#include <memory>

#include "foundation/UiServices.h"

namespace lumora {

// The window layer's services over Qt: toast widgets, the idle-pointer parking, the screen.
class QtUiServices final : public UiServices {
public:
    // Any thread: the toast is shown on the UI thread. Throws without an application object.
    void ShowToast(const std::string& title, const std::string& text) override;
    void StartCursorVisibilityTimer() override;
    // The screen of the app's window, else the primary screen; 0 x 0 without a screen.
    AppDimension ScreenPixelSize() const override;

    // Creates the services and installs them for LumUtility.
    static std::shared_ptr<QtUiServices> Install();
};

}  // namespace lumora

/*
 * Passes toast and cursor requests to the installed UiServices and supplies sizes for the
 * interface. Without services a toast is logged, the cursor request is dropped, and the size falls
 * back to a default AppDimension.
 */
#include "foundation/LumUtilityUi.h"

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/SettingsHelper.h"

namespace lumora::LumUtility {

namespace {

constexpr double PROGRESS_HEIGHT_WIDTH = 50;

}  // namespace

void ShowToast(const std::string& title, const std::string& text) {
    if (const auto services = UiServices::Current()) {
        services->ShowToast(title, text);
        return;
    }
    LogHelper::LogMessage("LumUtility.ShowToast: no window to show the toast \"" + title + "\"");
}

void StartCursorVisibilityTimer() {
    if (const auto services = UiServices::Current()) services->StartCursorVisibilityTimer();
}

AppDimension GetLumAppDimension() {
    const double width = platform::ToDouble(SettingsHelper::GetLocalStorageValue(LumConstants::SETTING_APP_WIDTH));
    const double height = platform::ToDouble(SettingsHelper::GetLocalStorageValue(LumConstants::SETTING_APP_HEIGHT));
    // The stored size counts only as a pair: with a width of 1920 and a height of 0, both are
    // ignored and the screen size is used.
    if (width > 0 && height > 0) return AppDimension{width, height};
    const auto services = UiServices::Current();
    return services ? services->ScreenPixelSize() : AppDimension{};
}

double GetProgressHeightWidth() { return PROGRESS_HEIGHT_WIDTH; }

}  // namespace lumora::LumUtility

/*
 * Answers window calls from plain public fields and counts or stores the requests, so a test can
 * set a state, run the application object and read back what it asked for. No call reaches the
 * platform.
 */
#pragma once

#include <string>
#include <vector>

#include "player/IAppWindow.h"

namespace lumora::testing {

// A window that records what the application object asks of it; full-screen mode is granted after
// a given number of refusals.
class FakeAppWindow final : public IAppWindow {
public:
    bool IsFullScreenMode() const override { return fullScreen; }
    bool TryEnterFullScreenMode() override {
        ++fullScreenRequests;
        // The count includes the granted request and is not reset by ExitFullScreenMode(). With
        // refusalsBeforeFullScreen = 2, requests 1 and 2 return false and request 3 returns true;
        // after leaving full screen, request 4 is granted at once.
        if (fullScreenRequests > refusalsBeforeFullScreen) fullScreen = true;
        return fullScreen;
    }
    void ExitFullScreenMode() override { fullScreen = false; }
    void Minimize() override { ++minimizeCount; }
    AppDimension VisibleBounds() const override { return bounds; }
    void SetPreferredMinSize(AppDimension size) override { preferredMinSizes.push_back(size); }
    void PrepareFullScreenView() override { ++prepareCount; }
    AppPage CurrentPage() const override { return page; }
    void Navigate(AppPage target, const std::string& parameter) override {
        page = target;
        navigations.push_back(parameter);
    }
    void Activate() override { ++activateCount; }
    bool IsVisible() const override { return visible; }

    bool fullScreen = false;
    int refusalsBeforeFullScreen = 0;
    int fullScreenRequests = 0;
    AppDimension bounds{1920, 1080};
    std::vector<AppDimension> preferredMinSizes;
    int prepareCount = 0;
    AppPage page = AppPage::None;
    std::vector<std::string> navigations;
    int activateCount = 0;
    int minimizeCount = 0;
    bool visible = true;
};

}  // namespace lumora::testing

#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/qt/QtDispatcher.h"
#include "player/qt/AppFrame.h"
#include "player/qt/QtRendererFactory.h"
#include "support/CapturingLogSink.h"
#include "support/ScopedEnvironmentValue.h"
#include "support/TempFolder.h"
#include "support/TestAppContext.h"
#include "support/TestApplication.h"

namespace lumora {

class MainPage;
class OnBoardingPage;

namespace testing {

// The player's window with its real pages and views offscreen, on the Qt dispatcher in real time;
// removable drives are mounted in a folder of the test's own.
class PlayerWindowTest : public ::testing::Test {
protected:
    PlayerWindowTest();
    ~PlayerWindowTest() override;

    // A fresh local folder whose packaged server address is baseUrl, with this configuration.
    void UseFreshDevice(const std::string& baseUrl, std::map<std::string, std::string> configuration);

    static bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
    OnBoardingPage* Onboarding() const;
    MainPage* Main() const;
    // The layout the main page plays; 0 without one.
    std::int32_t CurrentLayoutId() const;
    // Waits until the screen shows the sample lobby's welcome image; else saves the screen as the
    // named picture in the temporary folder.
    bool WaitForWelcomeImage(const std::string& screenshotName);

    TestApplication application;
    platform::QtDispatcher dispatcher;
    platform::ScopedCurrentDispatcher currentDispatcher{dispatcher};
    std::shared_ptr<CapturingLogSink> logs = std::make_shared<CapturingLogSink>();
    TempFolder assets;
    std::optional<ScopedEnvironmentValue> assetsFolder;
    TempFolder mounts;
    std::unique_ptr<TestAppContext> context;
    std::shared_ptr<QtRendererFactory> factory = std::make_shared<QtRendererFactory>();
    std::unique_ptr<AppFrame> frame = std::make_unique<AppFrame>();
};

}  // namespace testing
}  // namespace lumora

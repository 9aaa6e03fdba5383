#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "fakecms/DeviceEndpoints.h"
#include "fakecms/FakeCmsServer.h"
#include "fakecms/ScheduleEndpoints.h"
#include "platform/Task.h"
#include "platform/qt/QtDispatcher.h"
#include "player/App.h"
#include "player/MainPageLogic.h"
#include "player/qt/AppFrame.h"
#include "player/qt/MainPage.h"
#include "player/qt/QtAppWindow.h"
#include "player/qt/QtRendererFactory.h"
#include "support/CapturingLogSink.h"
#include "support/TestAppContext.h"
#include "support/TestApplication.h"

namespace lumora::testing {

// One run of the player: the application object with its window, launched as at a start.
class RunningPlayer {
public:
    RunningPlayer() : app_(std::make_shared<QtAppWindow>(frame_)), launch_(app_.OnLaunched({"", false})) {}
    ~RunningPlayer() { frame_.hide(); }

    MainPage* Page() { return qobject_cast<MainPage*>(frame_.currentWidget()); }
    // The layout the schedule plays now; 0 for none.
    std::int32_t CurrentLayoutId() {
        MainPage* page = Page();
        if (page == nullptr) return 0;
        const auto& current = page->Logic().ScheduleMachine().currentLayout();
        return current && page->Logic().ScheduleMachine().layoutScheduleTimer() ? current->layoutId : 0;
    }
    QImage Screen() { return frame_.grab().toImage(); }

private:
    AppFrame frame_;
    App app_;
    platform::Task<void> launch_;
};

// The player's real views and background audio offscreen on the Qt dispatcher in real time, its log
// captured, and a fake server for the player the test runs.
class InProcessPlayerTest : public ::testing::Test {
protected:
    InProcessPlayerTest();
    ~InProcessPlayerTest() override;

    static bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
    static void RunEventsFor(std::chrono::milliseconds duration);

    TestApplication application;
    platform::QtDispatcher dispatcher;
    platform::ScopedCurrentDispatcher currentDispatcher{dispatcher};
    TestAppContext context{{{"ENCRYPTION_PWD", "0123456789abcdef"}, {"ENCRYPTION_SALT", "fedcba9876543210"}}};
    std::shared_ptr<CapturingLogSink> logs = std::make_shared<CapturingLogSink>();
    std::shared_ptr<QtRendererFactory> factory = std::make_shared<QtRendererFactory>();
    std::unique_ptr<fakecms::FakeCmsServer> server = std::make_unique<fakecms::FakeCmsServer>();
    std::unique_ptr<fakecms::ScheduleEndpoints> scheduleEndpoints;
    std::unique_ptr<fakecms::DeviceEndpoints> deviceEndpoints;
    std::unique_ptr<RunningPlayer> player;
};

}  // namespace lumora::testing

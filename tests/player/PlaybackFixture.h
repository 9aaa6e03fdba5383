#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/SettingsHelper.h"
#include "platform/ManualDispatcher.h"
#include "player/FakePlaybackViews.h"
#include "player/LayoutHelper.h"
#include "records/SQLiteHelper.h"
#include "support/TestAppContext.h"

namespace lumora::testing {

// Virtual time on 2024-03-15 (no server offset), an app window of 1920 x 1080, a fresh database,
// fake views recording a trace, and a log capture. The root grid stands for the main page's: its
// first child is the page's own view.
class PlaybackFixture : public ::testing::Test {
protected:
    PlaybackFixture() : PlaybackFixture(std::map<std::string, std::string>{}) {}
    // In memory: a virtual day commits thousands of proof-of-play rows, which on a busy disk take minutes.
    explicit PlaybackFixture(std::map<std::string, std::string> configuration)
        : context(TestAppContext::InMemory{}, std::move(configuration)) {
        LogHelper::InstallSink(logs);
        SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_APP_WIDTH, 1920.0);
        SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_APP_HEIGHT, 1080.0);
        SQLiteHelper::Initialize();
        SetNow(At(11, 0, 0));
        // As at start-up: no interruption is left over.
        LayoutHelper::UpdateEndingPlayBackTPA();
        dispatcher.RunUntilIdle();
        root->Append(std::make_shared<FakeContainerView>(trace));
        LayoutHelper::Install(PlaybackViews{factory, runner, nullptr, nullptr});
    }

    ~PlaybackFixture() override {
        LayoutHelper::ClearLayoutContents();
        // Transitions still under way run to their end.
        dispatcher.AdvanceBy(std::chrono::seconds{5});
        LayoutHelper::Install(PlaybackViews{});
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    static platform::LocalTime At(int hour, int minute, int second, int millisecond = 0) {
        using namespace std::chrono;
        return platform::LocalTime{local_days{2024y / March / 15}.time_since_epoch() + hours{hour} + minutes{minute} +
                                   seconds{second} + milliseconds{millisecond}};
    }

    platform::LocalTime Now() const { return platform::Clock::Current().LocalNow(); }
    void SetNow(platform::LocalTime now) { dispatcher.VirtualClock().SetLocalNow(now); }
    // Runs every timer due up to the moment, each at its own time.
    void RunUntil(platform::LocalTime moment) {
        if (moment > Now()) dispatcher.AdvanceBy(moment - Now());
        dispatcher.RunUntilIdle();
    }
    // Waits for the proof-of-play and log jobs.
    void Settle() {
        dispatcher.RunUntilIdle();
        LogHelper::WaitUntilIdle();
    }

    TestAppContext context;
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher scopedDispatcher{dispatcher};
    std::shared_ptr<Trace> trace = std::make_shared<Trace>();
    std::shared_ptr<FakeRendererFactory> factory = std::make_shared<FakeRendererFactory>(trace);
    std::shared_ptr<FakeTransitionRunner> runner = std::make_shared<FakeTransitionRunner>(trace);
    std::shared_ptr<FakeContainerView> root = std::make_shared<FakeContainerView>(trace);
    std::shared_ptr<LogCapture> logs = std::make_shared<LogCapture>();
};

}  // namespace lumora::testing

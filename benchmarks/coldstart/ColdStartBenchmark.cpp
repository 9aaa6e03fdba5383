// Starts the player on a device that has stored its schedule and media, with its server down, and
// measures the time from the launch to the first painted frame of a layout item, several times.
// The first run, with the fake server up, stores what the others play. Offscreen, in one process.
// Usage: lumora_coldstart_benchmark [--runs N] [--check]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "SwitchRecorder.h"
#include "ServedDevice.h"
#include "benchmarks/BenchmarkVerdict.h"
#include "UserControls/RendererRegistration.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LogHelper.h"
#include "foundation/LumUtilityFiles.h"
#include "platform/qt/QtDispatcher.h"
#include "player/App.h"
#include "player/LayoutHelper.h"
#include "player/qt/AppFrame.h"
#include "player/qt/QtAppWindow.h"
#include "player/qt/QtRendererFactory.h"
#include "player/qt/QtTransitionRunner.h"
#include "support/TestAppContext.h"
#include "support/TestApplication.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Milliseconds = std::chrono::duration<double, std::milli>;

// The launch sequence's own waits (the window's size settling, the layout's first tick, the start
// of its items) come to about 1.7 s; the goal leaves a little for the work in between. The margin is what noise on a busy machine stays within.
constexpr double kFirstFrameGoalMs = 2000;
constexpr double kFirstFrameNoiseMs = 300;
constexpr std::int32_t kLayoutId = 11;

int RunsFrom(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) return std::max(1, std::atoi(argv[i + 1]));
    return 5;
}

// Runs the event loop until the condition holds or the time is up; whether it holds.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void RunEventsFor(std::chrono::milliseconds duration) {
    WaitUntil([] { return false; }, duration);
}

// The application object with its window, launched as at a start.
class RunningPlayer {
public:
    RunningPlayer() : app_(std::make_shared<QtAppWindow>(frame_)), launch_(app_.OnLaunched({"", false})) {}
    ~RunningPlayer() { frame_.hide(); }

private:
    AppFrame frame_;
    App app_;
    platform::Task<void> launch_;
};

// The sample customer with its lobby layout scheduled for the next hours.
struct SampleServer {
    SampleServer()
        : scheduleEndpoints(std::make_unique<fakecms::ScheduleEndpoints>(
              server, testing::ServeSampleCustomerPlaying(server, kLayoutId, 3h))),
          deviceEndpoints(testing::ServeAlwaysOnDevice(server)) {}

    fakecms::FakeCmsServer server;
    std::unique_ptr<fakecms::ScheduleEndpoints> scheduleEndpoints;
    std::unique_ptr<fakecms::DeviceEndpoints> deviceEndpoints;
};

void InstallViews(const std::shared_ptr<SwitchRecorder>& recorder) {
    LayoutHelper::Install({recorder, std::make_shared<QtTransitionRunner>(), nullptr, nullptr});
}

// Ends a run as a stop does, with its layout cleared.
void EndRun(std::unique_ptr<RunningPlayer>& player) {
    player.reset();
    RunEventsFor(200ms);
    LayoutHelper::ClearLayoutContents();
    LogHelper::WaitUntilIdle();
}

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) {
    using namespace lumora;
    const int runs = RunsFrom(argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::TestApplication application;
    platform::QtDispatcher dispatcher;
    platform::ScopedCurrentDispatcher currentDispatcher(dispatcher);
    testing::TestAppContext context({{"ENCRYPTION_PWD", "0123456789abcdef"}, {"ENCRYPTION_SALT", "fedcba9876543210"}});
    auto factory = std::make_shared<QtRendererFactory>();
    RegisterRenderers(*factory);

    auto sample = std::make_unique<SampleServer>();
    testing::StoreOnboardedDevice(sample->server.BaseUrl());
    InstallViews(std::make_shared<SwitchRecorder>(factory));
    auto player = std::make_unique<RunningPlayer>();
    const bool stored = WaitUntil(
        [] { return fs::exists(LumUtility::LocalFolder() / "Content" / "101"); }, 60s);
    RunEventsFor(3s);
    EndRun(player);
    sample.reset();
    if (!stored) {
        std::printf("the first run did not store the sample customer's media\n");
        return 1;
    }

    std::vector<double> firstFrames;
    int missing = 0;
    for (int run = 0; run < runs; ++run) {
        const auto recorder = std::make_shared<SwitchRecorder>(factory);
        InstallViews(recorder);
        const auto launched = std::chrono::steady_clock::now();
        player = std::make_unique<RunningPlayer>();
        if (WaitUntil([&] { return recorder->FirstPaint().has_value(); }, 15s))
            firstFrames.push_back(Milliseconds{*recorder->FirstPaint() - launched}.count());
        else
            ++missing;
        EndRun(player);
    }
    LayoutHelper::Install(PlaybackViews{});
    std::sort(firstFrames.begin(), firstFrames.end());

    std::printf("cold start from the stored schedule, server down: %d runs, %d without a painted layout frame\n", runs,
                missing);
    std::vector<benchmark::Goal> goals;
    if (!firstFrames.empty()) {
        const double median = firstFrames[firstFrames.size() / 2];
        std::printf("launch to the first painted layout frame: median %.0f ms, fastest %.0f ms, slowest %.0f ms\n",
                    median, firstFrames.front(), firstFrames.back());
        goals.push_back({"median launch to first layout frame (ms)", median, kFirstFrameGoalMs, kFirstFrameNoiseMs, ""});
    }
    goals.push_back({"runs without a painted layout frame", static_cast<double>(missing), 0, 0, ""});
    return benchmark::ReportVerdicts(goals, benchmark::HasFlag(argc, argv, "--check"));
}

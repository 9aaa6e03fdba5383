// Starts the real player executable on a private Xvfb, on a device that has stored its schedule and
// media, with its server down, and times each start from just before the exec to the first frame of
// the first layout on the screen, read from the X server a few milliseconds apart. The first run, with
// the fake server up, stores what the others play.
// Usage: lumora_coldstart_benchmark [--runs N] [--check]
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PlayerProcess.h"
#include "ScreenArea.h"
#include "ServedDevice.h"
#include "benchmarks/BenchmarkVerdict.h"
#include "fakecms/SampleCustomer.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LumConstants.h"
#include "player/App.h"
#include "player/LayoutScheduleMachine.h"
#include "support/TestAppContext.h"
#include "support/XvfbServer.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr std::int32_t kLayoutId = 11;
// The lobby's first item: the welcome picture, stretched over its main region (70 % of the width,
// the whole height). The area watched is a plain stretch of its gradient, away from the lettering.
constexpr const char* kFirstPicture = "welcome.png";
constexpr double kMainRegionWidth = 0.70;
constexpr benchmark::ScreenArea::Rect kWatchedArea{96, 96, 64, 64};
// Mean difference per colour channel: a capture this close to the steady one shows the same frame;
// the steady one this close to the picture shows the picture (the two scalings differ a little).
constexpr double kSameFrame = 2;
constexpr double kShowsPicture = 4;
constexpr auto kCapturePause = 2ms;
constexpr auto kSteadyFor = 1s;
constexpr auto kFirstFramePatience = 20s;
constexpr double kGoalMarginMs = 300;
constexpr double kNoiseMs = 200;

int RunsFrom(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) return std::max(1, std::atoi(argv[i + 1]));
    return 5;
}

// The waits of the launch sequence between the exec and the first layout frame: the window's size
// settling, the layout-schedule timer's first tick and the old layout's overlap before the new one is
// shown. The regions' first tick runs inside the overlap.
struct LaunchWaits {
    double settleMs = Milliseconds{App::DIMENSION_SETTLE_DELAY}.count();
    double firstTickMs = LumConstants::LAYOUT_SCHEDULE_TIMER_START_DURATION;
    double overlapMs = Milliseconds{LayoutScheduleMachine::kOldLayoutOverlap}.count();
    double regionTickMs = LumConstants::REGION_TIMER_START_DURATION;

    double TotalMs() const { return settleMs + firstTickMs + std::max(overlapMs, regionTickMs); }
};

// What the watched area shows once the first picture is on the screen.
std::vector<std::uint8_t> ExpectedArea() {
    const std::string bytes = fakecms::SampleMediaFile(kFirstPicture);
    QImage picture;
    picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    const QImage region = picture
                              .scaled(static_cast<int>(kScreenWidth * kMainRegionWidth), kScreenHeight,
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    const QImage area = region.copy(kWatchedArea.x, kWatchedArea.y, kWatchedArea.width, kWatchedArea.height);
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < area.height(); ++y) {
        const auto* line = area.constScanLine(y);
        pixels.insert(pixels.end(), line, line + area.width() * 4);
    }
    return pixels;
}

// The sample customer with its lobby layout scheduled for the next hours. A layout started in the
// middle of its time span starts with the item due now: the first picture lasts all that time.
fakecms::CustomerCatalog LobbyShowingItsFirstPicture(fakecms::FakeCmsServer& server) {
    fakecms::CustomerCatalog catalog = testing::ServeSampleCustomerPlaying(server, kLayoutId, 3h);
    catalog.layouts.at(kLayoutId)["regions"][0]["globalRegionContentPlaylistContents"][0]["durationInSeconds"] =
        std::chrono::seconds{24h}.count();
    return catalog;
}

struct SampleServer {
    SampleServer()
        : scheduleEndpoints(std::make_unique<fakecms::ScheduleEndpoints>(server, LobbyShowingItsFirstPicture(server))),
          deviceEndpoints(testing::ServeAlwaysOnDevice(server)) {}

    fakecms::FakeCmsServer server;
    std::unique_ptr<fakecms::ScheduleEndpoints> scheduleEndpoints;
    std::unique_ptr<fakecms::DeviceEndpoints> deviceEndpoints;
};

struct Capture {
    std::chrono::steady_clock::time_point at;
    std::vector<std::uint8_t> pixels;
};

// One start of the player on the display, watched until its first picture has stood still for a while.
struct StartResult {
    // From just before the exec to the first capture of the steady frame.
    std::optional<double> firstFrameMs;
    // How far the steady frame is from the first picture.
    double pictureDifference = 255;
};

class ColdStart {
public:
    ColdStart(const fs::path& home, const std::string& display)
        : home_(home),
          environment_{"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display},
          area_(display, kWatchedArea),
          expected_(ExpectedArea()) {}

    fs::path Log() const { return home_ / "player-output.log"; }

    StartResult Run() {
        StartResult result;
        if (!area_.Connected()) return result;
        std::vector<Capture> changes;
        const auto started = std::chrono::steady_clock::now();
        testing::PlayerProcess player(home_, Log(), testing::PlayerProcess::Executable(),
                                      testing::PlayerProcess::Companion::Installed, environment_);
        std::optional<std::chrono::steady_clock::time_point> pictureSeen;
        while (std::chrono::steady_clock::now() - started < kFirstFramePatience) {
            std::optional<std::vector<std::uint8_t>> pixels = area_.Capture();
            const auto at = std::chrono::steady_clock::now();
            if (!pixels) break;
            if (changes.empty() || benchmark::ScreenArea::Difference(changes.back().pixels, *pixels) > 0)
                changes.push_back({at, std::move(*pixels)});
            if (!pictureSeen && benchmark::ScreenArea::Difference(changes.back().pixels, expected_) < kShowsPicture)
                pictureSeen = at;
            if (pictureSeen && at - *pictureSeen > kSteadyFor && at - changes.back().at > kSteadyFor) break;
            std::this_thread::sleep_for(kCapturePause);
        }
        player.Terminate(30s);
        if (changes.empty()) return result;
        const Capture& steady = changes.back();
        result.pictureDifference = benchmark::ScreenArea::Difference(steady.pixels, expected_);
        if (result.pictureDifference >= kShowsPicture) return result;
        const auto first = std::ranges::find_if(changes, [&](const Capture& capture) {
            return benchmark::ScreenArea::Difference(capture.pixels, steady.pixels) < kSameFrame;
        });
        result.firstFrameMs = Milliseconds{first->at - started}.count();
        return result;
    }

private:
    fs::path home_;
    std::vector<std::string> environment_;
    // Held for the whole benchmark: an X server whose last client leaves resets itself.
    benchmark::ScreenArea area_;
    std::vector<std::uint8_t> expected_;
};

// The first start, with the server up: it onboards nothing (the device is stored as onboarded) but
// syncs the schedule and downloads the media, and shows the first layout.
bool StoreSampleCustomer(ColdStart& start) {
    const SampleServer sample;
    testing::StoreOnboardedDevice(sample.server.BaseUrl());
    return start.Run().firstFrameMs.has_value();
}

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) {
    using namespace lumora;
    const int runs = RunsFrom(argc, argv);
    const testing::TestAppContext context({{"ENCRYPTION_PWD", "0123456789abcdef"}, {"ENCRYPTION_SALT", "fedcba9876543210"}});
    testing::WriteMediaKeysConfiguration(context.Root() / "lumora.conf");
    const testing::XvfbServer display(kScreenWidth, kScreenHeight);
    if (!display.Started()) {
        std::printf("Xvfb did not start\nverdict: a goal is missed\n");
        return 1;
    }
    ColdStart start(context.Root(), display.Display());
    if (!StoreSampleCustomer(start)) {
        std::printf("the first run did not show the sample customer's lobby; see %s\nverdict: a goal is missed\n",
                    start.Log().c_str());
        return 1;
    }

    const LaunchWaits waits;
    std::printf("cold start of the real player on Xvfb %s from the stored schedule, server down, %d runs\n",
                display.Display().c_str(), runs);
    std::printf("the launch sequence's own waits: window size settling %.0f ms + first layout-schedule tick %.0f ms "
                "+ old-layout overlap %.0f ms (the regions' first tick, %.0f ms, runs inside it) = %.0f ms\n",
                waits.settleMs, waits.firstTickMs, waits.overlapMs, waits.regionTickMs, waits.TotalMs());
    std::vector<double> firstFrames;
    int missing = 0;
    for (int run = 1; run <= runs; ++run) {
        const StartResult result = start.Run();
        if (result.firstFrameMs) {
            firstFrames.push_back(*result.firstFrameMs);
            std::printf("run %d: exec to the first layout frame on screen %.0f ms\n", run, *result.firstFrameMs);
        } else {
            ++missing;
            std::printf("run %d: the first picture did not stand on the screen (difference %.1f); see %s\n", run,
                        result.pictureDifference, start.Log().c_str());
        }
        std::fflush(stdout);
    }
    std::sort(firstFrames.begin(), firstFrames.end());

    std::vector<benchmark::Goal> goals;
    if (!firstFrames.empty()) {
        const double median = firstFrames[firstFrames.size() / 2];
        std::printf("exec to the first layout frame on screen: median %.0f ms, fastest %.0f ms, slowest %.0f ms\n",
                    median, firstFrames.front(), firstFrames.back());
        goals.push_back({"median exec to first layout frame on screen (the waits plus 300 ms)", median,
                         waits.TotalMs() + kGoalMarginMs, kNoiseMs, " ms"});
    }
    goals.push_back({"runs without the first layout frame", static_cast<double>(missing), 0, 0, ""});
    return benchmark::ReportVerdicts(goals, benchmark::HasFlag(argc, argv, "--check"));
}

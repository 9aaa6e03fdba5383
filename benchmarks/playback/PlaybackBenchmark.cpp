// Plays a four-region layout of short images with fades and one 1080p30 video offscreen through the Qt
// views for a fixed time, then prints how late each item switch came, the first frame of each video
// play, dropped frames, CPU time of the process and of the UI thread, peak memory, and the goals;
// then plays an H.264 1080p30 clip full screen on a private Xvfb against mpv.
// Usage: lumora_playback_benchmark [--seconds N] [--check]
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchmarkContent.h"
#include "FullScreenVideoCase.h"
#include "SwitchRecorder.h"
#include "benchmarks/BenchmarkVerdict.h"
#include "UserControls/RendererRegistration.h"
#include "UserControls/VideoSurface.h"
#include "download/ContentFiles.h"
#include "download/EncryptionDecryptionHelper.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/SettingsHelper.h"
#include "platform/qt/QtDispatcher.h"
#include "player/LayoutHelper.h"
#include "player/qt/QtContainerView.h"
#include "player/qt/QtRendererFactory.h"
#include "player/qt/QtTransitionRunner.h"
#include "records/SQLiteHelper.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::duration<double, std::milli>;

using benchmark::kTestIv;
using benchmark::kTestKey;
using benchmark::Store;

constexpr std::int32_t kVideoId = 302;

int SecondsFrom(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0) return std::max(1, std::atoi(argv[i + 1]));
    return 60;
}

std::string PngOf(const QColor& color) {
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A three-second 1080p30 test-pattern clip (Motion JPEG in AVI) made with GStreamer; empty without it.
std::string TestClip(const std::filesystem::path& folder) {
    if (std::system("command -v gst-launch-1.0 >/dev/null 2>&1") != 0) return {};
    const auto clip = folder / "clip.avi";
    const std::string command =
        "gst-launch-1.0 -q videotestsrc num-buffers=90 ! video/x-raw,width=1920,height=1080,framerate=30/1 ! "
        "jpegenc ! avimux ! filesink location=" + clip.string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream input(clip, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

// Goals: no video frame replaced before it was painted, each play's first painted frame the clip's
// first, and the UI thread busy less than half of the time; the margins are what noise stays within
// in five runs on a machine shared with other builds (load up to three times its cores: then a run
// may lose about one frame in a hundred to threads that wait for a core).
constexpr double kDroppedFramesGoal = 0;
constexpr double kDroppedFramesNoiseShare = 0.02;
constexpr double kFirstFrameGoalMs = 0;
constexpr double kFirstFrameNoiseMs = 34;
constexpr double kUiThreadGoalPercent = 50;
constexpr double kUiThreadNoisePercent = 10;

double ThreadCpuSeconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

MediaContent Item(std::int32_t id, std::int32_t seconds, MediaContentType kind = MediaContentType::Image) {
    MediaContent item;
    item.EntryAnimation = AnimationType::FadeIn;
    item.ContentId = id;
    item.ContentType = kind;
    item.ContentDuration = seconds;
    item.ContentText = std::to_string(id);
    if (kind == MediaContentType::Video) item.FileExtension = "avi";
    return item;
}

PlayerRegion QuarterRegion(std::int32_t id, double left, double top, std::vector<MediaContent> items) {
    PlayerRegion region;
    region.RegionId = id;
    region.LeftPosition = left;
    region.TopPosition = top;
    region.Width = 50;
    region.Height = 50;
    region.Content = std::move(items);
    return region;
}

// Each region's planned switch moments after the start, up to the end.
std::vector<platform::LocalTime> PlannedSwitches(const PlayerRegion& region, platform::LocalTime start,
                                                 platform::LocalTime end) {
    std::vector<platform::LocalTime> moments;
    for (auto moment = start;;) {
        for (const auto& item : *region.Content) {
            moment += std::chrono::seconds{item.ContentDuration};
            if (moment > end) return moments;
            moments.push_back(moment);
        }
    }
}

// How late each shown renderer came against the nearest planned switch of its region; the first
// items, shown at the layout's start, are no switch.
std::vector<double> SwitchLateness(const std::vector<ShownRenderer>& shown,
                                   const std::vector<std::vector<platform::LocalTime>>& planned,
                                   platform::LocalTime start) {
    std::vector<double> lateness;
    for (const auto& show : shown) {
        auto nearest = start;
        for (const auto moment : planned.at(show.Region))
            if (std::chrono::abs(show.At - moment) < std::chrono::abs(show.At - nearest)) nearest = moment;
        if (nearest != start) lateness.push_back(Milliseconds{show.At - nearest}.count());
    }
    return lateness;
}

// The full-screen H.264 case: the whole player process at most 1.2 times mpv's CPU for the same clip on
// the same display, and no frame dropped.
constexpr int kVideoCaseSeconds = 15;
constexpr double kMpvRatioGoal = 1.2;
constexpr double kMpvRatioNoise = 0.2;

void AddFullScreenVideoGoals(const benchmark::VideoCaseResult& video, std::vector<benchmark::Goal>& goals) {
    if (!video.skipped.empty()) {
        std::printf("full-screen H.264 1080p30 on Xvfb: not run (%s)\n", video.skipped.c_str());
        return;
    }
    std::printf("full-screen H.264 1080p30 on Xvfb, %d s: %s\n", kVideoCaseSeconds, video.drawingPath.c_str());
    std::printf("  player process CPU: %.1f %% of one core; video frames: %llu received, %llu dropped\n",
                video.playerCpuPercent, static_cast<unsigned long long>(video.framesReceived),
                static_cast<unsigned long long>(video.framesDropped));
    goals.push_back({"full-screen video: dropped frames", static_cast<double>(video.framesDropped), 0,
                     kDroppedFramesNoiseShare * static_cast<double>(video.framesReceived), ""});
    if (!video.mpvCpuPercent) {
        std::printf("  mpv --vo=x11: not run (mpv not available)\n");
        return;
    }
    std::printf("  mpv --vo=x11 process CPU: %.1f %% of one core\n", *video.mpvCpuPercent);
    goals.push_back({"full-screen video: player CPU against mpv's (ratio)",
                     video.playerCpuPercent / std::max(1.0, *video.mpvCpuPercent), kMpvRatioGoal, kMpvRatioNoise, ""});
}

void RunEventsFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) {
    using namespace lumora;
    if (const auto status = benchmark::RunFullScreenVideoPlayerIfAsked(argc, argv)) return *status;
    const int seconds = SecondsFrom(argc, argv);
    // Offscreen unless a platform is chosen (the test environment gives the name an empty value).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    platform::QtDispatcher dispatcher;
    platform::ScopedCurrentDispatcher currentDispatcher(dispatcher);
    testing::TestAppContext context({{"ENCRYPTION_PWD", kTestKey}, {"ENCRYPTION_SALT", kTestIv}});
    SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_APP_WIDTH, 1280.0);
    SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_APP_HEIGHT, 720.0);
    SQLiteHelper::Initialize();

    const std::vector<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::gray};
    const std::vector<std::int32_t> imageIds{101, 102, 201, 202, 301, 401, 402};
    for (std::size_t i = 0; i < imageIds.size(); ++i) Store(imageIds[i], PngOf(colours[i]));
    const std::string clip = TestClip(context.Root());
    Store(kVideoId, clip.empty() ? PngOf(Qt::white) : clip);
    const auto thirdItem = Item(kVideoId, 3, clip.empty() ? MediaContentType::Image : MediaContentType::Video);

    QWidget window;
    window.resize(1280, 720);
    window.show();
    const auto root = QtContainerView::CreateIn(&window);
    // The page's own view, as the main page has.
    root->AddContainer();
    auto qtFactory = std::make_shared<QtRendererFactory>();
    RegisterRenderers(*qtFactory);
    const auto recorder = std::make_shared<SwitchRecorder>(qtFactory);
    LayoutHelper::Install({recorder, std::make_shared<QtTransitionRunner>(), nullptr, nullptr});

    const auto start = std::chrono::floor<std::chrono::seconds>(LumExtensions::ServerNow()) + 2s;
    const auto end = start + std::chrono::seconds{seconds};
    PlayerLayout layout;
    layout.LayoutId = 1;
    layout.AspectRatio = "16:9";
    layout.Regions = std::vector<PlayerRegion>{
        QuarterRegion(1, 0, 0, {Item(101, 2), Item(102, 3)}), QuarterRegion(2, 50, 0, {Item(201, 3), Item(202, 5)}),
        QuarterRegion(3, 0, 50, {Item(301, 2), thirdItem}), QuarterRegion(4, 50, 50, {Item(401, 5), Item(402, 2)})};
    ScheduledLayout entry;
    entry.layoutId = 1;
    entry.startDateTime = LumExtensions::ToLumDateTimeString(start);
    entry.endDateTime = LumExtensions::ToLumDateTimeString(end + 10s);

    const double uiThreadAtStart = ThreadCpuSeconds();
    auto build = LayoutHelper::GetScreenRegionsAsync(root, layout, entry, false);
    while (!build.IsCompleted()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (const auto grid = build.Result()) grid->SetVisible(true);
    RunEventsFor(std::chrono::ceil<std::chrono::milliseconds>(end + 500ms - LumExtensions::ServerNow()));
    const double uiThreadSeconds = ThreadCpuSeconds() - uiThreadAtStart;

    std::vector<std::vector<platform::LocalTime>> planned;
    for (const auto& region : *layout.Regions) planned.push_back(PlannedSwitches(region, start, end));
    auto lateness = SwitchLateness(recorder->Shown(), planned, start);
    std::sort(lateness.begin(), lateness.end());
    std::size_t plannedCount = 0;
    for (const auto& moments : planned) plannedCount += moments.size();

    LayoutHelper::ClearLayoutContents();
    RunEventsFor(100ms);
    LayoutHelper::Install(PlaybackViews{});
    LogHelper::WaitUntilIdle();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("played %d s, 4 regions, %s\n", seconds,
                clip.empty() ? "images only (gst-launch-1.0 not available)" : "images and one video");
    std::printf("switches: %zu shown of %zu planned\n", lateness.size(), plannedCount);
    if (!lateness.empty())
        std::printf("switch lateness against the planned moment: median %.1f ms, worst %.1f ms, earliest %.1f ms\n",
                    lateness[lateness.size() / 2], lateness.back(), lateness.front());
    std::printf("CPU time: %.2f s (%.1f %% of one core)\n", cpuSeconds, 100.0 * cpuSeconds / seconds);
    std::printf("peak memory (ru_maxrss): %ld KiB\n", usage.ru_maxrss);
    std::printf("UI thread CPU time while playing: %.2f s (%.1f %% of one core)\n", uiThreadSeconds,
                100.0 * uiThreadSeconds / seconds);
    const auto frames = VideoSurface::ProcessFrameCounts();
    std::printf("video frames: %llu received, %llu dropped (replaced before they were painted)\n",
                static_cast<unsigned long long>(frames.Received), static_cast<unsigned long long>(frames.Dropped));
    std::vector<double> firstFrames = VideoSurface::FirstPaintedFramePositions();
    std::sort(firstFrames.begin(), firstFrames.end());
    std::vector<benchmark::Goal> goals{
        {"planned switches not shown", static_cast<double>(plannedCount - std::min(plannedCount, lateness.size())), 0,
         0, ""},
        {"UI thread share of one core (%)", 100.0 * uiThreadSeconds / seconds, kUiThreadGoalPercent,
         kUiThreadNoisePercent, ""}};
    if (!clip.empty()) {
        goals.push_back({"dropped video frames", static_cast<double>(frames.Dropped), kDroppedFramesGoal,
                         kDroppedFramesNoiseShare * static_cast<double>(frames.Received), ""});
        if (!firstFrames.empty()) {
            std::printf("first painted frame of each play: %zu plays, median %.1f ms, latest %.1f ms into the clip\n",
                        firstFrames.size(), firstFrames[firstFrames.size() / 2], firstFrames.back());
            goals.push_back({"median position of a play's first painted frame (ms)", firstFrames[firstFrames.size() / 2],
                             kFirstFrameGoalMs, kFirstFrameNoiseMs, ""});
        }
    }
    AddFullScreenVideoGoals(benchmark::RunFullScreenVideoCase(argv[0], kVideoCaseSeconds), goals);
    return benchmark::ReportVerdicts(goals, benchmark::HasFlag(argc, argv, "--check"));
}

/*
 * Measures full-screen video in two roles of one executable. As the parent, RunFullScreenVideoCase
 * makes a clip, starts a private X server and runs this same program again with a flag; the child
 * plays the clip through the player's views and prints its figures as "name value" lines, which
 * the parent reads from a pipe. The parent then plays the clip with mpv on the same display. Both
 * CPU figures come from ProcessCpuSeconds, read before and after the measured play, and a step the
 * case can't do without ends it with a reason in skipped.
 */
#include "FullScreenVideoCase.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "BenchmarkContent.h"
#include "UserControls/RendererRegistration.h"
#include "UserControls/VideoSurface.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/SettingsHelper.h"
#include "platform/qt/DisplayDrawingPath.h"
#include "platform/qt/QtDispatcher.h"
#include "player/LayoutHelper.h"
#include "player/qt/QtContainerView.h"
#include "player/qt/QtRendererFactory.h"
#include "player/qt/QtTransitionRunner.h"
#include "records/SQLiteHelper.h"
#include "support/TempFolder.h"
#include "support/TestAppContext.h"
#include "support/XvfbServer.h"

extern char** environ;

namespace lumora::benchmark {

namespace {

using namespace std::chrono_literals;

constexpr const char* kPlayerFlag = "--full-screen-video";
constexpr std::int32_t kClipId = 501;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Played before the CPU is sampled, once the first frame is there.
constexpr auto kWarmUp = 2s;

// User and system time of every thread of the process so far.
double ProcessCpuSeconds(pid_t process) {
    std::ifstream input("/proc/" + std::to_string(process) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    // The name stands in brackets and may itself hold spaces or brackets, so the last ')' ends it:
    // in "12 (a) b) S 1" the fields resume at S.
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return 0;
    std::istringstream fields(stat.substr(nameEnd + 2));
    std::string field;
    // After the name: state is field 3, utime 14 and stime 15.
    for (int index = 3; index < 14; ++index) fields >> field;
    // The times are in clock ticks: 150 user and 50 system at 100 ticks a second make 2.0 seconds.
    unsigned long long user = 0, system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Waits without blocking the thread: Qt's events, painting among them, are handled until the timer
// ends the loop.
void RunEventsFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

PlayerLayout FullScreenLayout(int seconds) {
    MediaContent item;
    item.ContentId = kClipId;
    item.ContentType = MediaContentType::Video;
    // The extra 30 seconds cover the wait for the first frame (up to 20) and the warm-up (2), so
    // the item isn't due to change during the measured play.
    item.ContentDuration = seconds + 30;
    item.ContentText = std::to_string(kClipId);
    item.FileExtension = "mp4";
    PlayerRegion region;
    region.RegionId = 1;
    region.Width = 100;
    region.Height = 100;
    region.Content = std::vector<MediaContent>{item};
    PlayerLayout layout;
    layout.LayoutId = 1;
    layout.AspectRatio = "16:9";
    layout.Regions = std::vector<PlayerRegion>{region};
    return layout;
}

int PlayFullScreen(const std::filesystem::path& clip, int seconds, int argc, char** argv) {
    // QApplication reads the platform name when it is constructed, so this has to come before it.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const platform::DrawingPath drawingPath = platform::ChooseDrawingPath();
    QApplication application(argc, argv);
    platform::QtDispatcher dispatcher;
    platform::ScopedCurrentDispatcher currentDispatcher(dispatcher);
    testing::TestAppContext context({{"ENCRYPTION_PWD", kTestKey}, {"ENCRYPTION_SALT", kTestIv}});
    SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_APP_WIDTH, static_cast<double>(kWidth));
    SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_APP_HEIGHT, static_cast<double>(kHeight));
    SQLiteHelper::Initialize();
    std::ifstream input(clip, std::ios::binary);
    // Encrypted with the key and vector the context above was given, so the player can decrypt it.
    Store(kClipId, {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()});

    QWidget window;
    window.setGeometry(0, 0, kWidth, kHeight);
    window.showFullScreen();
    const auto root = QtContainerView::CreateIn(&window);
    root->AddContainer();
    auto factory = std::make_shared<QtRendererFactory>();
    RegisterRenderers(*factory);
    LayoutHelper::Install({factory, std::make_shared<QtTransitionRunner>(), nullptr, nullptr});
    // Rounds down to a whole second and adds one: 10:00:00.4 gives 10:00:01, at most a second
    // ahead.
    const auto start = std::chrono::floor<std::chrono::seconds>(LumExtensions::ServerNow()) + 1s;
    ScheduledLayout entry;
    entry.layoutId = 1;
    entry.startDateTime = LumExtensions::ToLumDateTimeString(start);
    entry.endDateTime = LumExtensions::ToLumDateTimeString(start + std::chrono::seconds{seconds + 60});
    // The build needs this thread's events to finish, so the loop handles them rather than
    // blocking on the result.
    auto build = LayoutHelper::GetScreenRegionsAsync(root, FullScreenLayout(seconds), entry, false);
    while (!build.IsCompleted()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (const auto grid = build.Result()) grid->SetVisible(true);

    // When no frame comes within 20 seconds, the run goes on and still prints its figures.
    const auto patience = std::chrono::steady_clock::now() + 20s;
    while (VideoSurface::ProcessFrameCounts().Received == 0 && std::chrono::steady_clock::now() < patience)
        RunEventsFor(20ms);
    // The counts are totals for the process, so this is their baseline. It is taken before the
    // warm-up: with 15 measured seconds, the printed frames span about 17 seconds, roughly 510 at
    // 30 a second, while the CPU figure spans the 15 alone.
    const auto atFirstFrame = VideoSurface::ProcessFrameCounts();
    RunEventsFor(kWarmUp);
    const double cpuBefore = ProcessCpuSeconds(::getpid());
    const auto before = std::chrono::steady_clock::now();
    RunEventsFor(std::chrono::seconds{seconds});
    const double cpuSeconds = ProcessCpuSeconds(::getpid()) - cpuBefore;
    const std::chrono::duration<double> played = std::chrono::steady_clock::now() - before;
    const auto frames = VideoSurface::ProcessFrameCounts();

    // Percent of one core: 3 CPU seconds over 15 played give 20.0, and several busy threads can
    // pass 100. Dividing by the time really played allows for an event loop that ends late.
    std::printf("cpu-percent %.1f\n", 100.0 * cpuSeconds / played.count());
    std::printf("frames-received %llu\n", static_cast<unsigned long long>(frames.Received - atFirstFrame.Received));
    std::printf("frames-dropped %llu\n", static_cast<unsigned long long>(frames.Dropped - atFirstFrame.Dropped));
    const std::string described = platform::DescribeDrawingPath(drawingPath);
    // The text is never left empty, because the parent takes an empty drawing path as a failed
    // player.
    std::printf("drawing %s\n", described.empty() ? "as the environment chooses" : described.c_str());
    // _Exit does not flush the standard streams, and output to a pipe is buffered, so without this
    // the parent could miss the lines.
    std::fflush(nullptr);
    // The views and the media player still run: the process ends here, as the player's does.
    std::_Exit(0);
}

bool Succeeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// 8-bit 4:2:0 High profile with B-frames, as cameras and editing tools deliver it; left to itself,
// x264enc takes the test source's 4:4:4 and encodes it in 10 bits.
bool MakeClip(const std::filesystem::path& clip, int seconds) {
    // Thirty frames a second: a clip of 21 seconds has 630 buffers.
    return Succeeds("gst-launch-1.0 -q videotestsrc num-buffers=" + std::to_string(seconds * 30) +
                    " ! video/x-raw,format=I420,width=1920,height=1080,framerate=30/1 ! x264enc speed-preset=veryfast "
                    "key-int-max=60 bitrate=8000 ! video/x-h264,profile=high ! mp4mux ! filesink location=" +
                    clip.string());
}

// The player's lines "name value" into the result.
void ReadPlayerLines(FILE* output, VideoCaseResult& result) {
    char line[512];
    while (std::fgets(line, sizeof line, output) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // Only the first space divides the line, so a value may hold spaces: "drawing as the
        // environment chooses" gives the name "drawing" and the rest as its value.
        const auto space = text.find(' ');
        if (space == std::string::npos) continue;
        const std::string name = text.substr(0, space);
        const std::string value = text.substr(space + 1);
        if (name == "cpu-percent") result.playerCpuPercent = std::atof(value.c_str());
        if (name == "frames-received") result.framesReceived = std::strtoull(value.c_str(), nullptr, 10);
        if (name == "frames-dropped") result.framesDropped = std::strtoull(value.c_str(), nullptr, 10);
        if (name == "drawing") result.drawingPath = value;
    }
}

std::optional<double> MpvCpuPercent(const std::filesystem::path& clip, int seconds) {
    if (!Succeeds("command -v mpv")) return std::nullopt;
    std::vector<std::string> words{"mpv", "--no-config", "--vo=x11", "--no-audio", "--fs", "--really-quiet",
                                   "--loop-file=inf", clip.string()};
    // These pointers lead into the strings of words, which must stay unchanged until the spawn;
    // the list ends with a null pointer, as posix_spawnp requires.
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    pid_t mpv = -1;
    if (::posix_spawnp(&mpv, "mpv", nullptr, nullptr, arguments.data(), environ) != 0) return std::nullopt;
    // Nothing reports mpv's first frame here, so one more second than the warm-up is allowed for
    // its start.
    std::this_thread::sleep_for(kWarmUp + 1s);
    const double cpuBefore = ProcessCpuSeconds(mpv);
    const auto before = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds{seconds});
    const double cpuSeconds = ProcessCpuSeconds(mpv) - cpuBefore;
    const std::chrono::duration<double> played = std::chrono::steady_clock::now() - before;
    int status = 0;
    // Asks without waiting whether mpv has already exited. If so, its CPU time does not cover the
    // whole play and no figure is given; otherwise it is stopped and waited for, so that no
    // process is left behind.
    const bool ended = ::waitpid(mpv, &status, WNOHANG) == mpv;
    if (!ended) {
        ::kill(mpv, SIGTERM);
        ::waitpid(mpv, &status, 0);
    }
    if (ended) return std::nullopt;
    return 100.0 * cpuSeconds / played.count();
}

}  // namespace

std::optional<int> RunFullScreenVideoPlayerIfAsked(int argc, char** argv) {
    // Expects the flag, the clip and the seconds, in that order. Without them the result is empty
    // and the caller goes on as the benchmark itself.
    if (argc < 4 || std::strcmp(argv[1], kPlayerFlag) != 0) return std::nullopt;
    return PlayFullScreen(argv[2], std::max(1, std::atoi(argv[3])), argc, argv);
}

VideoCaseResult RunFullScreenVideoCase(const char* self, int seconds) {
    VideoCaseResult result;
    if (!Succeeds("gst-inspect-1.0 x264enc")) {
        result.skipped = "no H.264 encoder (GStreamer's x264enc, from gstreamer1.0-plugins-ugly)";
        return result;
    }
    const testing::TempFolder folder;
    const auto clip = folder.Path() / "clip.mp4";
    // Longer than the warm-up and the measured play, so neither reaches its end.
    if (!MakeClip(clip, seconds + 6)) {
        result.skipped = "the clip could not be made";
        return result;
    }
    // Lives until this function returns, so both players find the display, one after the other.
    const testing::XvfbServer server(kWidth, kHeight);
    if (!server.Started()) {
        result.skipped = "Xvfb did not start";
        return result;
    }
    // Set in this process so that the player and mpv both inherit it.
    setenv("DISPLAY", server.Display().c_str(), 1);
    const std::string command =
        std::string(self) + " " + kPlayerFlag + " " + clip.string() + " " + std::to_string(seconds) + " 2>/dev/null";
    FILE* player = ::popen(command.c_str(), "r");
    if (player == nullptr) {
        result.skipped = "the player could not be started";
        return result;
    }
    // Reads until the player closes its end of the pipe; pclose then waits for its exit status.
    ReadPlayerLines(player, result);
    if (::pclose(player) != 0 || result.drawingPath.empty()) {
        result.skipped = "the player's process failed";
        return result;
    }
    // Started only after the player's process has ended, so the two don't compete for the CPU. A
    // missing mpv leaves this figure empty but does not mark the case as skipped.
    result.mpvCpuPercent = MpvCpuPercent(clip, seconds);
    return result;
}

}  // namespace lumora::benchmark

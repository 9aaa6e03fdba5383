// Runs the real player under Xvfb against the fake server with its two sample layouts switching every
// few seconds, through every content kind, and samples the resident memory of the player process and,
// apart, of its children (the web engine's processes, the companion) at each switch.
// Usage: lumora_soak_benchmark [--switches N] [--slot-seconds S] [--check]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ProcessMemory.h"
#include "SpawnedProcess.h"
#include "benchmarks/BenchmarkVerdict.h"
#include "fakecms/DeviceEndpoints.h"
#include "fakecms/SampleCustomer.h"
#include "platform/Clock.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Samples before this switch are left out of the slope, so that memory taken once near the start
// does not count as growth.
constexpr int kWarmUpSwitches = 50;
constexpr double kGrowthGoalMiB = 1.0;
constexpr double kGrowthNoiseMiB = 0.5;
// Onboarding, the first download and the first office conversions come before the first switch.
constexpr auto kScheduleLead = 60s;
// Must stay longer than kScheduleLead, because no layout is due before the schedule starts.
constexpr auto kFirstLayoutPatience = 180s;
// A run that lasts this long also compares the player's memory at these minutes of its life.
constexpr auto kLongRunFrom = 10min;
// At 3 s per slot the default 500 switches take 25 minutes and never get here; 800 switches take
// 40 minutes.
constexpr auto kLongRunTo = 40min;
constexpr double kLongRunGoalMiB = 10.0;

// The first occurrence of the name with an argument after it wins. Zero, negative and non-numeric
// values become 1, since atoi gives 0 for text; a name that comes last, without a value, leaves
// the fallback.
int IntegerOption(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

// Every item plays for a second or two: a slot of a few seconds plays each item of a region.
fakecms::CustomerCatalog SoakCatalog(const std::string& baseUrl, std::chrono::local_seconds start, int slots,
                                     std::chrono::seconds slot) {
    fakecms::CustomerCatalog catalog =
        fakecms::SampleCustomer(baseUrl, std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(start)});
    // Whole seconds, and at least one: a slot of 3 s gives 1 s, and so does a slot of 1 s, where
    // the division gives 0.
    const auto itemSeconds = std::max<long>(1, slot.count() / 2);
    for (auto& [id, layout] : catalog.layouts)
        for (auto& region : layout["regions"])
            for (auto& item : region["globalRegionContentPlaylistContents"]) item["durationInSeconds"] = itemSeconds;
    catalog.schedule = fakecms::AlternatingSampleSchedule(start, slots, slot);
    return catalog;
}

void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream stream(file, std::ios::trunc);
    stream << text;
}

// A fresh data folder whose packaged server address is the fake server and whose configuration
// onboards with the sample customer code and points the outside services at the fake server.
void PrepareHome(const fs::path& home, const fs::path& assets, const std::string& baseUrl) {
    fs::create_directories(home);
    fs::permissions(home, fs::perms::owner_all);
    fs::copy(fs::path(LUMORA_SOURCE_DIR) / "Assets", assets, fs::copy_options::recursive);
    // Comes after the copy: this overwrites an Info.txt brought along from Assets, whereas the
    // copy has no overwrite option and throws on a file that is already there.
    WriteFile(assets / "Info.txt", "{\"baseURL\": \"" + baseUrl + "\"}\n");
    const fs::path configuration = home / "lumora.conf";
    WriteFile(configuration,
              "{\"ONBOARDING_CUSTOMER_CODE\": \"" + std::string(fakecms::SAMPLE_CUSTOMER_CODE) +
                  "\", \"ENCRYPTION_PWD\": \"0123456789abcdef\", \"ENCRYPTION_SALT\": \"fedcba9876543210\", "
                  "\"TWITTER_API_URI\": \"" + baseUrl + "/twitter\", \"GRAPH_API_URI\": \"" + baseUrl +
                  "/graph\", \"WEATHER_API_URL\": \"" + baseUrl + "/weather/data/2.5\", \"WEATHER_ICON_URL\": \"" +
                  baseUrl + "/weather/img/w/{0}\", \"WEATHER_API_KEY\": \"0123456789abcdef0123456789abcdef\", "
                  "\"WEATHER_LATITUDE\": \"52.52\", \"WEATHER_LONGITUDE\": \"13.405\"}\n");
    fs::permissions(configuration, fs::perms::owner_read | fs::perms::owner_write);
}

// Xvfb on the first free display number from 140 on.
struct VirtualDisplay {
    explicit VirtualDisplay(const fs::path& log) {
        // Either file marks a number as taken, even one left behind by a server that has ended.
        // With files for 140 and 141 present, the display becomes 142.
        while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
               fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            ++number;
        server = std::make_unique<benchmark::SpawnedProcess>(
            std::vector<std::string>{"Xvfb", ":" + std::to_string(number), "-screen", "0", "1920x1080x24",
                                     "-nolisten", "tcp"},
            std::vector<std::string>{}, log);
        // The socket appears once the server is ready for clients; a player started earlier could
        // find no display. The wait lasts at most 10 s.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
    }
    std::string Name() const { return ":" + std::to_string(number); }

    // Set before the constructor's body runs, which counts up from here.
    int number = 140;
    std::unique_ptr<benchmark::SpawnedProcess> server;
};

// One measurement, taken once per slot. The switch number is the x value of the slope, the age
// serves the comparison of minutes.
struct Sample {
    int switches = 0;
    // Since the player started.
    std::chrono::steady_clock::duration age{};
    benchmark::ProcessMemory memory;
};

// The first sample at or after the player's age, if the run got there.
const Sample* SampleAtAge(const std::vector<Sample>& samples, std::chrono::steady_clock::duration age) {
    const auto found = std::ranges::find_if(samples, [&](const Sample& s) { return s.age >= age; });
    // The pointer leads into the vector, so it holds only while no sample is added; main asks for
    // it after the last one is taken.
    return found == samples.end() ? nullptr : &*found;
}

// The least-squares slope of the player's memory over the samples from the warm-up on, per 100 switches.
double GrowthPer100Switches(const std::vector<Sample>& samples) {
    std::vector<const Sample*> measured;
    for (const Sample& sample : samples)
        if (sample.switches >= kWarmUpSwitches) measured.push_back(&sample);
    // One point has no slope.
    if (measured.size() < 2) return 0;
    double meanX = 0, meanY = 0;
    for (const Sample* sample : measured) {
        meanX += sample->switches;
        meanY += sample->memory.processMiB;
    }
    meanX /= static_cast<double>(measured.size());
    meanY /= static_cast<double>(measured.size());
    // For 200, 201 and 202 MiB at switches 50, 100 and 150 the means are 100 and 201, the
    // covariance sum is 50 + 0 + 50 = 100 and the variance sum 2500 + 0 + 2500 = 5000. That is
    // 0.02 MiB per switch, or 2 MiB per 100.
    double covariance = 0, variance = 0;
    for (const Sample* sample : measured) {
        covariance += (sample->switches - meanX) * (sample->memory.processMiB - meanY);
        variance += (sample->switches - meanX) * (sample->switches - meanX);
    }
    return variance > 0 ? 100 * covariance / variance : 0;
}

void PrintSample(const char* label, const Sample& sample) {
    std::printf("%-14s switch %4d: player %7.1f MiB (%d threads), web engine %7.1f MiB, other children %6.1f MiB\n",
                label, sample.switches, sample.memory.processMiB, sample.memory.threads, sample.memory.webEngineMiB,
                sample.memory.otherChildrenMiB);
}

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) {
    using namespace lumora;
    // Smaller numbers are raised to 52, so that switches 50, 51 and 52 lie past the warm-up and a
    // slope can be fitted.
    const int switches = std::max(kWarmUpSwitches + 2, IntegerOption(argc, argv, "--switches", 500));
    const std::chrono::seconds slot{IntegerOption(argc, argv, "--slot-seconds", 3)};
    const bool check = benchmark::HasFlag(argc, argv, "--check");
    std::printf("soak: %d layout switches every %lld s after a warm-up of %d; goal: the player's resident memory "
                "grows at most %.1f MiB per 100 switches after the warm-up\n",
                switches, static_cast<long long>(slot.count()), kWarmUpSwitches, kGrowthGoalMiB);

    // A writable array, because mkdtemp puts the final name in place of the X characters.
    char folderTemplate[] = "/tmp/lumora-soak-XXXXXX";
    if (::mkdtemp(folderTemplate) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = folderTemplate;
    const fs::path home = folder / "home";
    const fs::path playerLog = folder / "player.log";

    fakecms::FakeCmsServer server;
    // Both the served schedule and SlotIndex below count from this moment, so they agree on the
    // slot boundaries. Rounding down to seconds puts the boundaries on whole seconds.
    const auto scheduleStart =
        std::chrono::floor<std::chrono::seconds>(platform::Clock::Current().LocalNow()) + kScheduleLead;
    // Enough slots for the lead, the longest wait for the first layout and all switches, with the
    // warm-up as reserve: (180 + 60 + 550 * 3) / 3 = 630 for the default run.
    const int slots = static_cast<int>(
        (kFirstLayoutPatience + kScheduleLead + (switches + kWarmUpSwitches) * slot) / slot);
    fakecms::DeviceEndpoints device =
        fakecms::ServeSampleCustomer(server, SoakCatalog(server.BaseUrl(), scheduleStart, slots, slot));
    device.RequireAcceptance({.afterPolls = 0, .afterDelay = std::nullopt});
    PrepareHome(home, folder / "assets", server.BaseUrl());
    fs::create_directories(folder / "runtime");
    // Qt expects the runtime folder to be open to its owner alone and complains otherwise.
    fs::permissions(folder / "runtime", fs::perms::owner_all);

    VirtualDisplay display(folder / "xvfb.log");
    // The player is looked for beside this benchmark's own executable, whatever the working folder
    // is.
    const fs::path executable = fs::read_symlink("/proc/self/exe").parent_path() / "lumora";
    // Declared after the server and the display, so that on each return the player is destroyed
    // before the two things it depends on.
    auto player = std::make_unique<benchmark::SpawnedProcess>(
        std::vector<std::string>{executable.string()},
        std::vector<std::string>{"DISPLAY=" + display.Name(), "QT_QPA_PLATFORM=xcb", "QT_QUICK_BACKEND=software",
                                 "LUMORA_HOME=" + home.string(), "LUMORA_ASSETS=" + (folder / "assets").string(),
                                 "XDG_RUNTIME_DIR=" + (folder / "runtime").string()},
        playerLog);
    std::printf("player %d on Xvfb %s, data and log in %s\n", player->Pid(), display.Name().c_str(), folder.c_str());

    // Each menu asks for the news feed as it starts: the first switch counted is the first slot
    // boundary after the first menu.
    constexpr const char* kNewsFeed = "/feeds/news.xml";
    const auto started = std::chrono::steady_clock::now();
    while (server.RequestsTo(kNewsFeed).empty()) {
        if (!player->Running() || std::chrono::steady_clock::now() - started > kFirstLayoutPatience) {
            std::printf("the player showed no layout within %lld s; see %s\nverdict: a goal is missed\n",
                        static_cast<long long>(kFirstLayoutPatience.count()), playerLog.c_str());
            return 1;
        }
        std::this_thread::sleep_for(200ms);
    }
    // Whole slots since the schedule began: with slots of 3 s, 7 s after the start is slot 2.
    const auto SlotIndex = [&] {
        const auto now = platform::Clock::Current().LocalNow();
        return static_cast<int>(std::chrono::floor<std::chrono::seconds>(now - scheduleStart) / slot);
    };
    // Switches are counted from here, not from the start of the schedule: if the first menu is
    // noticed in slot 4, slot 5 is switch 1.
    const int firstSlot = SlotIndex();

    std::vector<Sample> samples;
    std::size_t menusShown = 0;
    int lastSampled = -1;
    bool alive = true;
    while (true) {
        const int switched = SlotIndex() - firstSlot;
        // The last switch is still sampled, since the loop ends only in the slot after it. A
        // default run covers switches 0 to 500.
        if (switched > switches) break;
        // Asked before sampling, because the memory of a process that is gone reads as zero and
        // would pull the slope down.
        if (!player->Running()) {
            alive = false;
            break;
        }
        // The loop looks about ten times a second, but a slot is sampled once. The initial -1 lets
        // switch 0 be sampled too.
        if (switched != lastSampled) {
            // Halfway through the slot: the layout of the slot is built.
            std::this_thread::sleep_for(slot / 2);
            samples.push_back(
                {switched, std::chrono::steady_clock::now() - started, benchmark::ProcessMemory::Of(player->Pid())});
            lastSampled = switched;
            if (switched % 50 == 0) PrintSample("sample", samples.back());
            // Output to a pipe or file is buffered in blocks; without the flush, progress would
            // stay unseen for a long time.
            std::fflush(stdout);
            // The first addition includes the menu that ended the wait above.
            menusShown += server.RequestsTo(kNewsFeed).size();
            // Without this, the requests already counted would be added again at the next sample.
            server.ClearRequests();
        }
        std::this_thread::sleep_for(100ms);
    }
    // A player that has already ended is not asked to stop, and counts as not stopped cleanly.
    const bool stoppedCleanly = alive && player->Stop(30s);

    if (samples.empty()) {
        std::printf("no sample was taken\nverdict: a goal is missed\n");
        return 1;
    }
    // Switch numbers only rise, so all samples from here on are the ones the slope uses. If the
    // run ended before the warm-up did, this is the end, the growth is 0 and the sample count
    // printed below is 0.
    const auto warm = std::ranges::find_if(samples, [](const Sample& s) { return s.switches >= kWarmUpSwitches; });
    PrintSample("start", samples.front());
    if (warm != samples.end()) PrintSample("after warm-up", *warm);
    PrintSample("end", samples.back());
    const double growth = GrowthPer100Switches(samples);
    std::printf("growth after the warm-up: %.2f MiB per 100 switches (least squares over %zu samples)\n", growth,
                static_cast<std::size_t>(samples.end() - warm));
    // The two layouts alternate, so every second switch brings a menu: 500 switches plan 250.
    const int menusPlanned = samples.back().switches / 2;
    std::printf("menus that asked for the news feed: %zu of %d\n", menusShown, menusPlanned);
    const Sample* atLongRunFrom = SampleAtAge(samples, kLongRunFrom);
    const Sample* atLongRunTo = SampleAtAge(samples, kLongRunTo);
    // A sample at 40 minutes is also past 10 minutes, so the earlier pointer is set whenever this
    // one is.
    if (atLongRunTo != nullptr) {
        PrintSample("minute 10", *atLongRunFrom);
        PrintSample("minute 40", *atLongRunTo);
    } else {
        std::printf("minutes 10 to 40: not measured (the run ended before the player's 40th minute)\n");
    }
    if (!alive) std::printf("the player ended during the soak; see %s\n", playerLog.c_str());
    else if (!stoppedCleanly) std::printf("the player did not stop cleanly; see %s\n", playerLog.c_str());

    // The casts keep the subtraction signed: more menus than planned give a negative number, which
    // becomes 0, instead of wrapping round to a huge one. The margin is 5 percent of the plan but
    // at least one menu, so 12.5 for 250.
    std::vector<benchmark::Goal> goals{
        {"growth of the player's resident memory per 100 switches", growth, kGrowthGoalMiB, kGrowthNoiseMiB, " MiB"},
        {"planned menus not shown", static_cast<double>(std::max<std::ptrdiff_t>(0, menusPlanned - static_cast<std::ptrdiff_t>(menusShown))),
         0, std::max(1.0, 0.05 * menusPlanned), ""}};
    // Short runs get no such goal, rather than one that counts as met or missed.
    if (atLongRunTo != nullptr)
        goals.push_back({"growth of the player's resident memory from its 10th to its 40th minute",
                         atLongRunTo->memory.processMiB - atLongRunFrom->memory.processMiB, kLongRunGoalMiB, 0,
                         " MiB"});
    const int verdict = benchmark::ReportVerdicts(goals, check);
    // A player that ended early or did not stop cleanly fails the run with or without --check.
    if (!alive || !stoppedCleanly) return 1;
    // After any other result the folder stays, so that the logs named in the output can be read.
    if (verdict == 0) fs::remove_all(folder);
    return verdict;
}

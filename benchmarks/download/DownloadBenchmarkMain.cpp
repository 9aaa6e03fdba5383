// Compares the player's download batch with curl + openssl on the same files served locally.
// Usage: lumora_download_benchmark [--files N] [--mib M]   (default: 8 files of 64 MiB)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchmarkMedia.h"
#include "CommandLineRun.h"
#include "PlayerBatchRun.h"

namespace {

using namespace lumora::benchmark;

// A throw-away benchmark key and initialisation vector, 16 characters each.
constexpr const char* kBenchmarkKey = "0123456789abcdef";
constexpr const char* kBenchmarkIv = "fedcba9876543210";
constexpr double kGoalRatio = 1.5;
constexpr double kMiB = 1024.0 * 1024.0;

std::string Hex(const std::string& text) {
    std::string hex;
    char digits[3];
    for (const unsigned char c : text) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

int PositiveOption(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) {
            const int value = std::atoi(argv[i + 1]);
            return value > 0 ? value : fallback;
        }
    return fallback;
}

double MiBPerSecond(std::size_t bytes, double seconds) { return seconds > 0 ? bytes / kMiB / seconds : 0; }

}  // namespace

int main(int argc, char** argv) {
    const int fileCount = PositiveOption(argc, argv, "--files", 8);
    const int mibPerFile = PositiveOption(argc, argv, "--mib", 64);

    lumora::fakecms::FakeCmsServer server;
    const auto files = ServeBenchmarkFiles(server, fileCount, static_cast<std::size_t>(mibPerFile) * 1024 * 1024);
    const std::size_t total = TotalBytes(files);
    std::printf("%d files of %d MiB served at %s\n", fileCount, mibPerFile, server.BaseUrl().c_str());

    const PlayerBatchResult player = RunPlayerBatch(server, files, kBenchmarkKey, kBenchmarkIv);
    const double playerSeconds = player.wallTime.count();
    std::printf("player batch (download + MD5 + AES, 4 at a time): %.2f s, %.1f MiB/s, %d failed files\n",
                playerSeconds, MiBPerSecond(total, playerSeconds), player.failedFiles);

    const CommandLineResult tools = RunCurlAndOpenssl(files, Hex(kBenchmarkKey), Hex(kBenchmarkIv));
    const double toolsSeconds = tools.wallTime.count();
    std::printf("curl + openssl enc (%d files in parallel): %.2f s, %.1f MiB/s, %d failed files\n",
                kCommandLineParallelism, toolsSeconds, MiBPerSecond(total, toolsSeconds), tools.failedCommands);

    const double ratio = toolsSeconds > 0 ? playerSeconds / toolsSeconds : 0;
    std::printf("ratio player / (curl + openssl): %.2fx (goal: at most %.1fx) %s\n", ratio, kGoalRatio,
                ratio <= kGoalRatio ? "met" : "not met");
    return 0;
}

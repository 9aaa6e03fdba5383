// Compares the player's download batch with curl alone and with curl followed by openssl on the same
// files served by nginx on loopback.
// Usage: lumora_download_benchmark [--files N] [--mib M] [--check]   (default: 8 files of 64 MiB)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchmarkMedia.h"
#include "CommandLineRun.h"
#include "PlayerBatchRun.h"
#include "benchmarks/BenchmarkVerdict.h"
#include "download/NginxServer.h"
#include "fakecms/FakeCmsServer.h"
#include "support/TempFolder.h"

namespace {

using namespace lumora::benchmark;

// A throw-away benchmark key and initialisation vector, 16 characters each.
constexpr const char* kBenchmarkKey = "0123456789abcdef";
constexpr const char* kBenchmarkIv = "fedcba9876543210";
// The player's batch against curl followed by openssl; five runs on a busy machine stay within the margin.
constexpr double kGoalRatio = 1.2;
constexpr double kRatioNoiseMargin = 0.1;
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

    const lumora::testing::TempFolder site;
    lumora::testing::NginxServer nginx(site.Path());
    if (!nginx.Started()) {
        std::printf("nginx did not start: %s\n", nginx.Problem().c_str());
        return 2;
    }
    const auto files = WriteBenchmarkFiles(site.Path(), fileCount, static_cast<std::size_t>(mibPerFile) * 1024 * 1024,
                                           [&](const std::string& path) { return nginx.Url("/" + path); });
    const std::size_t total = TotalBytes(files);
    std::printf("%d files of %d MiB served by nginx at %s\n", fileCount, mibPerFile, nginx.Url("/").c_str());
    // The player's server answers the batch's reports; the media come from nginx.
    lumora::fakecms::FakeCmsServer server;

    const PlayerBatchResult player = RunPlayerBatch(server, files, kBenchmarkKey, kBenchmarkIv);
    const double playerSeconds = player.wallTime.count();
    std::printf("player batch (download + MD5 + AES + durable write, 4 at a time): %.2f s, %.1f MiB/s, %d failed files\n",
                playerSeconds, MiBPerSecond(total, playerSeconds), player.failedFiles);

    const CommandLineResult curl = RunCommandLine(Baseline::CurlAlone, files, Hex(kBenchmarkKey), Hex(kBenchmarkIv));
    std::printf("curl alone (%d files in parallel): %.2f s, %.1f MiB/s, %d failed files\n", kCommandLineParallelism,
                curl.wallTime.count(), MiBPerSecond(total, curl.wallTime.count()), curl.failedCommands);
    const CommandLineResult tools =
        RunCommandLine(Baseline::CurlThenOpenssl, files, Hex(kBenchmarkKey), Hex(kBenchmarkIv));
    const double toolsSeconds = tools.wallTime.count();
    std::printf("curl, then openssl MD5 and AES, then sync (%d files in parallel): %.2f s, %.1f MiB/s, %d failed files\n",
                kCommandLineParallelism, toolsSeconds, MiBPerSecond(total, toolsSeconds), tools.failedCommands);

    if (player.failedFiles > 0 || curl.failedCommands > 0 || tools.failedCommands > 0) {
        std::printf("verdict: a run failed files; no ratio\n");
        return HasFlag(argc, argv, "--check") ? 1 : 0;
    }
    std::printf("ratio player / curl alone: %.2fx\n", curl.wallTime.count() > 0 ? playerSeconds / curl.wallTime.count() : 0);
    const double ratio = toolsSeconds > 0 ? playerSeconds / toolsSeconds : 0;
    return ReportVerdicts({{"time of the player's batch / curl followed by openssl", ratio, kGoalRatio,
                            kRatioNoiseMargin, "x"}},
                          HasFlag(argc, argv, "--check"));
}

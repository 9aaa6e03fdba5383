// Compares the player's download batch with curl alone and with curl followed by openssl on the same
// files served by nginx on loopback, in rounds that take turns, so that a stall of the shared disk
// falls on one round of one of them rather than on the comparison.
// Usage: lumora_download_benchmark [--files N] [--mib M] [--rounds R] [--check]
//        (default: 8 files of 64 MiB, 3 rounds)

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
// The player's batch against curl followed by openssl, median against median; five runs of three
// rounds on a machine shared with other builds stay within the margin.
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

// The wall times of one contender over the rounds.
struct Rounds {
    std::vector<double> seconds;
    int failed = 0;

    double Median() const {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    std::string Each() const {
        std::string text;
        char figure[16];
        for (const double value : seconds) {
            std::snprintf(figure, sizeof figure, "%s%.2f", text.empty() ? "" : " ", value);
            text += figure;
        }
        return text;
    }
};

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

    const int rounds = PositiveOption(argc, argv, "--rounds", 3);
    Rounds player;
    Rounds curl;
    Rounds tools;
    // Each contender starts with nothing of the others' left to write, so that its own flushes wait
    // for its own writes alone.
    for (int round = 0; round < rounds; ++round) {
        ::sync();
        const PlayerBatchResult batch = RunPlayerBatch(server, files, kBenchmarkKey, kBenchmarkIv);
        player.seconds.push_back(batch.wallTime.count());
        player.failed += batch.failedFiles;
        ::sync();
        const CommandLineResult alone = RunCommandLine(Baseline::CurlAlone, files, Hex(kBenchmarkKey), Hex(kBenchmarkIv));
        curl.seconds.push_back(alone.wallTime.count());
        curl.failed += alone.failedCommands;
        ::sync();
        const CommandLineResult durable =
            RunCommandLine(Baseline::CurlThenOpenssl, files, Hex(kBenchmarkKey), Hex(kBenchmarkIv));
        tools.seconds.push_back(durable.wallTime.count());
        tools.failed += durable.failedCommands;
    }
    std::printf("median of %d rounds (each round's seconds in brackets):\n", rounds);
    std::printf("player batch (download + MD5 + AES + durable write, 4 at a time): %.2f s, %.1f MiB/s, %d failed files [%s]\n",
                player.Median(), MiBPerSecond(total, player.Median()), player.failed, player.Each().c_str());
    std::printf("curl alone (%d files in parallel): %.2f s, %.1f MiB/s, %d failed files [%s]\n", kCommandLineParallelism,
                curl.Median(), MiBPerSecond(total, curl.Median()), curl.failed, curl.Each().c_str());
    std::printf("curl, then openssl MD5 and AES, then sync (%d files in parallel): %.2f s, %.1f MiB/s, %d failed files [%s]\n",
                kCommandLineParallelism, tools.Median(), MiBPerSecond(total, tools.Median()), tools.failed,
                tools.Each().c_str());

    if (player.failed > 0 || curl.failed > 0 || tools.failed > 0) {
        std::printf("verdict: a run failed files; no ratio\n");
        return HasFlag(argc, argv, "--check") ? 1 : 0;
    }
    std::printf("ratio player / curl alone: %.2fx\n", curl.Median() > 0 ? player.Median() / curl.Median() : 0);
    const double ratio = tools.Median() > 0 ? player.Median() / tools.Median() : 0;
    return ReportVerdicts({{"median time of the player's batch / curl followed by openssl", ratio, kGoalRatio,
                            kRatioNoiseMargin, "x"}},
                          HasFlag(argc, argv, "--check"));
}

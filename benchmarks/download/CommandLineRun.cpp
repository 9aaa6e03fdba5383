/*
 * Runs one shell command per file on a few threads and times the whole. The threads share two
 * atomic counters, one that hands out file indexes and one that counts failures.
 */
#include "CommandLineRun.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "support/TempFolder.h"

namespace lumora::benchmark {

CommandLineResult RunCommandLine(Baseline baseline, const std::vector<BenchmarkFile>& files, const std::string& keyHex,
                                 const std::string& ivHex) {
    const testing::TempFolder folder;
    std::atomic<std::size_t> next{0};
    std::atomic<int> failed{0};
    const auto worker = [&] {
        // Each increment gives an index to one worker alone; a worker stops at the first index
        // past the end.
        for (std::size_t index = next++; index < files.size(); index = next++) {
            const std::string plain = "'" + (folder.Path() / (std::to_string(files[index].id) + ".bin")).string() + "'";
            // Drops the closing quote and adds it again after the suffix: '/t/1.bin' becomes
            // '/t/1.bin.en'.
            const std::string encrypted = plain.substr(0, plain.size() - 1) + ".en'";
            std::string command = "curl -s -f -o " + plain + " '" + files[index].url + "'";
            if (baseline == Baseline::CurlThenOpenssl)
                command += " && openssl dgst -md5 -r " + plain + " >/dev/null && openssl enc -aes-128-cbc -K " +
                           keyHex + " -iv " + ivHex + " -in " + plain + " -out " + encrypted + " && sync " + encrypted;
            if (std::system(command.c_str()) != 0) ++failed;
        }
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::jthread> workers;
    for (int i = 0; i < kCommandLineParallelism; ++i) workers.emplace_back(worker);
    // Destroying a jthread joins it, so the clock below is read after the last command has ended.
    workers.clear();
    return {std::chrono::steady_clock::now() - start, failed.load()};
}

}  // namespace lumora::benchmark

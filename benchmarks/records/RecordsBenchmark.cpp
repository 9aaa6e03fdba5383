// Writes log and proof-of-play rows through the table managers into a database on disk, one row per
// statement as the player does, and prints the rows per second and the syncs (fsync and fdatasync,
// counted by strace on a second run) per row, against the same rows written by the bare SQLite
// library through one connection in WAL mode with full syncs.
// Usage: lumora_records_benchmark [--rows N] [--check]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "benchmarks/BenchmarkVerdict.h"
#include "records/ContentPlayBackManager.h"
#include "records/LogManager.h"
#include "records/SQLiteHelper.h"
#include "support/TempFolder.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

using Seconds = std::chrono::duration<double>;

// Goals: one sync per row (a checkpoint now and then is within the margin), and the managers' rows
// at most a quarter slower than the bare library's; the margins are what five runs on a machine
// shared with other builds stayed within.
constexpr double kSyncsPerRowGoal = 1.0;
constexpr double kSyncsPerRowNoise = 0.05;
constexpr double kTimeRatioGoal = 1.25;
constexpr double kTimeRatioNoise = 0.25;
constexpr int kRounds = 20;

int RowsFrom(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0) return std::max(2, std::atoi(argv[i + 1]));
    return 2000;
}

// Half log lines, half proof-of-play rows, each its own statement; first is the number of the first.
Seconds WriteThroughManagers(int first, int rows) {
    const auto start = std::chrono::steady_clock::now();
    for (int row = first; row < first + rows; row += 2) {
        LogManager::AddLog("benchmark line " + std::to_string(row));
        LumContentPlayBackReport report;
        report.startTimeOfCampaign = 1'700'000'000'000 + row;
        report.planogramId = 1;
        report.campaignId = 2;
        report.contentId = row;
        report.playbackStatus = "YES";
        report.widgetType = "Image";
        report.ExpectedEndTimeOfCampaign = "2024-03-15 10:00:00";
        ContentPlayBackManager::AddContentPlayBack(report);
    }
    return std::chrono::steady_clock::now() - start;
}

// Log lines through one connection of the bare library, in WAL mode with full syncs.
class BareWriter {
public:
    explicit BareWriter(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &database_);
        sqlite3_exec(database_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                     "CREATE TABLE LogData (LogTime VARCHAR(60), LogMessage TEXT)", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(database_, "INSERT INTO LogData (LogTime, LogMessage) VALUES (?, ?)", -1, &insert_,
                           nullptr);
    }
    ~BareWriter() {
        sqlite3_finalize(insert_);
        sqlite3_close(database_);
    }
    BareWriter(const BareWriter&) = delete;
    BareWriter& operator=(const BareWriter&) = delete;

    Seconds Write(int first, int rows) {
        const auto start = std::chrono::steady_clock::now();
        for (int row = first; row < first + rows; ++row) {
            const std::string text = "benchmark line " + std::to_string(row);
            sqlite3_bind_text(insert_, 1, "2024-03-15 10:00:00", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert_, 2, text.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert_);
            sqlite3_reset(insert_);
        }
        return std::chrono::steady_clock::now() - start;
    }

private:
    sqlite3* database_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

// The number of fsync and fdatasync calls in a summary of "strace -c".
long SyncCalls(const std::filesystem::path& summary) {
    std::ifstream input(summary);
    long calls = 0;
    for (std::string line; std::getline(input, line);) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) words.push_back(word);
        if (words.size() >= 5 && (words.back() == "fsync" || words.back() == "fdatasync"))
            calls += std::atol(words[3].c_str());
    }
    return calls;
}

// Syncs of a second process that initialises the database and writes the rows, counted by strace
// (-1 without strace), less those of one that only initialises it.
double SyncsPerRow(const char* self, int rows) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) return -1;
    const testing::TempFolder folder;
    auto syncsOf = [&](int written) {
        const auto summary = folder.Path() / ("syncs-" + std::to_string(written));
        const std::string command = "strace -f -c -e trace=fsync,fdatasync -o " + summary.string() + " " + self +
                                    " --write-only " + std::to_string(written) + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return -1L;
        return SyncCalls(summary);
    };
    const long baseline = syncsOf(0);
    const long total = syncsOf(rows);
    if (baseline < 0 || total < 0) return -1;
    return static_cast<double>(total - baseline) / rows;
}

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) {
    using namespace lumora;
    if (argc == 3 && std::strcmp(argv[1], "--write-only") == 0) {
        testing::TestAppContext context;
        SQLiteHelper::Initialize();
        WriteThroughManagers(0, std::atoi(argv[2]));
        return 0;
    }
    const int rows = RowsFrom(argc, argv) / 2 * 2;
    Seconds managers{};
    Seconds bare{};
    {
        // Rounds of each in turn, so that both meet the same load of the disk.
        testing::TestAppContext context;
        SQLiteHelper::Initialize();
        const testing::TempFolder bareFolder;
        BareWriter bareWriter(bareFolder.Path() / "bare.sqlite");
        const int round = std::max(2, rows / kRounds / 2 * 2);
        for (int first = 0; first < rows; first += round) {
            const int count = std::min(round, rows - first);
            managers += WriteThroughManagers(first, count);
            bare += bareWriter.Write(first, count);
        }
    }
    const double syncsPerRow = SyncsPerRow(argv[0], rows);

    std::printf("rows written: %d (half log lines, half proof-of-play rows), one statement each, on %s\n", rows,
                std::filesystem::temp_directory_path().c_str());
    std::printf("table managers: %.0f rows/s (%.3f ms per row)\n", rows / managers.count(),
                1000 * managers.count() / rows);
    std::printf("bare SQLite, one connection, WAL, full syncs: %.0f rows/s (%.3f ms per row)\n", rows / bare.count(),
                1000 * bare.count() / rows);
    std::vector<benchmark::Goal> goals{
        {"time per row against bare SQLite (ratio)", managers / bare, kTimeRatioGoal, kTimeRatioNoise, ""}};
    if (syncsPerRow < 0) {
        std::printf("syncs per row: not counted (strace not available)\n");
    } else {
        std::printf("syncs per row (fsync and fdatasync, by strace): %.3f\n", syncsPerRow);
        goals.push_back({"syncs per row", syncsPerRow, kSyncsPerRowGoal, kSyncsPerRowNoise, ""});
    }
    return benchmark::ReportVerdicts(goals, benchmark::HasFlag(argc, argv, "--check"));
}

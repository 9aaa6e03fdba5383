#include "player/CrashGuard.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

#include "download/ContentFiles.h"
#include "foundation/AtomicFileWriter.h"
#include "foundation/JsonRecord.h"
#include "foundation/LogHelper.h"
#include "foundation/LumUtilityFiles.h"
#include "platform/ThreadPool.h"

namespace lumora {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoteFile = "OpeningContent.json";
// Names a content id whose opening ends the process at once, as a crash would. For tests only.
constexpr const char* kCrashOpeningVariable = "LUMORA_TEST_CRASH_OPENING";
constexpr const char* kSkippedForThisRun = "Skipped for this run: the player stopped while it opened this content";
constexpr const char* kSkippedUntilNewerVersion =
    "Skipped until a newer version is stored: the player stopped in two runs in a row while it opened this content";

// The note is a few entries; anything much larger is no note of ours.
constexpr std::uintmax_t kLargestNote = 1 << 20;

struct Entry {
    std::int32_t layoutId = 0;
    std::int32_t contentId = 0;
    std::string storedFile;
    // The stored file's version: its size and time of change; empty when it is not stored.
    std::string version;
};

// A content a run ended while opening, and in how many runs in a row it did so.
struct Suspect {
    Entry entry;
    int deaths = 1;
};

struct State {
    std::mutex mutex;
    bool active = false;
    fs::path noteFile;
    std::uint64_t lastId = 0;
    std::map<std::uint64_t, Entry> opening;
    std::map<std::int32_t, Suspect> suspects;
    // What the last run left noted.
    std::set<std::int32_t> skippedThisRun;
    std::optional<std::int32_t> crashOpening;
};

State& Guard() {
    static State state;
    return state;
}

std::string VersionOf(const std::string& storedFile) {
    if (!ContentFiles::IsPlainFileName(storedFile)) return {};
    std::error_code error;
    const fs::path file = ContentFiles::Folder() / storedFile;
    const auto size = fs::file_size(file, error);
    if (error) return {};
    const auto changed = fs::last_write_time(file, error);
    if (error) return {};
    return std::to_string(size) + "@" + std::to_string(changed.time_since_epoch().count());
}

json::Json EntryJson(const Entry& entry) {
    return json::Json{{"layoutId", entry.layoutId},
                      {"contentId", entry.contentId},
                      {"storedFile", entry.storedFile},
                      {"version", entry.version}};
}

bool HoldsId(const json::Json& value, const char* key) {
    const auto found = value.find(key);
    return found != value.end() && found->is_number_integer() && *found >= INT32_MIN && *found <= INT32_MAX;
}

bool HoldsText(const json::Json& value, const char* key) {
    const auto found = value.find(key);
    return found != value.end() && found->is_string();
}

// An entry of the note; none, with a log line, for anything else.
std::optional<Entry> ReadEntry(const json::Json& value) {
    if (value.is_object() && HoldsId(value, "layoutId") && HoldsId(value, "contentId") &&
        HoldsText(value, "storedFile") && HoldsText(value, "version")) {
        return Entry{value["layoutId"].get<std::int32_t>(), value["contentId"].get<std::int32_t>(),
                     value["storedFile"].get<std::string>(), value["version"].get<std::string>()};
    }
    LogHelper::LogMessage("CrashGuard.Start: an entry of " + std::string(kNoteFile) + " is passed by: " +
                          value.dump().substr(0, 200));
    return std::nullopt;
}

struct Note {
    std::vector<Entry> opening;
    std::vector<Suspect> suspects;
};

std::string ReadSmallFile(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > kLargestNote) return {};
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

Note ReadNote(const fs::path& file) {
    Note note;
    std::error_code error;
    if (!fs::exists(file, error)) return note;
    const json::Json root = json::Json::parse(ReadSmallFile(file), nullptr, false);
    if (!root.is_object()) {
        LogHelper::LogMessage("CrashGuard.Start: " + std::string(kNoteFile) + " is no note; it is started over");
        return note;
    }
    for (const json::Json& value : root.value("opening", json::Json::array())) {
        if (const auto entry = ReadEntry(value)) note.opening.push_back(*entry);
    }
    for (const json::Json& value : root.value("suspects", json::Json::array())) {
        const auto entry = ReadEntry(value);
        if (entry && HoldsId(value, "deaths") && value["deaths"] > 0)
            note.suspects.push_back(Suspect{*entry, std::min(value["deaths"].get<int>(), 2)});
    }
    return note;
}

// Under the guard's lock.
void WriteNote(State& state) {
    json::Json opening = json::Json::array();
    for (const auto& [id, entry] : state.opening) opening.push_back(EntryJson(entry));
    json::Json suspects = json::Json::array();
    for (const auto& [contentId, suspect] : state.suspects) {
        json::Json value = EntryJson(suspect.entry);
        value["deaths"] = suspect.deaths;
        suspects.push_back(value);
    }
    try {
        ReplaceFileWhole(state.noteFile, json::Json{{"opening", opening}, {"suspects", suspects}}.dump());
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "CrashGuard.WriteNote");
    }
}

void WriteNoteOnPool() {
    platform::ThreadPool::Shared().Submit([] {
        State& state = Guard();
        const std::lock_guard lock(state.mutex);
        if (state.active) WriteNote(state);
    });
}

void ReportLastRunEnded(const Suspect& suspect) {
    const std::string text = "CrashGuard.Start: the last run ended while it opened content " +
                             std::to_string(suspect.entry.contentId) + " of layout " +
                             std::to_string(suspect.entry.layoutId) +
                             (suspect.deaths > 1 ? ", as the run before it did; the content is skipped until a newer "
                                                   "version of it is stored"
                                                 : "; the content is skipped for this run");
    LogHelper::LogMessage(text);
    LogHelper::DeviceErrorLogging(std::runtime_error(text), "", "", suspect.entry.contentId, 0);
}

// Under the guard's lock.
std::optional<std::string> SkipReasonLocked(const State& state, std::int32_t contentId, const std::string& version) {
    const auto suspect = state.suspects.find(contentId);
    if (suspect != state.suspects.end() && suspect->second.deaths > 1 && suspect->second.entry.version == version)
        return kSkippedUntilNewerVersion;
    if (state.skippedThisRun.contains(contentId)) return kSkippedForThisRun;
    return std::nullopt;
}

}  // namespace

CrashGuard::Opening::~Opening() { Done(); }

void CrashGuard::Opening::Done() {
    if (done_) return;
    done_ = true;
    Close(id_);
}

void CrashGuard::Start() {
    State& state = Guard();
    const std::lock_guard lock(state.mutex);
    state.active = true;
    state.noteFile = LumUtility::LocalFolder() / kNoteFile;
    state.opening.clear();
    state.suspects.clear();
    state.skippedThisRun.clear();
    state.crashOpening.reset();
    if (const char* crash = std::getenv(kCrashOpeningVariable); crash != nullptr && *crash != '\0')
        state.crashOpening = std::atoi(crash);

    const Note note = ReadNote(state.noteFile);
    for (const Suspect& suspect : note.suspects) {
        // One that a newer version has replaced since is given its chance.
        if (suspect.deaths > 1 && suspect.entry.version != VersionOf(suspect.entry.storedFile)) continue;
        state.suspects[suspect.entry.contentId] = suspect;
    }
    for (const Entry& entry : note.opening) {
        if (state.skippedThisRun.contains(entry.contentId)) continue;
        const auto earlier = state.suspects.find(entry.contentId);
        const bool again = earlier != state.suspects.end() && earlier->second.entry.version == entry.version;
        const Suspect suspect{entry, again ? 2 : 1};
        state.suspects[entry.contentId] = suspect;
        state.skippedThisRun.insert(entry.contentId);
        ReportLastRunEnded(suspect);
    }
    WriteNote(state);
}

void CrashGuard::Stop() {
    State& state = Guard();
    const std::lock_guard lock(state.mutex);
    if (!state.active) return;
    state.opening.clear();
    WriteNote(state);
    state.active = false;
}

bool CrashGuard::IsActive() {
    State& state = Guard();
    const std::lock_guard lock(state.mutex);
    return state.active;
}

std::optional<std::string> CrashGuard::SkipReason(std::int32_t contentId, const std::string& storedFile) {
    const std::string version = VersionOf(storedFile);
    State& state = Guard();
    const std::lock_guard lock(state.mutex);
    return SkipReasonLocked(state, contentId, version);
}

CrashGuard::Admission CrashGuard::Admit(std::int32_t layoutId, std::int32_t contentId, const std::string& storedFile) {
    const std::string version = VersionOf(storedFile);
    State& state = Guard();
    const std::lock_guard lock(state.mutex);
    if (!state.active) return {};
    if (auto reason = SkipReasonLocked(state, contentId, version)) return Admission{nullptr, std::move(reason)};
    const std::uint64_t id = ++state.lastId;
    state.opening[id] = Entry{layoutId, contentId, storedFile, version};
    WriteNote(state);
    if (state.crashOpening == contentId) std::raise(SIGKILL);
    return Admission{std::make_shared<Opening>(id), std::nullopt};
}

platform::Task<CrashGuard::Admission> CrashGuard::AdmitAsync(std::int32_t layoutId, std::int32_t contentId,
                                                             std::string storedFile) {
    if (!IsActive()) co_return Admission{};
    auto admit = [layoutId, contentId, &storedFile] { return Admit(layoutId, contentId, storedFile); };
    co_return co_await platform::RunOnPool(admit);
}

// The content opened, or failed to, without taking the process down: it is no suspect any more.
void CrashGuard::Close(std::uint64_t id) {
    State& state = Guard();
    const std::lock_guard lock(state.mutex);
    const auto found = state.opening.find(id);
    if (!state.active || found == state.opening.end()) return;
    state.suspects.erase(found->second.contentId);
    state.opening.erase(found);
    WriteNoteOnPool();
}

}  // namespace lumora

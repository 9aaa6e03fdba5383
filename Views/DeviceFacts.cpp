/*
 * Collects facts about the hardware, the system and the memory from Linux text files below a given
 * root. Small parsers each take one line or field. A file that cannot be read yields an empty
 * text, zero or no value, so reading fills in what it can and reports no error.
 */
#include "Views/DeviceFacts.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <string_view>

namespace lumora {
namespace {

namespace fs = std::filesystem;

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::string FirstLine(const fs::path& file) {
    std::ifstream stream(file);
    std::string line;
    std::getline(stream, line);
    return Trimmed(line);
}

// Reads the leading digits and ignores what follows: "1234 kB" gives 1234. "max", an empty text or
// a number beyond 64 bits gives none.
std::optional<std::uint64_t> Number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data()) return std::nullopt;
    return value;
}

// The value of "KEY=value" or "KEY="value"" in an os-release file.
std::string OsReleaseValue(const fs::path& file, std::string_view key) {
    std::ifstream stream(file);
    for (std::string line; std::getline(stream, line);) {
        // The '=' must follow the key directly, so a longer key that begins the same way does not
        // match.
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
        std::string value = Trimmed(std::string_view(line).substr(key.size() + 1));
        // Needs two characters, so that a single quote mark is not taken for a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

// The bytes of a "Name:   1234 kB" line of a /proc status file.
std::uint64_t KilobyteField(const fs::path& file, std::string_view name) {
    std::ifstream stream(file);
    for (std::string line; std::getline(stream, line);) {
        if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') continue;
        const std::string value = Trimmed(std::string_view(line).substr(name.size() + 1));
        // "VmRSS:   1234 kB" gives 1234 * 1024 = 1263616 bytes; an unreadable number gives 0.
        return Number(value).value_or(0) * 1024;
    }
    return 0;
}

// The memory limit of the process's own control group (cgroup v2); none when it has no limit.
std::optional<std::uint64_t> ControlGroupLimit(const fs::path& root) {
    std::ifstream stream(root / "proc/self/cgroup");
    for (std::string line; std::getline(stream, line);) {
        if (!line.starts_with("0::")) continue;
        // The group is written with a leading slash, which has to go: joining an absolute path
        // would discard the root.
        const fs::path group = fs::path(line.substr(3)).relative_path();
        // A group outside the visible hierarchy starts with ".." and has no folder below the
        // mount.
        if (group.lexically_normal().string().starts_with("..")) return std::nullopt;
        // A group without a limit holds "max", which is no number and so gives none.
        return Number(FirstLine(root / "sys/fs/cgroup" / group / "memory.max"));
    }
    return std::nullopt;
}

}  // namespace

DeviceFacts DeviceFacts::Read(const fs::path& root) {
    DeviceFacts facts;
    const fs::path dmi = root / "sys/class/dmi/id";
    facts.SystemManufacturer = FirstLine(dmi / "sys_vendor");
    facts.SystemProductName = FirstLine(dmi / "product_name");
    fs::path osRelease = root / "etc/os-release";
    std::error_code error;
    // An error in the check counts as a missing file and leads to the second place.
    if (!fs::exists(osRelease, error)) osRelease = root / "usr/lib/os-release";
    facts.OperatingSystemName = OsReleaseValue(osRelease, "NAME");
    facts.OperatingSystemVersion = OsReleaseValue(osRelease, "VERSION_ID");
    facts.AppMemoryUsage = KilobyteField(root / "proc/self/status", "VmRSS");
    facts.AppMemoryUsageLimit = KilobyteField(root / "proc/meminfo", "MemTotal");
    // The smaller value wins: 8 GiB of memory with a 2 GiB group limit gives 2 GiB. A total of 0
    // means it could not be read, so the group's limit is taken as it is.
    if (const auto limit = ControlGroupLimit(root); limit && (facts.AppMemoryUsageLimit == 0 || *limit < facts.AppMemoryUsageLimit))
        facts.AppMemoryUsageLimit = *limit;
    return facts;
}

}  // namespace lumora

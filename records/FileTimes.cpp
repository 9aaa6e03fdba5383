/*
 * Reads file times through the Linux statx call, which can report a creation time, and converts
 * them to Unix milliseconds.
 */
#include "records/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace lumora {

namespace {

struct statx Status(const std::filesystem::path& file) {
    struct statx status {};
    if (statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_MTIME, &status) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot read the times of " + file.filename().string());
    return status;
}

std::int64_t UnixMilliseconds(const struct statx_timestamp& stamp) {
    // Nanoseconds are cut to whole milliseconds: 5 s and 1,999,999 ns give 5001.
    return static_cast<std::int64_t>(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1'000'000;
}

}  // namespace

std::int64_t FileCreationUnixTime(const std::filesystem::path& file) {
    const struct statx status = Status(file);
    // The kernel sets this mask bit only when it supplied a creation time, so it must be tested
    // before stx_btime is used.
    return UnixMilliseconds((status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_mtime);
}

std::int64_t FileModificationUnixTime(const std::filesystem::path& file) { return UnixMilliseconds(Status(file).stx_mtime); }

}  // namespace lumora

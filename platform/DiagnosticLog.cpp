/*
 * Writes one UTC-stamped line to standard error per call, from any thread. It reads the system
 * clock directly, so the stamps stay real while a ManualClock is current.
 */
#include "platform/DiagnosticLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace lumora::platform {

void WriteDiagnostic(std::string_view text) {
    static std::mutex mutex;
    const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    // The remainder within the second: 12.007 s gives 7, printed as 007.
    const auto millis = static_cast<int>((now.time_since_epoch() % std::chrono::seconds{1}).count());
    std::lock_guard lock(mutex);
    // The length is passed along because a string_view need not end with a null character.
    std::fprintf(stderr, "%s.%03dZ lumora: %.*s\n", stamp, millis, static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

}  // namespace lumora::platform

#include "player/ConfiguredInterval.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "foundation/SettingsHelper.h"

namespace lumora {

namespace {

using namespace std::chrono;

// The longest interval a timer is armed with.
constexpr platform::Duration kLongestInterval = milliseconds{std::numeric_limits<std::int32_t>::max()};

}  // namespace

std::optional<platform::Duration> ConfiguredInterval(const char* intervalKey, bool inMinutes) {
    const std::string text = platform::ToText(SettingsHelper::ReadSetting(intervalKey, false));
    std::int64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error == std::errc::result_out_of_range) count = std::numeric_limits<std::int64_t>::max();
    else if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (count < 1) return std::nullopt;
    const std::int64_t limit = duration_cast<seconds>(kLongestInterval).count() / (inMinutes ? 60 : 1);
    if (count > limit) return kLongestInterval;
    return inMinutes ? platform::Duration{minutes{count}} : platform::Duration{seconds{count}};
}

}  // namespace lumora

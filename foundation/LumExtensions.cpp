/*
 * Converts between local date-times, their fixed-width text and Unix time stamps, and shifts them
 * by the stored server offset or a retry delay. Parsing goes through small readers that share one
 * position and move it forward as each field matches, so the order of the reads is the format.
 * Formatting pads each field by hand, which keeps the text independent of the locale. Shifts are
 * computed in milliseconds and checked against the years 1 to 9999 before they are returned.
 */
#include "foundation/LumExtensions.h"

#include "platform/Clock.h"

#include <cmath>
#include <stdexcept>

#include "foundation/LocalZone.h"
#include "foundation/LumConstants.h"
#include "foundation/SettingsHelper.h"

namespace lumora::LumExtensions {

namespace {

using namespace std::chrono;

constexpr year kFirstYear{1};
constexpr year kLastYear{9999};

LocalTime FirstRepresentable() { return LocalTime{local_days{kFirstYear / January / 1}.time_since_epoch()}; }

LocalTime LastRepresentable() {
    // One millisecond before the midnight that ends the last day, so 9999-12-31 23:59:59.999 is
    // still accepted.
    return LocalTime{local_days{kLastYear / December / 31}.time_since_epoch() + days{1} - milliseconds{1}};
}

LocalTime RequireRepresentable(LocalTime value) {
    if (value < FirstRepresentable() || value > LastRepresentable())
        throw std::out_of_range("date-time outside the years 1 to 9999");
    return value;
}

// value + offset milliseconds, refusing results outside the representable years.
LocalTime AddMilliseconds(LocalTime value, double offset) {
    // The limit is the whole representable span, so a larger offset could not land inside it from
    // any valid start. Testing it as a double, along with NaN and infinity, must come before
    // llround, whose result is unspecified for values that do not fit.
    const double limit = static_cast<double>((LastRepresentable() - FirstRepresentable()).count());
    if (!std::isfinite(offset) || std::fabs(offset) > limit)
        throw std::out_of_range("date-time offset outside the representable range");
    return RequireRepresentable(value + milliseconds{std::llround(offset)});
}

// Pads with zeros but never cuts: 7 at width 2 gives "07", while 123 at width 2 stays "123".
// Callers keep their values within the width.
void AppendDigits(std::string& text, long long value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) text.append(width - digits.size(), '0');
    text += digits;
}

std::string FormatClock(LocalTime value) {
    // floor rounds towards the past, so the time of day stays positive before 1970 too: 23:00 on
    // 1969-12-31 is -1 hour, its day starts at -24 hours, and the difference is 23 hours.
    const hh_mm_ss clock{value - floor<days>(value)};
    std::string text;
    AppendDigits(text, clock.hours().count(), 2);
    text += ':';
    AppendDigits(text, clock.minutes().count(), 2);
    text += ':';
    AppendDigits(text, clock.seconds().count(), 2);
    return text;
}

// Reads exactly `width` ASCII digits at `position`, moving past them.
bool ReadDigits(std::string_view text, std::size_t& position, int width, int& value) {
    // On failure the position stays where it was, but value may already hold some of the digits,
    // so callers use it only after true.
    if (position + width > text.size()) return false;
    value = 0;
    for (int i = 0; i < width; ++i) {
        const char c = text[position + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    position += width;
    return true;
}

bool ReadSeparator(std::string_view text, std::size_t& position, char separator) {
    if (position >= text.size() || text[position] != separator) return false;
    ++position;
    return true;
}

// "HH:mm" or "HH:mm:ss" from `position` to the end of text.
bool ReadClock(std::string_view text, std::size_t& position, bool withSeconds, milliseconds& clock) {
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!ReadDigits(text, position, 2, hour) || !ReadSeparator(text, position, ':') ||
        !ReadDigits(text, position, 2, minute))
        return false;
    if (withSeconds && (!ReadSeparator(text, position, ':') || !ReadDigits(text, position, 2, second))) return false;
    // Text left over after the last field makes the parse fail, and so do "24:00" and a leap
    // second written as 60.
    if (position != text.size() || hour > 23 || minute > 59 || second > 59) return false;
    clock = hours{hour} + minutes{minute} + seconds{second};
    return true;
}

}  // namespace

LocalTime MinimumDateTime() { return FirstRepresentable(); }

LocalTime ServerNow() { return ToLumTime(platform::Clock::Current().LocalNow()); }

LocalTime ToLumTime(LocalTime currentDateTime) {
    const double offset =
        platform::ToDouble(SettingsHelper::GetLocalStorageValue(LumConstants::SETTING_SERVER_TIME_DIFFERENCE_OFFSET));
    // With no offset the input is returned as it is, without the range check that AddMilliseconds
    // makes.
    if (offset == 0) return currentDateTime;
    return AddMilliseconds(currentDateTime, offset);
}

std::string ToLumDateTimeString(LocalTime dt) {
    // Checked first so that the year fits its four digits; the year 5 is written as "0005".
    RequireRepresentable(dt);
    const year_month_day date{floor<days>(dt)};
    std::string text;
    AppendDigits(text, static_cast<int>(date.year()), 4);
    text += '-';
    AppendDigits(text, static_cast<unsigned>(date.month()), 2);
    text += '-';
    AppendDigits(text, static_cast<unsigned>(date.day()), 2);
    text += ' ';
    return text + FormatClock(dt);
}

LocalTime ToLumDateTime(std::string_view strDateTime) {
    std::size_t position = 0;
    int yearValue = 0;
    int monthValue = 0;
    int dayValue = 0;
    milliseconds clock{};
    // The && chain stops at the first mismatch, leaving the later fields at zero. The date below
    // is then still built, but matched is tested before it is used.
    const bool matched = ReadDigits(strDateTime, position, 4, yearValue) && ReadSeparator(strDateTime, position, '-') &&
                         ReadDigits(strDateTime, position, 2, monthValue) &&
                         ReadSeparator(strDateTime, position, '-') && ReadDigits(strDateTime, position, 2, dayValue) &&
                         ReadSeparator(strDateTime, position, ' ') && ReadClock(strDateTime, position, true, clock);
    const year_month_day date{year{yearValue}, month{static_cast<unsigned>(monthValue)},
                              day{static_cast<unsigned>(dayValue)}};
    // The digits alone allow dates that do not exist: ok() refuses 2023-02-29, and the year test
    // refuses 0000, which the calendar type itself accepts.
    if (!matched || yearValue < 1 || !date.ok())
        throw std::invalid_argument("date-time text \"" + std::string(strDateTime) +
                                    "\" is not in the form yyyy-MM-dd HH:mm:ss");
    return LocalTime{local_days{date}.time_since_epoch() + clock};
}

std::optional<LocalTime> TryToLumDateTime(std::string_view strDateTime) {
    try {
        // Only the parse error becomes an empty result; other exceptions, such as a failed
        // allocation, still reach the caller.
        return ToLumDateTime(strDateTime);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

std::string ToLumTimeString(LocalTime dt) { return FormatClock(dt); }

LocalTime ToDateTimeFromLumTime(std::string_view strTime) {
    // Counts one part more than there are colons. "08:30" has two, so no seconds are expected;
    // "08:30:15" has three. "8:30" fails because the hour needs two digits.
    std::size_t parts = 1;
    for (const char c : strTime)
        if (c == ':') ++parts;
    std::size_t position = 0;
    milliseconds clock{};
    if (!ReadClock(strTime, position, parts > 2, clock)) return MinimumDateTime();
    const LocalTime now = platform::Clock::Current().LocalNow();
    return floor<days>(now) + clock;
}

LocalTime ToDateTime(std::int64_t unixTimeStamp) {
    const sys_days firstUtc{kFirstYear / January / 1};
    const sys_days afterLastUtc{(kLastYear + years{1}) / January / 1};
    const milliseconds since{unixTimeStamp};
    // The instant is checked in UTC before the zone conversion, and the local result is checked
    // again after it, because the zone's offset can carry a time near either end across the limit.
    if (since < firstUtc.time_since_epoch() || since >= afterLastUtc.time_since_epoch())
        throw std::out_of_range("Unix time stamp outside the years 1 to 9999");
    return RequireRepresentable(LocalZone::ToLocal(since));
}

LocalTime AddMinutesInExponentialFormat(LocalTime currentDateTime, int ExponentNumber, int ExponentPower) {
    // The default power of 1 makes the exponent 0 and the factor 1, giving 30 minutes. With number
    // 2 and power 3 the factor is 4, giving 120 minutes. A power that overflows to infinity is
    // refused in AddMilliseconds.
    const double factor = std::pow(static_cast<double>(ExponentNumber), ExponentPower - 1);
    const double minutesToAdd = factor * LumConstants::DOWNLOAD_FAILED_BATCH_EXPONENT_RETRY_BASE_DURATION;
    return AddMilliseconds(currentDateTime, minutesToAdd * 60'000.0);
}

}  // namespace lumora::LumExtensions

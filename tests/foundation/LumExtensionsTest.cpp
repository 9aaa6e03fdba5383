/*
 * Checks LumExtensions and the related time stamp functions: formatting and strict parsing, times
 * of day, the server offset, Unix time stamps and retry delays. The fixture supplies a manual
 * clock with a settable UTC offset and a context whose settings hold the server offset. Tests
 * change these between calls and expect the next call to follow. The formatting cases run a second
 * time under a foreign process locale and must give the same text.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/SettingsHelper.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

using namespace std::chrono;
using platform::LocalTime;

// Adds the parts to the day's midnight without any zone conversion, so the result is the
// wall-clock time as written.
LocalTime At(year_month_day date, hours h, minutes m, seconds s, milliseconds ms = milliseconds{0}) {
    return LocalTime{local_days{date}.time_since_epoch() + h + m + s + ms};
}

constexpr auto kOffsetKey = "ServerTimeDifferenceOffset";

class LumExtensionsTest : public ::testing::Test {
protected:
    LumExtensionsTest() {
        clock.SetUtcOffset(hours{2});
        clock.SetLocalNow(now);
    }

    testing::TestAppContext context;
    platform::ManualClock clock;
    platform::ScopedCurrentClock scopedClock{clock};
    // Just under 30 seconds before midnight, so even a small forward shift changes the date. Being
    // a member, it is ready before the constructor body passes it to the clock.
    const LocalTime now = At(2024y / March / 15, hours{23}, minutes{59}, seconds{30}, milliseconds{250});
};

struct FormatCase {
    LocalTime value;
    const char* dateTime;
    const char* time;
};

// Covers the awkward values: 999 ms must be cut off, since rounding would turn 2023-12-31 into the
// next year; year 42 needs padding to "0042"; the rest include a leap day and a time before 1970.
std::vector<FormatCase> FormatCases() {
    return {
        {At(2023y / July / 4, hours{9}, minutes{5}, seconds{3}), "2023-07-04 09:05:03", "09:05:03"},
        {At(2023y / December / 31, hours{23}, minutes{59}, seconds{59}, milliseconds{999}), "2023-12-31 23:59:59",
         "23:59:59"},
        {At(42y / January / 1, hours{0}, minutes{0}, seconds{0}), "0042-01-01 00:00:00", "00:00:00"},
        {At(2024y / February / 29, hours{12}, minutes{0}, seconds{7}), "2024-02-29 12:00:07", "12:00:07"},
        {At(1969y / December / 31, hours{18}, minutes{30}, seconds{0}), "1969-12-31 18:30:00", "18:30:00"},
    };
}

void ExpectFormatsAndParsesBack() {
    for (const auto& [value, dateTime, time] : FormatCases()) {
        SCOPED_TRACE(dateTime);
        EXPECT_EQ(LumExtensions::ToLumDateTimeString(value), dateTime);
        EXPECT_EQ(LumExtensions::ToLumTimeString(value), time);
        // The text carries no milliseconds, so parsing can only give back the value rounded down:
        // 23:59:59.999 returns as 23:59:59.
        EXPECT_EQ(LumExtensions::ToLumDateTime(dateTime), floor<seconds>(value));
    }
}

TEST_F(LumExtensionsTest, FormatsAndParsesTheFixedPatterns) { ExpectFormatsAndParsesBack(); }

// Digit grouping and a decimal comma, as many cultures have.
class GroupingPunctuation : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // A group size of one separates every digit, so a number written through this locale, such as
    // 2023, would come out as 2.0.2.3.
    std::string do_grouping() const override { return "\1"; }
};

// Installs an installed non-C locale (C and C++ level), else a grouping one (C++ level), for a scope.
class ScopedForeignLocale {
public:
    ScopedForeignLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ar_SA.UTF-8"}) {
            try {
                // The std::locale constructor throws runtime_error for a name that is not
                // installed, and the loop then tries the next one.
                std::locale::global(std::locale(name));
                return;
            } catch (const std::runtime_error&) {
            }
        }
        // The new locale owns the facet and deletes it, so there is no delete here.
        std::locale::global(std::locale(std::locale::classic(), new GroupingPunctuation));
    }
    ~ScopedForeignLocale() {
        std::locale::global(previous_);
        // Restoring an unnamed C++ locale need not reset the C library's locale, so that is done
        // explicitly.
        std::setlocale(LC_ALL, "C");
    }

private:
    // A default-constructed std::locale copies the current global one. As a member it is set
    // before the constructor body replaces that locale.
    std::locale previous_;
};

TEST_F(LumExtensionsTest, ALocaleOfTheProcessChangesNothing) {
    ScopedForeignLocale foreign;
    ExpectFormatsAndParsesBack();
}

TEST_F(LumExtensionsTest, ParsingRefusesEveryOtherText) {
    // Most entries break the pattern in one respect, such as a missing zero, a T, an outer blank
    // or a fraction. Others have the right shape but impossible values: 2023 has no 29 February,
    // and hour 24 and year 0000 are refused. "+023" has the right length but contains a sign.
    for (const char* text : {"2023-07-04 9:05:03", "2023-7-04 09:05:03", "2023-07-04T09:05:03", " 2023-07-04 09:05:03",
                             "2023-07-04 09:05:03 ", "2023-07-04 09:05", "2023-07-04 09:05:03.5", "2023-02-29 10:00:00",
                             "2023-13-01 00:00:00", "2023-07-04 24:00:00", "2023-07-04 23:60:00", "0000-01-01 00:00:00",
                             "", "+023-07-04 09:05:03"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(LumExtensions::ToLumDateTime(text), std::invalid_argument);
    }
}

TEST_F(LumExtensionsTest, TimeOfDayIsTodayOfTheDeviceOrTheMinimum) {
    // A server offset that would move the date to the next day must not move "today".
    SettingsHelper::SaveLocalStorageValue(kOffsetKey, 3'600'000.0);
    const auto today = 2024y / March / 15;
    struct Case {
        const char* text;
        LocalTime expected;
    };
    // Unreadable text gives 0001-01-01 00:00:00 instead of an exception, so callers must compare
    // with MinimumDateTime(). Only two-digit HH:mm and HH:mm:ss are accepted.
    const LocalTime minimum = At(1y / January / 1, hours{0}, minutes{0}, seconds{0});
    const std::vector<Case> cases = {
        {"21:30", At(today, hours{21}, minutes{30}, seconds{0})},
        {"21:30:15", At(today, hours{21}, minutes{30}, seconds{15})},
        {"00:00", At(today, hours{0}, minutes{0}, seconds{0})},
        {"23:59:59", At(today, hours{23}, minutes{59}, seconds{59})},
        {"9:30", minimum},
        {"", minimum},
        {"21:30:15:00", minimum},
        {"21:30:", minimum},
        {"24:00", minimum},
        {"21:3", minimum},
        {" 21:30", minimum},
        {"21", minimum},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LumExtensions::ToDateTimeFromLumTime(text), expected);
    }
    EXPECT_EQ(LumExtensions::MinimumDateTime(), minimum);
}

TEST_F(LumExtensionsTest, ServerOffsetIsReadAfreshOnEveryCall) {
    // With no stored offset the time passes through unchanged, just as with an offset of zero.
    EXPECT_EQ(LumExtensions::ToLumTime(now), now);
    SettingsHelper::SaveLocalStorageValue(kOffsetKey, 0.0);
    EXPECT_EQ(LumExtensions::ToLumTime(now), now);
    SettingsHelper::SaveLocalStorageValue(kOffsetKey, -90000.0);
    EXPECT_EQ(LumExtensions::ToLumTime(now), now - seconds{90});
    // An offset stored as text is accepted as well: "60000" is one minute.
    SettingsHelper::SaveLocalStorageValue(kOffsetKey, std::string("60000"));
    EXPECT_EQ(LumExtensions::ToLumTime(now), now + minutes{1});
    // Far too large for a time value, so the call must throw rather than overflow.
    SettingsHelper::SaveLocalStorageValue(kOffsetKey, 1e300);
    EXPECT_THROW(LumExtensions::ToLumTime(now), std::out_of_range);
}

TEST_F(LumExtensionsTest, UnixTimeStampsFollowTheServerCorrectedClock) {
    const std::int64_t plain = LumUtility::GetCurrentUnixTimeStamp();
    // 2024-03-15 23:59:30.250 at UTC+2.
    EXPECT_EQ(plain, 1'710'539'970'250);
    SettingsHelper::SaveLocalStorageValue(kOffsetKey, 60000.0);
    const std::int64_t corrected = LumUtility::GetCurrentUnixTimeStamp();
    EXPECT_EQ(corrected - plain, 60000);
    // Converting the corrected stamp back gives the corrected local time, not the device's own.
    EXPECT_EQ(LumExtensions::ToDateTime(corrected), LumExtensions::ToLumTime(clock.LocalNow()));
    // A time passed in explicitly is converted without the server offset, and the flag makes no
    // difference for this value.
    EXPECT_EQ(LumUtility::GetUnixTimeStamp(now, true), plain);
    EXPECT_EQ(LumUtility::GetUnixTimeStamp(now, false), plain);
}

TEST_F(LumExtensionsTest, UnixTimeStampsAreInstantsShownInTheDeviceZone) {
    // The same instant reads 02:00 at UTC+2 and, after the change below, 19:00 of the previous day
    // at UTC-5.
    EXPECT_EQ(LumExtensions::ToDateTime(0), At(1970y / January / 1, hours{2}, minutes{0}, seconds{0}));
    clock.SetUtcOffset(-hours{5});
    EXPECT_EQ(LumExtensions::ToDateTime(0), At(1969y / December / 31, hours{19}, minutes{0}, seconds{0}));
    const LocalTime farFuture = At(9999y / December / 31, hours{10}, minutes{0}, seconds{0});
    EXPECT_EQ(LumExtensions::ToDateTime(LumUtility::GetUnixTimeStamp(farFuture, true)), farFuture);
    EXPECT_THROW(LumExtensions::ToDateTime(std::numeric_limits<std::int64_t>::max()), std::out_of_range);
    // About 2,200 years before 1970, which lies before year 1.
    EXPECT_THROW(LumExtensions::ToDateTime(-70'000'000'000'000), std::out_of_range);
}

// The expected values follow 30 minutes * base^(power - 1). Base 2 with power 0 gives 15 and with
// power 4 gives 240, while base 3 with power 3 gives 30 * 9 = 270.
TEST_F(LumExtensionsTest, ExponentialRetryStepsDoubleFromHalfAnHour) {
    EXPECT_EQ(LumExtensions::AddMinutesInExponentialFormat(now), now + minutes{30});
    struct Case {
        int power;
        minutes added;
    };
    for (const auto& [power, added] : std::vector<Case>{
             {0, minutes{15}}, {1, minutes{30}}, {2, minutes{60}}, {3, minutes{120}}, {4, minutes{240}}}) {
        SCOPED_TRACE(power);
        EXPECT_EQ(LumExtensions::AddMinutesInExponentialFormat(now, 2, power), now + added);
    }
    EXPECT_EQ(LumExtensions::AddMinutesInExponentialFormat(now, 3, 3), now + minutes{270});
}

}  // namespace
}  // namespace lumora

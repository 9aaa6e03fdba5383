/*
 * Turns the configured on and off times and weekly off-days into concrete instants, decides from
 * them whether the panels should be on, and sends a switch-on or switch-off that is still owed.
 * Times start on today's date and are shifted by whole days against LumExtensions::ServerNow, so a
 * result holds for the moment of the call. A command is owed while its last recorded time lies
 * before the latest scheduled instant. HandlePanelOff writes that record after success, which
 * settles the matter until the next off instant.
 */
#include "foundation/LumUtilityPowerSchedule.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "foundation/JsonRecord.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/PanelPowerControl.h"
#include "foundation/SettingsHelper.h"
#include "platform/ThreadPool.h"

namespace lumora::LumUtility {

namespace {

using namespace std::chrono;
using C = LumConstants;


std::string ConfigurationText(const char* key) { return platform::ToText(SettingsHelper::ReadSetting(key, false)); }

// Today at the configured time of day, or at the default when none is configured.
LocalTime ConfiguredTimeOfDay(const char* key, const char* defaultTime) {
    std::string text = ConfigurationText(key);
    // The default replaces blank text only; other text that does not parse still goes to
    // ToDateTimeFromLumTime.
    if (IsBlankText(text)) text = defaultTime;
    return LumExtensions::ToDateTimeFromLumTime(text);
}

// The latest instant of the daily time that is not later than now.
LocalTime Previous(LocalTime today) { return today > LumExtensions::ServerNow() ? today - days{1} : today; }

// Whether no power command of that kind was recorded since the previous instant of its daily time.
bool IsPowerCommandPending(const char* lastCommandKey, LocalTime previousInstant) {
    const std::string last = platform::ToText(SettingsHelper::GetLocalStorageValue(lastCommandKey));
    if (IsBlankText(last)) return true;
    // A command recorded exactly at the instant counts as done. With off at 22:00 and a record of
    // yesterday 22:00:05, the off becomes pending again once today's 22:00 is reached.
    return LumExtensions::ToLumDateTime(last) < previousInstant;
}

// Must write the format that IsPowerCommandPending parses with ToLumDateTime, on the same
// server-corrected clock.
void StoreLastOffTime() {
    SettingsHelper::SaveLocalStorageValue(C::LAST_OFF_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES,
                                          LumExtensions::ToLumDateTimeString(LumExtensions::ServerNow()));
}

// Day names as the server writes them into "weekOffs", whatever the process locale.
constexpr std::array<std::string_view, 7> kDayNames{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

}  // namespace

LocalTime GetPanelOnTime() { return ConfiguredTimeOfDay(C::SETTING_PANEL_ON_TIME_KEY, C::DEFAULT_BUSINESS_ON_TIME); }

LocalTime GetPanelOffTime() {
    return ConfiguredTimeOfDay(C::SETTING_PANEL_OFF_TIME_KEY, C::DEFAULT_BUSINESS_OFF_TIME);
}

LocalTime GetPreviousPanelOnTime() { return Previous(GetPanelOnTime()); }

LocalTime GetPreviousPanelOffTime() { return Previous(GetPanelOffTime()); }

LocalTime GetNextPanelOffTime() {
    const LocalTime off = GetPanelOffTime();
    return off < LumExtensions::ServerNow() ? off + days{1} : off;
}

LocalTime GetNextPanelOnTime() {
    LocalTime on = GetPanelOnTime();
    // Compare before the on time moves: at 10:00 with a 09:00 to 22:00 window, tomorrow's 09:00
    // would lie after today's 22:00 and look overnight.
    const bool overnight = GetPanelOffTime() < on;
    if (on < LumExtensions::ServerNow()) on += days{1};
    bool skipped = false;
    // The limit ends the loop when all seven days are off; the day then returned is itself an
    // off-day.
    for (int skips = 0; skips < 6 && CheckWeeklyOffTime(on); ++skips) {
        on += days{1};
        skipped = true;
    }
    // IsPanelTime judges off-days by calendar date, so the tail of an overnight window is live
    // from midnight. With 18:00 to 02:00 and SUN off, a call on Saturday at 20:00 moves past
    // Sunday to Monday 18:00 and returns Monday 00:00.
    if (overnight && skipped) return LocalTime{floor<days>(on)};
    return on;
}

bool IsPanelTime() {
    const LocalTime now = LumExtensions::ServerNow();
    if (CheckWeeklyOffTime(now)) return false;
    LocalTime on = GetPanelOnTime();
    LocalTime off = GetPanelOffTime();
    // An overnight window touches two dates, so one end has to move. For 18:00 to 02:00, at 20:00
    // the off becomes tomorrow's 02:00; at 01:00 the on becomes yesterday's 18:00. Both moments
    // are then inside the window.
    if (off < on) {
        if (off < now) {
            off += days{1};
        } else {
            on -= days{1};
        }
    }
    return now > on && now < off;
}

bool IsPanelOffPending() {
    return IsPowerCommandPending(C::LAST_OFF_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES, GetPreviousPanelOffTime());
}

bool IsPanelOnPending() {
    return IsPowerCommandPending(C::LAST_ON_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES, GetPreviousPanelOnTime());
}

platform::Task<void> HandlePanelOff() {
    // The stored off time is parsed only outside panel time, because the first test short-circuits
    // the second.
    if (IsPanelTime() || !IsPanelOffPending()) co_return;
    const duration<double> gap = GetNextPanelOnTime() - GetPreviousPanelOffTime();
    // The gap is in seconds. With off at 23:59:59 and on at 00:00:00 it is 1, so the off is
    // recorded as handled and the panels are spared a pointless power cycle.
    if (gap.count() <= 1.0) {
        StoreLastOffTime();
        co_return;
    }
    const auto control = PanelPowerControl::Current();
    if (!control) {
        LogHelper::LogMessage("LumUtility.HandlePanelOff: no panel control installed, panel-off not sent");
        co_return;
    }
    // A false answer stores nothing, so the off stays pending and the next call tries again.
    if (co_await control->PanelAction(PanelCommandActionType::POWER_OFF)) StoreLastOffTime();
}

namespace {

// Nobody awaits this task, so standard exceptions are caught and logged here. It does not record
// an on time itself.
platform::Task<void> SwitchPanelsOnIfPending() {
    try {
        if (!IsPanelOnPending()) co_return;
        const auto control = PanelPowerControl::Current();
        if (!control) {
            LogHelper::LogMessage("LumUtility.DoPanelOnIfNotDoneToday: no panel control installed");
            co_return;
        }
        co_await control->PanelAction(PanelCommandActionType::POWER_ON);
    } catch (const std::exception& ex) {
        LogHelper::LogMessage(std::string("LumUtility.DoPanelOnIfNotDoneToday: ") + ex.what());
    }
}

}  // namespace

void DoPanelOnIfNotDoneToday() { platform::Task<void> panelOn = SwitchPanelsOnIfPending(); }

bool CheckWeeklyOffTime(LocalTime day) {
    const std::string weekOffs = ConfigurationText(C::SETTING_WEEK_OFF_KEY);
    if (IsBlankText(weekOffs)) return false;
    // c_encoding counts from Sunday as 0, which fixes the order of kDayNames. The search is
    // case-sensitive and finds the name anywhere in the text, so separators do not matter.
    const weekday dayOfWeek{floor<days>(day)};
    return weekOffs.find(kDayNames[dayOfWeek.c_encoding()]) != std::string::npos;
}

bool IsWeeklyOffTime() { return CheckWeeklyOffTime(LumExtensions::ServerNow()); }

bool IsNextDayWeeklyOff() { return CheckWeeklyOffTime(LumExtensions::ServerNow() + days{1}); }

std::string GetTimeZone() {
    // The standard offset is the smaller of the midwinter and midsummer offsets of this year.
    const platform::Clock& clock = platform::Clock::Current();
    const year thisYear = year_month_day{floor<days>(clock.UtcNow())}.year();
    // Checking both dates covers both hemispheres: offsets of +11:00 in January and +10:00 in July
    // give +10:00.
    const seconds standard = std::min(clock.UtcOffsetAt(sys_days{thisYear / January / 1}),
                                      clock.UtcOffsetAt(sys_days{thisYear / July / 1}));
    // The sign is written separately, so the digits come from the absolute value: -12600 seconds
    // gives 210 minutes and "-03:30".
    const long long total = std::llabs(duration_cast<minutes>(standard).count());
    const auto twoDigits = [](long long value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    return (standard >= seconds{0} ? "+" : "-") + twoDigits(total / 60) + ":" + twoDigits(total % 60);
}

ScheduleInfo GetBusinessScheduleInfo() {
    ScheduleInfo info;
    // Going through the getters puts the default times into the record when none are configured.
    info.startTime = LumExtensions::ToLumTimeString(GetPanelOnTime());
    info.closeTime = LumExtensions::ToLumTimeString(GetPanelOffTime());
    info.WeeklyOffs = ConfigurationText(C::SETTING_WEEK_OFF_KEY);
    info.ScreenCaptureIntervalMinutes =
        platform::ToInt32(SettingsHelper::ReadSetting(C::SETTING_SCREEN_CAPTURE_INTERVAL_TIME_KEY, false));
    info.TimeOffsetInMilliseconds =
        platform::ToDouble(SettingsHelper::GetLocalStorageValue(C::SETTING_SERVER_TIME_DIFFERENCE_OFFSET));
    info.DeviceId = GetServerDeviceId();
    info.CustomerId = GetCustomerID();
    return info;
}

void WriteBusinessScheduleTime() {
    try {
        const std::string text = json::Json(GetBusinessScheduleInfo()).dump();
        SaveStringToTextFileWithRetry(text, C::SCHEDULER_FILE_NAME, C::SCHEDULER_FOLDER_NAME);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "LumUtility.WriteBusinessScheduleTime");
    }
}

// The settings are read when the pool runs the job, so changes made between this call and the run
// are included.
void WriteLumInfoToFile() { platform::ThreadPool::Shared().Submit([] { WriteBusinessScheduleTime(); }); }

}  // namespace lumora::LumUtility

#pragma once

#include <string>

#include "foundation/ReportRecords.h"
#include "platform/Clock.h"
#include "platform/Task.h"

// The daily panel on/off window and the weekly off-days of the stored configuration ("panelOnTime",
// "panelOffTime", "weekOffs", read afresh on every call) as date-times of the server-corrected clock.
// "Now" is always LumExtensions::ToLumTime of the device's local now; a configured time of day is
// today's local date at that time (the minimum date-time when it does not parse). When the off time
// is earlier in the day than the on time, the window runs overnight.
namespace lumora::LumUtility {

using platform::LocalTime;

// Today at "panelOnTime" ("09:00:00" when blank).
LocalTime GetPanelOnTime();
// Today at "panelOffTime" ("22:00:00" when blank).
LocalTime GetPanelOffTime();
// The last on (off) instant not later than now: today's, or yesterday's while today's is ahead.
LocalTime GetPreviousPanelOnTime();
LocalTime GetPreviousPanelOffTime();
// Today's off, or tomorrow's once today's has passed (an off equal to now stays today).
LocalTime GetNextPanelOffTime();
// The next on instant, moved a day at a time over weekly off-days (at most six days); when the window
// runs overnight and an off-day was skipped, midnight of the day reached.
LocalTime GetNextPanelOnTime();

// Whether the panels should be on now: never on an off-day, and strictly inside the window.
bool IsPanelTime();
// Whether no switch-off was recorded since the previous off instant. Throws std::invalid_argument
// when the stored "LastOffTimeForClientAllPanelsOfDevice" is not "yyyy-MM-dd HH:mm:ss".
bool IsPanelOffPending();
// Whether no power command was recorded since the previous on instant. Throws std::invalid_argument
// when the stored "LastOnTimeForClientAllPanelsOfDevice" is not "yyyy-MM-dd HH:mm:ss".
bool IsPanelOnPending();

// Catch-up switch-off of all panels, outside panel time while an off is pending; records the off
// time when the command went through (or when the panels would go on again within a second, without
// a command). A task; failures, a stored time that does not parse included, reach the caller.
// Without an installed panel control nothing is sent or stored (logged).
platform::Task<void> HandlePanelOff();
// Starts a task that switches all panels on while IsPanelOnPending; returns at its first wait. A
// failure ends the task with a trace line (no device error).
void DoPanelOnIfNotDoneToday();

// Whether the day's upper-case three-letter English name ("MON" ... "SUN") occurs in "weekOffs".
bool CheckWeeklyOffTime(LocalTime day);
bool IsWeeklyOffTime();
bool IsNextDayWeeklyOff();

// The local zone's standard offset from UTC (without summer time): "+05:30", "-03:00", "+00:00".
std::string GetTimeZone();

// The business-time record for the companion process, from the current settings.
ScheduleInfo GetBusinessScheduleInfo();
// Rewrites "BusinessTime/BusinessTime.txt" with GetBusinessScheduleInfo (blocking); failures are logged.
void WriteBusinessScheduleTime();
// Starts WriteBusinessScheduleTime on the pool and returns at once.
void WriteLumInfoToFile();

}  // namespace lumora::LumUtility

/*
 * Brings the daily configuration rows and the panel-on and panel-off samples up to the present.
 * Both public functions wait for their turn and run CollectInTurn, which first makes sure that
 * three positions are stored, then writes the configuration days, the missed panel-on and
 * panel-off moments and last the current tick. Each step moves its position in the settings
 * forward after its rows are written, and the next call continues from there.
 * UpdatePendingConfigData keeps its turn while it also sends and deletes the configuration rows.
 */
#include "records/DailyConfigRecords.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityPowerSchedule.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/SettingsHelper.h"
#include "foundation/LumUtilityFiles.h"
#include "platform/OneAtATime.h"
#include "records/DataCollectionManager.h"
#include "records/DeviceStatusSamples.h"
#include "records/PanelStatusSampling.h"
#include "records/ReportUploads.h"

namespace lumora::LumUtility {
namespace {

using C = LumConstants;
using platform::LocalTime;
using std::chrono::days;

constexpr std::int32_t SUCCESS_CODE = 200;

// Both public functions share this one queue, which is what keeps their reads and writes of the
// stored positions from interleaving.
platform::OneAtATime& CallsInTurn() {
    static platform::OneAtATime calls;
    return calls;
}

LocalTime DateOf(LocalTime moment) { return std::chrono::floor<days>(moment); }
// Fractions of a second are dropped, so a tick at 07:30:00.4 still equals a configured time of
// 07:30:00.
auto TimeOfDay(LocalTime moment) { return std::chrono::floor<std::chrono::seconds>(moment - DateOf(moment)); }
const char* Flag(bool value) { return value ? "True" : "False"; }

std::string TextOf(const std::string& key) { return platform::ToText(SettingsHelper::GetLocalStorageValue(key)); }

// Blank text and text that does not parse both count as no moment, which lets PositionOf replace a
// damaged position instead of failing on each call.
std::optional<LocalTime> StoredMoment(const std::string& key) {
    const std::string text = TextOf(key);
    if (IsBlankText(text)) return std::nullopt;
    try {
        return LumExtensions::ToLumDateTime(text);
    } catch (const std::invalid_argument&) {
        LogHelper::LogMessage("The setting " + key + " holds no date-time (\"" + text + "\"); it is set afresh");
        return std::nullopt;
    }
}

// The stored moment, or initial stored first when there is none.
LocalTime PositionOf(const std::string& key, LocalTime initial) {
    if (const auto stored = StoredMoment(key)) return *stored;
    SettingsHelper::SaveLocalStorageValue(key, LumExtensions::ToLumDateTimeString(initial));
    return initial;
}

void WriteConfigRecords(bool configUpdate, LocalTime today, const std::string& onText, const std::string& offText) {
    LocalTime day = DateOf(PositionOf(C::STATUS_REPORT_MILESTONE_DATE, today - days{1}));
    // The milestone day already has its row, so writing starts one day later: milestone day 10 and
    // today day 12 give rows for 11 and 12. A configuration update on the milestone day itself
    // starts at today instead, and AddDataCollectionConfig then overwrites today's row with the
    // new times.
    if (!(configUpdate && day == today)) day += days{1};
    for (; day <= today; day += days{1}) {
        DataCollectionManager::AddDataCollectionConfig({.configDate = GetUnixTimeStamp(day, true),
                                                        .timeZone = GetTimeZone(),
                                                        .panelOnTime = onText,
                                                        .panelOffTime = offText});
    }
    // Stored only after the loop, so a failure in between leaves the old milestone and the days
    // are written again; rows that exist by then are updated, not doubled.
    SettingsHelper::SaveLocalStorageValue(C::STATUS_REPORT_MILESTONE_DATE, LumExtensions::ToLumDateTimeString(today));
}

// Records every configured moment after the last recorded one up to now as device down, except the
// day the current tick stands in for.
platform::Task<void> WriteMissedMoments(const char* key, LocalTime configured, LocalTime now,
                                        std::optional<LocalTime> entryTick) {
    const LocalTime last = PositionOf(key, LocalTime{});
    // Only the day of the last position counts, combined with the time configured now: a last
    // moment on day 10 at 07:00 and a new time of 08:00 continue on day 11 at 08:00.
    LocalTime moment = DateOf(last) + days{1} + TimeOfDay(configured);
    // A first moment before onboarding is passed over: with onboarding on day 10 at 10:00 and a
    // panel time of 08:00, the first moment is on day 11.
    if (const auto onboarded = StoredMoment(C::ONBOARD_DATETIME); onboarded && moment < *onboarded) moment += days{1};
    std::optional<LocalTime> written;
    // Reaching the day of the entry tick ends the loop, because WriteLiveTick records that day
    // with live data; otherwise it would get a device-down row as well.
    for (; moment <= now && !(entryTick && DateOf(moment) == DateOf(*entryTick)); moment += days{1}) {
        auto deviceDown = [moment] {
            APIHelper::DataCollectionIntoLocal(false, true, LumExtensions::ToLumDateTimeString(moment), false);
        };
        co_await platform::RunOnPool(deviceDown);
        co_await PanelStatusCollectionIntoLocal(moment, false, false, false);
        written = moment;
    }
    // When no moment was missed the position stays as it is.
    if (written) SettingsHelper::SaveLocalStorageValue(key, LumExtensions::ToLumDateTimeString(*written));
}

// Samples device and panel for the tick in any case, but moves the position only for an entry
// tick, one at the configured time. A tick at another time leaves the configured moment of that
// day to be recorded later.
platform::Task<void> WriteLiveTick(const char* key, LocalTime tick, bool isEntry) {
    auto deviceSample = [tick] {
        APIHelper::DataCollectionIntoLocal(false, false, LumExtensions::ToLumDateTimeString(tick), false);
    };
    co_await platform::RunOnPool(deviceSample);
    co_await PanelStatusCollectionIntoLocal(tick, true, false, false);
    if (isEntry) SettingsHelper::SaveLocalStorageValue(key, LumExtensions::ToLumDateTimeString(tick));
}

// Catches standard exceptions itself, so the callers get past the co_await and can give up their
// turn.
platform::Task<void> CollectInTurn(bool configUpdate, bool isPanelOnTick, bool isPanelOffTick,
                                   std::optional<LocalTime> tickDateTime) {
    try {
        LogHelper::LogMessage(std::string("PendingConfigCollection called with parameters => configUpdate: ") +
                              Flag(configUpdate) + ", isPanelOnTick: " + Flag(isPanelOnTick) +
                              ", isPanelOffTick: " + Flag(isPanelOffTick) + ", tickDateTime: " +
                              (tickDateTime ? LumExtensions::ToLumDateTimeString(*tickDateTime) : ""));
        // Checked before anything is written, since the moment is dereferenced below; the
        // exception ends in the log through the catch of this function.
        if ((isPanelOnTick || isPanelOffTick) && !tickDateTime)
            throw std::invalid_argument("a panel tick came without its moment");
        const LocalTime now = LumExtensions::ServerNow();
        const LocalTime today = DateOf(now);
        const LocalTime on = GetPanelOnTime();
        const LocalTime off = GetPanelOffTime();
        const bool isEntryForPanelOnTick = isPanelOnTick && TimeOfDay(on) == TimeOfDay(*tickDateTime);
        const bool isEntryForPanelOffTick = isPanelOffTick && TimeOfDay(off) == TimeOfDay(*tickDateTime);

        const LocalTime milestone = PositionOf(C::STATUS_REPORT_MILESTONE_DATE, today - days{1});
        // Missing tick positions must be filled before WriteConfigRecords moves the milestone to
        // today. Taken from the new milestone, they would mark today as done and the catch-up
        // would start tomorrow.
        PositionOf(C::LAST_PANEL_ON_TICK_DATETIME, milestone);
        PositionOf(C::LAST_PANEL_OFF_TICK_DATETIME, milestone);

        auto configRecords = [configUpdate, today, on, off] {
            WriteConfigRecords(configUpdate, today, LumExtensions::ToLumTimeString(on),
                               LumExtensions::ToLumTimeString(off));
        };
        co_await platform::RunOnPool(configRecords);
        co_await WriteMissedMoments(C::LAST_PANEL_ON_TICK_DATETIME, on, now,
                                    isEntryForPanelOnTick ? tickDateTime : std::nullopt);
        co_await WriteMissedMoments(C::LAST_PANEL_OFF_TICK_DATETIME, off, now,
                                    isEntryForPanelOffTick ? tickDateTime : std::nullopt);
        // Live ticks come after the missed moments. With the last position on day 10 and a tick on
        // day 12, day 11 is written first; the other way round the position would already be at
        // day 12 and day 11 would be lost.
        if (isPanelOnTick) co_await WriteLiveTick(C::LAST_PANEL_ON_TICK_DATETIME, *tickDateTime, isEntryForPanelOnTick);
        if (isPanelOffTick)
            co_await WriteLiveTick(C::LAST_PANEL_OFF_TICK_DATETIME, *tickDateTime, isEntryForPanelOffTick);

        LogHelper::LogMessage("STATUS_REPORT_MILESTONE_DATE : " + TextOf(C::STATUS_REPORT_MILESTONE_DATE) +
                              ", LAST_PANEL_ON_TICK_DATETIME : " + TextOf(C::LAST_PANEL_ON_TICK_DATETIME) +
                              ", LAST_PANEL_OFF_TICK_DATETIME : " + TextOf(C::LAST_PANEL_OFF_TICK_DATETIME));
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "LumUtility.PendingConfigCollection");
    }
}

}  // namespace

platform::Task<void> PendingConfigCollection(bool configUpdate, bool isPanelOnTick, bool isPanelOffTick,
                                             std::optional<LocalTime> tickDateTime) {
    co_await CallsInTurn().Enter();
    co_await CollectInTurn(configUpdate, isPanelOnTick, isPanelOffTick, tickDateTime);
    CallsInTurn().Leave();
}

platform::Task<void> UpdatePendingConfigData(bool configUpdate, bool isPanelOnTick, bool isPanelOffTick,
                                             std::optional<LocalTime> tickDateTime) {
    // Records written after the read wait in turn, so removing every row removes only what was sent.
    co_await CallsInTurn().Enter();
    // A failed collection is only logged, so the rows stored so far are still sent.
    co_await CollectInTurn(configUpdate, isPanelOnTick, isPanelOffTick, tickDateTime);
    auto send = [] {
        try {
            const auto rows = DataCollectionManager::GetDataCollectionConfig();
            if (rows.empty()) return;
            const auto response = APIHelper::SendDataCollectionConfig(rows);
            // Without a response or with another code the rows stay and go out with the next call.
            // Exceptions are caught inside the job so that Leave below is still reached.
            if (response && response->code == SUCCESS_CODE) DataCollectionManager::DeleteDataCollectionConfig();
        } catch (const std::exception& ex) {
            LogHelper::ExceptionLogging(ex, "LumUtility.UpdatePendingConfigData");
        }
    };
    co_await platform::RunOnPool(send);
    CallsInTurn().Leave();
}

}  // namespace lumora::LumUtility

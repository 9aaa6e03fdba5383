/*
 * Keeps the proof-of-play records in step with what happens on screen. Timestamps and row values
 * are taken when an event occurs, while the record writes run as jobs of PlaybackRecordQueue, so a
 * slow write does not shift a recorded time. An app or touch URL that takes over the screen sets
 * the paused flag, and content rows are dropped until HandleInterruptionEnding clears it and opens
 * fresh rows for the items on screen. UnscheduledOFFContentPlayBack closes the rows that an
 * earlier run left open.
 */
#include <chrono>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/TextFormat.h"
#include "platform/Dispatcher.h"
#include "player/LayoutHelper.h"
#include "player/LayoutHelperState.h"
#include "player/PlaybackRecordQueue.h"
#include "records/ContentPlayBackManager.h"
#include "records/DeviceOnOffManager.h"
#include "records/PlayBackWidgetType.h"

namespace lumora {

using layout_state::Ui;

namespace {

// A missing text and a blank one count as the same thing, both for failure reasons and for close
// times.
bool IsBlank(const std::optional<std::string>& text) {
    return !text || LumUtility::IsBlankText(*text);
}

std::int64_t UnixTimeOf(platform::LocalTime moment) { return LumUtility::GetUnixTimeStamp(moment, true); }

// The items on screen get new open rows that start at the end of an interruption.
void ReopenRowsOfItemsOnScreen(std::int64_t timestamp) {
    using namespace std::chrono;
    const auto& timers = Ui().regionTimers;
    // With less than a second of the layout left, or with no regions, no rows are reopened,
    // because they would end almost as soon as they began.
    if (LayoutHelper::LayoutEndExpectedTime() - layout_state::Now() < seconds{1} || timers.empty()) return;
    // Has to come before the loop: each row copies the layout start from the report context when
    // it is built.
    layout_state::SetLayoutStartTimestamp(timestamp);
    for (const auto& timer : timers) {
        const auto& items = timer->RegionData.Content;
        // A region whose timer has not ticked yet has no index, and an index may lie outside the
        // list. Such regions have no item to report and are passed over.
        if (!timer->CurrentIndex || *timer->CurrentIndex < 0 || !items ||
            static_cast<std::size_t>(*timer->CurrentIndex) >= items->size())
            continue;
        LayoutHelper::PlaybackContentReportCollection((*items)[*timer->CurrentIndex].ContentId,
                                                      layout_state::RegionIdOf(*timer->GridRegion), std::nullopt,
                                                      std::nullopt);
    }
}

}  // namespace

// Copies the report context into a row on the calling thread and queues the insert, so a layout
// change after the call does not alter the row. A blank failReason gives status "YES" and an empty
// reason; any other text gives "NO" and is stored as the reason.
void LayoutHelper::PlaybackContentReportCollection(std::int32_t contentID, std::int32_t regionID,
                                                   std::optional<std::string> failReason,
                                                   std::optional<std::string> contentType) {
    try {
        const auto context = layout_state::Report();
        LumContentPlayBackReport row;
        row.startTimeOfCampaign = context.layoutStartTimestamp;
        row.planogramId = context.planogramId;
        row.campaignId = context.layoutId;
        row.regionId = regionID;
        row.contentId = contentID;
        const bool failed = !IsBlank(failReason);
        row.playbackStatus = failed ? "NO" : "YES";
        row.contentLastPlayed = LumUtility::GetCurrentUnixTimeStamp();
        row.reasonForFailure = failed ? *failReason : "";
        row.widgetType = LumUtility::GetWidgetTypeForPlackBackReport(contentType);
        row.CurrentlyPlaying = true;
        row.ExpectedEndTimeOfCampaign = LumExtensions::ToLumDateTimeString(context.layoutEndExpectedTime);
        PlaybackRecordQueue::Enqueue([row = std::move(row)] {
            try {
                // Read when the job runs, not when it is queued, so a row still waiting when an
                // interruption begins is dropped too.
                if (layout_state::ReportingPausedFlag().load()) return;
                ContentPlayBackManager::AddContentPlayBack(row);
            } catch (...) {
                LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.PlaybackContentReportCollection");
            }
        });
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.PlaybackContentReportCollection");
    }
}

// Closes the open content rows and, when an app id above 0 or a touch URL is given, opens a record
// for that interruption with the same timestamp. The end of one and the start of the other
// therefore meet without a gap.
void LayoutHelper::UpdateEndingPlayBackLayout(std::optional<std::int32_t> tpappId, std::optional<std::string> touchURL,
                                              bool layoutSchedulerTick) {
    try {
        const bool tpaRunning = tpappId && *tpappId > 0;
        const bool touchRunning = !IsBlank(touchURL);
        // A scheduler tick comes ahead of the layout boundary, so its rows end half a second later
        // than now. A tick at 10:59:59.200 closes them at 10:59:59.700.
        const auto ending = layout_state::Now() + std::chrono::milliseconds{layoutSchedulerTick ? 500 : 0};
        const std::int64_t timestamp = UnixTimeOf(ending);
        PlaybackRecordQueue::Enqueue([=] {
            try {
                // Set before the records are written, so that reporting is already paused if one
                // of the writes throws.
                if (tpaRunning || touchRunning) layout_state::ReportingPausedFlag() = true;
                ContentPlayBackManager::UpdateContentPlayBackEnding(timestamp);
                if (tpaRunning) ContentPlayBackManager::AddPlayBackTPA(*tpappId, timestamp);
                if (touchRunning)
                    ContentPlayBackManager::AddContentPlayBackError(
                        timestamp, FormatText(LumConstants::CONTENT_PLAYBACK_TOUCH_URL_TIME, {*touchURL}));
            } catch (...) {
                LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.UpdateEndingPlayBackLayout");
            }
        });
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.UpdateEndingPlayBackLayout");
    }
}

// Closes the interruption's record, then reopens rows for the regions that stayed on screen.
// Closing and reopening use one timestamp taken here, so the time spent in the queue leaves no
// hole between them.
void LayoutHelper::HandleInterruptionEnding(bool isTPAEnding) {
    const std::string detail =
        std::string("LayoutHelper.HandleInterruptionEnding, isTPAEnding:") + (isTPAEnding ? "True" : "False");
    try {
        const std::int64_t timestamp = LumUtility::GetCurrentUnixTimeStamp();
        // Looked up on the calling thread, since the job runs elsewhere. A caller without a
        // dispatcher gets its record closed but no rows reopened.
        platform::Dispatcher* dispatcher =
            platform::Dispatcher::HasCurrent() ? &platform::Dispatcher::Current() : nullptr;
        PlaybackRecordQueue::Enqueue([=] {
            try {
                if (isTPAEnding) {
                    ContentPlayBackManager::UpdatePlayBackEndingTPA(timestamp);
                } else {
                    ContentPlayBackManager::UpdateContentPlayBackErrorEnding(timestamp);
                }
                if (dispatcher) {
                    // The region timers are UI-thread state, so the job posts this part back
                    // instead of reading them itself.
                    dispatcher->Post([=] {
                        try {
                            ReopenRowsOfItemsOnScreen(timestamp);
                        } catch (...) {
                            LogHelper::ExceptionLogging(std::current_exception(), detail);
                        }
                    });
                }
            } catch (...) {
                LogHelper::ExceptionLogging(std::current_exception(), detail);
            }
            // Placed after the catch so that a failed write cannot leave reporting paused.
            layout_state::ReportingPausedFlag() = false;
        });
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), detail);
        // When queueing fails there is no job to clear the flag, so it is cleared here.
        layout_state::ReportingPausedFlag() = false;
    }
}

void LayoutHelper::UpdateEndingPlayBackTPA() { HandleInterruptionEnding(true); }

void LayoutHelper::UpdateEndingTouchURL() { HandleInterruptionEnding(false); }

// Takes the last closed on/off period as the moment the device went down and the last open one as
// the moment it came up. Periods 08:00 to 12:00 and 12:10 to open give an outage from 12:00 to
// 12:10. The database work runs on the pool.
platform::Task<void> LayoutHelper::UnscheduledOFFContentPlayBack() {
    auto job = [] {
        try {
            using namespace std::chrono;
            const auto periods = DeviceOnOffManager::GetDeviceOnOff();
            const auto now = layout_state::Now();
            // Defaults for a list without a matching period. With no periods at all, the outage
            // covers the last 30 seconds.
            std::string upTime = LumExtensions::ToLumDateTimeString(now);
            std::string downTime = LumExtensions::ToLumDateTimeString(now - seconds{30});
            for (auto period = periods.rbegin(); period != periods.rend(); ++period) {
                if (IsBlank(period->closeTime)) {
                    upTime = period->startTime;
                    break;
                }
            }
            for (auto period = periods.rbegin(); period != periods.rend(); ++period) {
                if (!IsBlank(period->closeTime)) {
                    downTime = period->closeTime;
                    break;
                }
            }
            const std::int64_t up = UnixTimeOf(LumExtensions::ToLumDateTime(upTime));
            const std::int64_t down = UnixTimeOf(LumExtensions::ToLumDateTime(downTime));
            // Content and app rows still open end when the device went down, not at this start, so
            // the dark time does not count as playback.
            ContentPlayBackManager::UpdateContentPlayBackEnding(down);
            ContentPlayBackManager::UpdatePlayBackEndingTPA(down);
            // A restart right after a kill finds the killed run's period still open: no outage to record.
            if (down < up) ContentPlayBackManager::AddContentPlayBackError(down, LumConstants::DEVICE_UNSCHEDULED_OFF, up);
        } catch (...) {
            LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.UnscheduledOFFContentPlayBack");
        }
    };
    co_await platform::RunOnPool(job);
}

}  // namespace lumora

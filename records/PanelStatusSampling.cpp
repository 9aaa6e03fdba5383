/*
 * Turns the state of the panels into status rows or a direct report, on three paths. CollectOnce
 * queries the panels, stores a row for each readable answer and may start an upload.
 * PanelStatusCollectionIntoLocal stores rows for one given moment, from live answers or a default
 * row. ReportPanelStatusForSuccessfulPush uploads the state a command asked for, without querying
 * or storing. The first two parse answers with ReadAnswer, and all three take live status texts
 * from GetPanelStatusString. Database writes run on the pool, between or after the awaited
 * queries.
 */
#include "records/PanelStatusSampling.h"

#include <charconv>

#include "foundation/BackgroundWork.h"
#include "foundation/Enumerations.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityDisplay.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityPowerSchedule.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/PanelStatusQuery.h"
#include "foundation/SettingsHelper.h"
#include "records/PanelStatusManager.h"
#include "records/ReportUploads.h"

namespace lumora {

namespace {

using C = LumConstants;
using Action = PushNotificationActionType;

// Samples up to this long after a push are matched against its command in
// ShouldReportsSendToServer; later ones are sent whatever they show.
constexpr std::int64_t kCommandWatchMilliseconds = 75'000;

// One answer of the panel query: power state, mute state, panel id.
struct PanelAnswer {
    // "0" is off and "1" is on; other texts end up as a disconnected status.
    std::string power;
    // Only "0" counts as audio enabled.
    std::string mute;
    std::int32_t panelId = 0;
};

// Splits "power#mute#panelId"; none for an answer without the three fields or a panel id that is
// not a number.
std::optional<PanelAnswer> ReadAnswer(const std::string& entry) {
    // For "1#0#12" the separators sit at 1 and 3, giving power "1", mute "0" and panel 12. Further
    // fields are cut off, so "1#0#12#x" reads the same.
    const std::size_t first = entry.find('#');
    const std::size_t second = first == std::string::npos ? first : entry.find('#', first + 1);
    if (second == std::string::npos) return std::nullopt;
    const std::size_t third = entry.find('#', second + 1);
    const std::string idText = entry.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
    std::int32_t panelId = 0;
    const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), panelId);
    // from_chars stops at the first character that is no digit, so the end is checked too: "12a"
    // is refused, as are an empty text and a number too big for 32 bits.
    if (error != std::errc{} || end != idText.data() + idText.size()) return std::nullopt;
    return PanelAnswer{entry.substr(0, first), entry.substr(first + 1, second - first - 1), panelId};
}

std::vector<PanelModel> Panels() { return LumUtility::GetPanels().value_or(std::vector<PanelModel>{}); }

// The installed query's answers; without one, every panel of the device as not answering.
platform::Task<std::vector<std::string>> QueryPanels() {
    if (const auto query = PanelStatusQuery::Current()) co_return co_await query->CollectPanelStatus();
    std::vector<std::string> silent;
    // Power "2" leads to a disconnected status and mute "1" to disabled audio; panel 5 becomes
    // "2#1#5".
    for (const PanelModel& panel : Panels()) silent.push_back("2#1#" + std::to_string(panel.panelId));
    co_return silent;
}

// Accepts both texts of one power state, since the output connection says nothing about whether
// the command worked.
bool IsPowerState(const PanelIdStatus& row, const char* connected, const char* disconnected) {
    return row.panelStatus == connected || row.panelStatus == disconnected;
}

// What a sampling pass reads before it asks the panels.
struct PassStart {
    bool isOutputConnected = true;
    std::int64_t passTime = 0;
    bool isWeeklyOff = false;
};

platform::Task<void> CollectOnce() {
    try {
        auto readStart = [] {
            return PassStart{.isOutputConnected = LumUtility::IsOutputDisplayConnected(),
                             .passTime = LumUtility::GetCurrentUnixTimeStamp(),
                             .isWeeklyOff = LumUtility::IsWeeklyOffTime()};
        };
        // Read once before the query, so that the rows of a pass share one time and one output
        // state however long the panels take to answer.
        const PassStart start = co_await platform::RunOnPool(readStart);
        const std::vector<std::string> entries = co_await QueryPanels();
        std::vector<PanelIdStatus> rows;
        for (const std::string& entry : entries) {
            const std::optional<PanelAnswer> answer = ReadAnswer(entry);
            if (!answer) {
                LogHelper::LogMessage("ReportingHelper.PanelStatusCollection: panel answer skipped: " + entry);
                continue;
            }
            // Panels found off are switched on only inside their on-time, never in a watched window outside it.
            if (answer->power == "0" && LumUtility::IsPanelTime()) LumUtility::DoPanelOnIfNotDoneToday();
            const bool connected = start.isOutputConnected;
            rows.push_back({.panelId = answer->panelId,
                            .panelStatus = ReportingHelper::GetPanelStatusString(answer->power, connected),
                            .panelAdditionalInfo = start.isWeeklyOff ? std::optional<std::string>(C::REPORT_WEEKLY_OFF)
                                                                     : std::nullopt,
                            .isAudioEnabled = answer->mute == "0",
                            .timestamp = start.passTime,
                            .timeZone = LumUtility::GetTimeZone()});
        }
        // The last row stands for the whole pass when the upload is decided, and a pass without
        // rows asks with nullopt. The upload starts only after the rows are stored.
        auto storeRows = [&rows] {
            for (const PanelIdStatus& row : rows) PanelStatusManager::AddPanelStatus(row);
            return ReportingHelper::ShouldReportsSendToServer(
                rows.empty() ? std::nullopt : std::optional<PanelIdStatus>(rows.back()));
        };
        if (co_await platform::RunOnPool(storeRows))
            BackgroundWork::Start([] { APIHelper::UploadPanelStatus(); }, "APIHelper.UploadPanelStatus");
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "ReportingHelper.PanelStatusCollection");
    }
}

// The panel rows of one moment: read before the panels are asked (when they are).
struct MomentRows {
    // Serves each panel when the moment is not live; StoreMomentRows fills in the panel id, time
    // zone and note.
    PanelIdStatus defaultRow;
    std::string timeZone;
    std::optional<std::string> note;
    std::vector<PanelModel> panels;
    bool live = false;
    std::int64_t timestamp = 0;
};

MomentRows PlanMomentRows(platform::LocalTime timeOfStatus, bool isPanelTimeTick, bool deviceTurnedOn,
                          bool afterOnboard) {
    const bool isWeeklyOff = LumUtility::CheckWeeklyOffTime(timeOfStatus);
    const std::int64_t tStamp = LumUtility::GetUnixTimeStamp(timeOfStatus, true);
    // The default state is off for a weekly-off moment and "data not available" otherwise, both
    // with audio disabled.
    MomentRows moment{.defaultRow = {.panelStatus = isWeeklyOff ? C::PANEL_STATUS_OFF_HDMI_CONNECTED
                                                                : C::PANEL_STATUS_DATA_NOT_AVAILABLE,
                                     .panelAdditionalInfo = std::nullopt,
                                     .isAudioEnabled = false,
                                     .timestamp = tStamp,
                                     .timeZone = std::nullopt},
                      .timeZone = LumUtility::GetTimeZone(),
                      .note = std::nullopt,
                      .panels = {},
                      .live = false,
                      .timestamp = tStamp};
    if (afterOnboard) {
        moment.note = C::REPORT_AFTER_ONBOARDING;
    } else if (isWeeklyOff) {
        moment.note = C::REPORT_WEEKLY_OFF;
    }
    moment.panels = Panels();
    // Live needs a panel to ask, one of the three occasions and no weekly-off time. A tick in off
    // time is therefore stored from the default row, and so is the close of a replayed period,
    // which sets none of the three flags.
    moment.live = !moment.panels.empty() && (isPanelTimeTick || deviceTurnedOn || afterOnboard) && !isWeeklyOff;
    return moment;
}

// One row a panel: from the live answers when the moment is live, otherwise its default row.
void StoreMomentRows(const MomentRows& moment, const std::vector<std::string>& panelInfoList, bool isHdmiConnected) {
    for (const PanelModel& panel : moment.panels) {
        PanelIdStatus row = moment.live ? LumUtility::GetPanelStatusForOnTime(panelInfoList, isHdmiConnected,
                                                                               panel.panelId, moment.timestamp)
                                        : moment.defaultRow;
        // Set for both kinds of row, so the id, time zone and note come from here whatever the
        // source row held.
        row.panelId = panel.panelId;
        row.timeZone = moment.timeZone;
        row.panelAdditionalInfo = moment.note;
        PanelStatusManager::AddPanelStatus(row);
    }
}

void ReportCommandedState(std::int32_t action, std::optional<std::int32_t> panelID) {
    std::vector<PanelModel> panels = Panels();
    if (panels.empty()) return;
    // An id of 1 or more narrows the list to that panel; no id, 0 or a negative one keeps all
    // panels.
    if (panelID && *panelID >= 1) std::erase_if(panels, [&](const PanelModel& panel) { return panel.panelId != *panelID; });
    const std::int64_t reportTime = LumUtility::GetCurrentUnixTimeStamp();
    // Two commands set audio and two set off; the others report the panel as on with audio
    // disabled. Turning on the audio of one panel thus reports it as on with audio enabled.
    const bool audio = action == static_cast<std::int32_t>(Action::PUSH_ID_CLIENT_TURN_ON_ALL_PANEL_AUDIO) ||
                       action == static_cast<std::int32_t>(Action::PUSH_ID_CLIENT_TURN_ON_INDIVIDUAL_PANEL_AUDIO);
    const bool off = action == static_cast<std::int32_t>(Action::PUSH_ID_CLIENT_ALL_PANELS_OF_DEVICES_OFF) ||
                     action == static_cast<std::int32_t>(Action::PUSH_ID_CLIENT_INDIVIDUAL_PANELS_OF_DEVICES_OFF);
    const std::string state = ReportingHelper::GetPanelStatusString(off ? "0" : "1", LumUtility::IsOutputDisplayConnected());
    LumPanelStatus body;
    for (const PanelModel& panel : panels)
        body.panels.push_back({panel.panelId, {PanelStatus{state, std::nullopt, audio, reportTime, std::nullopt}}});
    APIHelper::UploadPanelStatus(body);
}

}  // namespace

std::string ReportingHelper::GetPanelStatusString(const std::string& powerState, bool isOutputConnected) {
    if (powerState == "0")
        return isOutputConnected ? C::PANEL_STATUS_OFF_HDMI_CONNECTED : C::PANEL_STATUS_OFF_HDMI_DISCONNECTED;
    if (powerState == "1")
        return isOutputConnected ? C::PANEL_STATUS_ON_HDMI_CONNECTED : C::PANEL_STATUS_ON_HDMI_DISCONNECTED;
    // "2" keeps the two output states apart. Texts other than "0", "1" and "2" reach the last line
    // whatever the output state is.
    if (powerState == "2" && isOutputConnected) return C::PANEL_STATUS_DISCONNECTED_HDMI_CONNECTED;
    return C::PANEL_STATUS_DISCONNECTED_HDMI_DISCONNECTED;
}

// The caller gets nothing to wait for; CollectOnce logs its own failures.
void ReportingHelper::PanelStatusCollection() { platform::Task<void> pass = CollectOnce(); }

// Sending must first be switched on in the settings. After a push command, samples are then held
// back until one shows the commanded state or the watch time is over.
bool ReportingHelper::ShouldReportsSendToServer(const std::optional<PanelIdStatus>& row) {
    if (!platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::APP_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS)))
        return false;
    const std::int32_t action = platform::ToInt32(SettingsHelper::GetLocalStorageValue(C::APP_CLIENT_PUSH_FOR_PANEL_ACTION));
    const auto pushTime = static_cast<std::int64_t>(
        platform::ToDouble(SettingsHelper::GetLocalStorageValue(C::APP_CLIENT_PUSH_FOR_PANEL_TIME)));
    // Without a push time no command is being watched, so the pass may be sent, even one without
    // rows.
    if (pushTime <= 0) return true;
    if (!row) return false;
    // With a push time of 1,000,000, a row stamped 1,075,000 is still matched against the command
    // and one stamped 1,075,001 is sent without matching. A row without a timestamp is matched
    // too.
    if (row->timestamp && *row->timestamp > pushTime + kCommandWatchMilliseconds) return true;
    switch (static_cast<PanelCommandActionType>(action)) {
        case PanelCommandActionType::POWER_ON:
            return IsPowerState(*row, C::PANEL_STATUS_ON_HDMI_CONNECTED, C::PANEL_STATUS_ON_HDMI_DISCONNECTED);
        case PanelCommandActionType::POWER_OFF:
            return IsPowerState(*row, C::PANEL_STATUS_OFF_HDMI_CONNECTED, C::PANEL_STATUS_OFF_HDMI_DISCONNECTED);
        case PanelCommandActionType::AUDIO_MUTE: return !row->isAudioEnabled;
        case PanelCommandActionType::AUDIO_UNMUTE: return row->isAudioEnabled;
        // These commands ask for no state that the row is compared with, so the sample is sent.
        case PanelCommandActionType::POWER_STATUS:
        case PanelCommandActionType::VOLUME_UP:
        case PanelCommandActionType::VOLUME_DOWN:
        case PanelCommandActionType::VOLUME_STATUS:
        case PanelCommandActionType::MUTE_STATUS:
        case PanelCommandActionType::VIDEO_MUTE:
        case PanelCommandActionType::VIDEO_UNMUTE: return true;
    }
    // An action that no case names is held back until the watch time is over.
    return false;
}

void ReportingHelper::ReportPanelStatusForSuccessfulPush(std::int32_t notificationActionType,
                                                         std::optional<std::int32_t> panelID) {
    // Only the panel power and audio commands lead to a report; other push types return here.
    switch (static_cast<Action>(notificationActionType)) {
        case Action::PUSH_ID_CLIENT_ALL_PANELS_OF_DEVICES_ON:
        case Action::PUSH_ID_CLIENT_ALL_PANELS_OF_DEVICES_OFF:
        case Action::PUSH_ID_CLIENT_TURN_ON_ALL_PANEL_AUDIO:
        case Action::PUSH_ID_CLIENT_TURN_OFF_ALL_PANEL_AUDIO:
        case Action::PUSH_ID_CLIENT_INDIVIDUAL_PANELS_OF_DEVICES_ON:
        case Action::PUSH_ID_CLIENT_INDIVIDUAL_PANELS_OF_DEVICES_OFF:
        case Action::PUSH_ID_CLIENT_TURN_ON_INDIVIDUAL_PANEL_AUDIO:
        case Action::PUSH_ID_CLIENT_TURN_OFF_INDIVIDUAL_PANEL_AUDIO: break;
        default: return;
    }
    BackgroundWork::Start([notificationActionType, panelID] { ReportCommandedState(notificationActionType, panelID); },
                          "ReportingHelper.ReportPanelStatusForSuccessfulPush");
}

platform::Task<void> LumUtility::PanelStatusCollectionIntoLocal(platform::LocalTime timeOfStatus, bool isPanelTimeTick,
                                                                bool deviceTurnedOn, bool afterOnboard) {
    try {
        auto plan = [=] {
            MomentRows moment = PlanMomentRows(timeOfStatus, isPanelTimeTick, deviceTurnedOn, afterOnboard);
            // A moment that is not live needs no query, so its rows are stored in this same pool
            // step. The empty answers and the connected flag go unused, because each row comes
            // from defaultRow.
            if (!moment.live) StoreMomentRows(moment, {}, true);
            return moment;
        };
        const MomentRows moment = co_await platform::RunOnPool(plan);
        if (!moment.live) co_return;
        const std::vector<std::string> panelInfoList = co_await QueryPanels();
        // The references hold because moment and panelInfoList live in the coroutine until the
        // awaited step ends. The output state is read here, after the answers have come.
        auto storeRows = [&moment, &panelInfoList] {
            StoreMomentRows(moment, panelInfoList, IsOutputDisplayConnected());
        };
        co_await platform::RunOnPool(storeRows);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.PanelStatusCollectionIntoLocal");
    }
}

PanelIdStatus LumUtility::GetPanelStatusForOnTime(const std::vector<std::string>& panelInfoList, bool isHdmiConnected,
                                                  std::int32_t panelId, std::int64_t tStamp) {
    // The row starts as a panel that does not answer and stays so when no entry carries its id.
    PanelIdStatus row{.panelStatus = isHdmiConnected ? C::PANEL_STATUS_DISCONNECTED_HDMI_CONNECTED
                                                     : C::PANEL_STATUS_DISCONNECTED_HDMI_DISCONNECTED,
                      .panelAdditionalInfo = std::nullopt,
                      .isAudioEnabled = false,
                      .timestamp = tStamp,
                      .timeZone = std::nullopt};
    for (const std::string& entry : panelInfoList) {
        const std::optional<PanelAnswer> answer = ReadAnswer(entry);
        // The first matching entry wins: of "1#0#4" and "0#1#4", panel 4 is stored as on with
        // audio enabled. Unreadable entries are passed over.
        if (!answer || answer->panelId != panelId) continue;
        row.panelStatus = ReportingHelper::GetPanelStatusString(answer->power, isHdmiConnected);
        row.isAudioEnabled = answer->mute == "0";
        break;
    }
    return row;
}

}  // namespace lumora

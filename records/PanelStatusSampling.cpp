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

constexpr std::int64_t kCommandWatchMilliseconds = 75'000;

// One answer of the panel query: power state, mute state, panel id.
struct PanelAnswer {
    std::string power;
    std::string mute;
    std::int32_t panelId = 0;
};

// Splits "power#mute#panelId"; none for an answer without the three fields or a panel id that is
// not a number.
std::optional<PanelAnswer> ReadAnswer(const std::string& entry) {
    const std::size_t first = entry.find('#');
    const std::size_t second = first == std::string::npos ? first : entry.find('#', first + 1);
    if (second == std::string::npos) return std::nullopt;
    const std::size_t third = entry.find('#', second + 1);
    const std::string idText = entry.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
    std::int32_t panelId = 0;
    const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), panelId);
    if (error != std::errc{} || end != idText.data() + idText.size()) return std::nullopt;
    return PanelAnswer{entry.substr(0, first), entry.substr(first + 1, second - first - 1), panelId};
}

std::vector<PanelModel> Panels() { return LumUtility::GetPanels().value_or(std::vector<PanelModel>{}); }

// The installed query's answers; without one, every panel of the device as not answering.
std::vector<std::string> QueryPanels() {
    if (const auto query = PanelStatusQuery::Current()) return query->CollectPanelStatus();
    std::vector<std::string> silent;
    for (const PanelModel& panel : Panels()) silent.push_back("2#1#" + std::to_string(panel.panelId));
    return silent;
}

bool IsPowerState(const PanelIdStatus& row, const char* connected, const char* disconnected) {
    return row.panelStatus == connected || row.panelStatus == disconnected;
}

void CollectOnce() {
    try {
        const bool isOutputConnected = LumUtility::IsOutputDisplayConnected();
        const std::int64_t passTime = LumUtility::GetCurrentUnixTimeStamp();
        const bool isWeeklyOff = LumUtility::IsWeeklyOffTime();
        std::optional<PanelIdStatus> last;
        for (const std::string& entry : QueryPanels()) {
            const std::optional<PanelAnswer> answer = ReadAnswer(entry);
            if (!answer) {
                LogHelper::LogMessage("ReportingHelper.PanelStatusCollection: panel answer skipped: " + entry);
                continue;
            }
            // Panels found off are switched on only inside their on-time, never in a watched window outside it.
            if (answer->power == "0" && LumUtility::IsPanelTime()) LumUtility::DoPanelOnIfNotDoneToday();
            PanelIdStatus row{.panelId = answer->panelId,
                              .panelStatus = ReportingHelper::GetPanelStatusString(answer->power, isOutputConnected),
                              .panelAdditionalInfo = isWeeklyOff ? std::optional<std::string>(C::REPORT_WEEKLY_OFF)
                                                                 : std::nullopt,
                              .isAudioEnabled = answer->mute == "0",
                              .timestamp = passTime,
                              .timeZone = LumUtility::GetTimeZone()};
            PanelStatusManager::AddPanelStatus(row);
            last = std::move(row);
        }
        if (ReportingHelper::ShouldReportsSendToServer(last))
            BackgroundWork::Start([] { APIHelper::UploadPanelStatus(); }, "APIHelper.UploadPanelStatus");
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "ReportingHelper.PanelStatusCollection");
    }
}

void ReportCommandedState(std::int32_t action, std::optional<std::int32_t> panelID) {
    std::vector<PanelModel> panels = Panels();
    if (panels.empty()) return;
    if (panelID && *panelID >= 1) std::erase_if(panels, [&](const PanelModel& panel) { return panel.panelId != *panelID; });
    const std::int64_t reportTime = LumUtility::GetCurrentUnixTimeStamp();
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
    if (powerState == "2" && isOutputConnected) return C::PANEL_STATUS_DISCONNECTED_HDMI_CONNECTED;
    return C::PANEL_STATUS_DISCONNECTED_HDMI_DISCONNECTED;
}

void ReportingHelper::PanelStatusCollection() { BackgroundWork::Start(CollectOnce, "ReportingHelper.PanelStatusCollection"); }

bool ReportingHelper::ShouldReportsSendToServer(const std::optional<PanelIdStatus>& row) {
    if (!platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::APP_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS)))
        return false;
    const std::int32_t action = platform::ToInt32(SettingsHelper::GetLocalStorageValue(C::APP_CLIENT_PUSH_FOR_PANEL_ACTION));
    const auto pushTime = static_cast<std::int64_t>(
        platform::ToDouble(SettingsHelper::GetLocalStorageValue(C::APP_CLIENT_PUSH_FOR_PANEL_TIME)));
    if (pushTime <= 0) return true;
    if (!row) return false;
    if (row->timestamp && *row->timestamp > pushTime + kCommandWatchMilliseconds) return true;
    switch (static_cast<PanelCommandActionType>(action)) {
        case PanelCommandActionType::POWER_ON:
            return IsPowerState(*row, C::PANEL_STATUS_ON_HDMI_CONNECTED, C::PANEL_STATUS_ON_HDMI_DISCONNECTED);
        case PanelCommandActionType::POWER_OFF:
            return IsPowerState(*row, C::PANEL_STATUS_OFF_HDMI_CONNECTED, C::PANEL_STATUS_OFF_HDMI_DISCONNECTED);
        case PanelCommandActionType::AUDIO_MUTE: return !row->isAudioEnabled;
        case PanelCommandActionType::AUDIO_UNMUTE: return row->isAudioEnabled;
        case PanelCommandActionType::POWER_STATUS:
        case PanelCommandActionType::VOLUME_UP:
        case PanelCommandActionType::VOLUME_DOWN:
        case PanelCommandActionType::VOLUME_STATUS:
        case PanelCommandActionType::MUTE_STATUS:
        case PanelCommandActionType::VIDEO_MUTE:
        case PanelCommandActionType::VIDEO_UNMUTE: return true;
    }
    return false;
}

void ReportingHelper::ReportPanelStatusForSuccessfulPush(std::int32_t notificationActionType,
                                                         std::optional<std::int32_t> panelID) {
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

void LumUtility::PanelStatusCollectionIntoLocal(platform::LocalTime timeOfStatus, bool isPanelTimeTick,
                                                bool deviceTurnedOn, bool afterOnboard) {
    try {
        const bool isWeeklyOff = CheckWeeklyOffTime(timeOfStatus);
        const std::int64_t tStamp = GetUnixTimeStamp(timeOfStatus, true);
        const PanelIdStatus defaultRow{.panelStatus = isWeeklyOff ? C::PANEL_STATUS_OFF_HDMI_CONNECTED
                                                                  : C::PANEL_STATUS_DATA_NOT_AVAILABLE,
                                       .panelAdditionalInfo = std::nullopt,
                                       .isAudioEnabled = false,
                                       .timestamp = tStamp,
                                       .timeZone = std::nullopt};
        const std::string tZone = GetTimeZone();
        std::optional<std::string> panelMoreInfo;
        if (afterOnboard) {
            panelMoreInfo = C::REPORT_AFTER_ONBOARDING;
        } else if (isWeeklyOff) {
            panelMoreInfo = C::REPORT_WEEKLY_OFF;
        }
        const std::vector<PanelModel> panelList = Panels();
        if (panelList.empty()) return;
        const bool getLiveStatus = (isPanelTimeTick || deviceTurnedOn || afterOnboard) && !isWeeklyOff;
        std::vector<std::string> panelInfoList;
        bool isHdmiConnected = true;
        if (getLiveStatus) {
            panelInfoList = QueryPanels();
            isHdmiConnected = IsOutputDisplayConnected();
        }
        for (const PanelModel& panel : panelList) {
            PanelIdStatus row =
                getLiveStatus ? GetPanelStatusForOnTime(panelInfoList, isHdmiConnected, panel.panelId, tStamp) : defaultRow;
            row.panelId = panel.panelId;
            row.timeZone = tZone;
            row.panelAdditionalInfo = panelMoreInfo;
            PanelStatusManager::AddPanelStatus(row);
        }
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.PanelStatusCollectionIntoLocal");
    }
}

PanelIdStatus LumUtility::GetPanelStatusForOnTime(const std::vector<std::string>& panelInfoList, bool isHdmiConnected,
                                                  std::int32_t panelId, std::int64_t tStamp) {
    PanelIdStatus row{.panelStatus = isHdmiConnected ? C::PANEL_STATUS_DISCONNECTED_HDMI_CONNECTED
                                                     : C::PANEL_STATUS_DISCONNECTED_HDMI_DISCONNECTED,
                      .panelAdditionalInfo = std::nullopt,
                      .isAudioEnabled = false,
                      .timestamp = tStamp,
                      .timeZone = std::nullopt};
    for (const std::string& entry : panelInfoList) {
        const std::optional<PanelAnswer> answer = ReadAnswer(entry);
        if (!answer || answer->panelId != panelId) continue;
        row.panelStatus = ReportingHelper::GetPanelStatusString(answer->power, isHdmiConnected);
        row.isAudioEnabled = answer->mute == "0";
        break;
    }
    return row;
}

}  // namespace lumora

#include "control/PanelHelper.h"

#include <algorithm>
#include <functional>
#include <thread>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/SettingsHelper.h"
#include "foundation/TextCase.h"
#include "foundation/TextFormat.h"
#include "platform/StopRequest.h"

namespace lumora {

namespace {

using C = LumConstants;

std::string LanPanelWithoutAddress(int panelId) {
    return FormatText("In PanelHelper.PanelAction - Exception For panelID: {0}, {1}",
                      {std::to_string(panelId), C::ERROR_PANEL_IP_EMPTY});
}

// The serial panels of a list, which are reached together: the key and id of the last one count.
struct SerialPanels {
    bool any = false;
    std::string panelControl;
    int lastPanelId = 0;
};

// Walks the panels in order: a LAN panel with an address goes to lanPanel, one without an address
// adds its logged message to responses; the serial panels are gathered.
SerialPanels WalkPanels(const std::vector<PanelModel>& panels, std::vector<std::string>& responses,
                        const std::function<void(const PanelModel&, const std::string&)>& lanPanel) {
    SerialPanels serial;
    for (const PanelModel& panel : panels) {
        const std::string control = panel.panelControl.value_or("");
        if (!PanelHelper::IsLanPanel(panel)) {
            serial = {true, control, panel.panelId};
        } else if (LumUtility::IsBlankText(panel.panelIp.value_or(""))) {
            const std::string message = LanPanelWithoutAddress(panel.panelId);
            LogHelper::LogMessage(message);
            responses.push_back(message);
        } else {
            lanPanel(panel, control);
        }
    }
    return serial;
}

}  // namespace

PanelHelper::PanelHelper(PanelLinkSettings settings)
    : settings_(std::move(settings)), gate_(std::make_shared<SerialPortGate>()) {
    if (!settings_.serialPorts) settings_.serialPorts = [] { return std::vector<std::string>{}; };
}

PanelHelper::~PanelHelper() = default;

std::shared_ptr<PanelHelper> PanelHelper::Install(PanelLinkSettings settings) {
    auto helper = std::make_shared<PanelHelper>(std::move(settings));
    PanelPowerControl::Install(helper);
    PanelStatusQuery::Install(helper);
    return helper;
}

bool PanelHelper::PanelAction(PanelCommandActionType panelCommand) { return PanelAction(panelCommand, 0); }

bool PanelHelper::PanelAction(PanelCommandActionType panelCommand, int panelID) {
    std::vector<std::string> responseList;
    bool isZdWithRs232 = false;
    std::vector<PanelModel> panels = LumUtility::GetPanels().value_or(std::vector<PanelModel>{});
    if (panelID > 0) std::erase_if(panels, [panelID](const PanelModel& panel) { return panel.panelId != panelID; });

    const SerialPanels serial =
        WalkPanels(panels, responseList, [&](const PanelModel& panel, const std::string& control) {
            std::string reply;
            for (int attempt = 1; attempt <= C::RJ45_ACTION_MAX_RETRY_ATTEMPS; ++attempt) {
                reply = SendCommandToRJPort(*panel.panelIp, panelCommand, control, 0);
                // A stop of the player ends the retries.
                if (!IsFailedResponse(reply) || attempt == C::RJ45_ACTION_MAX_RETRY_ATTEMPS ||
                    platform::IsStopRequested())
                    break;
                std::this_thread::sleep_for(settings_.timings.lanRetryDelay);
            }
            responseList.push_back(std::move(reply));
        });
    if (serial.any) {
        for (std::string& reply : SendCommandToRS232SerialPort(panelCommand, serial.panelControl))
            responseList.push_back(std::move(reply));
        isZdWithRs232 = AsciiUpperCase(serial.panelControl) == C::PANEL_CONTROL_RS232_ZD;
    }

    const bool ok = std::none_of(responseList.begin(), responseList.end(),
                                 [](const std::string& reply) { return IsFailedResponse(reply); });
    const bool powerCommand =
        panelCommand == PanelCommandActionType::POWER_ON || panelCommand == PanelCommandActionType::POWER_OFF;
    if (powerCommand && (ok || isZdWithRs232)) {
        SettingsHelper::SaveLocalStorageValue(C::LAST_ON_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES,
                                              LumExtensions::ToLumDateTimeString(LumExtensions::ServerNow()));
    }
    return ok;
}

std::vector<std::string> PanelHelper::CollectPanelStatus() { return CollectPanelStatus(std::nullopt); }

std::vector<std::string> PanelHelper::CollectPanelStatus(const std::optional<std::vector<PanelModel>>& panelList) {
    const std::vector<PanelModel> panels =
        panelList ? *panelList : LumUtility::GetPanels().value_or(std::vector<PanelModel>{});
    std::vector<std::string> responseList;
    const SerialPanels serial =
        WalkPanels(panels, responseList, [&](const PanelModel& panel, const std::string& control) {
            std::string power = "2";
            std::string mute = "1";
            std::string answer = SendCommandToRJPort(*panel.panelIp, PanelCommandActionType::POWER_STATUS, control, 0);
            if (const auto number = ParseInt16(ReplaceAll(answer, "QPW:", ""))) {
                power = std::to_string(*number);
                if (*number == 1) {
                    answer = SendCommandToRJPort(*panel.panelIp, PanelCommandActionType::MUTE_STATUS, control, 0);
                    if (!IsFailedResponse(answer)) mute = TrimWhiteSpace(ReplaceAll(answer, "QAM:", ""));
                }
            }
            responseList.push_back(power + "#" + mute + "#" + std::to_string(panel.panelId));
        });
    if (serial.any) {
        const auto pair = GetReportDataFromSerialDeviceAsync(serial.panelControl);
        responseList.push_back(pair[0] + "#" + pair[1] + "#" + std::to_string(serial.lastPanelId));
    }
    return responseList;
}

}  // namespace lumora

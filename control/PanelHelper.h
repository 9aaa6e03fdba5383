#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/PanelLinkSettings.h"
#include "control/SerialPortGate.h"
#include "foundation/DeviceRecords.h"
#include "foundation/Enumerations.h"
#include "foundation/PanelPowerControl.h"
#include "foundation/PanelStatusQuery.h"
#include "platform/Task.h"

namespace lumora {

class PanelLanLink;

// The device's display panels: commands and status queries over the LAN protocol (greeting, optional
// challenge, command, answer) and over the serial ports (STX, text, ETX). The LAN exchanges run on the
// helper's own link thread without blocking it; commands and the status query are tasks resuming on
// the dispatcher, whose serial exchanges run on the pool and wait for a port on the dispatcher. Every
// read and connect has a time-out, and a failed exchange gives a failure reply (a text holding
// "Exception") instead of throwing.
class PanelHelper final : public PanelPowerControl, public PanelStatusQuery {
public:
    explicit PanelHelper(PanelLinkSettings settings);
    ~PanelHelper() override;

    // Installs a panel helper made from the process configuration as the panel power control and the
    // panel status query.
    static std::shared_ptr<PanelHelper> Install(PanelLinkSettings settings);

    // Sends the command to every panel of the device, or to the panel with that id when panelID > 0;
    // true when no reply failed. Resumes on the dispatcher; the helper must outlive the task.
    platform::Task<bool> PanelAction(PanelCommandActionType panelCommand) override;
    platform::Task<bool> PanelAction(PanelCommandActionType panelCommand, int panelID);

    // One "power#mute#panelId" entry a LAN panel (or its message entry), then one for the serial panels.
    // Resumes on the dispatcher; the helper must outlive the task.
    platform::Task<std::vector<std::string>> CollectPanelStatus() override;
    platform::Task<std::vector<std::string>> CollectPanelStatus(std::optional<std::vector<PanelModel>> panelList);

    // Starts the LAN exchange with one panel on the link thread, repeated up to attempts times, the
    // retry delay apart, while its reply fails; done gets the last reply on the link thread.
    void StartCommandToRJPort(const std::string& panelIp, PanelCommandActionType commandAction,
                              const std::string& panelControl, int panelID, int attempts,
                              std::function<void(std::string)> done);
    // The LAN exchange with one panel, its retries included, resumed on the dispatcher with the last
    // reply; panelID only goes to the error log. The texts are copied before the first wait.
    platform::Task<std::string> SendCommandToRJPort(const std::string& panelIp, PanelCommandActionType commandAction,
                                                    const std::string& panelControl, int panelID, int attempts = 1);
    // The command once through every serial port; one reply per port that opened. Resumes on the
    // dispatcher: the exchanges run on the pool, the waits for a port to open hold no thread.
    platform::Task<std::vector<std::string>> SendCommandToRS232SerialPort(PanelCommandActionType panelCommandActionType,
                                                                          const std::string& panelControl);
    // Power and mute of the serial panels, as answered by the last port that opened; resumes as the
    // command does.
    platform::Task<std::array<std::string, 2>> GetReportDataFromSerialDeviceAsync(const std::string& panelControl);

    static std::string GetPanelCommand(PanelCommandActionType commandAction);
    static std::string CreateMD5(std::string_view str);
    static bool IsFailedResponse(std::string_view responseString);
    static bool IsLanPanel(const PanelModel& panel);
    static std::uint32_t CommandBaudRate(std::string_view panelControl);
    static std::uint32_t QueryBaudRate(std::string_view panelControl);
    // The message a panel needs for a command, given its greeting; none when the greeting names no
    // protocol or lacks a field the message needs.
    static std::optional<std::string> LanMessage(std::string_view greeting, std::string_view command,
                                                 std::string_view userName, std::string_view password);
    // The text without its STX and ETX characters.
    static std::string WithoutFraming(std::string text);
    // The power text of a cleaned serial answer to "QPW".
    static std::string SerialPowerText(std::string_view answer, bool projector);

    // Ends the LAN exchanges in progress and the link thread (the ordered stop).
    void Stop();

private:
    PanelLinkSettings settings_;
    std::shared_ptr<SerialPortGate> gate_;
    std::shared_ptr<PanelLanLink> lan_;
};

}  // namespace lumora

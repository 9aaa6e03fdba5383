#include "control/PanelHelper.h"
#include "control/SerialLink.h"
#include "control/TimedIo.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/TextCase.h"
#include "foundation/TextFormat.h"

namespace lumora {

namespace {

using C = LumConstants;

constexpr const char* kCommandDetail = "PanelHelper.SendCommandToRS232SerialPort";
constexpr const char* kQueryDetail = "PanelHelper.GetReportDataFromSerialDeviceAsync";

// A port that took the command and gave no answer.
class SerialAnswerMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void LogSerialFailure(const std::exception& ex, const char* detail) {
    if (dynamic_cast<const PanelTimeout*>(&ex) != nullptr) {
        LogHelper::ExceptionLogging(ex, detail);
    } else {
        LogHelper::ExceptionLogging(ex, detail, C::ERROR_PANEL_CONNECTIVITY);
    }
}

// A serial answer as the status query reads it: unframed, line ends as blanks, trimmed.
std::string CleanedAnswer(std::string answer) {
    return TrimWhiteSpace(ReplaceAll(PanelHelper::WithoutFraming(std::move(answer)), "\r\n", " "));
}

// The one character after "QAM:", or the whole answer without it; "1" unless it is a number.
std::string MuteText(const std::string& answer) {
    const std::size_t marker = AsciiUpperCase(answer).find("QAM:");
    const std::string text = marker == std::string::npos ? answer : answer.substr(marker + 4, 1);
    return ParseInt16(text) ? text : C::PROJECTOR_VK410_DEFAULT_AUDIO_STATUS;
}

}  // namespace

std::vector<std::string> PanelHelper::SendCommandToRS232SerialPort(PanelCommandActionType panelCommandActionType,
                                                                   const std::string& panelControl) {
    const std::string command = GetPanelCommand(panelCommandActionType);
    std::vector<std::string> response;
    const PanelTimings& timings = settings_.timings;
    for (const std::string& port : command.empty() ? std::vector<std::string>{} : settings_.serialPorts()) {
        const auto link = SerialLink::Open(*gate_, port, CommandBaudRate(panelControl),
                                           C::SERIAL_DEVICE_Action_MAX_RETRY_ATTEMPS, timings.commandOpenRetryDelay);
        if (!link) continue;
        try {
            link->Write(FormatText(C::PANEL_COMMAND_TEXT_FORMAT, {command}), timings.serialReadWrite);
            const std::string reply = link->ReadReply(timings.serialReadWrite, timings.serialReplyGap);
            if (reply.empty()) throw SerialAnswerMissing("Serial port " + port + " gave no answer to " + command);
            response.push_back(WithoutFraming(reply));
        } catch (const SerialAnswerMissing& ex) {
            response.push_back(LogHelper::ExceptionText(ex, kCommandDetail));
        } catch (const std::exception& ex) {
            LogSerialFailure(ex, kCommandDetail);
            response.push_back(LogHelper::ExceptionText(ex, kCommandDetail));
        }
    }
    if (response.empty()) {
        response.push_back("In PanelHelper.SendCommandToRS232SerialPort - Exception For action: " + command + ", " +
                           C::ERROR_PANEL_RS232_ACTION);
    }
    return response;
}

std::array<std::string, 2> PanelHelper::GetReportDataFromSerialDeviceAsync(const std::string& panelControl) {
    std::array<std::string, 2> response{"2", "1"};
    const bool projector = AsciiUpperCase(panelControl) == C::PANEL_CONTROL_PROJECTOR_VK410;
    const PanelTimings& timings = settings_.timings;
    for (const std::string& port : settings_.serialPorts()) {
        const auto link = SerialLink::Open(*gate_, port, QueryBaudRate(panelControl),
                                           C::SERIAL_DEVICE_Report_MAX_RETRY_ATTEMPS, timings.queryOpenRetryDelay);
        if (!link) continue;
        response = {"2", "1"};
        try {
            link->Write(FormatText(C::PANEL_COMMAND_TEXT_FORMAT, {C::POWER_STATUS}), timings.serialReadWrite);
            const std::string powerText =
                SerialPowerText(CleanedAnswer(link->ReadReply(timings.serialReadWrite, timings.serialReplyGap)),
                                projector);
            const auto power = ParseInt16(powerText);
            if (!power) {
                response = {powerText.find(C::PANEL_OFF_RESPONSE) != std::string::npos ? "0" : "2", "1"};
                continue;
            }
            response = {std::to_string(*power), "1"};
            if (*power != 1 || projector) continue;
            link->Write(FormatText(C::PANEL_COMMAND_TEXT_FORMAT, {C::MUTE_STATUS}), timings.serialReadWrite);
            response[1] = MuteText(CleanedAnswer(link->ReadReply(timings.serialReadWrite, timings.serialReplyGap)));
        } catch (const std::exception& ex) {
            LogSerialFailure(ex, kQueryDetail);
        }
    }
    return response;
}

}  // namespace lumora

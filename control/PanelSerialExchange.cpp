/*
 * Sends commands and status queries to the panels on the serial ports, one port after another. For
 * each port the coroutine waits for a SerialLink through the shared gate, then runs the blocking
 * writes and reads on the pool and collects the outcome. A port that does not open is passed over,
 * and a failure on one port becomes a text or a default instead of ending the loop. A command
 * yields one entry per opened port, while a query keeps a single power and mute pair.
 */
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

// A time-out is logged without the connectivity error code that other failures get.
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
    // As with the power text, the position found in the upper-case copy is valid in the original
    // answer.
    const std::size_t marker = AsciiUpperCase(answer).find("QAM:");
    const std::string text = marker == std::string::npos ? answer : answer.substr(marker + 4, 1);
    return ParseInt16(text) ? text : C::PROJECTOR_VK410_DEFAULT_AUDIO_STATUS;
}

}  // namespace

platform::Task<std::vector<std::string>> PanelHelper::SendCommandToRS232SerialPort(
    PanelCommandActionType panelCommandActionType, const std::string& panelControlText) {
    // The coroutine keeps its own copy, since the caller's string may be gone once the first wait
    // has suspended it.
    const std::string panelControl = panelControlText;
    const std::string command = GetPanelCommand(panelCommandActionType);
    std::vector<std::string> response;
    const PanelTimings& timings = settings_.timings;
    std::vector<std::string> ports;
    auto listPorts = [this] { return settings_.serialPorts(); };
    // An empty command leaves the port list empty, so no port is opened and the fallback entry
    // below becomes the reply.
    if (!command.empty()) ports = co_await platform::RunOnPool(listPorts);
    for (const std::string& port : ports) {
        // The link belongs to this turn of the loop and is released at its end, before the next
        // port is opened.
        const std::unique_ptr<SerialLink> link =
            co_await SerialLink::Open(*gate_, port, CommandBaudRate(panelControl),
                                      C::SERIAL_DEVICE_Action_MAX_RETRY_ATTEMPS, timings.commandOpenRetryDelay);
        if (!link) continue;
        // Capturing by reference works because the coroutine waits for the exchange, so the
        // captured variables outlive it.
        auto exchange = [&link, &command, &timings, &port] {
            try {
                link->Write(FormatText(C::PANEL_COMMAND_TEXT_FORMAT, {command}), timings.serialReadWrite);
                const std::string reply = link->ReadReply(timings.serialReadWrite, timings.serialReplyGap);
                // Silence is thrown under its own type so that it ends as a failure text without
                // being logged.
                if (reply.empty()) throw SerialAnswerMissing("Serial port " + port + " gave no answer to " + command);
                return WithoutFraming(reply);
            } catch (const SerialAnswerMissing& ex) {
                return LogHelper::ExceptionText(ex, kCommandDetail);
            } catch (const std::exception& ex) {
                LogSerialFailure(ex, kCommandDetail);
                return LogHelper::ExceptionText(ex, kCommandDetail);
            }
        };
        response.push_back(co_await platform::RunOnPool(exchange));
    }
    // Callers get at least one entry. This one holds "Exception", so IsFailedResponse counts it as
    // a failure.
    if (response.empty()) {
        response.push_back("In PanelHelper.SendCommandToRS232SerialPort - Exception For action: " + command + ", " +
                           C::ERROR_PANEL_RS232_ACTION);
    }
    co_return response;
}

platform::Task<std::array<std::string, 2>> PanelHelper::GetReportDataFromSerialDeviceAsync(
    const std::string& panelControlText) {
    const std::string panelControl = panelControlText;
    // The pair is power, then mute. These values are returned unchanged when no port opens.
    std::array<std::string, 2> response{"2", "1"};
    const bool projector = AsciiUpperCase(panelControl) == C::PANEL_CONTROL_PROJECTOR_VK410;
    const PanelTimings& timings = settings_.timings;
    auto listPorts = [this] { return settings_.serialPorts(); };
    const std::vector<std::string> ports = co_await platform::RunOnPool(listPorts);
    for (const std::string& port : ports) {
        const std::unique_ptr<SerialLink> link =
            co_await SerialLink::Open(*gate_, port, QueryBaudRate(panelControl),
                                      C::SERIAL_DEVICE_Report_MAX_RETRY_ATTEMPS, timings.queryOpenRetryDelay);
        if (!link) continue;
        // What this port answers replaces what an earlier port answered, as far as it got.
        auto exchange = [&link, &response, &timings, projector] {
            response = {"2", "1"};
            try {
                link->Write(FormatText(C::PANEL_COMMAND_TEXT_FORMAT, {C::POWER_STATUS}), timings.serialReadWrite);
                const std::string powerText = SerialPowerText(
                    CleanedAnswer(link->ReadReply(timings.serialReadWrite, timings.serialReplyGap)), projector);
                const auto power = ParseInt16(powerText);
                // An answer that is no number can still tell that the panel is off; other texts
                // leave the power at "2".
                if (!power) {
                    response = {powerText.find(C::PANEL_OFF_RESPONSE) != std::string::npos ? "0" : "2", "1"};
                    return;
                }
                // Power is stored before mute is asked for, so if the second exchange throws, the
                // result keeps the power read and the mute default, such as "1" and "1".
                response = {std::to_string(*power), "1"};
                // Mute is asked for only when the power is 1 and the panel is not the projector;
                // the others keep "1".
                if (*power != 1 || projector) return;
                link->Write(FormatText(C::PANEL_COMMAND_TEXT_FORMAT, {C::MUTE_STATUS}), timings.serialReadWrite);
                response[1] =
                    MuteText(CleanedAnswer(link->ReadReply(timings.serialReadWrite, timings.serialReplyGap)));
            } catch (const std::exception& ex) {
                // The failure stays within this port: the pair keeps what was set so far, and the
                // loop goes on to the next port.
                LogSerialFailure(ex, kQueryDetail);
            }
        };
        co_await platform::RunOnPool(exchange);
    }
    co_return response;
}

}  // namespace lumora

/*
 * Turns commands, greetings and answers into the texts that the LAN and serial exchanges send and
 * report, without opening any connection. An action becomes a command text first; for a LAN panel
 * the greeting then decides how that text is wrapped, while the serial code frames it itself and
 * picks a baud rate from the panel's control text. On the way back an answer loses its framing and
 * is judged as failed or reduced to a power text. Nothing here keeps state between calls.
 */
#include <openssl/evp.h>

#include <array>
#include <stdexcept>

#include "control/PanelHelper.h"
#include "foundation/Hexadecimal.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/TextCase.h"
#include "foundation/TextFormat.h"

namespace lumora {

namespace {

using C = LumConstants;

bool EqualsIgnoringCase(std::string_view text, std::string_view key) {
    return AsciiUpperCase(text) == AsciiUpperCase(key);
}

// Two blanks in a row give an empty field between them, and an empty text gives one empty field,
// so the result holds at least one entry.
std::vector<std::string> SplitAtBlanks(std::string_view text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = text.find(' ', start);
        fields.emplace_back(text.substr(start, blank == std::string_view::npos ? blank : blank - start));
        if (blank == std::string_view::npos) return fields;
        start = blank + 1;
    }
}

}  // namespace

std::string PanelHelper::GetPanelCommand(PanelCommandActionType commandAction) {
    switch (commandAction) {
        case PanelCommandActionType::POWER_ON: return C::POWER_ON;
        case PanelCommandActionType::POWER_OFF: return C::POWER_OFF;
        case PanelCommandActionType::POWER_STATUS: return C::POWER_STATUS;
        case PanelCommandActionType::VOLUME_UP: return C::VOLUME_UP;
        case PanelCommandActionType::VOLUME_DOWN: return C::VOLUME_DOWN;
        case PanelCommandActionType::VOLUME_STATUS: return C::VOLUME_STATUS;
        case PanelCommandActionType::MUTE_STATUS: return C::MUTE_STATUS;
        case PanelCommandActionType::AUDIO_MUTE: return C::AUDIO_MUTE;
        case PanelCommandActionType::AUDIO_UNMUTE: return C::AUDIO_UNMUTE;
        case PanelCommandActionType::VIDEO_MUTE: return C::VIDEO_MUTE;
        case PanelCommandActionType::VIDEO_UNMUTE: return C::VIDEO_UNMUTE;
    }
    // Reached only by a value outside the cases above. The serial command treats the empty text as
    // nothing to send and opens no port for it.
    return {};
}

// The digest goes into a buffer sized for the longest digest OpenSSL knows, and length then limits
// the hex text to the bytes written: 16 for MD5, so 32 characters. Throws when the OpenSSL in use
// does not offer MD5.
std::string PanelHelper::CreateMD5(std::string_view str) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    std::size_t length = 0;
    if (EVP_Q_digest(nullptr, "MD5", nullptr, str.data(), str.size(), digest.data(), &length) != 1)
        throw std::runtime_error("MD5 is not available");
    return HexText(std::span<const std::uint8_t>(digest.data(), length));
}

// The marker may stand anywhere in the reply. The retry loop of the LAN exchange relies on this,
// so a new failure text must hold one of the two markers or it counts as success.
bool PanelHelper::IsFailedResponse(std::string_view responseString) {
    return responseString.find(C::PANEL_COMMAND_ERROR_CODE) != std::string_view::npos ||
           responseString.find("Exception") != std::string_view::npos;
}

bool PanelHelper::IsLanPanel(const PanelModel& panel) {
    const std::string control = panel.panelControl.value_or("");
    if (control == C::PANEL_CONTROL_RJ45 || EqualsIgnoringCase(control, C::PANEL_CONTROL_RJ45_ZD)) return true;
    // A panel without a control text counts as a LAN panel only if it has an address; with neither
    // it is not one.
    return LumUtility::IsBlankText(control) && !LumUtility::IsBlankText(panel.panelIp.value_or(""));
}

std::uint32_t PanelHelper::CommandBaudRate(std::string_view panelControl) {
    // A blank control text gets the same rate as the WF HDMI-only panels, not the default rate.
    if (LumUtility::IsBlankText(panelControl) || EqualsIgnoringCase(panelControl, C::PANEL_CONTROL_RS232_WF_HDMI_ONLY))
        return C::SERIAL_DEVICE_BAUD_RATE_FOR_WF_SERIES;
    if (EqualsIgnoringCase(panelControl, C::PANEL_CONTROL_RS232_ZD)) return C::SERIAL_DEVICE_BAUD_RATE_FOR_ZD_SERIES;
    return C::SERIAL_DEVICE_BAUD_RATE;
}

std::uint32_t PanelHelper::QueryBaudRate(std::string_view panelControl) {
    if (LumUtility::IsBlankText(panelControl) || EqualsIgnoringCase(panelControl, C::PANEL_CONTROL_RS232_WF_HDMI_ONLY))
        return C::SERIAL_DEVICE_BAUD_RATE_FOR_WF_SERIES;
    return C::SERIAL_DEVICE_BAUD_RATE;
}

// Example: the greeting "NTCONTROL 0" holds "NTC" and is unprotected, so the message is "00" and
// the command. "PDPCONTROL 1 abcd" is protected, so the message is the MD5 of "abcd" and the
// password, followed by the framed command.
std::optional<std::string> PanelHelper::LanMessage(std::string_view greeting, std::string_view command,
                                                   std::string_view userName, std::string_view password) {
    const bool pdp = greeting.find("PDP") != std::string_view::npos;
    if (!pdp && greeting.find("NTC") == std::string_view::npos) return std::nullopt;
    const std::vector<std::string> fields = SplitAtBlanks(TrimWhiteSpace(greeting));
    // The field counts are checked before fields[1] and fields[2] are read, since a panel may
    // greet with a shorter text.
    if (fields.size() < 2) return std::nullopt;
    const bool isProtected = fields[1] == "1";
    if (isProtected && fields.size() < 3) return std::nullopt;
    const std::string framed = FormatText(C::PANEL_COMMAND_TEXT_FORMAT, {command});
    if (pdp) {
        if (!isProtected) return framed;
        return CreateMD5(fields[2] + std::string(password)) + framed;
    }
    if (!isProtected) return "00" + std::string(command);
    // The hash covers user name, password and the greeting's third field, joined by colons; the
    // "00" and the command follow it unhashed.
    return CreateMD5(std::string(userName) + ":" + std::string(password) + ":" + fields[2]) + "00" +
           std::string(command);
}

std::string PanelHelper::WithoutFraming(std::string text) {
    std::erase(text, C::PANEL_COMMAND_START_STX);
    std::erase(text, C::PANEL_COMMAND_END_ETX);
    return text;
}

std::string PanelHelper::SerialPowerText(std::string_view answer, bool projector) {
    const std::string upper = AsciiUpperCase(answer);
    // The marker is sought in an upper-case copy but the text is cut from the original. That works
    // because changing ASCII case keeps every character at its position.
    const std::size_t marker = upper.find("QPW:");
    if (marker == std::string::npos) return std::string(answer);
    const std::string_view after = answer.substr(marker + 4);
    // One character is enough here: "QPW:1" gives "1", and nothing after the marker gives an empty
    // text.
    if (!projector) return std::string(after.substr(0, 1));
    const std::string trimmed = TrimWhiteSpace(after);
    const std::string field = trimmed.substr(0, trimmed.find(' '));
    int number = 0;
    // The digits 0 and 1 are read as a decimal number, so leading zeros drop out: "01" gives 1 and
    // "0", "1" are reported as they are, while "11" gives 11 and is reported as "2".
    for (const char c : field.substr(0, C::PROJECTOR_VK410_DEFAULT_POWER_STATUS_RESPONSE_LENGTH)) {
        if (c == '0' || c == '1') number = number * 10 + (c - '0');
    }
    return number == 0 || number == 1 ? std::to_string(number) : "2";
}

}  // namespace lumora

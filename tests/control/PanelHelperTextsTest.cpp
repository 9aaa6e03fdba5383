/*
 * Checks the parts of panel control that can be decided without a panel: command texts, digests,
 * reply classification, routing, baud rates, greeting handling, serial answers, port lists and
 * settings. The tests call static functions and compare the results with literal values, often
 * from a table in which a new case is a new row. No state passes from one test to the next, and
 * the one test that needs files builds them in its own temporary folder. The digest and message
 * tests belong together, because LAN messages carry an MD5 digest when the greeting asks for one.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "control/LanPanelEmulator.h"
#include "control/PanelHelper.h"
#include "control/SerialPortList.h"
#include "support/TempFolder.h"

namespace lumora {
namespace {

using Command = PanelCommandActionType;

TEST(PanelHelperTextsTest, CommandTexts) {
    const std::pair<Command, const char*> cases[] = {
        {Command::POWER_ON, "PON"},     {Command::POWER_OFF, "POF"},       {Command::POWER_STATUS, "QPW"},
        {Command::VOLUME_UP, "AUU"},    {Command::VOLUME_DOWN, "AUD"},     {Command::VOLUME_STATUS, "QAV"},
        {Command::MUTE_STATUS, "QAM"},  {Command::AUDIO_MUTE, "AMT:1"},    {Command::AUDIO_UNMUTE, "AMT:0"},
    };
    for (const auto& [command, text] : cases) EXPECT_EQ(PanelHelper::GetPanelCommand(command), text);
    // 42 is no value from the table, and such a value gives an empty text, not an exception.
    EXPECT_EQ(PanelHelper::GetPanelCommand(static_cast<Command>(42)), "");
}

TEST(PanelHelperTextsTest, Md5IsLowerCaseHexOfTheUtf8Bytes) {
    EXPECT_EQ(PanelHelper::CreateMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(PanelHelper::CreateMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The same user:password:challenge shape is hashed for a protected NTC greeting in
    // LanMessageByProtocolAndMode.
    EXPECT_EQ(PanelHelper::CreateMD5("admin1:pw:ch"), testing::Md5Hex("admin1:pw:ch"));
}

// The match is by substring and depends on case, so ER401 counts anywhere in the reply while er401
// does not. An empty reply is not a failure by this check.
TEST(PanelHelperTextsTest, FailedRepliesHoldTheRefusalCodeOrTheWordException) {
    EXPECT_TRUE(PanelHelper::IsFailedResponse("ER401"));
    EXPECT_TRUE(PanelHelper::IsFailedResponse("x ER401 y"));
    EXPECT_TRUE(PanelHelper::IsFailedResponse(" Exception Detail: asio"));
    EXPECT_FALSE(PanelHelper::IsFailedResponse("er401"));
    EXPECT_FALSE(PanelHelper::IsFailedResponse("exception"));
    EXPECT_FALSE(PanelHelper::IsFailedResponse("PON"));
    EXPECT_FALSE(PanelHelper::IsFailedResponse(""));
}

// Without a control key the address decides: a filled one means LAN, a blank or absent one means
// serial. With a key the address no longer matters, so SOMETHING stays serial even with 10.0.0.5.
// RJ45 is matched in upper case here, while rj45_zd is accepted in lower case. RS232_ZD is the one
// row whose commands (38400) and queries (9600) run at different speeds.
TEST(PanelHelperTextsTest, RoutingAndSpeedsByConnectionKind) {
    const struct {
        std::optional<std::string> control;
        std::optional<std::string> ip;
        bool lan;
        std::uint32_t commandBaud;
        std::uint32_t queryBaud;
    } cases[] = {
        {std::nullopt, "10.0.0.5", true, 115200, 115200}, {"  ", "10.0.0.5", true, 115200, 115200},
        {"", "", false, 115200, 115200},                  {std::nullopt, std::nullopt, false, 115200, 115200},
        {"RJ45", "", true, 9600, 9600},                   {"rj45", "10.0.0.5", false, 9600, 9600},
        {"rj45_zd", std::nullopt, true, 9600, 9600},      {"RS232_ZD", "10.0.0.5", false, 38400, 9600},
        {"rs232_wf_hdmi_only", "", false, 115200, 115200}, {"PROJECTOR_VK410", "", false, 9600, 9600},
        {"SOMETHING", "10.0.0.5", false, 9600, 9600},
    };
    for (const auto& c : cases) {
        PanelModel panel;
        panel.panelControl = c.control;
        panel.panelIp = c.ip;
        // The speed functions take a plain string, so an absent key is looked up as an empty one
        // and gets 115200.
        const std::string control = c.control.value_or("");
        EXPECT_EQ(PanelHelper::IsLanPanel(panel), c.lan) << control << "/" << c.ip.value_or("-");
        EXPECT_EQ(PanelHelper::CommandBaudRate(control), c.commandBaud) << control;
        EXPECT_EQ(PanelHelper::QueryBaudRate(control), c.queryBaud) << control;
    }
}

TEST(PanelHelperTextsTest, LanMessageByProtocolAndMode) {
    const std::string user = "admin1";
    const std::string password = "abcdefghi";
    // Mode 0 asks for no digest: PDP then wraps the command in the bytes 2 and 3, NTC puts 00
    // before it.
    EXPECT_EQ(PanelHelper::LanMessage("PDP 0", "PON", user, password), "\x02PON\x03");
    // In mode 1 the digest goes in front of the unprotected form. PDP hashes challenge plus
    // password, and the line end must be stripped first: c1 is hashed, not c1 with its CR and LF.
    EXPECT_EQ(PanelHelper::LanMessage("PDP 1 c1\r\n", "PON", user, password),
              testing::Md5Hex("c1" + password) + "\x02PON\x03");
    EXPECT_EQ(PanelHelper::LanMessage("NTC 0 zz", "PON", user, password), "00PON");
    EXPECT_EQ(PanelHelper::LanMessage("NTC 1 c2", "AMT:1", user, password),
              testing::Md5Hex("admin1:abcdefghi:c2") + "00AMT:1");
    // A greeting that holds both words counts as the first protocol.
    EXPECT_EQ(PanelHelper::LanMessage("PDP NTC 0", "QPW", user, password), "\x02QPW\x03");
    // Only mode 1 adds a digest; another digit such as 2 is handled like 0.
    EXPECT_EQ(PanelHelper::LanMessage("NTC 2 x", "PON", user, password), "00PON");

    // No message can be built without a known upper-case protocol word, a mode and, in mode 1, a
    // challenge. The result is then nullopt, which callers can tell from a text.
    for (const char* unusable : {"", "HELLO 1 x", "ntc 0", "NTC", "PDP 1", "NTC 1"})
        EXPECT_EQ(PanelHelper::LanMessage(unusable, "PON", user, password), std::nullopt) << unusable;
}

// An answer without the QPW: marker comes back whole. Otherwise an ordinary panel gives what
// follows the marker, without the rest after the blank. For a projector the digits act as a
// number: 001 and 01 give 1, 101 and 11 give 2, and abc gives 0.
TEST(PanelHelperTextsTest, SerialPowerTextOfBothReplyForms) {
    const struct {
        const char* answer;
        bool projector;
        const char* power;
    } cases[] = {
        {"QPW:1", false, "1"},      {"qpw:0 rest", false, "0"}, {"QPW:", false, ""},
        {"1", false, "1"},          {"HX_ORBIT", false, "HX_ORBIT"},
        {"QPW: 001 x", true, "1"},  {"QPW:abc", true, "0"},     {"qpw:101", true, "2"},
        {"QPW:01", true, "1"},      {"QPW:11", true, "2"},      {"no marker", true, "no marker"},
    };
    for (const auto& c : cases) EXPECT_EQ(PanelHelper::SerialPowerText(c.answer, c.projector), c.power) << c.answer;
}

TEST(PanelHelperTextsTest, ConfiguredPortListAndSystemPortsOnHardware) {
    EXPECT_EQ(SerialPortList::ParsePortList(" /dev/ttyS0, /dev/ttyUSB0\n/tmp/p "),
              (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0", "/tmp/p"}));
    EXPECT_TRUE(SerialPortList::ParsePortList(" , ").empty());

    testing::TempFolder sys;
    // Imitates the system's tty folder: one directory per port, with a device entry and a type
    // file only where asked for.
    const auto addTty = [&](const std::string& name, bool device, std::optional<int> type) {
        std::filesystem::create_directories(sys.Path() / name);
        if (device) std::filesystem::create_directories(sys.Path() / name / "device");
        if (type) std::ofstream(sys.Path() / name / "type") << *type << "\n";
    };
    addTty("ttyUSB0", true, std::nullopt);
    addTty("ttyS0", true, 4);
    addTty("ttyS1", true, 0);
    addTty("tty1", false, std::nullopt);
    addTty("ttyS9", false, 4);
    addTty("ttyACM0", true, std::nullopt);
    // A port needs a device entry, which drops tty1 and ttyS9, and a type of 0 drops ttyS1. USB
    // and ACM ports have no type file here and still count. The result is sorted by name, not in
    // the order of creation.
    EXPECT_EQ(SerialPortList::SystemSerialPorts(sys.Path()),
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB0"}));
    EXPECT_TRUE(SerialPortList::SystemSerialPorts(sys.Path() / "missing").empty());
}

TEST(PanelHelperTextsTest, CredentialsAndPortsComeFromTheConfiguration) {
    const auto settings = PanelLinkSettings::FromConfiguration(
        platform::Configuration({{"RJ45_PANEL_PASSWORD", "zyxwvutsr"}, {"PANEL_SERIAL_PORTS", "/tmp/a,/tmp/b"}}));
    EXPECT_EQ(settings.userName, "admin1");
    EXPECT_EQ(settings.password, "zyxwvutsr");
    // Neither the user name nor the two LAN ports are in this configuration, so these are the
    // built-in values.
    EXPECT_EQ(settings.lanPort, 1024);
    EXPECT_EQ(settings.lanPortZd, 4660);
    EXPECT_EQ(settings.serialPorts(), (std::vector<std::string>{"/tmp/a", "/tmp/b"}));
    EXPECT_TRUE(PanelLinkSettings::FromConfiguration(platform::Configuration()).password.empty());
}

}  // namespace
}  // namespace lumora

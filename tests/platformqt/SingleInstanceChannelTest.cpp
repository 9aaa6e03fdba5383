/*
 * Checks that a later start of the player passes its launch argument over a local socket to the
 * one already running. The fixture's channel is usually the running player and later starts are
 * real child processes; the test of a killed player begins with a child in that role. A message is
 * a four-byte big-endian length followed by UTF-8 text, which is also built by hand here to send
 * broken ones.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QLocalSocket>
#include <QTest>
#include <QtEndian>
#include <string>
#include <vector>

#include "PlayerStartProcess.h"
#include "StderrCapture.h"
#include "platform/qt/SingleInstanceChannel.h"
#include "support/TempFolder.h"

namespace lumora::platform {
namespace {

using testing::PlayerStartProcess;
using Role = SingleInstanceChannel::Role;

constexpr int kWaitMilliseconds = 10000;
const std::string kIgnored = "launch message of a later start ignored";

// The length is the caller's claim and need not match what follows. The buffer may start
// uninitialised because all four bytes are written; 100 becomes 00 00 00 64.
QByteArray Header(quint32 announced) {
    QByteArray header(4, Qt::Uninitialized);
    qToBigEndian(announced, header.data());
    return header;
}

QByteArray Message(const QByteArray& argument) { return Header(static_cast<quint32>(argument.size())) + argument; }

class SingleInstanceChannelTest : public ::testing::Test {
protected:
    SingleInstanceChannelTest() {
        first.LaunchArgumentReceived = [this](const std::string& argument) { received.push_back(argument); };
    }

    bool WaitForArguments(std::size_t count) {
        return QTest::qWaitFor([&] { return received.size() >= count; }, kWaitMilliseconds);
    }

    testing::TempFolder localFolder;
    SingleInstanceChannel first{localFolder.Path()};
    std::vector<std::string> received;
};

TEST_F(SingleInstanceChannelTest, LaterStartHandsItsArgumentToTheRunningPlayerAndExits) {
    // An empty argument must arrive too, as must non-ASCII text and one of the greatest allowed
    // size. The literal is split before the "e" because that letter would otherwise be read as
    // part of the hexadecimal escape.
    const std::vector<std::string> arguments = {
        "lum://resume",
        "",
        "lum://play?name=Gr\xC3\xBC\xC3\x9F" "e\xE2\x82\xAC",
        std::string(static_cast<std::size_t>(SingleInstanceChannel::kMaxArgumentSize), 'x'),
    };
    ASSERT_EQ(first.Start("lum://own"), Role::First);
    for (const auto& argument : arguments) {
        // Cut short so that the longest argument does not fill the failure message.
        SCOPED_TRACE(argument.substr(0, 40));
        const std::size_t before = received.size();
        PlayerStartProcess later(localFolder.Path(), argument);
        ASSERT_TRUE(later.WaitForExit());
        EXPECT_TRUE(later.ExitedNormally());
        EXPECT_EQ(later.ExitCode(), 0);
        // The child's exit does not show that its message has been read here, so the arrival is
        // waited for separately.
        ASSERT_TRUE(WaitForArguments(before + 1));
        EXPECT_EQ(received.back(), argument);
    }
    EXPECT_EQ(received.size(), arguments.size());
}

TEST_F(SingleInstanceChannelTest, SocketIsOwnerOnlyAndBelongsToOneLocalFolder) {
    ASSERT_EQ(first.Start(""), Role::First);
    struct stat status {};
    ASSERT_EQ(::stat(first.SocketPath().toLocal8Bit().constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // The mask 077 covers the rights of group and others: 0700 leaves 0, while 0755 would leave
    // 055.
    EXPECT_EQ(status.st_mode & 077, 0u);

    // Another spelling of the same folder must lead to the same socket, or two players could run
    // on it. The path is known without a start.
    EXPECT_EQ(SingleInstanceChannel(localFolder.Path() / "." / "").SocketPath(), first.SocketPath());

    testing::TempFolder otherFolder;
    SingleInstanceChannel besideIt(otherFolder.Path());
    EXPECT_NE(besideIt.SocketPath(), first.SocketPath());
    EXPECT_EQ(besideIt.Start(""), Role::First);
}

TEST_F(SingleInstanceChannelTest, StartAfterTheFirstPlayerWasKilledBecomesTheFirst) {
    {
        PlayerStartProcess running(localFolder.Path(), "");
        ASSERT_TRUE(running.WaitForLine("first"));
        SingleInstanceChannel later(localFolder.Path());
        EXPECT_EQ(later.Start("lum://resume"), Role::Second);
        EXPECT_TRUE(running.WaitForLine("received:lum://resume"));
        // A killed process cannot clean up, so its socket file stays behind, as the check below
        // confirms. The next start must see that nobody listens on it and take over.
        running.Kill();
    }
    ASSERT_TRUE(QFile::exists(first.SocketPath()));

    ASSERT_EQ(first.Start(""), Role::First);
    // Shows that the channel that took over really receives, beyond merely reporting its role.
    PlayerStartProcess afterKill(localFolder.Path(), "lum://after");
    ASSERT_TRUE(afterKill.WaitForExit());
    EXPECT_EQ(afterKill.ExitCode(), 0);
    ASSERT_TRUE(WaitForArguments(1));
    EXPECT_EQ(received.front(), "lum://after");
}

TEST_F(SingleInstanceChannelTest, MalformedMessagesAreLoggedAndIgnored) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::string logged;
    };
    // In the first case the letters "hell" are read as the length 0x68656C6C, about 1.75 billion.
    // The bytes C0 AF are a slash spread over two bytes, which UTF-8 forbids. Header(100) is
    // followed by only six bytes.
    const std::vector<Case> cases = {
        {"text without a length", "hello world", "more than allowed"},
        {"oversized announcement", Header(SingleInstanceChannel::kMaxArgumentSize + 1), "more than allowed"},
        {"not UTF-8", Message("lum://\xFF\xFE"), "is not UTF-8"},
        {"overlong UTF-8", Message("lum://\xC0\xAF"), "is not UTF-8"},
        {"bytes beyond the length", Message("lum://a") + "zz", "beyond its announced length"},
        {"shorter than announced", Header(100) + "lum://", "ended before its announced length"},
        {"connection without bytes", "", "ended before its announced length"},
    };
    ASSERT_EQ(first.Start(""), Role::First);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testing::StderrCapture log;
        QLocalSocket sender;
        sender.connectToServer(first.SocketPath());
        ASSERT_TRUE(sender.waitForConnected(kWaitMilliseconds));
        sender.write(testCase.bytes);
        sender.flush();
        // Closing is what reveals a message that is too short: until then the missing bytes could
        // still come.
        sender.disconnectFromServer();
        // The receiving channel runs in this same event loop, so it handles the message only while
        // this waits.
        EXPECT_TRUE(QTest::qWaitFor([&] { return log.CountLinesWith(kIgnored) == 1; }, kWaitMilliseconds)) << log.Text();
        EXPECT_EQ(log.CountLinesWith(testCase.logged), 1) << log.Text();
    }
    EXPECT_TRUE(received.empty());

    // A proper start afterwards shows that the broken messages did not stop the channel from
    // listening.
    PlayerStartProcess later(localFolder.Path(), "lum://still-listening");
    ASSERT_TRUE(later.WaitForExit());
    EXPECT_EQ(later.ExitCode(), 0);
    ASSERT_TRUE(WaitForArguments(1));
    EXPECT_EQ(received.front(), "lum://still-listening");
}

}  // namespace
}  // namespace lumora::platform

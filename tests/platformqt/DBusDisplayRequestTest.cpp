/*
 * Runs display requests against a fake screensaver on a private D-Bus daemon and compares the
 * calls it recorded. Both sides live in the test's thread on separate connections, so nothing is
 * answered until the event loop runs, which the waits see to. That a call was not sent is shown by
 * a round trip on the player's connection: an earlier message would have been handled before the
 * answer came.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "FakeScreenSaver.h"
#include "PrivateSessionBus.h"
#include "StderrCapture.h"
#include "platform/qt/DBusDisplayRequest.h"

namespace lumora::platform {
namespace {

using Calls = std::vector<std::string>;

constexpr int kWaitMilliseconds = 10000;
const QString kService = "org.freedesktop.ScreenSaver";
const QString kPath = "/org/freedesktop/ScreenSaver";
const std::string kUnavailable = "no screensaver to keep off";

class DBusDisplayRequestTest : public ::testing::Test {
protected:
    // The object is registered before the name, so whoever sees the service finds its object
    // there. The connection stays open after the local handle is gone, because QtDBus keeps it by
    // name until it is disconnected.
    void ServeScreenSaver() {
        QDBusConnection session = bus.Connect("screensaver");
        ASSERT_TRUE(session.registerObject(kPath, &screenSaver, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(session.registerService(kService));
    }

    // Calls the screensaver over the player's connection and waits for the answer, so that
    // everything the player sent before has been handled.
    bool RoundTrip() {
        // A blocking call would hang here, since the screensaver answers from this same thread.
        // Without the service the call finishes with an error reply, which serves the purpose as
        // well.
        const QDBusPendingCall answer = player.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kService, "GetActive"));
        return QTest::qWaitFor([&] { return answer.isFinished(); }, kWaitMilliseconds);
    }

    bool WaitForCalls(std::size_t count) {
        // A surplus call ends the wait too; comparing the whole list afterwards is what catches
        // it.
        return QTest::qWaitFor([&] { return screenSaver.calls.size() >= count; }, kWaitMilliseconds);
    }

    static std::string Inhibit(int cookie) {
        return "Inhibit " + QCoreApplication::applicationName().toStdString() + ": Showing content -> " + std::to_string(cookie);
    }
    static std::string UnInhibit(int cookie) { return "UnInhibit " + std::to_string(cookie); }

    // Declared first because the player's connection is opened from it, and so destroyed last,
    // closing the connections after their users are gone.
    testing::PrivateSessionBus bus;
    testing::FakeScreenSaver screenSaver;
    QDBusConnection player = bus.Connect("player");
};

TEST_F(DBusDisplayRequestTest, InhibitsWhileAnyRequestIsActive) {
    ServeScreenSaver();
    testing::StderrCapture log;
    auto request = std::make_unique<DBusDisplayRequest>(player);

    request->RequestActive();
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(screenSaver.calls, Calls({Inhibit(41)}));

    // The count goes from 1 to 2 and back to 1, so neither call may reach the screensaver.
    request->RequestActive();
    request->RequestRelease();
    ASSERT_TRUE(RoundTrip());
    EXPECT_EQ(screenSaver.calls, Calls({Inhibit(41)}));
    EXPECT_TRUE(request->IsActive());

    request->RequestRelease();
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ(screenSaver.calls, Calls({Inhibit(41), UnInhibit(41)}));
    EXPECT_FALSE(request->IsActive());

    // A release at a count of zero is logged and sends nothing; the count must not drop below
    // zero.
    request->RequestRelease();
    ASSERT_TRUE(RoundTrip());
    EXPECT_EQ(screenSaver.calls.size(), 2u);
    EXPECT_EQ(log.CountLinesWith("display request released without an active request"), 1);

    request->RequestActive();
    ASSERT_TRUE(WaitForCalls(3));
    // Destroying a request that is still active has to release it. The cookie is 42 because the
    // fake counts up from 41.
    request.reset();
    ASSERT_TRUE(WaitForCalls(4));
    EXPECT_EQ(screenSaver.calls, Calls({Inhibit(41), UnInhibit(41), Inhibit(42), UnInhibit(42)}));
    EXPECT_TRUE(screenSaver.inhibitions.empty());
    EXPECT_EQ(log.CountLinesWith(kUnavailable), 0);
}

TEST_F(DBusDisplayRequestTest, ReleaseBeforeTheServiceAnsweredGivesTheCookieBack) {
    ServeScreenSaver();
    auto request = std::make_unique<DBusDisplayRequest>(player);
    request->RequestActive();
    // The event loop has not run since the request, so the cookie is still unknown. UnInhibit can
    // only follow once the answer to Inhibit brings it.
    request->RequestRelease();
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ(screenSaver.calls, Calls({Inhibit(41), UnInhibit(41)}));

    request->RequestActive();
    // The same with the object already gone: the late answer must still lead to the release.
    request.reset();
    ASSERT_TRUE(WaitForCalls(4));
    EXPECT_EQ(screenSaver.calls, Calls({Inhibit(41), UnInhibit(41), Inhibit(42), UnInhibit(42)}));
    EXPECT_TRUE(screenSaver.inhibitions.empty());
}

// Each reason is said once per process, whichever request meets it: a second request says nothing,
// and neither does a repeated run of this test.
TEST_F(DBusDisplayRequestTest, WithoutScreenSaverOrBusDoesNothingAndSaysSoOnce) {
    static bool saidBefore = false;
    const int said = saidBefore ? 0 : 1;
    saidBefore = true;
    struct Case {
        const char* name;
        QDBusConnection connection;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"bus without the service", player, "org.freedesktop.ScreenSaver"},
        {"no bus", QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no bus"), "there is no session bus"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testing::StderrCapture log;
        DBusDisplayRequest request(testCase.connection);
        // The second round asks again after a release and must not add another line.
        for (int round = 0; round < 2; ++round) {
            request.RequestActive();
            if (said == 1) {
                // The absence may only show in an asynchronous answer, so the line is waited for.
                // A repeated run expects no line, and the round trip below gives an unwanted one
                // time to appear.
                EXPECT_TRUE(QTest::qWaitFor([&] { return log.CountLinesWith(kUnavailable) == 1; }, kWaitMilliseconds))
                    << log.Text();
            }
            ASSERT_TRUE(RoundTrip());
            request.RequestRelease();
        }
        DBusDisplayRequest another(testCase.connection);
        another.RequestActive();
        ASSERT_TRUE(RoundTrip());
        another.RequestRelease();
        EXPECT_EQ(log.CountLinesWith(kUnavailable), said) << log.Text();
        EXPECT_EQ(log.CountLinesWith(testCase.logged), said) << log.Text();
    }
    // Qt keeps a named connection until this call, and a repeated run would be handed the old one.
    QDBusConnection::disconnectFromBus("no bus");
}

}  // namespace
}  // namespace lumora::platform

/*
 * Tests how UnifiedPushChannelManager obtains a push channel over a private session bus. The
 * manager registers with a fake distributor, whose endpoint becomes the channel's address, and
 * pushed messages reach the handler set on the channel. Replies and messages arrive while the Qt
 * event loop runs, so each wait goes through qWaitFor.
 */
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTest>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakePushDistributor.h"
#include "PrivateSessionBus.h"
#include "StderrCapture.h"
#include "platform/qt/QtDispatcher.h"
#include "platform/qt/UnifiedPushChannelManager.h"

namespace lumora::platform {
namespace {

constexpr int kWaitMilliseconds = 15000;
const QString kPlayerName = "org.lumora.PlayerTest";

class UnifiedPushChannelTest : public ::testing::Test {
protected:
    std::shared_ptr<PushChannel> CreateChannel() {
        Task<std::shared_ptr<PushChannel>> task = manager->CreatePushNotificationChannelForApplicationAsync();
        // On a timeout the test fails here and null is returned, so Result() is not called on an
        // unfinished task.
        EXPECT_TRUE(QTest::qWaitFor([&] { return task.IsCompleted(); }, kWaitMilliseconds));
        return task.IsCompleted() ? task.Result() : nullptr;
    }

    std::vector<std::string> Received() const {
        // Copies under the lock that the handler holds while appending, so a test never reads a
        // list that is being changed.
        const std::lock_guard lock(mutex);
        return received;
    }

    QtDispatcher dispatcher;
    // Stands before the manager, so the dispatcher is current while the manager is built and until
    // it is destroyed.
    ScopedCurrentDispatcher scopedDispatcher{dispatcher};
    testing::PrivateSessionBus bus;
    std::unique_ptr<UnifiedPushChannelManager> manager =
        std::make_unique<UnifiedPushChannelManager>(bus.Connect("player"), kPlayerName);
    mutable std::mutex mutex;
    std::vector<std::string> received;
};

TEST_F(UnifiedPushChannelTest, WithoutADistributorThereIsNoChannelAndOneLogLine) {
    testing::StderrCapture log;
    EXPECT_EQ(CreateChannel(), nullptr);
    EXPECT_EQ(CreateChannel(), nullptr);
    // Two requests fail but one line is expected, so the absence of a distributor is not logged
    // again at each request.
    EXPECT_EQ(log.CountLinesWith("no UnifiedPush distributor on the session bus"), 1) << log.Text();
}

TEST_F(UnifiedPushChannelTest, TheDistributorsEndpointIsTheAddressAndItsMessagesArrive) {
    testing::FakePushDistributor distributor(bus.Connect("distributor"));
    ASSERT_TRUE(distributor.Serve());
    const std::shared_ptr<PushChannel> channel = CreateChannel();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->Uri(), testing::FakePushDistributor::kEndpoint);
    EXPECT_EQ(distributor.registrations, 1);
    channel->SetPushNotificationReceived([this](const std::string& content) {
        const std::lock_guard lock(mutex);
        received.push_back(content);
    });

    // Another peer of the bus, without the registration's token, is not listened to.
    QDBusConnection stranger = bus.Connect("stranger");
    QDBusMessage forged = QDBusMessage::createMethodCall(kPlayerName, "/org/unifiedpush/Connector",
                                                        "org.unifiedpush.Connector1", "NewEndpoint");
    forged << QString("any token") << QString("https://evil.example/");
    // An error reply finishes the call as well. Waiting for either shows that the call has been
    // answered before the address is checked below.
    const QDBusPendingCall answer = stranger.asyncCall(forged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, kWaitMilliseconds));

    distributor.Push(R"({"messageId":5,"pushId":9,"deviceId":101})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Received().empty(); }, kWaitMilliseconds));
    EXPECT_EQ(Received(), std::vector<std::string>{R"({"messageId":5,"pushId":9,"deviceId":101})"});
    // Still the distributor's endpoint, so the stranger's NewEndpoint call changed nothing.
    EXPECT_EQ(channel->Uri(), testing::FakePushDistributor::kEndpoint);

    // A second channel request registers again and hands out the same channel.
    EXPECT_EQ(CreateChannel(), channel);
    EXPECT_EQ(distributor.registrations, 2);
}

}  // namespace
}  // namespace lumora::platform

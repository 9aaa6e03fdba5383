/*
 * Runs the static RabbitMQ helper against a broker that the tests can kill and start again, and
 * checks which messages reach its subscribers, when its consumer counts as running and what a
 * failed connect leaves behind. The helper's state belongs to the whole process, so the fixture
 * writes host, customer id and queue name before each test and stops the consumer after it.
 * Messages arrive on another thread, so they are collected under a lock and awaited by polling
 * with a deadline. The last test needs no broker, since it only asks which address is chosen.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control/RabbitMQHelper.h"
#include "fakecms/FakeCmsServer.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/SettingsHelper.h"
#include "server/TransportLimits.h"
#include "support/CapturingLogSink.h"
#include "support/RabbitBroker.h"
#include "support/TestAppContext.h"

namespace lumora::testing {
namespace {

using C = LumConstants;
using namespace std::chrono_literals;

// Polls every 20 ms until the condition holds or the limit has passed. The steady clock keeps a
// change of the wall time from shortening or stretching the wait.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::seconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    // One more try after the deadline, so a condition that came true during the last sleep still
    // counts.
    return condition();
}

// The deliveries of the channel, as they arrive on the consumer's thread.
class Deliveries {
public:
    Deliveries() : token_(RabbitMQHelper::ConsumerReceived().Add([this](const std::string& body) { Add(body); })) {}
    // Unsubscribes while the mutex and the list still exist, since the handler writes to both
    // through the captured pointer.
    ~Deliveries() { RabbitMQHelper::ConsumerReceived().Remove(token_); }
    // Returns a copy made under the lock, so the caller can compare it while further messages
    // arrive.
    std::vector<std::string> Bodies() const {
        const std::lock_guard lock(mutex_);
        return bodies_;
    }
    std::size_t Count() const { return Bodies().size(); }

private:
    void Add(const std::string& body) {
        const std::lock_guard lock(mutex_);
        bodies_.push_back(body);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> bodies_;
    // Declared last because its initializer registers the handler, which may be called from the
    // consumer's thread at once; the mutex and the list must exist by then.
    EventHandlerList<const std::string&>::Token token_;
};

class RabbitMQHelperTest : public ::testing::Test {
protected:
    RabbitMQHelperTest()
        : context({{"RABBIT_SERVER_USER_NAME", RabbitBroker::kUserName},
                   {"RABBIT_SERVER_PASSWORD", RabbitBroker::kPassword},
                   {"RABBIT_SERVER_PORT", std::to_string(broker.Port())}}) {
        LogHelper::InstallSink(logs);
        SettingsHelper::SaveLocalStorageValue(C::SETTING_RABBIT_MQ_ALWAYS, std::string("True"));
        SettingsHelper::SaveLocalStorageValue(C::SETTING_RABBIT_MQ_HOST_KEY, std::string("127.0.0.1"));
        // The customer id is part of the exchange name: with 7 the consumer listens on push_7.
        SettingsHelper::AddSetting(C::CLIENT_CUSTOMER_ID, std::int32_t{7}, false);
        C::SetRABBIT_QUEUE_NAME("");
    }
    ~RabbitMQHelperTest() override {
        RabbitMQHelper::Stop();
        // Drains the log while the sink is still installed, so the lines written up to the stop
        // are not lost.
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    // Waits for the log to drain first, so that a line written just before the call is found.
    bool Logged(const std::string& text) const {
        LogHelper::WaitUntilIdle();
        return logs->Contains(text);
    }

    // The order matters: the initializer of the context reads the broker's port, so the broker has
    // to be constructed before it.
    RabbitBroker broker;
    TestAppContext context;
    std::shared_ptr<CapturingLogSink> logs = std::make_shared<CapturingLogSink>();
};

TEST_F(RabbitMQHelperTest, DeliversEachMessageOnceAlsoAcrossABrokerRestart) {
    LUMORA_REQUIRE_BROKER(broker);
    Deliveries deliveries;
    ASSERT_TRUE(RabbitMQHelper::ConnectToRabbitMQ());
    EXPECT_FALSE(RabbitMQHelper::ConnectToRabbitMQ()) << "a running consumer is left alone";
    const std::string firstQueue = C::RABBIT_QUEUE_NAME();
    EXPECT_FALSE(firstQueue.empty());
    EXPECT_TRUE(Logged("Declared exchange : push_7"));
    EXPECT_TRUE(Logged("Get & Bind Queue with Exchange: Queue Name: " + firstQueue));

    broker.Publish("push_7", R"({"pushId":9})");
    // Sent to the exchange of another customer, so it must not arrive. The comparison of all
    // bodies at the end would show it even if it came late.
    broker.Publish("push_8", R"({"pushId":10})");
    ASSERT_TRUE(Eventually([&] { return deliveries.Count() == 1; }));

    broker.Kill();
    // The loss has to be noticed before the next connect, which would otherwise return false only
    // because a consumer still counts as running.
    ASSERT_TRUE(Eventually([] { return !RabbitMQHelper::IsConsumerRunning(); }));
    EXPECT_FALSE(RabbitMQHelper::ConnectToRabbitMQ()) << "no broker";
    EXPECT_TRUE(Logged("Error on Join Queue => RabbitMQHelper.ConnectToRabbitMQ"));
    ASSERT_TRUE(broker.Start()) << broker.Problem();
    ASSERT_TRUE(RabbitMQHelper::ConnectToRabbitMQ());
    EXPECT_NE(C::RABBIT_QUEUE_NAME(), firstQueue);

    broker.Publish("push_7", R"({"pushId":12})");
    broker.Publish("push_7", R"({"pushId":13})");
    // At least 3 and not exactly 3: a duplicate then reaches the comparison below, which shows the
    // bodies, instead of ending in a timeout.
    ASSERT_TRUE(Eventually([&] { return deliveries.Count() >= 3; }));
    EXPECT_EQ(deliveries.Bodies(), (std::vector<std::string>{R"({"pushId":9})", R"({"pushId":12})", R"({"pushId":13})"}));

    RabbitMQHelper::Stop();
    EXPECT_FALSE(RabbitMQHelper::IsConsumerRunning());
}

TEST_F(RabbitMQHelperTest, AClosedChannelHasEndedItsConsumerAndStartsNoOther) {
    LUMORA_REQUIRE_BROKER(broker);
    Deliveries deliveries;
    ASSERT_TRUE(RabbitMQHelper::ConnectToRabbitMQ());
    broker.Publish("push_7", R"({"pushId":9})");
    ASSERT_TRUE(Eventually([&] { return deliveries.Count() == 1; }));
    // Commands keep arriving while the channel closes.
    std::atomic<bool> publishing{true};
    std::thread publisher([&] {
        while (publishing) {
            broker.Publish("push_7", R"({"pushId":3})");
            std::this_thread::sleep_for(5ms);
        }
    });
    // Four or more deliveries are the first message and at least three of the publisher's, so the
    // close meets a consumer that is busy.
    ASSERT_TRUE(Eventually([&] { return deliveries.Count() > 3; }));

    RabbitMQHelper::Close();
    // Taken right after Close returns, when the consumer must already have ended. The publisher
    // goes on sending about every 5 ms for another 300 ms, so a consumer still alive would raise
    // the count.
    const std::size_t deliveredBeforeTheEnd = deliveries.Count();
    EXPECT_FALSE(RabbitMQHelper::IsConsumerRunning());
    EXPECT_FALSE(RabbitMQHelper::ConnectToRabbitMQ());
    std::this_thread::sleep_for(300ms);
    publishing = false;
    publisher.join();
    EXPECT_EQ(deliveries.Count(), deliveredBeforeTheEnd);
    EXPECT_FALSE(RabbitMQHelper::IsConsumerRunning());

    RabbitMQHelper::Reopen();
    ASSERT_TRUE(RabbitMQHelper::ConnectToRabbitMQ());
    broker.Publish("push_7", R"({"pushId":12})");
    // The earlier deliveries are still in the list, so back() has an element to read even before
    // the new message arrives.
    EXPECT_TRUE(Eventually([&] { return deliveries.Bodies().back() == R"({"pushId":12})"; }));
}

TEST_F(RabbitMQHelperTest, ACloseDuringAConnectLeavesNoConsumer) {
    LUMORA_REQUIRE_BROKER(broker);
    // The delays move the close from about the start of the connect to well after it. The result
    // of the connect is ignored, because it may be true or false depending on which came first.
    for (const auto closeAfter : {0ms, 5ms, 15ms, 40ms}) {
        SCOPED_TRACE(closeAfter.count());
        std::thread connect([] { RabbitMQHelper::ConnectToRabbitMQ(); });
        std::this_thread::sleep_for(closeAfter);
        RabbitMQHelper::Close();
        // Joined before the check, since the connect could start a consumer until it returns.
        connect.join();
        EXPECT_FALSE(RabbitMQHelper::IsConsumerRunning());
        RabbitMQHelper::Reopen();
    }
}

TEST_F(RabbitMQHelperTest, AConnectThatCannotSucceedIsLoggedAndGivesFalse) {
    LUMORA_REQUIRE_BROKER(broker);
    struct Case {
        const char* name;
        const char* key;
        std::string value;
    };
    const Case cases[] = {
        {"no broker host", C::SETTING_RABBIT_MQ_HOST_KEY, ""},
        {"nothing listens", C::SETTING_RABBIT_MQ_HOST_KEY, "127.0.0.2"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        SettingsHelper::SaveLocalStorageValue(item.key, item.value);
        EXPECT_FALSE(RabbitMQHelper::ConnectToRabbitMQ());
        EXPECT_FALSE(RabbitMQHelper::IsConsumerRunning());
    }
    SettingsHelper::SaveLocalStorageValue(C::SETTING_RABBIT_MQ_HOST_KEY, std::string("127.0.0.1"));
    {
        TestAppContext wrongPassword({{"RABBIT_SERVER_USER_NAME", RabbitBroker::kUserName},
                                      {"RABBIT_SERVER_PASSWORD", "wrongpw"},
                                      {"RABBIT_SERVER_PORT", std::to_string(broker.Port())}});
        // Customer id and host are written again under the second context, so that the password
        // alone differs from a connect that works.
        SettingsHelper::AddSetting(C::CLIENT_CUSTOMER_ID, std::int32_t{7}, false);
        SettingsHelper::SaveLocalStorageValue(C::SETTING_RABBIT_MQ_HOST_KEY, std::string("127.0.0.1"));
        EXPECT_FALSE(RabbitMQHelper::ConnectToRabbitMQ());
        EXPECT_TRUE(Logged("the broker refused the login"));
        // The refusal is logged without the password that was tried.
        EXPECT_FALSE(Logged("wrongpw"));
    }
}

TEST(RabbitMQAddress, TheLocalServerIsTheBrokerWhenItAnswers) {
    TestAppContext context;
    fakecms::FakeCmsServer localServer;
    HttpHelper::TransportLimits limits;
    // Keeps the step with the absent server from waiting for a longer probe.
    limits.probeTimeout = 300ms;
    HttpHelper::ScopedTransportLimits shortProbe{limits};
    SettingsHelper::SaveLocalStorageValue(C::SETTING_RABBIT_MQ_HOST_KEY, std::string("broker.example"));

    EXPECT_EQ(RabbitMQHelper::GetRabbitUri(), "amqp://broker.example");
    EXPECT_FALSE(RabbitMQHelper::IsLocalServerDisconnected());

    // The setting holds host and port, but only the host goes into the broker address.
    SettingsHelper::AddSetting(C::SETTING_LOCAL_SERVER_IP_KEY, localServer.HostAndPort(), true);
    EXPECT_EQ(RabbitMQHelper::GetRabbitUri(), "amqp://127.0.0.1");
    EXPECT_FALSE(RabbitMQHelper::IsLocalServerDisconnected());

    localServer.SetAway(true);
    EXPECT_EQ(RabbitMQHelper::GetRabbitUri(), "amqp://broker.example");
    // Falling back to the configured host counts as a disconnect only when a local server is set
    // and does not answer; with none set, as at the start, it does not.
    EXPECT_TRUE(RabbitMQHelper::IsLocalServerDisconnected());
}

}  // namespace
}  // namespace lumora::testing

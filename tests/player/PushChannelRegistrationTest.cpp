/*
 * Drives MainPageLogic::InitPushNotification against a fake push service and a fake CMS server,
 * and checks when the channel address is sent, confirmed or retried. The fixture stores the
 * settings, installs the fakes and navigates to the page; a test then chooses the server's answer,
 * calls Init and counts the requests to /push/v2/device. An echo of the address counts as
 * confirmation, while a different text or an absent push service leaves a retry timer running.
 * Time is moved by the fixture's dispatcher, so the 180 seconds pass through AdvanceBy, and Settle
 * has to run before results are read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "control/RemoteCommandHandler.h"
#include "fakecms/FakeCmsServer.h"
#include "foundation/LumConstants.h"
#include "foundation/NetworkState.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "platform/PushChannel.h"
#include "player/MainPageLogic.h"
#include "player/PlaybackFixture.h"

namespace lumora::testing {
namespace {

using C = LumConstants;
using namespace std::chrono_literals;

class FixedChannel final : public platform::PushChannel {
public:
    explicit FixedChannel(std::string uri) : uri_(std::move(uri)) {}
    std::string Uri() const override { return uri_; }

private:
    std::string uri_;
};

// The platform's push service: a new channel object with the same address at every request.
class FakePushService final : public platform::PushNotificationChannelManager {
public:
    platform::Task<std::shared_ptr<platform::PushChannel>> CreatePushNotificationChannelForApplicationAsync() override {
        ++requests;
        auto channel = std::make_shared<FixedChannel>(uri);
        // Keeping each channel lets a test raise a notification on an older one after the page has
        // moved to a newer one.
        channels.push_back(channel);
        co_return channel;
    }
    std::string uri = "https://push.example/up/1";
    int requests = 0;
    std::vector<std::shared_ptr<FixedChannel>> channels;
};

class PageHost final : public IMainPageHost {
public:
    void NavigateToOnboarding() override {}
};

class PushChannelRegistrationTest : public PlaybackFixture {
protected:
    // Settings, push service and command handler are in place before the page is navigated to, so
    // the page finds them from its first step on.
    PushChannelRegistrationTest() {
        server.SetCurrentToken("device-token");
        SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, server.BaseUrl());
        SettingsHelper::SaveLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN, std::string("device-token"));
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{101});
        SettingsHelper::AddSetting(C::CLIENT_CUSTOMER_ID, std::int32_t{7}, false);
        SettingsHelper::AddSetting(C::CLIENT_GENERATED_DEVICE_IDENTIFIER, std::string("TESTDEVICE01"), false);
        platform::PushNotificationChannelManager::Install(service);
        RemoteCommandHandler::Install(std::make_shared<RemoteCommandHandler>());
        page->OnNavigatedTo();
    }
    // Undoes the setup while the members still exist: the page is left first, then the services
    // are taken away, and Settle runs the remaining work before server and page are destroyed.
    ~PushChannelRegistrationTest() override {
        page->OnNavigatedFrom();
        platform::PushNotificationChannelManager::Install(nullptr);
        RemoteCommandHandler::Install(nullptr);
        Settle();
    }

    // The server confirms the address it received, or answers with another text.
    void AnswerRegistration(std::optional<std::string> answer = std::nullopt) {
        // A second call replaces the first answer, which lets a test turn a refusal into a
        // confirmation between two attempts. The optional is captured by value because the handler
        // runs after this method has returned.
        server.Handle(
            "PUT", "/push/v2/device",
            [answer](const fakecms::RecordedRequest& request) {
                const json::Json body = json::Json::parse(request.body);
                return fakecms::Reply::Json(fakecms::Reply::Envelope(answer.value_or(body["pushRegsitrationId"].get<std::string>())));
            },
            fakecms::Access::Device);
    }

    void Init() {
        // The task stays in a local variable so that it lives until Settle has driven the
        // registration through.
        platform::Task<void> init = page->InitPushNotification();
        Settle();
    }

    std::size_t Registrations() const { return server.RequestsTo("/push/v2/device").size(); }

    // Declared before the page and thus destroyed after it.
    fakecms::FakeCmsServer server;
    ScopedNetworkState network{std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{})};
    std::shared_ptr<FakePushService> service = std::make_shared<FakePushService>();
    std::shared_ptr<MainPageLogic> page =
        std::make_shared<MainPageLogic>(root, std::make_shared<PageHost>(), std::make_shared<ILayoutScheduleHost>());
};

TEST_F(PushChannelRegistrationTest, TheChannelAddressIsRegisteredWithTheDeviceHeaders) {
    AnswerRegistration();
    Init();
    ASSERT_EQ(Registrations(), 1u);
    const fakecms::RecordedRequest request = server.RequestsTo("/push/v2/device").front();
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.target, "/push/v2/device");
    EXPECT_EQ(request.body, R"({"pushRegsitrationId":"https://push.example/up/1"})");
    std::vector<std::string> names;
    for (const auto& [name, value] : request.headers)
        if (name == "customerId" || name == "deviceId" || name == "ClientGeneratedDeviceIdentifier" || name == "Authorization")
            names.push_back(name + "=" + value);
    // The fake server keeps headers by name, not in the order sent.
    std::ranges::sort(names);
    // Sorting is by character code, so names with a capital first letter come before customerId
    // and deviceId.
    EXPECT_EQ(names, (std::vector<std::string>{"Authorization=Bearer device-token",
                                               "ClientGeneratedDeviceIdentifier=TESTDEVICE01", "customerId=7",
                                               "deviceId=101"}));
    EXPECT_EQ(page->pushChannel(), service->channels.back());
    // After a confirmed registration either state is accepted: a timer that was not created, or
    // one that is stopped.
    ASSERT_TRUE(page->timerPushRegistration() == nullptr || !page->timerPushRegistration()->IsEnabled());
}

TEST_F(PushChannelRegistrationTest, AnUnconfirmedAddressIsRetriedEvery180SecondsWhileTheChannelIsListenedOn) {
    // The answer differs from the sent address in letter case alone, so this also fixes that the
    // comparison is case-sensitive.
    AnswerRegistration("HTTPS://PUSH.EXAMPLE/UP/1");
    Init();
    ASSERT_NE(page->timerPushRegistration(), nullptr);
    EXPECT_TRUE(page->timerPushRegistration()->IsEnabled());
    EXPECT_EQ(page->pushChannel(), service->channels.back());

    // One second short of the interval there must still be the first request alone; the next
    // second reaches 180 and triggers the second.
    dispatcher.AdvanceBy(179s);
    Settle();
    EXPECT_EQ(Registrations(), 1u);
    // The confirming answer has to be in place before the tick, so that the retry succeeds and
    // stops the timer.
    AnswerRegistration();
    dispatcher.AdvanceBy(1s);
    Settle();
    EXPECT_EQ(Registrations(), 2u);
    EXPECT_FALSE(page->timerPushRegistration()->IsEnabled());

    // The handler moved to the newest channel: the older one no longer reaches the page.
    ASSERT_EQ(service->channels.size(), 2u);
    SettingsHelper::SaveLocalStorageValue(C::SETTING_ALLOWED_PUSH_TO_VISIBLE, false);
    service->channels.front()->RaisePushNotificationReceived(R"({"pushId":8,"deviceId":101})");
    Settle();
    EXPECT_FALSE(logs->Contains("Push received"));
}

TEST_F(PushChannelRegistrationTest, AmqpOnlyAsksForNoChannel) {
    AnswerRegistration();
    SettingsHelper::SaveLocalStorageValue(C::SETTING_RABBIT_MQ_ALWAYS, std::string("True"));
    Init();
    EXPECT_EQ(service->requests, 0);
    EXPECT_EQ(Registrations(), 0u);
    EXPECT_EQ(page->timerPushRegistration(), nullptr);
}

TEST_F(PushChannelRegistrationTest, WithoutAPushServiceTheRegistrationIsRetried) {
    // Replaces the fake that the constructor installed. Without a channel there is no address to
    // send, hence no request, yet the timer must run so that a later attempt can succeed.
    platform::PushNotificationChannelManager::Install(nullptr);
    Init();
    EXPECT_EQ(Registrations(), 0u);
    ASSERT_NE(page->timerPushRegistration(), nullptr);
    EXPECT_TRUE(page->timerPushRegistration()->IsEnabled());
}

}  // namespace
}  // namespace lumora::testing

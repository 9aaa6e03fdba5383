/*
 * Connects the page to its two command sources, the RabbitMQ consumer and the platform's push
 * channel, and passes the text from both to HandleCommands. Callbacks post a copy of the text to
 * the dispatcher with a weak pointer to the page, so a message that outlives the page is dropped.
 * The RabbitMQ timer repeats the connect step, while the push timer stops at its tick and is
 * started again by a failed registration. Unsubscribing detaches both sources and leaves the
 * timers as they are.
 */
#include <chrono>
#include <stdexcept>

#include "control/RabbitMQHelper.h"
#include "foundation/BackgroundWork.h"
#include "foundation/BackgroundTaskRegistry.h"
#include "foundation/JsonRecord.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/NetworkUtility.h"
#include "player/App.h"
#include "player/MainPageLogic.h"
#include "server/HttpHelper.h"
#include "server/PushOperations.h"

namespace lumora {
namespace {

constexpr auto RABBIT_RECHECK_INTERVAL = std::chrono::seconds{LumConstants::RABBIT_RECHECK_DURATION};
constexpr auto PUSH_REGISTRATION_RETRY_INTERVAL = std::chrono::seconds{180};

}  // namespace

void MainPageLogic::SubscribeToCommandChannels() {
    // The stored subscription doubles as a flag: a second call adds no second handler, which would
    // run each command twice.
    if (consumerSubscription_) return;
    consumerSubscription_ =
        RabbitMQHelper::ConsumerReceived().Add([dispatcher = &dispatcher_, weak = weak_from_this()](const std::string& body) {
            dispatcher->Post([weak, body] {
                if (const auto self = weak.lock()) self->Consumer_Received(body);
            });
        });
}

void MainPageLogic::UnsubscribeFromCommandChannels() {
    if (consumerSubscription_) RabbitMQHelper::ConsumerReceived().Remove(*consumerSubscription_);
    consumerSubscription_.reset();
    // The channel object is kept, only its handler goes. SubscribeToCommandChannels does not put
    // the handler back; SetUpPushChannel does.
    if (pushChannel_) pushChannel_->SetPushNotificationReceived({});
}

void MainPageLogic::StartRabbitMQCommunication() {
    // Evaluated again at each recheck tick, so a change of these settings takes effect without a
    // restart: the timer goes once neither condition holds, and then only a new call from outside
    // brings it back.
    if (LumUtility::IsRabbitMQOnly() || HttpHelper::GetLocalServerUrl()) {
        BackgroundWork::Start([] { RabbitMQHelper::ConnectToRabbitMQ(); }, "MainPage.StartRabbitMQCommunication");
        SetRabbitRecheckTimer();
    } else if (timerRabbitRecheck_) {
        timerRabbitRecheck_->Stop();
        timerRabbitRecheck_->Tick = nullptr;
        timerRabbitRecheck_.reset();
    }
}

void MainPageLogic::SetRabbitRecheckTimer() {
    if (!timerRabbitRecheck_) {
        timerRabbitRecheck_ = std::make_shared<platform::DispatcherTimer>(dispatcher_);
        timerRabbitRecheck_->SetInterval(RABBIT_RECHECK_INTERVAL);
        timerRabbitRecheck_->Tick = [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->timerRabbitRecheck_Tick();
        };
    }
    timerRabbitRecheck_->Start();
}

void MainPageLogic::timerRabbitRecheck_Tick() { StartRabbitMQCommunication(); }

void MainPageLogic::Consumer_Received(const std::string& body) {
    try {
        const json::Json parsed = json::Json::parse(body, nullptr, false);
        // Valid JSON such as 5 or [1] is refused too, since a command has to be an object.
        if (parsed.is_discarded() || !parsed.is_object()) {
            LogHelper::LogMessage("Rabbit-MQ push has invalid Json: " + body);
            return;
        }
        platform::Task<void> handling = HandleCommands(body, true);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "Rabbit-MQ => MainPage.Consumer_Received");
    }
}

platform::Task<void> MainPageLogic::InitPushNotification() {
    if (LumUtility::IsRabbitMQOnly()) co_return;
    // Set-up is handed to the page and not awaited, so the end of this task does not mean that a
    // channel is registered.
    PostToPage([](MainPageLogic& page) { return page.SetUpPushChannel(); });
}

platform::Task<void> MainPageLogic::SetUpPushChannel() {
    const auto self = shared_from_this();
    try {
        auto [isRegistered, channel] = co_await RegisterForPush();
        if (channel) {
            // A retry can bring a new channel while an earlier one is still held; its handler is
            // cleared first so that one notification is not handled through both.
            if (pushChannel_) pushChannel_->SetPushNotificationReceived({});
            pushChannel_ = std::move(channel);
            pushChannel_->SetPushNotificationReceived(
                [dispatcher = &dispatcher_, weak = weak_from_this()](const std::string& content) {
                    // Raised at once and regardless of visibility, before the posted page handler
                    // applies its own check.
                    BackgroundTaskRegistry::Current().PushNotificationReceived.Invoke(content);
                    dispatcher->Post([weak, content] {
                        if (const auto page = weak.lock()) page->Channel_PushNotificationReceived(content);
                    });
                });
            // A channel that came without a confirmed registration is still listened to while the
            // retry is pending.
            if (!isRegistered) SetPushRetryTimer();
        } else {
            SetPushRetryTimer();
        }
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.InitPushNotificationsAsync");
        SetPushRetryTimer();
    }
}

// The two results are independent: if the server call throws after the channel was created, the
// catch leaves isRegistered false and the channel is still returned. Without a manager or internet
// the result is false and null.
platform::Task<std::pair<bool, std::shared_ptr<platform::PushChannel>>> MainPageLogic::RegisterForPush() {
    const auto self = shared_from_this();
    bool isRegistered = false;
    std::shared_ptr<platform::PushChannel> channel;
    try {
        const auto manager = platform::PushNotificationChannelManager::Current();
        if (manager && NetworkUtility::IsInternetAvailable()) {
            channel = co_await manager->CreatePushNotificationChannelForApplicationAsync();
            const std::string uri = channel ? channel->Uri() : std::string{};
            if (!LumUtility::IsBlankText(uri)) {
                // The reference capture relies on uri staying in this coroutine's frame until the
                // awaited pool work ends.
                auto registerUri = [&uri] { return APIHelper::RegisterChannelURI(uri); };
                const std::optional<LumPushRegistration> answer = co_await platform::RunOnPool(registerUri);
                // Registration counts only when the server answers with the very URI that was
                // sent; no answer, an empty result or another URI means a retry.
                isRegistered = answer && answer->result && *answer->result == uri;
            }
        }
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.RegisterForPush");
    }
    co_return std::pair{isRegistered, channel};
}

void MainPageLogic::SetPushRetryTimer() {
    if (!timerPushRegistration_) {
        timerPushRegistration_ = std::make_shared<platform::DispatcherTimer>(dispatcher_);
        timerPushRegistration_->SetInterval(PUSH_REGISTRATION_RETRY_INTERVAL);
        timerPushRegistration_->Tick = [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->timerPushRegistration_Tick();
        };
    }
    timerPushRegistration_->Start();
}

void MainPageLogic::timerPushRegistration_Tick() {
    // Makes the timer fire once per failed attempt: without the stop it would register again every
    // 180 seconds even after success.
    timerPushRegistration_->Stop();
    platform::Task<void> init = InitPushNotification();
}

void MainPageLogic::Channel_PushNotificationReceived(const std::string& content) {
    try {
        if (!App::IsAppVisible()) return;
        platform::Task<void> handling = HandleCommands(content, false);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.Channel_PushNotificationReceived");
    }
}

}  // namespace lumora

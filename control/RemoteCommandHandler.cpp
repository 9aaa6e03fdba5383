/*
 * Takes one command message from its JSON text to the final acknowledgement, as a coroutine that
 * gives up the UI thread at each wait. HandleCommands parses and filters the text, enters the
 * command in the in-progress list, lets WaitInQueue hold it behind earlier queued commands, runs
 * the caller's processor and removes the entry again. The list and the remembered message ids have
 * no lock; they hold together because they are touched on one thread and just between suspensions.
 * The handler must be owned by a shared_ptr, since its coroutines keep it alive through
 * shared_from_this.
 */
#include "control/RemoteCommandHandler.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityUi.h"
#include "foundation/SettingsHelper.h"
#include "server/PushOperations.h"

namespace lumora {
namespace {

using C = LumConstants;

constexpr auto QUEUE_POLL_INTERVAL = std::chrono::milliseconds{100};
constexpr auto QUEUE_SETTLE_TIME = std::chrono::milliseconds{1000};
// How many message ids are remembered against a second copy of the same message.
constexpr std::size_t REMEMBERED_MESSAGE_IDS = 1024;

std::shared_ptr<RemoteCommandHandler>& Installed() {
    static std::shared_ptr<RemoteCommandHandler> handler;
    return handler;
}

// Strict on purpose: a waiting command is already in the list itself, and with "<=" it would wait
// for its own entry forever. Without both send times there is no order and the result is false.
bool SentBefore(const LumCommandNotification& earlier, const LumCommandNotification& later) {
    return earlier.timeOfSendingPush && later.timeOfSendingPush && *earlier.timeOfSendingPush < *later.timeOfSendingPush;
}

}  // namespace

// Creates the handler on first use, and again after Install was given an empty pointer.
std::shared_ptr<RemoteCommandHandler> RemoteCommandHandler::Current() {
    if (!Installed()) Installed() = std::make_shared<RemoteCommandHandler>();
    return Installed();
}

void RemoteCommandHandler::Install(std::shared_ptr<RemoteCommandHandler> handler) { Installed() = std::move(handler); }

bool RemoteCommandHandler::IsAwaitablePush(std::int32_t pushId) {
    switch (pushId) {
        case 1: case 5: case 6: case 9: case 10: case 12: case 22: return true;
        default: return false;
    }
}

bool RemoteCommandHandler::IsNotificationAlive(const LumCommandNotification& notification) {
    if (!notification.expiryInMilliseconds || !notification.timeOfSendingPush) return true;
    // The limit itself still counts as alive: sent at 12:00:00 with 60000 ms, a command is
    // accepted up to and including 12:01:00 server time.
    const platform::LocalTime expiry = LumExtensions::ToDateTime(*notification.timeOfSendingPush) +
                                       std::chrono::milliseconds{*notification.expiryInMilliseconds};
    return LumExtensions::ServerNow() <= expiry;
}

platform::Task<void> RemoteCommandHandler::WaitInQueue(const LumCommandNotification& notification) {
    // Keeps the handler, and with it the list the lambda reads, alive across the delays even if
    // Install replaces it meanwhile.
    const auto self = shared_from_this();
    bool waited = false;
    auto isEarlierQueuedInProgress = [this, &notification] {
        return std::ranges::any_of(currentlyProgressCommandList_, [&notification](const InProgress& entry) {
            return IsAwaitablePush(entry.notification.pushId) && SentBefore(entry.notification, notification);
        });
    };
    // The list is searched afresh after each delay, because entries come and go while this
    // coroutine is suspended.
    while (isEarlierQueuedInProgress()) {
        waited = true;
        co_await platform::Delay(QUEUE_POLL_INTERVAL);
    }
    if (waited) co_await platform::Delay(QUEUE_SETTLE_TIME);
}

bool RemoteCommandHandler::TakeUpMessageId(std::int32_t messageId) {
    if (!knownMessageIds_.insert(messageId).second) return false;
    recentMessageIds_.push_back(messageId);
    // The set answers the lookup and the deque keeps the age, so both must hold the same ids. The
    // 1025th id pushes out the first one, which would then be accepted again.
    if (recentMessageIds_.size() > REMEMBERED_MESSAGE_IDS) {
        knownMessageIds_.erase(recentMessageIds_.front());
        recentMessageIds_.pop_front();
    }
    return true;
}

platform::Task<void> RemoteCommandHandler::Acknowledge(const LumCommandNotification& notification,
                                                       std::int32_t command, const char* acknowledgement) {
    auto send = [&notification, command, acknowledgement] {
        APIHelper::NotificationsAcknowledged(notification.messageId.value_or(0), notification.deviceId, command,
                                             acknowledgement);
    };
    try {
        // The lambda refers to the caller's notification, which stays valid because the caller
        // awaits this task. A failed acknowledgement is logged and does not stop the command.
        co_await platform::RunOnPool(send);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "APIHelper.NotificationsAcknowledged");
    }
}

platform::Task<void> RemoteCommandHandler::HandleCommands(std::string notificationJson, bool isRabbitMQ,
                                                          CommandProcessor process) {
    const auto self = shared_from_this();
    std::optional<LumCommandNotification> notification;
    std::int32_t command = 0;
    bool outcome = false;
    std::optional<std::uint64_t> sequence;
    try {
        notification = ParseCommandNotification(notificationJson);
        if (!notification) throw std::invalid_argument("the text is not a command message");
        const std::int32_t ownDeviceId = LumUtility::GetServerDeviceId();
        // Checked before the message id is remembered, so messages for other devices take no room
        // among the remembered ids.
        if (notification->deviceId != ownDeviceId) {
            // The exchange fans out to every device of the customer: an acknowledgement under the
            // other device's id could overwrite that device's own one.
            LogHelper::LogMessage("Command for device " + std::to_string(notification->deviceId) +
                                  " ignored; this device is " + std::to_string(ownDeviceId));
            co_return;
        }
        const std::int32_t messageId = notification->messageId.value_or(0);
        // The id is taken up before the first suspension, so a copy from the other channel is
        // caught even while this one is still running. An id that is missing or not positive is
        // neither filtered nor acknowledged.
        if (messageId > 0 && !TakeUpMessageId(messageId)) {
            LogHelper::LogMessage("Command message " + std::to_string(messageId) + " arrived again; ignored");
            co_return;
        }
        const std::string prefix = isRabbitMQ ? "Rabbit-MQ push received " : "Push received ";
        if (platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::SETTING_ALLOWED_PUSH_TO_VISIBLE)))
            LumUtility::ShowToast(prefix, notificationJson);
        LogHelper::LogMessage(prefix + notificationJson);
        // An expired command skips everything up to the end and is answered "NOT_DONE" with
        // command 0, without a "RECEIVED" before it.
        if (IsNotificationAlive(*notification)) {
            command = notification->pushId;
            if (messageId > 0) co_await Acknowledge(*notification, command, "RECEIVED");
            const bool queued = IsAwaitablePush(command);
            // Commands outside the queue are dropped while one with the same pushId is in
            // progress; queued ones wait instead. No suspension lies between this check and the
            // push_back below, so two equal commands cannot both pass.
            const bool duplicate =
                !queued && std::ranges::any_of(currentlyProgressCommandList_, [command](const InProgress& entry) {
                    return entry.notification.pushId == command;
                });
            if (!duplicate) {
                sequence = nextSequence_++;
                currentlyProgressCommandList_.push_back({*sequence, *notification});
                // The entry is listed before the wait, so that commands sent later already see
                // this one and stay behind it.
                if (queued) co_await WaitInQueue(*notification);
                if (notification->instantAppUpgrade)
                    SettingsHelper::SaveLocalStorageValue(C::SETTING_INSTANT_APP_UPGRADE,
                                                          std::string(*notification->instantAppUpgrade ? "True" : "False"));
                outcome = co_await process(*notification);
            }
        }
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.HandleCommands");
    }
    // Reached after an exception too; an entry left behind would block later queued commands or
    // make its pushId look like a duplicate for good. The sequence identifies the entry, as
    // several queued commands may share a pushId.
    if (sequence) {
        std::erase_if(currentlyProgressCommandList_, [&sequence](const InProgress& entry) { return entry.sequence == *sequence; });
    }
    if (notification && notification->messageId.value_or(0) > 0)
        co_await Acknowledge(*notification, command, outcome ? "DONE" : "NOT_DONE");
}

}  // namespace lumora

#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/LumCommandNotification.h"
#include "platform/Task.h"

namespace lumora {

// Carries out one command message; true when it was done.
using CommandProcessor = std::function<platform::Task<bool>(const LumCommandNotification&)>;

// The intake of remote commands from both channels: the device and expiry checks, the
// acknowledgements, the filter of duplicates, the order of the commands that must not overlap, and
// the hand-over to whoever carries the command out. One per process (Current()), so that a message
// that arrives over both channels is carried out once. UI thread only.
class RemoteCommandHandler : public std::enable_shared_from_this<RemoteCommandHandler> {
public:
    struct InProgress {
        std::uint64_t sequence = 0;
        LumCommandNotification notification;
    };

    static std::shared_ptr<RemoteCommandHandler> Current();
    // Replaces the process's handler (tests start each case from a fresh one).
    static void Install(std::shared_ptr<RemoteCommandHandler> handler);

    // Takes up one message text: acknowledges it "RECEIVED", runs process when it may, and
    // acknowledges "DONE" or "NOT_DONE". A message for another device, or one whose message id was
    // already taken up, is only logged.
    platform::Task<void> HandleCommands(std::string notificationJson, bool isRabbitMQ, CommandProcessor process);

    // The commands that never run alongside each other: 1, 5, 6, 9, 10, 12 and 22.
    static bool IsAwaitablePush(std::int32_t pushId);
    // False once server now is past timeOfSendingPush + expiryInMilliseconds (both present).
    static bool IsNotificationAlive(const LumCommandNotification& notification);
    // Waits while a queued command sent earlier than this one is in progress (every 100 ms), then
    // 1000 ms more when it waited at all.
    platform::Task<void> WaitInQueue(const LumCommandNotification& notification);

    const std::vector<InProgress>& currentlyProgressCommandList() const { return currentlyProgressCommandList_; }

private:
    // False when the message id was taken up before; remembers it otherwise.
    bool TakeUpMessageId(std::int32_t messageId);
    static platform::Task<void> Acknowledge(const LumCommandNotification& notification, std::int32_t command,
                                            const char* acknowledgement);

    std::vector<InProgress> currentlyProgressCommandList_;
    std::uint64_t nextSequence_ = 1;
    std::deque<std::int32_t> recentMessageIds_;
    std::set<std::int32_t> knownMessageIds_;
};

}  // namespace lumora

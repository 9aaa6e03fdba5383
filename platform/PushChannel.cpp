/*
 * Keeps a channel's single handler under a mutex and the process-wide manager in an atomic shared
 * pointer, so either can be replaced while another thread reads it.
 */
#include "platform/PushChannel.h"

#include <atomic>

namespace lumora::platform {
namespace {
std::atomic<std::shared_ptr<PushNotificationChannelManager>> installed;
}  // namespace

void PushChannel::SetPushNotificationReceived(NotificationHandler handler) {
    const std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void PushChannel::RaisePushNotificationReceived(const std::string& content) const {
    // Copied out so that the handler runs unlocked and may replace itself without a deadlock.
    NotificationHandler handler;
    {
        const std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (handler) handler(content);
}

std::shared_ptr<PushNotificationChannelManager> PushNotificationChannelManager::Current() { return installed.load(); }

void PushNotificationChannelManager::Install(std::shared_ptr<PushNotificationChannelManager> manager) {
    installed.store(std::move(manager));
}

}  // namespace lumora::platform

#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Task.h"

namespace lumora::platform {

// A push channel of the application as the platform's push service gives it: the address to
// which the server sends pushes, and the raw notifications that arrive on it.
class PushChannel {
public:
    using NotificationHandler = std::function<void(const std::string& content)>;

    virtual ~PushChannel() = default;

    virtual std::string Uri() const = 0;

    // The one handler of raw notifications, called on the platform's thread; an empty one detaches.
    void SetPushNotificationReceived(NotificationHandler handler);
    // Hands a raw notification to the handler (the platform's side).
    void RaisePushNotificationReceived(const std::string& content) const;

private:
    mutable std::mutex mutex_;
    NotificationHandler handler_;
};

// The platform's push service. None is installed where the platform has none.
class PushNotificationChannelManager {
public:
    virtual ~PushNotificationChannelManager() = default;

    // A channel for the application, resumed on the dispatcher; none when the service cannot give one.
    virtual Task<std::shared_ptr<PushChannel>> CreatePushNotificationChannelForApplicationAsync() = 0;

    static std::shared_ptr<PushNotificationChannelManager> Current();
    static void Install(std::shared_ptr<PushNotificationChannelManager> manager);
};

}  // namespace lumora::platform

#pragma once

#include <QDBusConnection>
#include <memory>

#include "platform/DisplayRequest.h"

namespace lumora::platform {

// Keeps the display on by inhibiting the session's screensaver over D-Bus (org.freedesktop.ScreenSaver).
// Without a bus or without that service it does nothing and says so in one log line. The calls
// do not wait: a release that comes before the service has answered is carried out on the answer.
class DBusDisplayRequest final : public DisplayRequest {
public:
    // On the session bus.
    DBusDisplayRequest();
    explicit DBusDisplayRequest(const QDBusConnection& bus);
    ~DBusDisplayRequest() override;
    DBusDisplayRequest(const DBusDisplayRequest&) = delete;
    DBusDisplayRequest& operator=(const DBusDisplayRequest&) = delete;

private:
    class Inhibition;
    void KeepDisplayOn() override;
    void LetDisplaySleep() override;

    std::shared_ptr<Inhibition> inhibition_;
};

}  // namespace lumora::platform

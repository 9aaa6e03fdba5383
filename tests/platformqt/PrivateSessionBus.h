#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

#include "support/TempFolder.h"

namespace lumora::testing {

// A dbus-daemon of its own, with a session bus's policy and no activatable services, for the
// object's lifetime.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const QString& Address() const { return address_; }
    // A connection of its own to the bus, closed with the bus.
    QDBusConnection Connect(const QString& name);

private:
    TempFolder folder_;
    QProcess daemon_;
    QString address_;
    QStringList connections_;
};

}  // namespace lumora::testing

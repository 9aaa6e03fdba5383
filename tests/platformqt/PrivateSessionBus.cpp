/*
 * Writes a bus configuration into a temporary folder, starts dbus-daemon on it and takes the
 * address from the daemon's first line of output. Connections are opened to that address. Teardown
 * closes them first and then ends the daemon, before the folder member goes.
 */
#include "PrivateSessionBus.h"

#include <fstream>
#include <stdexcept>

namespace lumora::testing {

namespace {
constexpr int kWaitMilliseconds = 10000;
constexpr const char* kConfiguration = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@FOLDER@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}  // namespace

PrivateSessionBus::PrivateSessionBus() {
    std::string configuration = kConfiguration;
    // 8 is the length of the placeholder.
    configuration.replace(configuration.find("@FOLDER@"), 8, folder_.Path().string());
    const auto configurationFile = folder_.Path() / "bus.conf";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // daemon reads it.
    std::ofstream(configurationFile) << configuration;
    // Without forking, the daemon stays the direct child, which the destructor can kill.
    daemon_.start("dbus-daemon", {"--config-file=" + QString::fromStdString(configurationFile.string()), "--print-address", "--nofork"});
    if (!daemon_.waitForReadyRead(kWaitMilliseconds)) throw std::runtime_error("dbus-daemon did not start");
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus() {
    for (const auto& name : connections_) QDBusConnection::disconnectFromBus(name);
    daemon_.kill();
    daemon_.waitForFinished(kWaitMilliseconds);
}

QDBusConnection PrivateSessionBus::Connect(const QString& name) {
    // Connection names are shared across the process, and Qt returns the existing connection for a
    // known one. The address keeps "player" on one bus apart from "player" on the next.
    const QString uniqueName = name + "@" + address_;
    connections_.append(uniqueName);
    return QDBusConnection::connectToBus(address_, uniqueName);
}

}  // namespace lumora::testing

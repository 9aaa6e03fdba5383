/*
 * Acts as the UDisks2 object manager from a map of block devices: a listing is answered from the
 * map, and a change to it is followed by a signal. The map changes before the signal is sent, so a
 * listing requested in response already agrees with it. Calls arrive in one message handler
 * because the path is registered as a virtual object, without slots.
 */
#include "FakeUDisks.h"

#include <QDBusMessage>
#include <QDBusMetaType>

namespace lumora::testing {

namespace {
const QString kManagerPath = "/org/freedesktop/UDisks2";
const QString kObjectManager = "org.freedesktop.DBus.ObjectManager";
}  // namespace

// QtDBus can marshal these nested maps only once their types are registered. The static signal
// sender depends on it too, so an instance must have been made before it is used.
FakeUDisks::FakeUDisks(QDBusConnection bus) : bus_(std::move(bus)) {
    qDBusRegisterMetaType<InterfaceProperties>();
    qDBusRegisterMetaType<ManagedObjects>();
}

// The connection can outlive this object, so the path is given up before a call could reach it.
FakeUDisks::~FakeUDisks() { bus_.unregisterObject(kManagerPath); }

bool FakeUDisks::Serve() {
    return bus_.registerVirtualObject(kManagerPath, this) && bus_.registerService("org.freedesktop.UDisks2");
}

QString FakeUDisks::PathOf(const QString& name) { return "/org/freedesktop/UDisks2/block_devices/" + name; }

FakeUDisks::InterfaceProperties FakeUDisks::BlockInterfaces(bool isSystemDevice, bool hasFilesystem) {
    InterfaceProperties interfaces;
    interfaces["org.freedesktop.UDisks2.Block"] = QVariantMap{{"HintSystem", isSystemDevice}, {"HintIgnore", false}};
    // The interface's presence alone marks a filesystem; its properties stay empty.
    if (hasFilesystem) interfaces["org.freedesktop.UDisks2.Filesystem"] = QVariantMap{};
    return interfaces;
}

void FakeUDisks::SendInterfacesAdded(QDBusConnection& bus, const QString& path, const InterfaceProperties& interfaces) {
    QDBusMessage signal = QDBusMessage::createSignal(kManagerPath, kObjectManager, "InterfacesAdded");
    signal << QVariant::fromValue(QDBusObjectPath(path)) << QVariant::fromValue(interfaces);
    bus.send(signal);
}

void FakeUDisks::Plug(const QString& name, bool isSystemDevice, bool hasFilesystem) {
    const InterfaceProperties interfaces = BlockInterfaces(isSystemDevice, hasFilesystem);
    objects_[QDBusObjectPath(PathOf(name))] = interfaces;
    SendInterfacesAdded(bus_, PathOf(name), interfaces);
}

void FakeUDisks::Unplug(const QString& name) {
    // Removes the device and yields its interface names for the signal in one step. For an unknown
    // name the list is empty and the signal is sent all the same.
    const QStringList interfaces = objects_.take(QDBusObjectPath(PathOf(name))).keys();
    QDBusMessage signal = QDBusMessage::createSignal(kManagerPath, kObjectManager, "InterfacesRemoved");
    signal << QVariant::fromValue(QDBusObjectPath(PathOf(name))) << interfaces;
    bus_.send(signal);
}

bool FakeUDisks::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // False tells QtDBus that the message was not handled here.
    if (message.interface() != kObjectManager || message.member() != "GetManagedObjects") return false;
    connection.send(message.createReply(QVariant::fromValue(objects_)));
    return true;
}

QString FakeUDisks::introspect(const QString&) const {
    // The listing's type reads from outside in as object path, interface name, property name and
    // value, which is the nesting of ManagedObjects.
    return R"(<interface name="org.freedesktop.DBus.ObjectManager">)"
           R"(<method name="GetManagedObjects"><arg type="a{oa{sa{sv}}}" direction="out"/></method>)"
           R"(<signal name="InterfacesAdded"><arg type="o"/><arg type="a{sa{sv}}"/></signal>)"
           R"(<signal name="InterfacesRemoved"><arg type="o"/><arg type="as"/></signal>)"
           R"(</interface>)";
}

}  // namespace lumora::testing

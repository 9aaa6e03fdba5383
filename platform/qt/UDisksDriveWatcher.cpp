/*
 * Keeps a small state for each UDisks2 object that has a block device or filesystem interface, and
 * reports when an object becomes or stops being a removable drive. Start subscribes to the
 * service's signals and then asks for the existing objects; both ways lead into Add, while
 * removals go to Remove. Each of these notes whether the object was a drive, changes the state and
 * lets Announce compare. Handlers therefore hear of changes only, however the interfaces are split
 * over messages.
 */
#include "platform/qt/UDisksDriveWatcher.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>

#include "platform/DiagnosticLog.h"

namespace lumora::platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/UDisks2");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");

using ManagedObjects = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

// Nested D-Bus containers arrive inside the variant as a still packed QDBusArgument, which has to
// be streamed into the wanted type; T must match the D-Bus signature.
template <typename T>
T Demarshalled(const QVariant& value) {
    T result;
    value.value<QDBusArgument>() >> result;
    return result;
}
}  // namespace

UDisksDriveWatcher::UDisksDriveWatcher(const QDBusConnection& bus) : bus_(bus) {}

UDisksDriveWatcher::~UDisksDriveWatcher() { Stop(); }

bool UDisksDriveWatcher::IsAvailable(const QDBusConnection& bus) {
    if (!bus.isConnected()) return false;
    const QDBusConnectionInterface* names = bus.interface();
    if (names == nullptr) return false;
    // A service that is not running but can be activated counts too, as the first call to it
    // starts it. A failed query yields false or an empty list, so it reads as not available.
    return names->isServiceRegistered(kService).value() || names->activatableServiceNames().value().contains(kService);
}

void UDisksDriveWatcher::InstallWhereAvailable() {
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!IsAvailable(bus)) {
        WriteDiagnostic("removable drives: no UDisks2 service on the system bus; the mount folders are watched");
        return;
    }
    InstallFactory([bus] { return std::make_unique<UDisksDriveWatcher>(bus); });
}

void UDisksDriveWatcher::Start() {
    if (started_) return;
    started_ = true;
    // Subscribed before the listing is asked for, so an object that appears in between is not
    // missed. One that comes both ways is announced once, because the second Add changes nothing.
    // The slots are named as text, so a renamed slot fails only at run time.
    bus_.connect(kService, kManagerPath, kObjectManager, QStringLiteral("InterfacesAdded"), this,
                 SLOT(OnInterfacesAdded(QDBusMessage)));
    bus_.connect(kService, kManagerPath, kObjectManager, QStringLiteral("InterfacesRemoved"), this,
                 SLOT(OnInterfacesRemoved(QDBusMessage)));
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kManagerPath, kObjectManager, QStringLiteral("GetManagedObjects"));
    // Owned by this watcher, so if it is destroyed before the answer comes, the handler does not
    // run.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusMessage reply = answer->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            WriteDiagnostic("removable drives: UDisks2 did not list its objects: " + reply.errorMessage().toStdString());
            return;
        }
        const auto objects = Demarshalled<ManagedObjects>(reply.arguments().at(0));
        for (auto object = objects.cbegin(); object != objects.cend(); ++object) Add(object.key().path(), object.value());
    });
}

void UDisksDriveWatcher::Stop() {
    if (!started_) return;
    started_ = false;
    bus_.disconnect(kService, kManagerPath, kObjectManager, QStringLiteral("InterfacesAdded"), this,
                    SLOT(OnInterfacesAdded(QDBusMessage)));
    bus_.disconnect(kService, kManagerPath, kObjectManager, QStringLiteral("InterfacesRemoved"), this,
                    SLOT(OnInterfacesRemoved(QDBusMessage)));
}

// The slot takes the whole message and unpacks it by hand: first the object path, then a map from
// interface name to its properties.
void UDisksDriveWatcher::OnInterfacesAdded(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2) return;
    Add(arguments.at(0).value<QDBusObjectPath>().path(), Demarshalled<InterfaceProperties>(arguments.at(1)));
}

void UDisksDriveWatcher::OnInterfacesRemoved(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // Here the second argument is only a list of the interface names that went away.
    if (arguments.size() < 2) return;
    Remove(arguments.at(0).value<QDBusObjectPath>().path(), arguments.at(1).toStringList());
}

void UDisksDriveWatcher::Add(const QString& path, const InterfaceProperties& interfaces) {
    // Leaves before the map is touched, so objects such as jobs get no entry.
    if (!interfaces.contains(kBlock) && !interfaces.contains(kFilesystem)) return;
    BlockState& block = blocks_[path];
    // Must be read before the changes below. For example, a block device with HintSystem false is
    // no drive yet; when its filesystem interface follows, this is false, the new state is true,
    // and Added is called.
    const bool wasDrive = block.IsDrive();
    if (interfaces.contains(kBlock)) {
        block.hasBlock = true;
        const QVariantMap& properties = interfaces[kBlock];
        // A missing HintSystem counts as true, so a device is taken for a drive only when the
        // service says it is no system device.
        block.isSystemDevice = properties.value(QStringLiteral("HintSystem"), true).toBool() ||
                               properties.value(QStringLiteral("HintIgnore"), false).toBool();
    }
    if (interfaces.contains(kFilesystem)) block.hasFilesystem = true;
    Announce(path, wasDrive);
}

void UDisksDriveWatcher::Remove(const QString& path, const QStringList& interfaces) {
    const auto found = blocks_.find(path);
    if (found == blocks_.end()) return;
    const bool wasDrive = found->second.IsDrive();
    if (interfaces.contains(kBlock)) found->second.hasBlock = false;
    if (interfaces.contains(kFilesystem)) found->second.hasFilesystem = false;
    Announce(path, wasDrive);
    // Erased only after Announce, which looks the path up with operator[] and would create the
    // entry again. An object that lost just its filesystem stays, so a later one, as after
    // formatting, makes it a drive again.
    if (!found->second.hasBlock && !found->second.hasFilesystem) blocks_.erase(found);
}

void UDisksDriveWatcher::Announce(const QString& path, bool wasDrive) {
    const bool isDrive = blocks_[path].IsDrive();
    if (isDrive == wasDrive) return;
    const DriveHandler& handler = isDrive ? Added : Removed;
    if (handler) handler(path.toStdString());
}

}  // namespace lumora::platform

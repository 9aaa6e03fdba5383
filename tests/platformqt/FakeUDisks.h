#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>
#include <QVariantMap>

namespace lumora::testing {

// The part of the UDisks2 service a drive watcher uses: its object manager lists block devices and
// tells of those that come and go.
class FakeUDisks final : public QDBusVirtualObject {
    Q_OBJECT
public:
    using InterfaceProperties = QMap<QString, QVariantMap>;
    using ManagedObjects = QMap<QDBusObjectPath, InterfaceProperties>;

    explicit FakeUDisks(QDBusConnection bus);
    ~FakeUDisks() override;

    // Registers on the bus as "org.freedesktop.UDisks2".
    bool Serve();

    // A block device, with a filesystem or without, a system device (a built-in disk) or not; the
    // object manager tells of it once served.
    void Plug(const QString& name, bool isSystemDevice, bool hasFilesystem = true);
    void Unplug(const QString& name);

    static QString PathOf(const QString& name);
    // The signal as the service sends it, for a sender of any connection.
    static void SendInterfacesAdded(QDBusConnection& bus, const QString& path, const InterfaceProperties& interfaces);
    static InterfaceProperties BlockInterfaces(bool isSystemDevice, bool hasFilesystem);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    QDBusConnection bus_;
    ManagedObjects objects_;
};

}  // namespace lumora::testing

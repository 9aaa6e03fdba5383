#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>

#include "platform/RemovableDriveWatcher.h"

namespace lumora::platform {

// Watches the removable drives through the UDisks2 service: a drive is a block device with a
// filesystem that is no system device, known by its object path. The objects present at Start are
// asked for without waiting; the service's signals tell of the others. UI thread.
class UDisksDriveWatcher final : public QObject, public RemovableDriveWatcher {
    Q_OBJECT
public:
    explicit UDisksDriveWatcher(const QDBusConnection& bus);
    ~UDisksDriveWatcher() override;

    // Whether the bus is connected and has, or can start, the UDisks2 service. It waits on the bus.
    static bool IsAvailable(const QDBusConnection& bus);
    // Makes the watchers of this process UDisks2 watchers on the system bus when it has the service.
    static void InstallWhereAvailable();

    void Start() override;
    void Stop() override;

private slots:
    void OnInterfacesAdded(const QDBusMessage& message);
    void OnInterfacesRemoved(const QDBusMessage& message);

private:
    using InterfaceProperties = QMap<QString, QVariantMap>;
    struct BlockState {
        bool hasBlock = false;
        bool isSystemDevice = true;
        bool hasFilesystem = false;
        bool IsDrive() const { return hasBlock && hasFilesystem && !isSystemDevice; }
    };

    void Add(const QString& path, const InterfaceProperties& interfaces);
    void Remove(const QString& path, const QStringList& interfaces);
    void Announce(const QString& path, bool wasDrive);

    QDBusConnection bus_;
    bool started_ = false;
    std::map<QString, BlockState> blocks_;
};

}  // namespace lumora::platform

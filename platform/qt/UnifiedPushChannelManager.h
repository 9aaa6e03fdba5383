#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <memory>

#include "platform/PushChannel.h"

namespace lumora::platform {

class UnifiedPushChannel;

// The push service of the desktop as the UnifiedPush D-Bus protocol describes it: a distributor
// ("org.unifiedpush.Distributor.*" on the session bus) registers the application's connector
// (org.unifiedpush.Connector1 at "/org/unifiedpush/Connector" under the application's bus name),
// hands it an endpoint with NewEndpoint and delivers raw messages with Message. Without a
// distributor it gives no channel and says so in one log line. Calls from any other peer than the
// distributor, or with another token, are ignored. UI thread.
class UnifiedPushChannelManager final : public QObject, protected QDBusContext, public PushNotificationChannelManager {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.unifiedpush.Connector1")

public:
    static constexpr const char* kServiceName = "org.lumora.Player";

    // On the session bus.
    UnifiedPushChannelManager();
    UnifiedPushChannelManager(const QDBusConnection& bus, QString serviceName);
    ~UnifiedPushChannelManager() override;

    // Installs one on the session bus as the process's push service.
    static std::shared_ptr<UnifiedPushChannelManager> Install();

    Task<std::shared_ptr<PushChannel>> CreatePushNotificationChannelForApplicationAsync() override;

public slots:
    void Message(const QString& token, const QByteArray& message, const QString& messageIdentifier);
    void NewEndpoint(const QString& token, const QString& endpoint);
    void Unregistered(const QString& token);

private:
    bool ExportConnector();
    QString FindDistributor() const;
    void ReportUnavailable(const std::string& why);
    // Whether the call being served comes from the distributor and carries our token.
    bool IsFromDistributor(const QString& token) const;

    QDBusConnection bus_;
    QString serviceName_;
    QString token_;
    QString distributorOwner_;
    bool exported_ = false;
    bool reportedUnavailable_ = false;
    std::shared_ptr<UnifiedPushChannel> channel_;
};

}  // namespace lumora::platform

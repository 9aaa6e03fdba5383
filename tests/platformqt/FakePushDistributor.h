#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <string>

namespace lumora::testing {

// A UnifiedPush distributor on a bus: accepts every registration, hands the connector an endpoint
// right after, and pushes raw messages to it on request.
class FakePushDistributor final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.unifiedpush.Distributor1")
public:
    static constexpr const char* kEndpoint = "https://push.example/up/3f2a";

    explicit FakePushDistributor(QDBusConnection bus) : bus_(std::move(bus)) {}

    // Registers on the bus as "org.unifiedpush.Distributor.fake".
    bool Serve();
    // Sends one raw message to the registered connector.
    void Push(const std::string& content);

    int registrations = 0;

public slots:
    QString Register(const QString& serviceName, const QString& token, const QString& description,
                     QString& registrationResultReason);
    void Unregister(const QString& token);

private:
    QDBusConnection bus_;
    QString connector_;
    QString token_;
};

}  // namespace lumora::testing

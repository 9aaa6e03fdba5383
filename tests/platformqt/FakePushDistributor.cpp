/*
 * Plays the distributor's side of UnifiedPush: a registration is accepted at once and followed by
 * a call that delivers the endpoint. The service name and token of the latest registration address
 * what is sent afterwards, so a push needs a registration first.
 */
#include "FakePushDistributor.h"

#include <QDBusMessage>
#include <QTimer>

namespace lumora::testing {

namespace {
const QString kConnectorPath = "/org/unifiedpush/Connector";
const QString kConnectorInterface = "org.unifiedpush.Connector1";
}  // namespace

bool FakePushDistributor::Serve() {
    return bus_.registerObject("/org/unifiedpush/Distributor", this, QDBusConnection::ExportAllSlots) &&
           bus_.registerService("org.unifiedpush.Distributor.fake");
}

QString FakePushDistributor::Register(const QString& serviceName, const QString& token, const QString&,
                                      QString& registrationResultReason) {
    ++registrations;
    connector_ = serviceName;
    token_ = token;
    registrationResultReason.clear();
    // Put off to the event loop so that the reply to the registration leaves before the endpoint
    // does. The timer is dropped if this object is destroyed first.
    QTimer::singleShot(0, this, [this] {
        QDBusMessage call = QDBusMessage::createMethodCall(connector_, kConnectorPath, kConnectorInterface, "NewEndpoint");
        call << token_ << QString(kEndpoint);
        // Does not wait for an answer, since the connector may live in this same thread.
        bus_.call(call, QDBus::NoBlock);
    });
    return "REGISTRATION_SUCCEEDED";
}

void FakePushDistributor::Unregister(const QString&) {}

void FakePushDistributor::Push(const std::string& content) {
    QDBusMessage call = QDBusMessage::createMethodCall(connector_, kConnectorPath, kConnectorInterface, "Message");
    call << token_ << QByteArray::fromStdString(content) << QString("message-1");
    bus_.call(call, QDBus::NoBlock);
}

}  // namespace lumora::testing

/*
 * Registers this process with a push distributor on D-Bus and hands out a channel holding the
 * endpoint it is given. Creating a channel exports the connector object, picks a distributor,
 * calls Register on a pool thread and then waits for the endpoint. The endpoint does not come in
 * the reply: the distributor calls NewEndpoint, which fills the shared channel that the waiting
 * coroutine polls. Message and Unregistered use the same channel, and all three pass through
 * IsFromDistributor first.
 */
#include "platform/qt/UnifiedPushChannelManager.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QUuid>
#include <chrono>
#include <mutex>
#include <utility>

#include "platform/DiagnosticLog.h"

namespace lumora::platform {

namespace {

const QString kDistributorPrefix = "org.unifiedpush.Distributor.";
const QString kDistributorPath = "/org/unifiedpush/Distributor";
const QString kDistributorInterface = "org.unifiedpush.Distributor1";
const QString kConnectorPath = "/org/unifiedpush/Connector";
const QString kRegistrationSucceeded = "REGISTRATION_SUCCEEDED";
constexpr int kCallTimeoutMilliseconds = 10000;
constexpr auto kEndpointWait = std::chrono::seconds{10};
constexpr auto kEndpointPoll = std::chrono::milliseconds{50};

}  // namespace

// The application's registration with the distributor: its endpoint, and its raw messages.
class UnifiedPushChannel final : public PushChannel {
public:
    // Returns a copy made under the lock, so a reader on another thread never sees a half-changed
    // endpoint.
    std::string Uri() const override {
        const std::lock_guard lock(mutex_);
        return endpoint_;
    }
    void SetUri(std::string endpoint) {
        const std::lock_guard lock(mutex_);
        endpoint_ = std::move(endpoint);
    }

private:
    mutable std::mutex mutex_;
    std::string endpoint_;
};

UnifiedPushChannelManager::UnifiedPushChannelManager()
    : UnifiedPushChannelManager(QDBusConnection::sessionBus(), kServiceName) {}

// The token is new for each manager, so calls carrying one from an earlier run do not match.
UnifiedPushChannelManager::UnifiedPushChannelManager(const QDBusConnection& bus, QString serviceName)
    : bus_(bus), serviceName_(std::move(serviceName)), token_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

UnifiedPushChannelManager::~UnifiedPushChannelManager() {
    if (!exported_) return;
    bus_.unregisterObject(kConnectorPath);
    bus_.unregisterService(serviceName_);
}

std::shared_ptr<UnifiedPushChannelManager> UnifiedPushChannelManager::Install() {
    auto manager = std::make_shared<UnifiedPushChannelManager>();
    PushNotificationChannelManager::Install(manager);
    return manager;
}

bool UnifiedPushChannelManager::ExportConnector() {
    if (exported_) return true;
    if (!bus_.isConnected()) {
        ReportUnavailable("there is no session bus");
        return false;
    }
    // The object is registered before the name, so whoever sees the name finds the object there.
    // If either step fails, the object is withdrawn and a later call can try again from the start.
    if (!bus_.registerObject(kConnectorPath, this, QDBusConnection::ExportAllSlots) ||
        !bus_.registerService(serviceName_)) {
        bus_.unregisterObject(kConnectorPath);
        ReportUnavailable("the bus name " + serviceName_.toStdString() + " is taken");
        return false;
    }
    exported_ = true;
    return true;
}

QString UnifiedPushChannelManager::FindDistributor() const {
    const QDBusConnectionInterface* names = bus_.interface();
    if (!names) return {};
    // The filter also keeps names that contain the prefix further in, hence the second check
    // below. Sorting makes the choice independent of the bus's order: of names ending in "a" and
    // "b", "a" is taken.
    QStringList distributors = names->registeredServiceNames().value().filter(kDistributorPrefix);
    distributors.sort();
    for (const QString& name : distributors)
        if (name.startsWith(kDistributorPrefix)) return name;
    return {};
}

// Logs once until a distributor is found, which clears the flag; repeated attempts without one
// stay quiet.
void UnifiedPushChannelManager::ReportUnavailable(const std::string& why) {
    if (reportedUnavailable_) return;
    reportedUnavailable_ = true;
    WriteDiagnostic("no push channel: " + why + "; remote commands come over AMQP alone");
}

Task<std::shared_ptr<PushChannel>> UnifiedPushChannelManager::CreatePushNotificationChannelForApplicationAsync() {
    if (!ExportConnector()) co_return nullptr;
    const QString distributor = FindDistributor();
    if (distributor.isEmpty()) {
        ReportUnavailable("no UnifiedPush distributor on the session bus");
        co_return nullptr;
    }
    reportedUnavailable_ = false;
    // Incoming calls carry the sender's unique bus name, not its well-known one, so the owner is
    // looked up for the comparison. This and the channel must be set before Register, since
    // NewEndpoint may arrive before its reply and would be dropped.
    distributorOwner_ = bus_.interface()->serviceOwner(distributor).value();
    if (!channel_) channel_ = std::make_shared<UnifiedPushChannel>();
    // Works on copies alone because it runs on a pool thread, where the blocking call of up to 10
    // seconds does not hold up the UI thread.
    auto registerConnector = [bus = bus_, distributor, service = serviceName_, token = token_]() mutable {
        QDBusMessage call =
            QDBusMessage::createMethodCall(distributor, kDistributorPath, kDistributorInterface, "Register");
        call << service << token << QString("Lumora remote commands");
        const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMilliseconds);
        if (reply.type() != QDBusMessage::ReplyMessage) return std::pair{false, reply.errorMessage().toStdString()};
        const QList<QVariant> answer = reply.arguments();
        const bool succeeded = !answer.isEmpty() && answer.first().toString() == kRegistrationSucceeded;
        // The second value, if there is one, is the distributor's reason; without it the reason is
        // empty.
        return std::pair{succeeded, answer.size() > 1 ? answer.at(1).toString().toStdString() : std::string{}};
    };
    const auto [succeeded, reason] = co_await RunOnPool(registerConnector);
    if (!succeeded) {
        WriteDiagnostic("the push distributor refused the registration: " + reason);
        co_return nullptr;
    }
    // Up to 10 seconds in steps of 50 ms, so about 200 looks at most. Awaiting instead of sleeping
    // lets NewEndpoint be served meanwhile. A channel that already has its endpoint from an
    // earlier call skips the wait.
    const auto deadline = std::chrono::steady_clock::now() + kEndpointWait;
    while (channel_->Uri().empty() && std::chrono::steady_clock::now() < deadline) co_await Delay(kEndpointPoll);
    if (channel_->Uri().empty()) {
        WriteDiagnostic("the push distributor gave no endpoint");
        co_return nullptr;
    }
    co_return channel_;
}

// A wrong token, or a call before a channel exists, is dropped silently; a right token from
// another sender is logged.
bool UnifiedPushChannelManager::IsFromDistributor(const QString& token) const {
    if (token != token_ || !channel_) return false;
    if (calledFromDBus() && message().service() == distributorOwner_) return true;
    WriteDiagnostic("a push connector call from " + message().service().toStdString() + " was ignored");
    return false;
}

// The parameter hides QDBusContext::message() in here. The payload is passed on as raw bytes, zero
// bytes included.
void UnifiedPushChannelManager::Message(const QString& token, const QByteArray& message, const QString&) {
    if (!IsFromDistributor(token)) return;
    channel_->RaisePushNotificationReceived(message.toStdString());
}

// Changes the existing channel, so holders of it read the new endpoint from Uri without asking for
// another channel.
void UnifiedPushChannelManager::NewEndpoint(const QString& token, const QString& endpoint) {
    if (!IsFromDistributor(token)) return;
    channel_->SetUri(endpoint.toStdString());
}

// Empties the endpoint but keeps the channel object; the next request for a channel registers
// again and waits for a new endpoint.
void UnifiedPushChannelManager::Unregistered(const QString& token) {
    if (!IsFromDistributor(token)) return;
    channel_->SetUri({});
}

}  // namespace lumora::platform

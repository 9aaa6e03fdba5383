#include "platform/qt/DBusDisplayRequest.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <optional>
#include <string>

#include "platform/DiagnosticLog.h"

namespace lumora::platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kReason = QStringLiteral("Showing content");
}  // namespace

// The screensaver inhibition, brought in line with what the request wants. It outlives the request
// while an answer of the service is outstanding, so that a late cookie is still given back.
class DBusDisplayRequest::Inhibition final : public std::enable_shared_from_this<Inhibition> {
public:
    explicit Inhibition(const QDBusConnection& bus) : bus_(bus) {}

    void Want(bool wanted) {
        wanted_ = wanted;
        Sync();
    }

private:
    void Sync() {
        if (pending_) return;
        if (wanted_ && !cookie_) {
            Inhibit();
        } else if (!wanted_ && cookie_) {
            QDBusMessage unInhibit = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
            unInhibit << *cookie_;
            bus_.send(unInhibit);
            cookie_.reset();
        }
    }

    void Inhibit() {
        if (!bus_.isConnected()) {
            ReportUnavailable("there is no session bus");
            return;
        }
        QDBusMessage inhibit = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
        inhibit << QCoreApplication::applicationName() << kReason;
        pending_ = true;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(inhibit));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [self = shared_from_this()](QDBusPendingCallWatcher* answer) {
            answer->deleteLater();
            self->pending_ = false;
            const QDBusPendingReply<uint> reply = *answer;
            if (reply.isError()) {
                self->ReportUnavailable(reply.error().message().toStdString());
                return;
            }
            self->cookie_ = reply.value();
            self->Sync();
        });
    }

    void ReportUnavailable(const std::string& why) {
        if (reportedUnavailable_) return;
        reportedUnavailable_ = true;
        WriteDiagnostic("the display may sleep: cannot inhibit the screensaver (" + why + ")");
    }

    QDBusConnection bus_;
    bool wanted_ = false;
    bool pending_ = false;
    std::optional<uint> cookie_;
    bool reportedUnavailable_ = false;
};

DBusDisplayRequest::DBusDisplayRequest() : DBusDisplayRequest(QDBusConnection::sessionBus()) {}

DBusDisplayRequest::DBusDisplayRequest(const QDBusConnection& bus) : inhibition_(std::make_shared<Inhibition>(bus)) {}

DBusDisplayRequest::~DBusDisplayRequest() { inhibition_->Want(false); }

void DBusDisplayRequest::KeepDisplayOn() { inhibition_->Want(true); }

void DBusDisplayRequest::LetDisplaySleep() { inhibition_->Want(false); }

}  // namespace lumora::platform

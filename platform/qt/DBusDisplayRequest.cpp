/*
 * Turns requests to keep the display on into asynchronous Inhibit and UnInhibit calls, matched by
 * the cookie that the service returns. The public methods only record the latest wish in the
 * shared Inhibition; its Sync compares that wish with the cookie held and sends what is missing.
 * While an Inhibit call is unanswered nothing else is sent, and the answer runs Sync again.
 */
#include "platform/qt/DBusDisplayRequest.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/DiagnosticLog.h"

namespace lumora::platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kReason = QStringLiteral("Showing content");

// A kiosk without a desktop session has no screensaver service: each reason is said once per process,
// not once per page.
std::mutex reportedMutex;
std::set<std::string> reportedReasons;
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
        // A second Inhibit now would yield two cookies with room for one; the wish is already
        // stored and is read again on the answer.
        if (pending_) return;
        if (wanted_ && !cookie_) {
            Inhibit();
        } else if (!wanted_ && cookie_) {
            QDBusMessage unInhibit = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
            unInhibit << *cookie_;
            bus_.send(unInhibit);
            // The release is sent without awaiting a reply, and the cookie is forgotten at once so
            // that it is given back a single time.
            cookie_.reset();
        }
    }

    void Inhibit() {
        if (!bus_.isConnected()) {
            // pending_ is still false here, so the next KeepDisplayOn tries again.
            ReportUnavailable("there is no session bus");
            return;
        }
        QDBusMessage inhibit = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
        inhibit << QCoreApplication::applicationName() << kReason;
        pending_ = true;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(inhibit));
        // The captured pointer keeps this object alive until the answer, even if the request has
        // been destroyed.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [self = shared_from_this()](QDBusPendingCallWatcher* answer) {
            // The watcher is still emitting its signal, so it must not be deleted directly.
            answer->deleteLater();
            self->pending_ = false;
            const QDBusPendingReply<uint> reply = *answer;
            if (reply.isError()) {
                self->ReportUnavailable(reply.error().message().toStdString());
                // Calling Sync here would repeat the failed call at once, since the wish still
                // stands.
                return;
            }
            self->cookie_ = reply.value();
            // If LetDisplaySleep came before cookie 7 arrived, wanted_ is false by now and this
            // sends UnInhibit with 7.
            self->Sync();
        });
    }

    static void ReportUnavailable(const std::string& why) {
        {
            std::lock_guard lock(reportedMutex);
            if (!reportedReasons.insert(why).second) return;
        }
        WriteDiagnostic("no screensaver to keep off (" + why + "); expected without a desktop session");
    }

    QDBusConnection bus_;
    bool wanted_ = false;
    bool pending_ = false;
    std::optional<uint> cookie_;
};

DBusDisplayRequest::DBusDisplayRequest() : DBusDisplayRequest(QDBusConnection::sessionBus()) {}

// The object must be owned by a shared_ptr, or shared_from_this in Inhibit would throw.
DBusDisplayRequest::DBusDisplayRequest(const QDBusConnection& bus) : inhibition_(std::make_shared<Inhibition>(bus)) {}

DBusDisplayRequest::~DBusDisplayRequest() { inhibition_->Want(false); }

void DBusDisplayRequest::KeepDisplayOn() { inhibition_->Want(true); }

void DBusDisplayRequest::LetDisplaySleep() { inhibition_->Want(false); }

}  // namespace lumora::platform

/*
 * Keeps the latest answer of Qt's network information in three atomics and combines it with the
 * routing-table fallback on each query. A signal from Qt runs Refresh, which maps Qt's values to
 * the program's own, and then raises the status event. Without a backend nothing is connected and
 * the reachability and medium stay Unknown.
 */
#include "foundation/qt/QtNetworkState.h"

#include <QNetworkInformation>

#include "foundation/NetworkUtility.h"

namespace lumora {

namespace {

NetworkServiceAnswer::Reach ReachOf(QNetworkInformation::Reachability reachability) {
    switch (reachability) {
        case QNetworkInformation::Reachability::Disconnected: return NetworkServiceAnswer::Reach::Disconnected;
        case QNetworkInformation::Reachability::Local:
        case QNetworkInformation::Reachability::Site: return NetworkServiceAnswer::Reach::LocalOnly;
        case QNetworkInformation::Reachability::Online: return NetworkServiceAnswer::Reach::Online;
        // Unknown shares the return below with values that match no case.
        case QNetworkInformation::Reachability::Unknown: break;
    }
    return NetworkServiceAnswer::Reach::Unknown;
}

NetworkServiceAnswer::Medium MediumOf(QNetworkInformation::TransportMedium medium) {
    switch (medium) {
        case QNetworkInformation::TransportMedium::Ethernet: return NetworkServiceAnswer::Medium::Ethernet;
        case QNetworkInformation::TransportMedium::WiFi: return NetworkServiceAnswer::Medium::WiFi;
        case QNetworkInformation::TransportMedium::Cellular: return NetworkServiceAnswer::Medium::Cellular;
        case QNetworkInformation::TransportMedium::Bluetooth: return NetworkServiceAnswer::Medium::Bluetooth;
        case QNetworkInformation::TransportMedium::Unknown: break;
    }
    return NetworkServiceAnswer::Medium::Unknown;
}

}  // namespace

QtNetworkState::QtNetworkState() {
    // Leaving here keeps context_ null, which is what HasBackend reports.
    if (!QNetworkInformation::loadDefaultBackend() || QNetworkInformation::instance() == nullptr) return;
    QNetworkInformation* information = QNetworkInformation::instance();
    // The connections are bound to this object, so destroying it with the state disconnects them;
    // otherwise the lambda could run with a dangling this.
    context_ = std::make_unique<QObject>();
    const auto changed = [this] {
        // The values are refreshed before the event is raised, so a handler that asks for the
        // profile sees the new state.
        Refresh();
        NetworkUtility::NetworkStatusChanged().Invoke();
    };
    QObject::connect(information, &QNetworkInformation::reachabilityChanged, context_.get(), changed);
    QObject::connect(information, &QNetworkInformation::isBehindCaptivePortalChanged, context_.get(), changed);
    QObject::connect(information, &QNetworkInformation::transportMediumChanged, context_.get(), changed);
    // The signals report changes only, so the starting values are read here, without raising the
    // event.
    Refresh();
}

QtNetworkState::~QtNetworkState() = default;

void QtNetworkState::Refresh() {
    const QNetworkInformation* information = QNetworkInformation::instance();
    if (information == nullptr) return;
    reachability_ = ReachOf(information->reachability());
    behindCaptivePortal_ = information->isBehindCaptivePortal();
    medium_ = MediumOf(information->transportMedium());
}

std::optional<ConnectionProfile> QtNetworkState::InternetConnectionProfile() const {
    const NetworkServiceAnswer answer{reachability_.load(), behindCaptivePortal_.load(), medium_.load()};
    // A clear "disconnected" from Qt overrules the fallback, even when the routing tables still
    // list a default route.
    if (answer.Reachability == NetworkServiceAnswer::Reach::Disconnected) return std::nullopt;
    return CombineProfile(fallback_.InternetConnectionProfile(), answer);
}

// Qt's answer holds no addresses, so these come from the fallback alone.
std::vector<HostName> QtNetworkState::HostNames() const { return fallback_.HostNames(); }

std::shared_ptr<QtNetworkState> QtNetworkState::Install() {
    auto state = std::make_shared<QtNetworkState>();
    NetworkUtility::InstallState(state);
    return state;
}

}  // namespace lumora

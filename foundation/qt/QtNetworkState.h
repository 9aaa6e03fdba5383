#pragma once

#include <QObject>
#include <atomic>
#include <memory>

#include "foundation/NetworkServiceAnswer.h"
#include "foundation/SystemNetworkState.h"

namespace lumora {

// The network state from Qt's network information (NetworkManager where it runs), completed and,
// where Qt does not answer, replaced by the routing-table fallback. Created on the UI thread; any
// thread may ask. Changes reported by Qt raise NetworkUtility::NetworkStatusChanged.
class QtNetworkState final : public NetworkState {
public:
    QtNetworkState();
    ~QtNetworkState() override;

    std::optional<ConnectionProfile> InternetConnectionProfile() const override;
    std::vector<HostName> HostNames() const override;

    // Whether a Qt backend answers.
    bool HasBackend() const { return context_ != nullptr; }

    // Creates the state and installs it for NetworkUtility.
    static std::shared_ptr<QtNetworkState> Install();

private:
    void Refresh();

    SystemNetworkState fallback_;
    std::unique_ptr<QObject> context_;
    std::atomic<NetworkServiceAnswer::Reach> reachability_{NetworkServiceAnswer::Reach::Unknown};
    std::atomic<bool> behindCaptivePortal_{false};
    std::atomic<NetworkServiceAnswer::Medium> medium_{NetworkServiceAnswer::Medium::Unknown};
};

}  // namespace lumora

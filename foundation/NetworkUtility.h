#pragma once

#include <memory>
#include <string>

#include "foundation/EventHandlerList.h"
#include "foundation/NetworkState.h"

namespace lumora {

// Quick questions about the device's network, answered from the installed network state at the
// moment of the call. Any thread may ask; no answer fails.
class NetworkUtility {
public:
    // A profile exists and its level is not None.
    static bool IsNetworkAvailable();
    // A profile exists and its level is neither None nor LocalAccess.
    static bool IsInternetAvailable();
    // The device's address on the profile's adapter, or "NA".
    static std::string GetIP();
    // The profile's name for wired connections, "Wifi" for any other, or "NA".
    static std::string GetNetworkProfileName();

    // The system's own state (routing table and interfaces) until another one is installed.
    static std::shared_ptr<const NetworkState> CurrentState();
    // Null restores the system's own state.
    static void InstallState(std::shared_ptr<const NetworkState> state);

    // Raised, on the thread that noticed it, when the system reports a change of the network.
    static EventHandlerList<>& NetworkStatusChanged();
};

// Installs a network state for a scope.
class ScopedNetworkState {
public:
    explicit ScopedNetworkState(std::shared_ptr<const NetworkState> state);
    ~ScopedNetworkState();
    ScopedNetworkState(const ScopedNetworkState&) = delete;
    ScopedNetworkState& operator=(const ScopedNetworkState&) = delete;

private:
    std::shared_ptr<const NetworkState> previous_;
};

}  // namespace lumora

#pragma once

#include <optional>

#include "foundation/NetworkState.h"

namespace lumora {

// What the system's network service (NetworkManager and the like) says of the connection.
struct NetworkServiceAnswer {
    enum class Reach { Unknown, Disconnected, LocalOnly, Online };
    enum class Medium { Unknown, Ethernet, WiFi, Cellular, Bluetooth };

    Reach Reachability = Reach::Unknown;
    bool BehindCaptivePortal = false;
    Medium TransportMedium = Medium::Unknown;
};

// The profile when the service answers: its reachability sets the level (no profile when it is
// disconnected, a captive portal gives ConstrainedInternetAccess) and its medium decides whether
// the connection is wired; the fallback's profile gives the adapter and the wired name. An unknown
// reachability leaves the fallback's profile as it is.
std::optional<ConnectionProfile> CombineProfile(std::optional<ConnectionProfile> fallback,
                                                const NetworkServiceAnswer& answer);

}  // namespace lumora

/*
 * Merges the network service's answer into a fallback profile. Reachability is settled first,
 * since it can end the merge with the fallback untouched or with no profile at all. Otherwise the
 * answer sets the level, and its medium replaces the name only where the two disagree.
 */
#include "foundation/NetworkServiceAnswer.h"

#include <string>

namespace lumora {

namespace {

const char* MediumName(NetworkServiceAnswer::Medium medium) {
    switch (medium) {
        case NetworkServiceAnswer::Medium::Ethernet: return "Ethernet";
        case NetworkServiceAnswer::Medium::WiFi: return "Wi-Fi";
        case NetworkServiceAnswer::Medium::Cellular: return "Cellular";
        case NetworkServiceAnswer::Medium::Bluetooth: return "Bluetooth";
        case NetworkServiceAnswer::Medium::Unknown: break;
    }
    return "";
}

// Expects Unknown and Disconnected to be handled by the caller; here they would count as internet
// access.
NetworkConnectivityLevel LevelOf(const NetworkServiceAnswer& answer) {
    if (answer.Reachability == NetworkServiceAnswer::Reach::LocalOnly) return NetworkConnectivityLevel::LocalAccess;
    return answer.BehindCaptivePortal ? NetworkConnectivityLevel::ConstrainedInternetAccess
                                      : NetworkConnectivityLevel::InternetAccess;
}

}  // namespace

std::optional<ConnectionProfile> CombineProfile(std::optional<ConnectionProfile> fallback,
                                                const NetworkServiceAnswer& answer) {
    if (answer.Reachability == NetworkServiceAnswer::Reach::Unknown) return fallback;
    if (answer.Reachability == NetworkServiceAnswer::Reach::Disconnected) return std::nullopt;
    ConnectionProfile profile = fallback.value_or(ConnectionProfile{});
    profile.Level = LevelOf(answer);
    const NetworkServiceAnswer::Medium medium = answer.TransportMedium;
    // A name stays while it agrees with the medium on being wired: "Ethernet 2" becomes "Wi-Fi"
    // for WiFi, but "wlan0" is kept even for Cellular.
    if (medium != NetworkServiceAnswer::Medium::Unknown &&
        (profile.ProfileName.empty() ||
         (medium == NetworkServiceAnswer::Medium::Ethernet) != IsWiredProfileName(profile.ProfileName)))
        profile.ProfileName = MediumName(medium);
    return profile;
}

}  // namespace lumora

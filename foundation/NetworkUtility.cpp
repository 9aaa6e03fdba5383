/*
 * Answers questions about the network from one process-wide state object, which a mutex guards and
 * which is created on first need. Each question fetches the current profile through a helper that
 * turns a failed read into a missing one, so callers handle both alike. A scoped object can swap
 * the state and put the earlier one back when it ends.
 */
#include "foundation/NetworkUtility.h"

#include <mutex>

#include "foundation/LogHelper.h"
#include "foundation/LumExceptions.h"
#include "foundation/SystemNetworkState.h"

namespace lumora {

namespace {

constexpr const char* NOT_AVAILABLE = "NA";
constexpr const char* WIFI = "Wifi";

std::mutex& StateMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const NetworkState>& InstalledState() {
    static std::shared_ptr<const NetworkState> state;
    return state;
}

// The profile, or none when there is none or the state cannot be read (with a log line).
std::optional<ConnectionProfile> CurrentProfile(const char* operation) {
    try {
        // CurrentState is called inside the try, so a failure to create the system state is also
        // logged and gives no profile.
        return NetworkUtility::CurrentState()->InternetConnectionProfile();
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, std::string("NetworkUtility.") + operation);
        return std::nullopt;
    }
}

}  // namespace

bool NetworkUtility::IsNetworkAvailable() {
    const auto profile = CurrentProfile("IsNetworkAvailable");
    if (!profile) return false;
    if (profile->Level == NetworkConnectivityLevel::None) {
        LogHelper::ExceptionLogging(NoInternetException(), "", "");
        return false;
    }
    return true;
}

bool NetworkUtility::IsInternetAvailable() {
    const auto profile = CurrentProfile("IsInternetAvailable");
    if (!profile) return false;
    // ConstrainedInternetAccess passes this test, so a connection behind a captive portal counts
    // as available.
    if (profile->Level == NetworkConnectivityLevel::None || profile->Level == NetworkConnectivityLevel::LocalAccess) {
        LogHelper::ExceptionLogging(NoInternetException(), "", "");
        return false;
    }
    return true;
}

std::string NetworkUtility::GetIP() {
    const auto profile = CurrentProfile("GetIP");
    if (!profile || !profile->AdapterId) return NOT_AVAILABLE;
    try {
        // The profile's adapter id is known to be set here, so an address without one cannot
        // match. The first match in the system's order wins.
        for (const HostName& host : CurrentState()->HostNames())
            if (host.AdapterId == profile->AdapterId) return host.DisplayName;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "NetworkUtility.GetIP");
    }
    return NOT_AVAILABLE;
}

std::string NetworkUtility::GetNetworkProfileName() {
    const auto profile = CurrentProfile("GetNetworkProfileName");
    if (!profile || profile->ProfileName.empty()) return NOT_AVAILABLE;
    if (IsWiredProfileName(profile->ProfileName)) return profile->ProfileName;
    return WIFI;
}

std::shared_ptr<const NetworkState> NetworkUtility::CurrentState() {
    std::lock_guard lock(StateMutex());
    auto& state = InstalledState();
    // Created under the lock, so threads that ask at the same time share one instance. After a
    // null install the next call builds a new one.
    if (!state) state = std::make_shared<SystemNetworkState>();
    // The caller shares ownership, so its state stays alive if another is installed while it is
    // being queried, which happens outside the lock.
    return state;
}

void NetworkUtility::InstallState(std::shared_ptr<const NetworkState> state) {
    std::lock_guard lock(StateMutex());
    InstalledState() = std::move(state);
}

EventHandlerList<>& NetworkUtility::NetworkStatusChanged() {
    static EventHandlerList<> event;
    return event;
}

// Saves the current state before replacing it. Nested scopes must end in reverse order, or an
// inner state would be put back last.
ScopedNetworkState::ScopedNetworkState(std::shared_ptr<const NetworkState> state)
    : previous_(NetworkUtility::CurrentState()) {
    NetworkUtility::InstallState(std::move(state));
}

ScopedNetworkState::~ScopedNetworkState() { NetworkUtility::InstallState(std::move(previous_)); }

}  // namespace lumora

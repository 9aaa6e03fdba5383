/*
 * Keeps one process-wide set of transport limits behind a mutex; readers get a copy, so a later
 * change does not affect them.
 */
#include "server/TransportLimits.h"

#include <mutex>

namespace lumora::HttpHelper {

namespace {

std::mutex& LimitsMutex() {
    static std::mutex mutex;
    return mutex;
}

TransportLimits& Limits() {
    static TransportLimits limits;
    return limits;
}

}  // namespace

TransportLimits CurrentTransportLimits() {
    std::lock_guard lock(LimitsMutex());
    return Limits();
}

ScopedTransportLimits::ScopedTransportLimits(TransportLimits limits) {
    std::lock_guard lock(LimitsMutex());
    // Kept for the destructor, so nested scopes must end in reverse order to restore correctly.
    previous_ = Limits();
    Limits() = std::move(limits);
}

ScopedTransportLimits::~ScopedTransportLimits() {
    std::lock_guard lock(LimitsMutex());
    Limits() = std::move(previous_);
}

}  // namespace lumora::HttpHelper

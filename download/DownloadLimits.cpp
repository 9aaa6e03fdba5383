/*
 * Keeps the limits in one process-wide value behind a mutex; readers get copies, and nested scopes
 * must end in reverse order, because each restores what it found.
 */
#include "download/DownloadLimits.h"

#include <mutex>

namespace lumora {

namespace {

std::mutex limitsMutex;
DownloadLimits limits;

}  // namespace

DownloadLimits CurrentDownloadLimits() {
    std::lock_guard lock(limitsMutex);
    return limits;
}

ScopedDownloadLimits::ScopedDownloadLimits(DownloadLimits replacement) {
    std::lock_guard lock(limitsMutex);
    previous_ = limits;
    limits = replacement;
}

ScopedDownloadLimits::~ScopedDownloadLimits() {
    std::lock_guard lock(limitsMutex);
    limits = previous_;
}

}  // namespace lumora

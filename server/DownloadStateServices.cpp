/*
 * Keeps one process-wide set of download callbacks behind a mutex. Readers get a copy, so they
 * call it without the lock and a later install does not change it.
 */
#include "server/DownloadStateServices.h"

#include <mutex>
#include <utility>

namespace lumora::APIHelper {

namespace {

std::mutex servicesMutex;
DownloadStateServices installedServices;

}  // namespace

void InstallDownloadStateServices(DownloadStateServices services) {
    std::lock_guard lock(servicesMutex);
    installedServices = std::move(services);
}

DownloadStateServices InstalledDownloadStateServices() {
    std::lock_guard lock(servicesMutex);
    return installedServices;
}

}  // namespace lumora::APIHelper

/*
 * Holds the one installed services object behind a mutex; Current hands out a shared owner, so an
 * object in use survives being replaced by Install.
 */
#include "foundation/UiServices.h"

#include <mutex>

namespace lumora {

namespace {

std::mutex& ServicesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<UiServices>& InstalledServices() {
    static std::shared_ptr<UiServices> services;
    return services;
}

}  // namespace

std::shared_ptr<UiServices> UiServices::Current() {
    std::lock_guard lock(ServicesMutex());
    return InstalledServices();
}

void UiServices::Install(std::shared_ptr<UiServices> services) {
    std::lock_guard lock(ServicesMutex());
    InstalledServices() = std::move(services);
}

}  // namespace lumora

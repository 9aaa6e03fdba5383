/*
 * Keeps one process-wide factory for page view models, set and copied under a mutex, and one
 * shared offline-import event.
 */
#include "player/IPageViewModel.h"

#include <mutex>

namespace lumora {

namespace {
std::mutex factoryMutex;
IPageViewModel::Factory installedFactory;
}  // namespace

EventHandlerList<>& IPageViewModel::OfflineDataLoaded() {
    static EventHandlerList<> event;
    return event;
}

void IPageViewModel::InstallFactory(Factory factory) {
    const std::scoped_lock lock(factoryMutex);
    installedFactory = std::move(factory);
}

std::shared_ptr<IPageViewModel> IPageViewModel::Create() {
    Factory factory;
    {
        const std::scoped_lock lock(factoryMutex);
        factory = installedFactory;
    }
    // Runs the copy after the lock is released, so a factory that itself calls InstallFactory or
    // Create does not deadlock.
    return factory ? factory() : nullptr;
}

}  // namespace lumora

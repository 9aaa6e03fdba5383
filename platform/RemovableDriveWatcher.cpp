/*
 * Makes the installed or default watcher, and finds drive changes by comparing each poll's folder
 * list with the one before. The known drives outlive Stop, so a later Start reports only what
 * changed in between.
 */
#include "platform/RemovableDriveWatcher.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "platform/RemovableDrives.h"

namespace lumora::platform {

namespace {
std::mutex factoryMutex;
RemovableDriveWatcher::Factory installedFactory;
}  // namespace

std::unique_ptr<RemovableDriveWatcher> RemovableDriveWatcher::Create() {
    // Copied so that the factory runs without the lock and may call InstallFactory itself.
    Factory factory;
    {
        const std::scoped_lock lock(factoryMutex);
        factory = installedFactory;
    }
    if (factory) return factory();
    return std::make_unique<DriveFolderWatcher>();
}

void RemovableDriveWatcher::InstallFactory(Factory factory) {
    const std::scoped_lock lock(factoryMutex);
    installedFactory = std::move(factory);
}

DriveFolderWatcher::DriveFolderWatcher(Dispatcher& dispatcher) : timer_(dispatcher) {
    timer_.SetInterval(kPollInterval);
    timer_.Tick = [this] { Poll(); };
}

void DriveFolderWatcher::Start() {
    Poll();
    timer_.Start();
}

void DriveFolderWatcher::Stop() { timer_.Stop(); }

void DriveFolderWatcher::Poll() {
    std::set<std::string> now;
    for (const auto& drive : RemovableDrives::List()) now.insert(drive.string());
    std::set<std::string> gone;
    std::set<std::string> come;
    std::ranges::set_difference(drives_, now, std::inserter(gone, gone.end()));
    std::ranges::set_difference(now, drives_, std::inserter(come, come.end()));
    // Stored before the handlers run, but after both comparisons. With {a, b} known and {b, c}
    // found, a is reported removed and then c added.
    drives_ = std::move(now);
    for (const auto& drive : gone)
        if (Removed) Removed(drive);
    for (const auto& drive : come)
        if (Added) Added(drive);
}

}  // namespace lumora::platform

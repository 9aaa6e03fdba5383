#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/DispatcherTimer.h"

namespace lumora::platform {

// Tells of removable drives being attached and removed; the drives present when it starts count
// as attached then. The handlers are set before Start and may be called on any thread.
class RemovableDriveWatcher {
public:
    using DriveHandler = std::function<void(const std::string& driveId)>;

    virtual ~RemovableDriveWatcher() = default;

    virtual void Start() = 0;
    virtual void Stop() = 0;

    DriveHandler Added;
    DriveHandler Removed;

    // The platform's watcher: the one a factory installed makes, else a DriveFolderWatcher.
    using Factory = std::function<std::unique_ptr<RemovableDriveWatcher>()>;
    static std::unique_ptr<RemovableDriveWatcher> Create();
    static void InstallFactory(Factory factory);
};

// Watches the mounted drives (RemovableDrives) by listing them on a dispatcher timer; a drive is
// known by its folder. UI thread.
class DriveFolderWatcher final : public RemovableDriveWatcher {
public:
    static constexpr std::chrono::seconds kPollInterval{2};

    explicit DriveFolderWatcher(Dispatcher& dispatcher = Dispatcher::Current());

    void Start() override;
    void Stop() override;

private:
    void Poll();

    DispatcherTimer timer_;
    std::set<std::string> drives_;
};

}  // namespace lumora::platform

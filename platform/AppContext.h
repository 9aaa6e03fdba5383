#pragma once

#include <memory>

#include "platform/AppPaths.h"
#include "platform/Configuration.h"
#include "platform/SettingsContainer.h"

namespace lumora::platform {

// The process-wide context: folders, the settings container and the configuration.
class AppContext {
public:
    AppContext(AppPaths paths, Configuration configuration);

    const AppPaths& Paths() const { return paths_; }
    SettingsContainer& Settings() { return settings_; }
    const Configuration& Config() const { return configuration_; }

    // Paths from the environment, the configuration file loaded, the folders created. The data folders
    // become owner-only, and so does everything the process creates from then on (its umask).
    static std::shared_ptr<AppContext> FromEnvironment();

    static AppContext& Current();
    // For work that may outlive a test's context: keeps the context alive; null when none.
    static std::shared_ptr<AppContext> CurrentShared();
    static bool HasCurrent();
    static void Install(std::shared_ptr<AppContext> context);

private:
    AppPaths paths_;
    Configuration configuration_;
    SettingsContainer settings_;
};

}  // namespace lumora::platform

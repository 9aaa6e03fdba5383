/*
 * Builds the context from the environment and holds the installed one in a mutex-guarded shared
 * pointer. FromEnvironment only creates a context; Current throws until Install has been given
 * one.
 */
#include "platform/AppContext.h"

#include <sys/stat.h>

#include <mutex>
#include <stdexcept>

namespace lumora::platform {

namespace {
std::mutex contextMutex;
std::shared_ptr<AppContext> currentContext;
}

// settings_ opens from paths_, not from the moved-from parameter, so paths_ must stay declared
// before settings_.
AppContext::AppContext(AppPaths paths, Configuration configuration)
    : paths_(std::move(paths)), configuration_(std::move(configuration)), settings_(paths_.settingsFile) {
    std::filesystem::create_directories(paths_.localFolder);
}

std::shared_ptr<AppContext> AppContext::FromEnvironment() {
    // The database, the documents, the dumps and the logs are the owner's alone.
    ::umask(S_IRWXG | S_IRWXO);
    AppPaths paths = AppPaths::FromEnvironment();
    // The umask affects new entries only, so folders that already existed are set to owner-only
    // explicitly.
    for (const std::filesystem::path& folder : {paths.root, paths.localFolder, paths.settingsFile.parent_path()}) {
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    Configuration configuration = Configuration::Load(paths.configurationFile);
    return std::make_shared<AppContext>(std::move(paths), std::move(configuration));
}

AppContext& AppContext::Current() {
    std::lock_guard lock(contextMutex);
    if (!currentContext) throw std::logic_error("no application context is installed");
    // The reference does not share ownership; a caller that may outlast the installed context
    // takes CurrentShared instead.
    return *currentContext;
}

std::shared_ptr<AppContext> AppContext::CurrentShared() {
    std::lock_guard lock(contextMutex);
    return currentContext;
}

bool AppContext::HasCurrent() {
    std::lock_guard lock(contextMutex);
    return currentContext != nullptr;
}

// Installing null removes the context, after which HasCurrent is false.
void AppContext::Install(std::shared_ptr<AppContext> context) {
    std::lock_guard lock(contextMutex);
    currentContext = std::move(context);
}

}  // namespace lumora::platform

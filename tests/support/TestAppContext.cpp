#include "support/TestAppContext.h"

#include <cstdint>
#include <cstdlib>

#include "foundation/LogHelper.h"
#include "foundation/LumUtilityStorage.h"

namespace {

constexpr std::uint64_t kRoomyVolume = std::uint64_t{1} << 40;

}  // namespace

namespace lumora::testing {

TestAppContext::TestAppContext(std::map<std::string, std::string> configuration) { Install(std::move(configuration)); }

TestAppContext::TestAppContext(InMemory, std::map<std::string, std::string> configuration)
    : root_(TempFolder::InMemoryBase()) {
    Install(std::move(configuration));
}

void TestAppContext::Install(std::map<std::string, std::string> configuration) {
    context_ = std::make_shared<platform::AppContext>(platform::AppPaths::UnderRoot(root_.Path()),
                                                      platform::Configuration(std::move(configuration)));
    platform::AppContext::Install(context_);
    // Processes the test starts (the companion) use the same folders.
    if (const char* home = std::getenv("LUMORA_HOME")) previousHome_ = home;
    ::setenv("LUMORA_HOME", root_.Path().c_str(), 1);
    // and leave the user's own configuration (the companion's task-schedule units) alone.
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) previousConfigHome_ = config;
    ::setenv("XDG_CONFIG_HOME", (root_.Path() / "config").c_str(), 1);
    // Unpacking does not depend on how full the test machine's disk is.
    LumUtility::SetVolumeSpaceSource([] { return LumUtility::VolumeSpace{kRoomyVolume / 2, kRoomyVolume}; });
}

TestAppContext::~TestAppContext() {
    LogHelper::WaitUntilIdle();
    LumUtility::SetVolumeSpaceSource({});
    platform::AppContext::Install(nullptr);
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && root_.Path() / "config" == config) {
        if (previousConfigHome_) {
            ::setenv("XDG_CONFIG_HOME", previousConfigHome_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    const char* home = std::getenv("LUMORA_HOME");
    if (home == nullptr || root_.Path() != home) return;
    if (previousHome_) {
        ::setenv("LUMORA_HOME", previousHome_->c_str(), 1);
    } else {
        ::unsetenv("LUMORA_HOME");
    }
}

}  // namespace lumora::testing

#include "support/TestAppContext.h"

#include <cstdint>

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
    // Processes the test starts (the companion) use the same folders
    home_.emplace("LUMORA_HOME", root_.Path().string());
    // and leave the user's own configuration (the companion's task-schedule units) alone.
    configHome_.emplace("XDG_CONFIG_HOME", (root_.Path() / "config").string());
    // Unpacking does not depend on how full the test machine's disk is.
    LumUtility::SetVolumeSpaceSource([] { return LumUtility::VolumeSpace{kRoomyVolume / 2, kRoomyVolume}; });
}

TestAppContext::~TestAppContext() {
    LogHelper::WaitUntilIdle();
    LumUtility::SetVolumeSpaceSource({});
    platform::AppContext::Install(nullptr);
}

}  // namespace lumora::testing

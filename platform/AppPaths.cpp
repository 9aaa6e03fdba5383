/*
 * Works out the player's folders from environment variables, with fallbacks under the home folder.
 * UnderRoot gives the basic layout; FromEnvironment uses it as it is for LUMORA_HOME, and
 * otherwise moves the documents and the configuration file to the user's usual places. Apart from
 * looking up the assets and documents folders it only computes paths; creating them is left to the
 * caller.
 */
#include "platform/AppPaths.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace lumora::platform {

namespace {

std::filesystem::path EnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to empty text counts as unset, so callers need only test for an empty path.
    return value != nullptr && *value != '\0' ? std::filesystem::path(value) : std::filesystem::path{};
}

std::filesystem::path HomeFolder() {
    auto home = EnvironmentPath("HOME");
    return home.empty() ? std::filesystem::temp_directory_path() : home;
}

std::filesystem::path UserDocumentsFolder() {
    if (FILE* pipe = ::popen("xdg-user-dir DOCUMENTS 2>/dev/null", "r")) {
        char buffer[4096] = {};
        const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
        ::pclose(pipe);
        // fgets keeps the line end, which would otherwise become part of the folder name.
        std::string answer = read ? buffer : "";
        while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
        // xdg-user-dir answers with the home folder itself when no documents folder is configured;
        // that answer is refused so documents do not land directly in the home folder.
        if (!answer.empty() && answer != HomeFolder().string()) return answer;
    }
    return HomeFolder() / "Documents";
}

}  // namespace

AppPaths AppPaths::UnderRoot(const std::filesystem::path& root) {
    AppPaths paths;
    paths.root = root;
    paths.localFolder = root / "LocalState";
    paths.settingsFile = root / "Settings" / "settings.sqlite";
    paths.documentsFolder = root / "Documents";
    paths.assetsFolder = FindAssetsFolder();
    paths.configurationFile = root / "lumora.conf";
    return paths;
}

AppPaths AppPaths::FromEnvironment() {
    if (auto home = EnvironmentPath("LUMORA_HOME"); !home.empty()) return UnderRoot(home);
    auto data = EnvironmentPath("XDG_DATA_HOME");
    if (data.empty()) data = HomeFolder() / ".local" / "share";
    // With HOME=/home/u and no XDG variables, the root is /home/u/.local/share/lumora and the
    // configuration file /home/u/.config/lumora/lumora.conf.
    AppPaths paths = UnderRoot(data / "lumora");
    paths.documentsFolder = UserDocumentsFolder();
    auto config = EnvironmentPath("XDG_CONFIG_HOME");
    if (config.empty()) config = HomeFolder() / ".config";
    paths.configurationFile = config / "lumora" / "lumora.conf";
    return paths;
}

std::filesystem::path AppPaths::ExecutableFolder() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : executable.parent_path();
}

std::filesystem::path AppPaths::FindAssetsFolder() {
    if (auto assets = EnvironmentPath("LUMORA_ASSETS"); !assets.empty()) return assets;
    std::error_code error;
    // An executable in /usr/bin gives /usr/share/lumora/Assets; the path fixed at build time is
    // used only when that folder does not exist.
    const auto installed = ExecutableFolder() / ".." / "share" / "lumora" / "Assets";
    if (std::filesystem::is_directory(installed, error)) return std::filesystem::weakly_canonical(installed, error);
    return LUMORA_SOURCE_ASSETS_DIR;
}

}  // namespace lumora::platform

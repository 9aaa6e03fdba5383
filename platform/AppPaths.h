#pragma once

#include <filesystem>

namespace lumora::platform {

// Where the player keeps and finds its files.
struct AppPaths {
    std::filesystem::path root;
    // The app's local folder; a reset wipes it.
    std::filesystem::path localFolder;
    // The settings store, beside the local folder and never inside it.
    std::filesystem::path settingsFile;
    std::filesystem::path documentsFolder;
    std::filesystem::path assetsFolder;
    // Secrets and outside-service addresses (owner-only file).
    std::filesystem::path configurationFile;

    // Root from LUMORA_HOME, else $XDG_DATA_HOME/lumora, else ~/.local/share/lumora.
    static AppPaths FromEnvironment();
    // Everything below one root folder (tests, and LUMORA_HOME).
    static AppPaths UnderRoot(const std::filesystem::path& root);
    static std::filesystem::path FindAssetsFolder();
    static std::filesystem::path ExecutableFolder();
};

}  // namespace lumora::platform

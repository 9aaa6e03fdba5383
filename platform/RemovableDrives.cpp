/*
 * Lists the directories directly inside each mount folder and sorts the combined result; a mutex
 * guards the folder set in their place.
 */
#include "platform/RemovableDrives.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace lumora::platform {
namespace fs = std::filesystem;

namespace {

std::mutex folderMutex;
std::optional<fs::path> folderSet;

std::vector<fs::path> MountFolders() {
    const std::scoped_lock lock(folderMutex);
    if (folderSet) return {*folderSet};
    const char* user = std::getenv("USER");
    // Without a user name there is no folder to look in, so the list is empty.
    if (user == nullptr || *user == '\0') return {};
    return {fs::path("/media") / user, fs::path("/run/media") / user};
}

}  // namespace

void RemovableDrives::SetFolder(fs::path folder) {
    const std::scoped_lock lock(folderMutex);
    folderSet = std::move(folder);
}

std::vector<fs::path> RemovableDrives::List() {
    std::vector<fs::path> drives;
    for (const auto& root : MountFolders()) {
        std::error_code failure;
        // The error_code overloads keep a missing or unreadable folder from throwing: its loop
        // ends, and drives already found stay.
        for (fs::directory_iterator item(root, failure), end; !failure && item != end; item.increment(failure))
            if (item->is_directory(failure)) drives.push_back(item->path());
    }
    std::ranges::sort(drives);
    return drives;
}

}  // namespace lumora::platform

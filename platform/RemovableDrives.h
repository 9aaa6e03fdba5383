#pragma once

#include <filesystem>
#include <vector>

namespace lumora::platform {

// The mounted removable drives: the folders inside the folders where the desktop mounts them for
// the user running the player ("/media/$USER", "/run/media/$USER"), or inside the one folder set
// in their place. Any thread.
class RemovableDrives {
public:
    // Tests stand a folder of their own for the mount folders.
    static void SetFolder(std::filesystem::path folder);
    // Sorted by path; none when no mount folder exists.
    static std::vector<std::filesystem::path> List();
};

}  // namespace lumora::platform

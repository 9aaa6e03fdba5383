#pragma once

#include <filesystem>

namespace lumora::LumUtility {

inline constexpr const char* DRM_CONNECTORS_FOLDER = "/sys/class/drm";

// False when the display connectors below drmFolder exist and every one reads "disconnected"
// (nothing on the video output); true otherwise, also when the system lists no connectors.
bool IsOutputDisplayConnected(const std::filesystem::path& drmFolder = DRM_CONNECTORS_FOLDER);

}  // namespace lumora::LumUtility

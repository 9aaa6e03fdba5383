#pragma once

#include <filesystem>
#include <optional>

namespace lumora::companion {

// How the unpacked package meets what the destination holds.
enum class CopyMode {
    // The destination becomes the package's tree: what the package lacks goes.
    Replace,
    // The package's files are laid over what the destination holds; the rest stays.
    Overlay
};

// The folder named by the path when it lies inside root (lexically, every part of it a plain name,
// and no part of it below root an existing link); none otherwise.
std::optional<std::filesystem::path> ConfinedFolder(const std::filesystem::path& root, const std::filesystem::path& path);

// Copies the tree of source into destination. The new tree is built aside, beside the destination,
// and swapped in by one rename, so that the destination holds the old or the new tree, never a part.
// A link or a special file in the source (or, for an overlay, in the destination) refuses the copy.
// Throws on failure; the destination is then unchanged.
void CopyTreeAside(const std::filesystem::path& source, const std::filesystem::path& destination, CopyMode mode);

}  // namespace lumora::companion

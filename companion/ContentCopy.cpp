#include "companion/ContentCopy.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "foundation/LumUtilityFiles.h"

namespace lumora::companion {

namespace fs = std::filesystem;

namespace {

// Lays the regular files and folders of from over to; links and special files are refused.
void CopyInto(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path relative = entry.path().lexically_relative(from);
        const fs::path target = to / relative;
        const fs::file_status status = entry.symlink_status();
        if (fs::is_directory(status)) {
            if (fs::exists(fs::symlink_status(target)) && !fs::is_directory(fs::symlink_status(target)))
                fs::remove(target);
            fs::create_directories(target);
        } else if (fs::is_regular_file(status)) {
            if (fs::is_directory(fs::symlink_status(target))) fs::remove_all(target);
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        } else {
            throw std::runtime_error("the tree holds a link or a special file: " + relative.string());
        }
    }
}

// Swaps the two folders in one step.
void Exchange(const fs::path& first, const fs::path& second) {
    if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot swap in " + second.string());
}

}  // namespace

std::optional<fs::path> ConfinedFolder(const fs::path& root, const fs::path& path) {
    const fs::path relative = path.lexically_relative(root);
    if (relative.empty() || !path.is_absolute()) return std::nullopt;
    fs::path folder = root;
    for (const fs::path& part : relative) {
        if (!LumUtility::IsSafeName(part.string())) return std::nullopt;
        folder /= part;
        std::error_code error;
        if (fs::is_symlink(folder, error)) return std::nullopt;
    }
    return folder;
}

void CopyTreeAside(const fs::path& source, const fs::path& destination, CopyMode mode) {
    if (!fs::is_directory(fs::symlink_status(source)))
        throw std::runtime_error("the package folder " + source.string() + " is missing");
    const fs::path staging = destination.parent_path() / ("." + destination.filename().string() + ".copying");
    fs::remove_all(staging);
    const bool replacing = fs::exists(fs::symlink_status(destination));
    if (replacing && !fs::is_directory(fs::symlink_status(destination)))
        throw std::runtime_error(destination.string() + " is not a folder");
    try {
        if (mode == CopyMode::Overlay && replacing) CopyInto(destination, staging);
        CopyInto(source, staging);
        if (replacing) {
            Exchange(staging, destination);
        } else {
            fs::rename(staging, destination);
        }
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        throw;
    }
    // After the swap the staging folder holds the old tree.
    std::error_code ignored;
    fs::remove_all(staging, ignored);
}

}  // namespace lumora::companion

#include "companion/AppInstaller.h"

#include <stdexcept>
#include <system_error>

#include "foundation/LumUtilityFiles.h"

namespace lumora::companion {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCurrentLink = "current";

// Copies the tree; links are refused, so nothing of the package points outside it.
void CopyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path relative = fs::relative(entry.path(), from);
        if (entry.is_symlink()) throw std::runtime_error("the package holds a link: " + relative.string());
        if (entry.is_directory()) {
            fs::create_directories(to / relative);
        } else if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), to / relative, fs::copy_options::overwrite_existing);
        }
    }
}

}  // namespace

void InstallPackage(const fs::path& unpackedPackage, const fs::path& runningTree, const std::string& version) {
    if (!LumUtility::IsSafeName(version)) throw std::invalid_argument("unusable package version \"" + version + "\"");
    if (!fs::is_regular_file(unpackedPackage / "bin" / "lumora"))
        throw std::runtime_error("the package is not an installed tree: bin/lumora is missing");
    const fs::path tree = fs::canonical(runningTree);
    const fs::path root = tree.parent_path();
    const fs::path link = root / kCurrentLink;
    std::error_code error;
    if (!fs::is_symlink(link, error) || !fs::equivalent(link, tree, error))
        throw std::runtime_error("the running player " + tree.string() + " is not the version that " + link.string() +
                                 " names; it was not installed for upgrades");
    const fs::path target = root / version;
    if (fs::exists(target) && fs::equivalent(target, tree))
        throw std::runtime_error("version " + version + " is the running one");
    const fs::path staging = root / ("." + version + ".installing");
    fs::remove_all(staging);
    try {
        CopyTree(unpackedPackage, staging);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        throw;
    }
    fs::remove_all(target);
    fs::rename(staging, target);
    const fs::path newLink = root / ".current.switching";
    fs::remove(newLink);
    fs::create_directory_symlink(version, newLink);
    fs::rename(newLink, link);
}

}  // namespace lumora::companion

#pragma once

#include <filesystem>
#include <string>

namespace lumora::companion {

// Installs an unpacked player package (a tree as "cmake --install" writes it, with "bin/lumora")
// beside the running version: the versions sit in one root folder, each in a folder named by its
// version, and the link "current" in that root names the one that starts. The new tree is copied
// into "<root>/<version>" (through a temporary folder, renamed whole) and "current" is switched to
// it by one rename of a new link, so that a failure at any step leaves the running version current.
// A player not started from the version "current" names is not upgraded. Throws on failure.
void InstallPackage(const std::filesystem::path& unpackedPackage, const std::filesystem::path& runningTree,
                    const std::string& version);

}  // namespace lumora::companion

#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace lumora::companion {

// What an installation switched: the root folder of the versions, the version that ran before and
// the version that "current" names now.
struct Installation {
    std::filesystem::path root;
    std::string previous;
    std::string installed;
};

// Installs an unpacked player package (a tree as "cmake --install" writes it, with "bin/lumora")
// beside the running version: the versions sit in one root folder, each in a folder named by its
// version, and the link "current" in that root names the one that starts. The new tree is copied
// into "<root>/<version>" (through a temporary folder, renamed whole, modes kept), its "bin/lumora"
// must pass its self-check ("--version" ends with status 0 within the patience), and "current" is
// switched to it by one rename of a new link, so that a failure at any step leaves the running
// version current and no new folder behind. A player not started from the version "current" names
// is not upgraded. Throws, with the reason, on failure.
Installation InstallPackage(const std::filesystem::path& unpackedPackage, const std::filesystem::path& runningTree,
                            const std::string& version, std::chrono::milliseconds selfCheckPatience);

// Points "<root>/current" at the version folder by one rename of a new link.
void SwitchCurrent(const std::filesystem::path& root, const std::string& version);

// Removes the version folders of root (named by dotted numbers) but the two kept, and leftovers of
// installations that did not end.
void RemoveOtherVersions(const std::filesystem::path& root, const std::string& kept, const std::string& alsoKept);

}  // namespace lumora::companion

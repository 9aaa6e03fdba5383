/*
 * Installs small shell-script trees into a temporary versioned root and checks what
 * InstallPackage, SwitchCurrent and RemoveOtherVersions leave on disk. The fixture gives every
 * test version 1.0.0 behind the link "current" and a package waiting beside the root. A successful
 * install moves the link to the new folder and keeps the old one; a refused install has to throw
 * and leave the link on 1.0.0. Trees are told apart by a marker text in their script, read back
 * through the link where the running version matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "companion/AppInstaller.h"
#include "support/TempFolder.h"

namespace lumora::companion {
namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& file) {
    std::ifstream stream(file);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// Upper limit for a self-check that is expected to end at once; it is long so that a slow machine
// does not fail the test. The case with a hanging script uses 2 seconds instead.
constexpr auto kSelfCheckPatience = std::chrono::seconds{20};

// A tree whose bin/lumora is a script: it answers its self-check with the script's first line.
void WriteTree(const fs::path& tree, const std::string& version, const std::string& selfCheck = "exit 0") {
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / "share" / "lumora");
    // The version stands in a shell comment, so it marks the tree without changing what the script
    // does.
    std::ofstream(tree / "bin" / "lumora") << "#!/bin/sh\n# " << version << "\n" << selfCheck << "\n";
    fs::permissions(tree / "bin" / "lumora", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
    std::ofstream(tree / "share" / "lumora" / "Info.txt") << version;
}

// Has to match byte for byte what WriteTree writes with the default self-check, or the comparisons
// through Text fail.
std::string Script(const std::string& version) { return "#!/bin/sh\n# " + version + "\nexit 0\n"; }

// A versioned installation: "<root>/1.0.0" made current, and an unpacked package of 1.1.0.
class AppInstallerTest : public ::testing::Test {
protected:
    AppInstallerTest() {
        WriteTree(root / "1.0.0", "old");
        // The link target is relative, so read_symlink gives the bare "1.0.0" that the tests
        // compare with.
        fs::create_directory_symlink("1.0.0", root / "current");
        WriteTree(package, "new");
    }

    testing::TempFolder folder;
    const fs::path root = folder.Path() / "lumora";
    const fs::path package = folder.Path() / "UpgradePackage";
};

TEST_F(AppInstallerTest, TheNewVersionGoesBesideTheRunningOneAndBecomesCurrent) {
    // Takes the others' rights off "share", so that equal permissions after the install show that
    // a folder's mode was carried over, not left at a default.
    fs::permissions(package / "share", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const Installation installation = InstallPackage(package, root / "current", "1.1.0", kSelfCheckPatience);
    EXPECT_EQ(installation.root, fs::canonical(root));
    EXPECT_EQ(installation.previous, "1.0.0");
    EXPECT_EQ(installation.installed, "1.1.0");
    EXPECT_EQ(fs::read_symlink(root / "current"), "1.1.0");
    EXPECT_EQ(Text(root / "current" / "bin" / "lumora"), Script("new"));
    EXPECT_EQ(Text(root / "1.0.0" / "bin" / "lumora"), Script("old"));
    EXPECT_EQ(fs::status(root / "1.1.0" / "bin" / "lumora").permissions(),
              fs::status(package / "bin" / "lumora").permissions());
    EXPECT_EQ(fs::status(root / "1.1.0" / "share").permissions(), fs::status(package / "share").permissions());
    // The install works under hidden names, one for the tree and one for the link; neither may
    // remain after success.
    EXPECT_FALSE(fs::exists(root / ".1.1.0.installing"));
    EXPECT_FALSE(fs::exists(root / ".current.switching"));
}

TEST_F(AppInstallerTest, ATreeThatFailsItsSelfCheckIsNotInstalled) {
    const struct {
        const char* name;
        std::string selfCheck;
        fs::perms mode;
    } cases[] = {
        {"a failing self-check", "exit 1", fs::perms::owner_all},
        {"a self-check that does not end", "exec sleep 60", fs::perms::owner_all},
        {"a binary that cannot run", "exit 0", fs::perms::owner_read | fs::perms::owner_write},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Rewriting the tree also resets the script's mode to runnable, so the mode set on the
        // next line is the one that counts for this case.
        WriteTree(package, "broken", item.selfCheck);
        fs::permissions(package / "bin" / "lumora", item.mode);
        // The hanging script sleeps for 60 seconds, so the limit of 2 seconds is what ends that
        // case.
        EXPECT_THROW(InstallPackage(package, root / "current", "1.1.0", std::chrono::seconds{2}), std::exception);
        EXPECT_EQ(fs::read_symlink(root / "current"), "1.0.0");
        EXPECT_FALSE(fs::exists(root / "1.1.0"));
        EXPECT_FALSE(fs::exists(root / ".1.1.0.installing"));
    }
}

TEST_F(AppInstallerTest, HousekeepingKeepsTheTwoVersionsNamedAndTheLink) {
    for (const char* version : {"0.9.0", "1.1.0", "1.2.0"}) WriteTree(root / version, version);
    fs::create_directories(root / ".1.3.0.installing");
    fs::create_directories(root / "notes");
    // From here 1.0.0 is neither current nor named in the call below, which is why it goes
    // although it was installed first. "notes" stays because its name is not a version.
    SwitchCurrent(root, "1.2.0");

    RemoveOtherVersions(root, "1.2.0", "1.1.0");

    EXPECT_EQ(fs::read_symlink(root / "current"), "1.2.0");
    for (const char* kept : {"1.1.0", "1.2.0", "notes"}) EXPECT_TRUE(fs::exists(root / kept)) << kept;
    for (const char* removed : {"0.9.0", "1.0.0", ".1.3.0.installing"}) EXPECT_FALSE(fs::exists(root / removed)) << removed;
}

TEST_F(AppInstallerTest, AFailedInstallLeavesTheRunningVersionCurrent) {
    // Here the running version is given as its own folder, not through the link as in the tests
    // above.
    const auto expectRefused = [&](const fs::path& from, const fs::path& running, const std::string& version) {
        EXPECT_ANY_THROW(InstallPackage(from, running, version, kSelfCheckPatience)) << version;
        EXPECT_EQ(fs::read_symlink(root / "current"), "1.0.0") << version;
        EXPECT_EQ(Text(root / "current" / "bin" / "lumora"), Script("old")) << version;
    };
    expectRefused(package, root / "1.0.0", "../escape");
    expectRefused(package, root / "1.0.0", "1.0.0");
    expectRefused(folder.Path() / "missing", root / "1.0.0", "1.1.0");
    fs::create_directory_symlink("/etc", package / "share" / "outside");
    expectRefused(package, root / "1.0.0", "1.1.0");
    // Without this the link would still be in the package and could be the reason for the next
    // refusal.
    fs::remove(package / "share" / "outside");

    // A player started from a plain prefix is not upgraded.
    WriteTree(folder.Path() / "plain", "plain");
    expectRefused(package, folder.Path() / "plain", "1.1.0");
    EXPECT_FALSE(fs::exists(folder.Path() / "1.1.0"));
}

}  // namespace
}  // namespace lumora::companion

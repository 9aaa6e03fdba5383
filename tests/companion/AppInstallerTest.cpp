#include <gtest/gtest.h>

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

void WriteTree(const fs::path& tree, const std::string& version) {
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / "share" / "lumora");
    std::ofstream(tree / "bin" / "lumora") << version;
    fs::permissions(tree / "bin" / "lumora", fs::perms::owner_all);
    std::ofstream(tree / "share" / "lumora" / "Info.txt") << version;
}

// A versioned installation: "<root>/1.0.0" made current, and an unpacked package of 1.1.0.
class AppInstallerTest : public ::testing::Test {
protected:
    AppInstallerTest() {
        WriteTree(root / "1.0.0", "old");
        fs::create_directory_symlink("1.0.0", root / "current");
        WriteTree(package, "new");
    }

    testing::TempFolder folder;
    const fs::path root = folder.Path() / "lumora";
    const fs::path package = folder.Path() / "UpgradePackage";
};

TEST_F(AppInstallerTest, TheNewVersionGoesBesideTheRunningOneAndBecomesCurrent) {
    InstallPackage(package, root / "current", "1.1.0");
    EXPECT_EQ(fs::read_symlink(root / "current"), "1.1.0");
    EXPECT_EQ(Text(root / "current" / "bin" / "lumora"), "new");
    EXPECT_EQ(Text(root / "1.0.0" / "bin" / "lumora"), "old");
    EXPECT_NE(fs::status(root / "1.1.0" / "bin" / "lumora").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(fs::exists(root / ".1.1.0.installing"));
    EXPECT_FALSE(fs::exists(root / ".current.switching"));
}

TEST_F(AppInstallerTest, AFailedInstallLeavesTheRunningVersionCurrent) {
    const auto expectRefused = [&](const fs::path& from, const fs::path& running, const std::string& version) {
        EXPECT_ANY_THROW(InstallPackage(from, running, version)) << version;
        EXPECT_EQ(fs::read_symlink(root / "current"), "1.0.0") << version;
        EXPECT_EQ(Text(root / "current" / "bin" / "lumora"), "old") << version;
    };
    expectRefused(package, root / "1.0.0", "../escape");
    expectRefused(package, root / "1.0.0", "1.0.0");
    expectRefused(folder.Path() / "missing", root / "1.0.0", "1.1.0");
    fs::create_directory_symlink("/etc", package / "share" / "outside");
    expectRefused(package, root / "1.0.0", "1.1.0");
    fs::remove(package / "share" / "outside");

    // A player started from a plain prefix is not upgraded.
    WriteTree(folder.Path() / "plain", "plain");
    expectRefused(package, folder.Path() / "plain", "1.1.0");
    EXPECT_FALSE(fs::exists(folder.Path() / "1.1.0"));
}

}  // namespace
}  // namespace lumora::companion

/*
 * Checks that the drive watcher reports folders appearing in and vanishing from the mount folder.
 * The fixture gives it a temporary folder and a hand-driven dispatcher, so a poll happens when a
 * test moves time on. Start reports what is already there, and later polls report only
 * differences. The handlers write each event as a plus or minus and the folder's name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ManualDispatcher.h"
#include "platform/RemovableDriveWatcher.h"
#include "platform/RemovableDrives.h"
#include "support/TempFolder.h"

namespace lumora::platform {
namespace {

namespace fs = std::filesystem;

// A watcher of a mount folder of the test's own, whose events land in a list.
class DriveFolderWatcherTest : public ::testing::Test {
protected:
    DriveFolderWatcherTest() {
        // The watcher is given no folder of its own, so the shared setting must point at the
        // test's folder before Start looks.
        RemovableDrives::SetFolder(mounts.Path());
        watcher.Added = [this](const std::string& drive) { events.push_back("+" + fs::path(drive).filename().string()); };
        watcher.Removed = [this](const std::string& drive) { events.push_back("-" + fs::path(drive).filename().string()); };
    }

    void Poll() {
        // Moves on by exactly one poll interval, so each call stands for one look at the folder.
        dispatcher.AdvanceBy(DriveFolderWatcher::kPollInterval);
        dispatcher.RunUntilIdle();
    }

    ManualDispatcher dispatcher;
    ScopedCurrentDispatcher current{dispatcher};
    testing::TempFolder mounts;
    DriveFolderWatcher watcher{dispatcher};
    std::vector<std::string> events;
};

TEST_F(DriveFolderWatcherTest, TellsOfTheDrivesPresentAtStartThenOfThoseThatComeAndGo) {
    fs::create_directory(mounts.Path() / "STICK-A");
    // Plain files in the mount folder do not count as drives.
    std::ofstream(mounts.Path() / "not-a-drive.txt") << "x";

    watcher.Start();
    EXPECT_EQ(events, std::vector<std::string>{"+STICK-A"});

    fs::create_directory(mounts.Path() / "STICK-B");
    Poll();
    fs::remove(mounts.Path() / "STICK-A");
    // This poll reports the removal; the one after it finds nothing new and must not repeat any
    // event.
    Poll();
    Poll();
    EXPECT_EQ(events, (std::vector<std::string>{"+STICK-A", "+STICK-B", "-STICK-A"}));

    watcher.Stop();
    fs::remove(mounts.Path() / "STICK-B");
    // After Stop the removal of the second stick goes unreported, so the count stays at three.
    Poll();
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(DriveFolderWatcherTest, AMountFolderThatAppearsLaterIsWatchedToo) {
    const fs::path later = mounts.Path() / "media-of-user";
    // This folder does not exist yet, and Start must accept that.
    RemovableDrives::SetFolder(later);

    watcher.Start();
    fs::create_directories(later / "STICK");
    Poll();
    // The mount folder goes together with its drive, which still has to be reported as a removal.
    fs::remove_all(later);
    Poll();

    EXPECT_EQ(events, (std::vector<std::string>{"+STICK", "-STICK"}));
}

}  // namespace
}  // namespace lumora::platform

/*
 * Runs UDisksDriveWatcher against a fake service on a private bus. Plugging or unplugging a drive
 * in the fake sends signals over the bus, and the watcher's callbacks turn them into "+name" and
 * "-name" entries that the tests compare in order. Waiting runs the Qt event loop, without which
 * no signal would be delivered.
 */
#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QTest>
#include <string>
#include <vector>

#include "FakeUDisks.h"
#include "PrivateSessionBus.h"
#include "platform/qt/UDisksDriveWatcher.h"

namespace lumora::platform {
namespace {

constexpr int kWaitMilliseconds = 15000;

// A watcher on a private bus, whose events land in a list by the drive's last path segment.
class UDisksDriveWatcherTest : public ::testing::Test {
protected:
    UDisksDriveWatcherTest() {
        // A path ending in "/sdb1" becomes "sdb1". Without a slash, npos + 1 wraps to 0 and the
        // whole path is kept.
        const auto name = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
        watcher.Added = [this, name](const std::string& path) { events.push_back("+" + name(path)); };
        watcher.Removed = [this, name](const std::string& path) { events.push_back("-" + name(path)); };
    }

    bool WaitForEvents(std::size_t count) {
        // The count is a minimum, so the comparison of the whole list afterwards is what catches
        // surplus events.
        return QTest::qWaitFor([&] { return events.size() >= count; }, kWaitMilliseconds);
    }

    // Declared first, so the bus outlives the fake service and the watcher connected to it.
    testing::PrivateSessionBus bus;
    testing::FakeUDisks udisks{bus.Connect("udisks")};
    UDisksDriveWatcher watcher{bus.Connect("watcher")};
    std::vector<std::string> events;
};

TEST_F(UDisksDriveWatcherTest, WithoutTheServiceItIsUnavailable) {
    EXPECT_FALSE(UDisksDriveWatcher::IsAvailable(bus.Connect("probe")));
    ASSERT_TRUE(udisks.Serve());
    EXPECT_TRUE(UDisksDriveWatcher::IsAvailable(bus.Connect("probe")));
}

TEST_F(UDisksDriveWatcherTest, TellsOfRemovableFilesystemsPresentAtStartAndOfThoseThatComeAndGo) {
    udisks.Plug("sda1", true);
    udisks.Plug("sdb1", false);
    udisks.Plug("sdc", false, false);
    ASSERT_TRUE(udisks.Serve());

    watcher.Start();
    ASSERT_TRUE(WaitForEvents(1));
    udisks.Plug("sdd1", false);
    ASSERT_TRUE(WaitForEvents(2));
    udisks.Unplug("sdb1");
    // Unplugged between two reported drives, so a wrong "-sda1" would already be in the list when
    // the fourth event is awaited.
    udisks.Unplug("sda1");
    udisks.Unplug("sdd1");
    ASSERT_TRUE(WaitForEvents(4));

    EXPECT_EQ(events, (std::vector<std::string>{"+sdb1", "+sdd1", "-sdb1", "-sdd1"}));
}

TEST_F(UDisksDriveWatcherTest, OnlyTheServiceItselfIsHeard) {
    ASSERT_TRUE(udisks.Serve());
    watcher.Start();
    QDBusConnection impostor = bus.Connect("impostor");
    testing::FakeUDisks::SendInterfacesAdded(impostor, testing::FakeUDisks::PathOf("fake1"),
                                             testing::FakeUDisks::BlockInterfaces(false, true));
    // Once the bus has answered the impostor, its signal has been routed.
    ASSERT_TRUE(impostor.interface()->isServiceRegistered("org.freedesktop.UDisks2").value());
    udisks.Plug("sdb1", false);
    ASSERT_TRUE(WaitForEvents(1));
    QTest::qWait(100);

    EXPECT_EQ(events, std::vector<std::string>{"+sdb1"});
}

TEST_F(UDisksDriveWatcherTest, AStoppedWatcherTellsNothing) {
    ASSERT_TRUE(udisks.Serve());
    watcher.Start();
    udisks.Plug("sdb1", false);
    ASSERT_TRUE(WaitForEvents(1));
    watcher.Stop();
    udisks.Unplug("sdb1");
    udisks.Plug("sdc1", false);
    // No event is expected that could be waited for, so a fixed time gives a wrong one the chance
    // to arrive.
    QTest::qWait(200);

    EXPECT_EQ(events, std::vector<std::string>{"+sdb1"});
}

}  // namespace
}  // namespace lumora::platform

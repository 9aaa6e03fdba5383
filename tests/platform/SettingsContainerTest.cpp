/*
 * Checks the settings store, a SQLite file that several instances and processes may use at once.
 * Tests write through one instance and read through another, so what they see has gone through the
 * file. The later tests fork real processes to check that composite updates do not overwrite one
 * another and that a killed writer loses nothing it had committed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/SettingsContainer.h"
#include "support/TempFolder.h"

namespace lumora::platform {
namespace {

using namespace std::chrono_literals;

class SettingsContainerTest : public ::testing::Test {
protected:
    // The Settings subfolder is not made by the fixture, so the store has to create it when it
    // opens.
    std::filesystem::path File() const { return folder.Path() / "Settings" / "settings.sqlite"; }

    testing::TempFolder folder;
};

TEST_F(SettingsContainerTest, TypedValuesPersistAcrossInstances) {
    {
        SettingsContainer store(File());
        store.Set("text", std::string("abc"));
        store.Set("number", std::int32_t{-42});
        store.Set("real", 1.25);
        store.Set("flag", true);
        // The composite does not exist yet: the change starts from an empty one, and the result is
        // stored as a single entry.
        store.UpdateComposite("composite", [](SettingComposite& c) {
            c["a"] = std::string("x");
            c["b"] = std::int32_t{3};
        });
        store.Set("gone", std::string("soon"));
        EXPECT_TRUE(store.Remove("gone"));
        // Remove tells whether there was something to remove, so the second call gives false.
        EXPECT_FALSE(store.Remove("gone"));
    }
    // The first instance is closed by now, so every value read here comes from the file, with its
    // kind intact.
    SettingsContainer reopened(File());
    EXPECT_EQ(reopened.Get("text"), OptionalSetting{std::string("abc")});
    EXPECT_EQ(reopened.Get("number"), OptionalSetting{std::int32_t{-42}});
    EXPECT_EQ(reopened.Get("real"), OptionalSetting{1.25});
    EXPECT_EQ(reopened.Get("flag"), OptionalSetting{true});
    EXPECT_EQ(reopened.Get("gone"), std::nullopt);
    const SettingComposite expected{{"a", std::string("x")}, {"b", std::int32_t{3}}};
    EXPECT_EQ(reopened.Get("composite"), OptionalSetting{expected});
    // Keys come back in alphabetical order, not in the order they were set, and the removed one is
    // absent.
    EXPECT_EQ(reopened.Keys(), (std::vector<std::string>{"composite", "flag", "number", "real", "text"}));
}

TEST_F(SettingsContainerTest, StoreFilesAreOwnerOnly) {
    SettingsContainer store(File());
    store.Set("SeverDeviceAuthToken", std::string("secret"));
    // The empty suffix is the database itself and "-wal" its write-ahead log, which holds recent
    // values and needs the same protection. SQLite normally deletes the log when the last
    // connection closes, so the store must stay open during the check.
    for (const char* suffix : {"", "-wal"}) {
        auto file = File();
        // Appends to the file name itself; the slash operator would start a new path component.
        file += suffix;
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0) << file;
        EXPECT_EQ(status.st_mode & 0777, 0600u) << file;
    }
}

TEST_F(SettingsContainerTest, WriteOfAnotherInstanceIsSeenByTheNextRead) {
    SettingsContainer player(File());
    SettingsContainer companion(File());
    // This read comes before the other instance writes, so an instance that remembered the absence
    // would fail the second read.
    EXPECT_EQ(player.Get("IsOfficeInstalled"), std::nullopt);
    companion.Set("IsOfficeInstalled", true);
    EXPECT_EQ(player.Get("IsOfficeInstalled"), OptionalSetting{true});
}

TEST_F(SettingsContainerTest, CompositeGetterRefusesAnEntryOfAnotherKind) {
    SettingsContainer store(File());
    store.Set("EditableSetting", std::string("not a composite"));
    // The entry holds text, and the getter throws instead of replacing it with an empty composite,
    // which would lose the value.
    EXPECT_THROW(store.GetComposite("EditableSetting"), std::bad_variant_access);
    EXPECT_THROW(store.Get(""), std::invalid_argument);
}

TEST_F(SettingsContainerTest, RemoveAllExceptKeepsOnlyTheNamedKeys) {
    SettingsContainer store(File());
    store.Set("APIBaseURL", std::string("https://cms"));
    store.Set("SeverDeviceAuthToken", std::string("token"));
    store.GetComposite("NonEditableSetting");
    // The list may name keys that are not stored: LumAppWidth is ignored and not created.
    store.RemoveAllExcept({"APIBaseURL", "LumAppWidth"});
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"APIBaseURL"}));
}

TEST_F(SettingsContainerTest, UnreadableStoreIsSetAsideAndStartedAfresh) {
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File()) << "this is not a database, just some text that is long enough to be a header";
    SettingsContainer store(File());
    store.Set("key", std::int32_t{1});
    EXPECT_EQ(store.Get("key"), OptionalSetting{std::int32_t{1}});
    int asideCount = 0;
    // The unreadable file is renamed and not deleted, so exactly one file with the marker in its
    // name must be left next to the new store.
    for (const auto& entry : std::filesystem::directory_iterator(File().parent_path()))
        asideCount += entry.path().filename().string().find(".corrupt-") != std::string::npos;
    EXPECT_EQ(asideCount, 1);
}

// Two processes change different keys of one composite at the same time: no change is lost.
TEST_F(SettingsContainerTest, ConcurrentCompositeChangesOfTwoProcessesAllSurvive) {
    // Opens and closes the store before the fork, because a SQLite connection must not be carried
    // into a child process.
    SettingsContainer(File()).GetComposite("NonEditableSetting");
    constexpr int kChangesPerWriter = 150;
    std::vector<pid_t> writers;
    // Each writer has its own key prefix, so the two never set the same key and every key must be
    // there at the end.
    for (const std::string prefix : {"a", "b"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            try {
                // Each child opens its own connection after the fork.
                SettingsContainer store(File());
                for (int i = 0; i < kChangesPerWriter; ++i)
                    store.UpdateComposite("NonEditableSetting", [&](SettingComposite& composite) {
                        composite[prefix + std::to_string(i)] = std::int32_t{i};
                    });
            } catch (...) {
                // A failure inside the child would not reach the parent's test result, so it is
                // passed on as the exit status and checked after waitpid.
                status = 1;
            }
            ::_exit(status);
        }
        writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // 150 keys from each writer make 300. Had one writer read the composite, and stored it after
    // the other had changed it, the other's key would be missing.
    EXPECT_EQ(SettingsContainer(File()).GetComposite("NonEditableSetting").size(), 2u * kChangesPerWriter);
}

// A writer killed at a random moment leaves a store that opens with every committed value.
TEST_F(SettingsContainerTest, StoreKilledMidWriteKeepsEveryCommittedValue) {
    for (int round = 0; round < 5; ++round) {
        // Each round starts without a store, so values from the round before cannot hide a loss.
        std::filesystem::remove_all(File().parent_path());
        // The child reports through this pipe each number whose two writes have returned; what it
        // sent stays readable after it is killed.
        int committed[2];
        ASSERT_EQ(::pipe(committed), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(committed[0]);
            SettingsContainer store(File());
            for (std::int32_t i = 0;; ++i) {
                // The order matters to the checks below: first the composite, then the flat value,
                // then the report. At any moment the counter is therefore at least the flat value,
                // which is at least the last number reported.
                store.UpdateComposite("EditableSetting", [&](SettingComposite& composite) {
                    composite["counter"] = i;
                    // Fifty keys of 2000 characters grow the composite to about 100,000, which
                    // makes each write longer and a kill in the middle of one more likely.
                    composite["pad" + std::to_string(i % 50)] = std::string(2000, 'x');
                });
                store.Set("flat", i);
                if (::write(committed[1], &i, sizeof i) != sizeof i) ::_exit(1);
            }
        }
        ::close(committed[1]);
        // The waits are 30, 47, 64, 81 and 98 ms, so the kill lands at a different point each
        // round. The parent has closed its own write end before this, as the read loop below would
        // otherwise never see the end of the pipe.
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 17 * round));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // Stays at -1 if the child was killed before its first report; the two stored values use
        // the same mark when absent.
        std::int32_t lastCommitted = -1;
        std::int32_t value = 0;
        while (::read(committed[0], &value, sizeof value) == sizeof value) lastCommitted = value;
        ::close(committed[0]);

        SettingsContainer store(File());
        const auto composite = store.GetComposite("EditableSetting");
        const std::int32_t counter =
            composite.contains("counter") ? std::get<std::int32_t>(composite.at("counter")) : -1;
        const OptionalSetting flatValue = store.Get("flat");
        const std::int32_t flat = flatValue ? ToInt32(flatValue) : -1;
        // If the child dies after storing 8 in the composite but before the flat value, the
        // counter is 8 while flat and the last report are both 7. That passes, whereas a flat
        // value of 6 would mean a committed write was lost.
        EXPECT_GE(flat, lastCommitted);
        EXPECT_GE(counter, lastCommitted);
        EXPECT_LE(flat, counter);
    }
}

}  // namespace
}  // namespace lumora::platform

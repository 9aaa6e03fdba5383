/*
 * Tests the work App leaves to a separate companion program: installing an upgrade package and
 * creating or deleting the task schedule. The fixture writes small shell scripts as companions and
 * selects one through an environment variable; App starts it as a real process, which appends a
 * line to a record file. App's side runs in virtual time through Run, while Launch waits in real
 * time for the record. A test that checks for upgrades repeatedly has to let the companion end in
 * between, since a check made while it runs installs nothing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "platform/CompanionLauncher.h"
#include "player/App.h"
#include "player/MainPageLogic.h"
#include "player/PlaybackFixture.h"
#include "support/ScopedEnvironmentValue.h"
#include "support/ZipWriter.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;
using namespace std::chrono_literals;

// The two lines enclose the start of the companion. Counting the second counts successful starts;
// the first without the second means that the start failed.
constexpr const char* BEFORE_LAUNCH = "Before Call LaunchFullTrustProcessForCurrentAppAsync For App Upgrade";
constexpr const char* AFTER_LAUNCH = "After Call LaunchFullTrustProcessForCurrentAppAsync For App Upgrade";

void WriteExecutable(const fs::path& file, const std::string& text) {
    // The temporary stream is closed at the end of this statement. A file still open for writing
    // could not be executed.
    std::ofstream(file) << text;
    fs::permissions(file, fs::perms::owner_all);
}

class FakeMainPageHost final : public IMainPageHost {
public:
    void NavigateToOnboarding() override { ++onboardingNavigations; }
    int onboardingNavigations = 0;
};

// Virtual time inside panel time (11:00), and a companion that records each start beside the local
// folder: its group id and the unpacked package's "App.msix" as it found them.
class AppCompanionActionsTest : public PlaybackFixture {
protected:
    AppCompanionActionsTest() {
        // Each start appends one line, "$1", a blank and the content of App.msix. Without an
        // unpacked package cat prints nothing and its error is discarded, so the line ends in the
        // blank, as in "GroupActionCreateTaskSchedule ".
        WriteExecutable(recordingCompanion, "#!/bin/sh\necho \"$1 $(cat '" +
                                                (LumUtility::LocalFolder() / C::UPGRADE_PACKAGE / "App.msix").string() +
                                                "' 2>/dev/null)\" >> '" + launchRecord.string() + "'\n");
        // Has the permission to execute but no format the system can run, so it is found and then
        // fails to start.
        WriteExecutable(brokenCompanion, "not a program");
        UseCompanion(recordingCompanion);
    }
    ~AppCompanionActionsTest() override { dispatcher.RunUntilIdle(); }

    // Takes effect for operations started afterwards, so a test selects the program before it
    // calls App.
    void UseCompanion(const fs::path& program) { companionProgram.Set(program.string()); }

    ScopedEnvironmentValue companionProgram{"LUMORA_COMPANION", ""};

    // Stores the settings that make a package look downloaded and ready. The package file itself
    // is not created; a test that wants one writes it separately.
    static void OfferPackage(const std::string& packageName) {
        SettingsHelper::SaveLocalStorageValue(C::SETTING_IS_NEW_VERSION_AVAILABLE, std::string("true"));
        SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_PACKAGE_ZIP_FILE_NAME, packageName);
        SettingsHelper::SaveLocalStorageValue(C::SETTING_DOWNLOADED_APP_VERSION, std::string("2.4.1.0"));
    }

    // Runs the operation to its end on the UI thread and waits for its log lines.
    void Run(platform::Task<void>& task) {
        // Only runs what is ready and does not advance the clock, so the operation has to complete
        // without waiting for virtual time to pass.
        dispatcher.RunUntilIdle();
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_NO_THROW(task.Result());
        Settle();
    }
    // The named parameter is an lvalue, so this calls the overload above and not itself.
    void Run(platform::Task<void>&& task) { Run(task); }

    // What the companion recorded at its start number `number` (from 1), once it has and has ended;
    // the companion runs on its own, so this waits for it. Empty when it never came.
    std::string Launch(std::size_t number) const {
        // Sleeps in real time, because virtual time does not move another process: 1000 attempts
        // of 10 ms give it at least ten seconds. The record is opened anew each time and may not
        // exist yet, which reads as no lines.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            std::vector<std::string> lines;
            std::ifstream record(launchRecord);
            for (std::string line; std::getline(record, line);) lines.push_back(line);
            if (lines.size() >= number) {
                // The line is written before the script has ended. Waiting for the end lets the
                // caller start the next operation without meeting a running companion.
                EXPECT_TRUE(platform::CompanionLauncher::WaitUntilNoneRuns(60s));
                return lines[number - 1];
            }
            std::this_thread::sleep_for(10ms);
        }
        return {};
    }

    // The constructor's body can use these paths although they are declared last, since all
    // members are initialized before it runs.
    const fs::path recordingCompanion = context.Root() / "companion.sh";
    const fs::path brokenCompanion = context.Root() / "broken-companion";
    // Never created, which stands for a device without a companion.
    const fs::path missingCompanion = context.Root() / "missing-companion";
    const fs::path launchRecord = context.Root() / "launches.txt";
};

TEST_F(AppCompanionActionsTest, APackageIsInstalledOnlyWhenAskedForOrOutsidePanelTime) {
    // The log line's Continue is True when the time is ignored, when the instant upgrade setting
    // is "True" or when the clock is outside panel time. Installing also needs a new version and a
    // companion, which the last two cases each take away while Continue stays True.
    struct Case {
        const char* name;
        bool ignoreUpgradeTime;
        std::optional<std::string> instantAppUpgrade;
        bool insidePanelTime;
        bool newVersionAvailable;
        bool companionInstalled;
        const char* logLine;
        bool installs;
    };
    const Case cases[] = {
        {"inside panel time", false, std::nullopt, true, true, true,
         "CheckAppUpgrade => Available: True, ignoreUpgradeTime: False, Continue: False", false},
        {"instant upgrade off", false, "False", true, true, true,
         "CheckAppUpgrade => Available: True, ignoreUpgradeTime: False, Continue: False", false},
        {"instant upgrade", false, "True", true, true, true,
         "CheckAppUpgrade => Available: True, ignoreUpgradeTime: False, Continue: True", true},
        {"time ignored", true, std::nullopt, true, true, true,
         "CheckAppUpgrade => Available: True, ignoreUpgradeTime: True, Continue: True", true},
        {"outside panel time", false, std::nullopt, false, true, true,
         "CheckAppUpgrade => Available: True, ignoreUpgradeTime: False, Continue: True", true},
        {"no new version", true, "True", false, false, true,
         "CheckAppUpgrade => Available: False, ignoreUpgradeTime: True, Continue: True", false},
        {"no companion", true, "True", false, true, false,
         "CheckAppUpgrade => Available: True, ignoreUpgradeTime: True, Continue: True", false},
    };
    // Written once for all cases: an install unpacks the archive and leaves it in place.
    testing::WriteZip(LumUtility::LocalFolder() / "Lumora_2.4.1.0.zip", {{"App.msix", "package"}});
    // Counts the installs so far, which is also the number of the companion's latest start.
    std::size_t installs = 0;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        OfferPackage("Lumora_2.4.1.0.zip");
        // Has to follow OfferPackage, which stores the text "true" under the same key.
        SettingsHelper::SaveLocalStorageValue(C::SETTING_IS_NEW_VERSION_AVAILABLE, item.newVersionAvailable);
        if (item.instantAppUpgrade) {
            SettingsHelper::SaveLocalStorageValue(C::SETTING_INSTANT_APP_UPGRADE, *item.instantAppUpgrade);
        } else {
            SettingsHelper::RemoveLocalStorageKey(C::SETTING_INSTANT_APP_UPGRADE);
        }
        // 11:00 lies inside panel time and 23:00 outside.
        SetNow(item.insidePanelTime ? At(11, 0, 0) : At(23, 0, 0));
        UseCompanion(item.companionInstalled ? recordingCompanion : missingCompanion);
        // With the folder gone, an App.msix found after the check was unpacked by this very case.
        fs::remove_all(LumUtility::LocalFolder() / C::UPGRADE_PACKAGE);
        // Some cases expect the same text, for example the first two, so the counts are compared
        // with those from before the check.
        const std::size_t logged = logs->Count(item.logLine);
        const std::size_t started = logs->Count(AFTER_LAUNCH);

        Run(App::CheckAppUpgrade(item.ignoreUpgradeTime));

        EXPECT_EQ(logs->Count(item.logLine), logged + 1);
        EXPECT_EQ(logs->Count(AFTER_LAUNCH), started + (item.installs ? 1 : 0));
        EXPECT_EQ(fs::exists(LumUtility::LocalFolder() / C::UPGRADE_PACKAGE / "App.msix"), item.installs);
        EXPECT_FALSE(App::IsCheckingForUpgrade());
        if (!item.installs) continue;
        // The companion found the package unpacked when it started.
        EXPECT_EQ(Launch(++installs), "GroupActionAutoUpdate package");
    }
    // Three of the cases install, and these lines are expected for those alone; a check that stops
    // earlier writes none of them.
    EXPECT_EQ(logs->Count("Ready for unzip package and upgrade"), installs);
    EXPECT_EQ(logs->Count("appVersion: 2.4.1.0, hasPackageName: True"), installs);
    EXPECT_EQ(logs->Count("no window to show the toast \"Lumora\""), installs);
    // Looks at what the last case left: with no companion to install it, the offer stays in place
    // for a later check.
    EXPECT_TRUE(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::SETTING_IS_NEW_VERSION_AVAILABLE)));
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_PACKAGE_ZIP_FILE_NAME)),
              "Lumora_2.4.1.0.zip");
}

TEST_F(AppCompanionActionsTest, ASecondCheckWhileOneRunsReturnsAtOnceWithoutALogLine) {
    testing::WriteZip(LumUtility::LocalFolder() / "package.zip", {{"App.msix", "package"}});
    OfferPackage("package.zip");

    // The task is kept unfinished: the flag is set before the dispatcher has run anything, and
    // that is what turns the second call away.
    platform::Task<void> first = App::CheckAppUpgrade(true);
    EXPECT_TRUE(App::IsCheckingForUpgrade());
    platform::Task<void> second = App::CheckAppUpgrade(true);
    EXPECT_TRUE(second.IsCompleted());
    Run(first);

    // Two calls but one line, so the second returned before it got as far as logging.
    EXPECT_EQ(logs->Count("CheckAppUpgrade => "), 1u);
    EXPECT_EQ(logs->Count(AFTER_LAUNCH), 1u);
    EXPECT_FALSE(App::IsCheckingForUpgrade());
    // Also waits until the companion has ended. Otherwise the check below could find it still at
    // work and leave the package alone.
    EXPECT_EQ(Launch(1), "GroupActionAutoUpdate package");

    Run(App::CheckAppUpgrade(true));
    EXPECT_EQ(logs->Count("CheckAppUpgrade => "), 2u);
    EXPECT_EQ(Launch(2), "GroupActionAutoUpdate package");
}

TEST_F(AppCompanionActionsTest, WhileTheCompanionInstallsAPackageACheckLeavesItsFolderAlone) {
    const fs::path release = context.Root() / "release";
    // Replaces the recording script with one that stays alive until the release file exists. It
    // records only "$1", so its lines have neither a blank nor the package's content.
    WriteExecutable(recordingCompanion, "#!/bin/sh\nwhile [ ! -e '" + release.string() +
                                            "' ]; do sleep 0.05; done\necho \"$1\" >> '" + launchRecord.string() + "'\n");
    testing::WriteZip(LumUtility::LocalFolder() / "package.zip", {{"App.msix", "package"}});
    OfferPackage("package.zip");
    Run(App::CheckAppUpgrade(true));
    // Serves as a mark: unpacking the package again would write the file anew and change its time.
    const auto unpacked = fs::last_write_time(LumUtility::LocalFolder() / C::UPGRADE_PACKAGE / "App.msix");

    Run(App::CheckAppUpgrade(true));
    EXPECT_TRUE(logs->Contains("An app upgrade is being installed; this check leaves it to finish"));
    EXPECT_EQ(fs::last_write_time(LumUtility::LocalFolder() / C::UPGRADE_PACKAGE / "App.msix"), unpacked);

    // Creates the empty file the script is waiting for, which lets the companion record its start
    // and end.
    std::ofstream{release};
    EXPECT_EQ(Launch(1), "GroupActionAutoUpdate");
    Run(App::CheckAppUpgrade(true));
    // The first and the third check started a companion, the one in between did not.
    EXPECT_EQ(logs->Count(AFTER_LAUNCH), 2u);
    EXPECT_EQ(Launch(2), "GroupActionAutoUpdate");
}

TEST_F(AppCompanionActionsTest, APackageThatCannotBeUnpackedSafelyIsNotHandedOver) {
    // Without entries no archive is written, which makes the case of the missing package.
    struct Case {
        const char* name;
        std::string packageName;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // In the first case App.msix itself is in order, yet one entry that points outside is enough
    // to reject the whole package, and nothing unpacked stays behind.
    const Case cases[] = {
        {"an entry leaving the package folder", "hostile.zip", {{"App.msix", "package"}, {"../../evil.txt", "evil"}}},
        {"a package name leaving the local folder", "../outside.zip", {{"App.msix", "package"}}},
        {"a package that is missing", "missing.zip", {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const fs::path archive = LumUtility::LocalFolder() / item.packageName;
        if (!item.entries.empty()) testing::WriteZip(archive, item.entries);
        OfferPackage(item.packageName);
        const std::size_t failures = logs->Count("APIHelper.GetUnZippedFile");

        Run(App::CheckAppUpgrade(true));

        // Each rejected package raises this count by two.
        EXPECT_EQ(logs->Count("APIHelper.GetUnZippedFile"), failures + 2);
        EXPECT_FALSE(fs::exists(LumUtility::LocalFolder() / C::UPGRADE_PACKAGE));
        // The entry climbs two levels, so the stray file is looked for in the local folder and in
        // the test's root.
        EXPECT_FALSE(fs::exists(LumUtility::LocalFolder() / "evil.txt"));
        EXPECT_FALSE(fs::exists(context.Root() / "evil.txt"));
        EXPECT_FALSE(App::IsCheckingForUpgrade());
        // Refused: not unpacked again at the next check.
        EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_IS_NEW_VERSION_AVAILABLE)), "false");
        // The offered version is forgotten together with the flag, so the next check finds nothing
        // to install.
        EXPECT_EQ(SettingsHelper::GetLocalStorageValue(C::SETTING_DOWNLOADED_APP_VERSION), std::nullopt);
        EXPECT_TRUE(logs->Contains("App upgrade refused: version 2.4.1.0 was not installed: its package " +
                                   item.packageName + " could not be unpacked"));
        // For the missing package there is no file to remove, which fs::remove reports by
        // returning false and not as an error.
        fs::remove(archive);
    }
    // Checked over all cases together: none got as far as the handover.
    EXPECT_FALSE(logs->Contains("hasPackageName"));
    EXPECT_FALSE(logs->Contains(BEFORE_LAUNCH));
}

TEST_F(AppCompanionActionsTest, WithoutAPackageNameNothingIsUnpackedOrStarted) {
    OfferPackage("");
    Run(App::CheckAppUpgrade(true));
    // An empty name gets as far as this line and stops there, before anything is unpacked or
    // started.
    EXPECT_TRUE(logs->Contains("appVersion: 2.4.1.0, hasPackageName: False"));
    EXPECT_FALSE(logs->Contains(BEFORE_LAUNCH));
    EXPECT_FALSE(fs::exists(LumUtility::LocalFolder() / C::UPGRADE_PACKAGE));
}

TEST_F(AppCompanionActionsTest, ACompanionThatCannotStartIsLoggedAsAFailedUpgrade) {
    testing::WriteZip(LumUtility::LocalFolder() / "package.zip", {{"App.msix", "package"}});
    OfferPackage("package.zip");
    UseCompanion(brokenCompanion);

    Run(App::CheckAppUpgrade(true));

    // The package was unpacked and the start was tried. Its failure ends in the log, not in the
    // task, since Run expects Result() not to throw, and the flag is cleared so that later checks
    // can run.
    EXPECT_TRUE(logs->Contains(BEFORE_LAUNCH));
    EXPECT_FALSE(logs->Contains(AFTER_LAUNCH));
    EXPECT_TRUE(logs->Contains("App.CheckAppUpgrade.Updating"));
    EXPECT_FALSE(App::IsCheckingForUpgrade());
}

TEST_F(AppCompanionActionsTest, TheTaskScheduleIsLeftToTheCompanionAndItsFailuresAreOnlyLogged) {
    Run(App::SetTaskSchedule());
    EXPECT_EQ(Launch(1), "GroupActionCreateTaskSchedule ");
    Run(App::DeleteTaskSchedule());
    EXPECT_EQ(Launch(2), "GroupActionDeleteTaskSchedule ");

    UseCompanion(missingCompanion);
    Run(App::SetTaskSchedule());
    Run(App::DeleteTaskSchedule());
    // Has to stand before the broken companion is used, because the log keeps its lines. A missing
    // companion is passed over quietly, while one that fails to start is logged.
    EXPECT_FALSE(logs->Contains("Task Scheduler can not be registred"));

    UseCompanion(brokenCompanion);
    Run(App::SetTaskSchedule());
    Run(App::DeleteTaskSchedule());
    EXPECT_TRUE(logs->Contains("SetTaskSchedule => Task Scheduler can not be registred to due to some error."));
    EXPECT_TRUE(logs->Contains("App.DeleteTaskSchedule"));
}

TEST_F(AppCompanionActionsTest, AResetRemovesTheTaskScheduleAndReachesOnboardingEvenWhenTheCompanionFails) {
    for (const fs::path* companion : {&recordingCompanion, &brokenCompanion}) {
        SCOPED_TRACE(companion->filename().string());
        UseCompanion(*companion);
        const auto host = std::make_shared<FakeMainPageHost>();
        // The schedule host is the interface class itself, whose own methods are enough here.
        const auto page = std::make_shared<MainPageLogic>(root, host, std::make_shared<ILayoutScheduleHost>());

        platform::Task<void> reset = page->ResetApp();
        Settle();
        // The reset has to complete within this virtual second; the work around it is settled
        // before and after.
        dispatcher.AdvanceBy(1000ms);
        Settle();

        EXPECT_TRUE(reset.IsCompleted());
        EXPECT_EQ(host->onboardingNavigations, 1);
        EXPECT_FALSE(platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::HOLD_ONBOARDING)));
    }
    // Only the first round can leave a record, as the broken companion never runs. In both rounds
    // the reset still reached onboarding.
    EXPECT_EQ(Launch(1), "GroupActionDeleteTaskSchedule ");
}

TEST_F(AppCompanionActionsTest, TheWakeTimeHookCompletesAtOnceAndChangesNothing) {
    const std::vector<std::string> keys = context.Context().Settings().Keys();
    platform::Task<void> wake = App::SetNextWakeTime();
    // Complete without the dispatcher having run, so nothing was queued that the task waits for.
    EXPECT_TRUE(wake.IsCompleted());
    // Compares the names of the stored settings, not their values.
    EXPECT_EQ(context.Context().Settings().Keys(), keys);
}

}  // namespace
}  // namespace lumora::testing

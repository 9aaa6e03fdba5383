/*
 * Checks the companion from three sides: actions run in this process, the launcher that starts a
 * companion program, and the real companion binary with its exit code. A group id goes in as text
 * and comes back as an ActionResult, which the binary turns into its exit code. The launcher takes
 * its program from LUMORA_COMPANION, so a script can stand in and record the argument it was
 * given.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "companion/CompanionActions.h"
#include "platform/CompanionLauncher.h"
#include "support/ScopedEnvironmentValue.h"
#include "support/TempFolder.h"

namespace lumora::companion {
namespace {

using namespace std::chrono_literals;

TEST(CompanionActionsTest, UnknownGroupsAreRefused) {
    const CompanionActions actions;
    EXPECT_EQ(actions.Run("NoSuchGroup"), ActionResult::UnknownGroup);
}

TEST(CompanionActionsTest, AnOutsideValueInALogLineStaysOnThatLine) {
    const CompanionActions actions;
    // Carriage return, line feed, escape and NUL are expected as visible escapes, while the tab is
    // expected unchanged. The explicit length 11 is needed because a plain literal would end at
    // the NUL: 5 letters, the escape, "[2J", the NUL and the tab.
    const struct {
        std::string groupId;
        std::string logged;
    } cases[] = {
        {"Bogus\r\nFAKE-LOG-LINE companion: done", R"(unknown group id "Bogus\r\nFAKE-LOG-LINE companion: done")"},
        {std::string("Bogus\x1b[2J\0\t", 11), R"(unknown group id "Bogus\u001B[2J\u0000)" "\t\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(actions.Run(c.groupId), ActionResult::UnknownGroup);
        const std::string written = ::testing::internal::GetCapturedStderr();
        // One line feed in the whole output means that the one inside the id was not written raw.
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
        EXPECT_NE(written.find("companion: " + c.logged + "\n"), std::string::npos) << written;
    }
}

TEST(CompanionActionsTest, TheScreenCaptureGroupsAreRefusedAsThePlayerTakesItsOwnScreenshots) {
    const CompanionActions actions;
    for (const char* group : {"GroupActionScreenCapturePeriodic", "GroupActionScreenCaptureLayoutStart",
                              "GroupActionScreenCaptureLayoutEnd", "GroupActionScreenCaptureCurrent"}) {
        SCOPED_TRACE(group);
        // Failed, not UnknownGroup: the names are recognised, but the action behind them is
        // declined.
        EXPECT_EQ(actions.Run(group), ActionResult::Failed);
    }
}

TEST(CompanionLauncherTest, StartsTheConfiguredCompanionWithTheGroupId) {
    testing::TempFolder folder;
    const auto script = folder.Path() / "companion.sh";
    const auto received = folder.Path() / "received.txt";
    // The script writes to a ".tmp" name and renames it afterwards, so the file waited for below
    // is complete as soon as it exists.
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" > '" << received.string() << ".tmp' && mv '" << received.string()
                          << ".tmp' '" << received.string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    testing::ScopedEnvironmentValue companion("LUMORA_COMPANION", script.string());

    EXPECT_TRUE(platform::CompanionLauncher::IsAvailable());
    EXPECT_TRUE(platform::CompanionLauncher::Launch("GroupActionIfOfficeInstalled"));
    // Launch returns without waiting for the script's output, so the test polls for up to 2
    // seconds (200 times 10 ms). If the file never comes, the group stays empty and the comparison
    // fails.
    for (int i = 0; i < 200 && !std::filesystem::exists(received); ++i) std::this_thread::sleep_for(10ms);
    std::string group;
    std::ifstream(received) >> group;
    EXPECT_EQ(group, "GroupActionIfOfficeInstalled");

    // The same process sees the new value, so the launcher has to read the variable on each call
    // and not keep the first one.
    companion.Set((folder.Path() / "missing").string());
    EXPECT_FALSE(platform::CompanionLauncher::IsAvailable());
    EXPECT_FALSE(platform::CompanionLauncher::Launch("GroupActionRestart"));
}

TEST(CompanionProcessTest, AnswersAFailedActionAndAnUnknownGroupWithTheirExitCodes) {
    const std::string companion = LUMORA_TEST_COMPANION;
    testing::TempFolder home;
    // The shell sets LUMORA_HOME for this one command, which gives the companion an empty home of
    // its own; the quotes keep paths with blanks whole.
    const std::string prefix = "LUMORA_HOME='" + home.Path().string() + "' '" + companion + "' ";
    EXPECT_EQ(WEXITSTATUS(std::system((prefix + "GroupActionCopyContentToLocal 2>/dev/null").c_str())),
              static_cast<int>(ActionResult::Failed));
    EXPECT_EQ(WEXITSTATUS(std::system((prefix + "Bogus 2>/dev/null").c_str())),
              static_cast<int>(ActionResult::UnknownGroup));
}

}  // namespace
}  // namespace lumora::companion

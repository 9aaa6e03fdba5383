/*
 * Checks three things the companion does to the system around it: restarting the player process,
 * scheduling its start through systemd user units, and copying an app's package over its content
 * folder. Each is observed from outside, through a fake player that records its process ids, a
 * fake systemctl that records its arguments, and the files on disk. The copy actions get their
 * paths from stored settings, like the other actions that work on folders. Environment variables
 * and folders belong to one test at a time, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "companion/CompanionActions.h"
#include "companion/ContentCopy.h"
#include "companion/PlayerProcess.h"
#include "companion/ShellActions.h"
#include "companion/TaskSchedule.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "support/ScopedEnvironmentValue.h"
#include "support/TempFolder.h"
#include "support/TestAppContext.h"

// POSIX leaves this declaration to the program. The fake player is spawned with this environment
// and finds its record file through it.
extern char** environ;

namespace lumora::companion {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;
using namespace std::chrono_literals;

// A missing file reads as empty text, the same as an empty one.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Polls for up to 10 seconds (1000 times 10 ms) and then asks once more for the result. The
// condition is therefore called again after it has become true and must not have side effects.
bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000 && !condition(); ++i) std::this_thread::sleep_for(10ms);
    return condition();
}

// Reads one process id per start, in order of the starts, and stops at the first text that is no
// number. Before the first start the file is missing and the list is empty, so callers can poll
// it.
std::vector<pid_t> RecordedStarts(const fs::path& record) {
    std::vector<pid_t> starts;
    std::ifstream in(record);
    for (pid_t pid = 0; in >> pid;) starts.push_back(pid);
    return starts;
}

TEST(PlayerRestartTest, ThePlayerIsAskedToStopAndStartedAgainInASessionOfItsOwn) {
    testing::TempFolder folder;
    const fs::path player = LUMORA_TEST_FAKE_PLAYER;
    const fs::path record = folder.Path() / "starts.txt";
    const testing::ScopedEnvironmentValue recordFile("LUMORA_FAKE_PLAYER_RECORD", record.string());
    const std::string path = player.string();
    // posix_spawn wants pointers to non-const characters but does not change them, and the list
    // must end with a null pointer. The string "path" has to outlive the call.
    std::vector<char*> arguments{const_cast<char*>(path.c_str()), nullptr};
    pid_t running = 0;
    ASSERT_EQ(::posix_spawn(&running, path.c_str(), nullptr, nullptr, arguments.data(), environ), 0);
    // Waits until the player has recorded itself, so that the restart meets a program that is
    // really running.
    ASSERT_TRUE(WaitFor([&] { return RecordedStarts(record).size() == 1; }));

    // A process that is not the player is never signalled.
    EXPECT_FALSE(RestartPlayer(::getpid(), player, player, 1s));

    ASSERT_TRUE(RestartPlayer(running, player, player, 5s));
    int status = 0;
    // The first player is a child of this test, so its exit status stays available until it is
    // collected here. Ending by SIGTERM shows that the request was enough within the 5 seconds and
    // no harder signal was used.
    ASSERT_EQ(::waitpid(running, &status, 0), running);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return RecordedStarts(record).size() == 2; }));
    // The second entry of the record is the process that the restart started.
    const pid_t restarted = RecordedStarts(record)[1];
    EXPECT_NE(restarted, running);
    EXPECT_TRUE(RunsProgram(restarted, player));
    // A process whose session id equals its own id leads that session, so it is detached from the
    // session of whoever restarted it.
    EXPECT_EQ(::getsid(restarted), restarted);
    ::kill(restarted, SIGTERM);
    ::waitpid(restarted, &status, 0);
}

// A user unit folder of its own, and a systemctl on the PATH that records its arguments (no user
// service manager runs here).
class TaskScheduleTest : public ::testing::Test {
protected:
    TaskScheduleTest() {
        const fs::path systemctl = bin / "systemctl";
        // "$*" puts the arguments of one call on one line, and ">>" appends, so the file shows the
        // calls in their order.
        WriteFile(systemctl, "#!/bin/sh\necho \"$*\" >> '" + calls.string() + "'\n");
        fs::permissions(systemctl, fs::perms::owner_all);
    }

    // The order of the members matters: the paths are built from the folder, and the search path
    // from "bin".
    testing::TempFolder folder;
    const fs::path bin = folder.Path() / "bin";
    const fs::path units = folder.Path() / "config" / "systemd" / "user";
    const fs::path calls = folder.Path() / "calls.txt";
    // The fake's folder comes first, so it is found before a real systemctl further along the
    // PATH.
    testing::ScopedEnvironmentValue searchPath{"PATH", bin.string() + ":" + std::getenv("PATH")};
};

TEST_F(TaskScheduleTest, CreatingWritesBothUnitsAndEnablesTheTimerAndDeletingRemovesThem) {
    // The blank makes quoting necessary, and the percent sign must be doubled because systemd
    // reads "%" as the start of a specifier: "lu%mora" is written as "lu%%mora".
    const fs::path player = "/opt/lumora 2/bin/lu%mora";
    ASSERT_TRUE(TaskSchedule::Create(units, player));

    const std::string service = ReadFile(units / "lumora-player.service");
    EXPECT_NE(service.find("ExecStart=\"/opt/lumora 2/bin/lu%%mora\"\n"), std::string::npos) << service;
    EXPECT_NE(service.find("Restart=on-failure"), std::string::npos);
    // With this mode systemd stops just the main process of the unit and leaves others that it
    // started alone.
    EXPECT_NE(service.find("KillMode=process\n"), std::string::npos);
    const std::string timer = ReadFile(units / "lumora-player.timer");
    EXPECT_NE(timer.find("Unit=lumora-player.service"), std::string::npos);
    EXPECT_NE(timer.find("WantedBy=timers.target"), std::string::npos);
    // The reload comes first, so the service manager knows the new timer when it is enabled.
    // Deleting goes the other way round: disable while the timer is known, then reload.
    EXPECT_EQ(ReadFile(calls), "--user daemon-reload\n--user enable lumora-player.timer\n");

    // Clears the record, so that the next comparison sees the calls of Delete alone.
    fs::remove(calls);
    ASSERT_TRUE(TaskSchedule::Delete(units));
    EXPECT_FALSE(fs::exists(units / "lumora-player.service"));
    EXPECT_FALSE(fs::exists(units / "lumora-player.timer"));
    EXPECT_EQ(ReadFile(calls), "--user disable lumora-player.timer\n--user daemon-reload\n");

    // Nothing scheduled: nothing to do.
    fs::remove(calls);
    EXPECT_TRUE(TaskSchedule::Delete(units));
    EXPECT_FALSE(fs::exists(calls));
}

TEST_F(TaskScheduleTest, AQuoteOrABackslashInThePathStaysOneArgumentAndANewLineIsRefused) {
    // Without the C++ escapes, /a "b"/c\d$e becomes "/a \"b\"/c\\d$$e" with the outer quotes
    // included. Quote and backslash get a backslash, and the dollar sign is doubled because
    // systemd would otherwise expand a variable.
    EXPECT_EQ(TaskSchedule::QuotedCommand("/a \"b\"/c\\d$e"), "\"/a \\\"b\\\"/c\\\\d$$e\"");
    // A unit file is read line by line, so a line feed in the path would add a directive of its
    // own, here an ExecStartPre. Refusing it, like the relative path below, must happen before a
    // file is written.
    EXPECT_FALSE(TaskSchedule::Create(units, "/opt/lumora\nExecStartPre=/bin/evil"));
    EXPECT_FALSE(TaskSchedule::Create(units, "relative/lumora"));
    EXPECT_FALSE(fs::exists(units / "lumora-player.service"));
}

TEST_F(TaskScheduleTest, WithoutSystemctlTheUnitsAreWrittenAndTheFailureIsReported) {
    // The PATH now names one folder that does not exist, so neither the fake nor a real systemctl
    // can be found.
    searchPath.Set((folder.Path() / "empty").string());
    EXPECT_FALSE(TaskSchedule::Create(units, "/opt/lumora/bin/lumora"));
    EXPECT_TRUE(fs::exists(units / "lumora-player.timer"));
}

// The local folder with an unpacked package of app 5 and the app's content folder.
class TPAContentCopyTest : public ::testing::Test {
protected:
    // "settings.json" exists in the content alone and "logo.png" in the package alone. The first
    // shows whether old files were kept, the second whether new ones arrived.
    TPAContentCopyTest() {
        WriteFile(package / "index.html", "new");
        WriteFile(package / "img" / "logo.png", "logo");
        WriteFile(content / "index.html", "old");
        WriteFile(content / "settings.json", "kept");
        HandOver(package.string(), content.string());
    }

    static void HandOver(const std::string& source, const std::string& destination) {
        SettingsHelper::SaveLocalStorageValue(C::TPA_CONTENT_SOURCE_PATH, source);
        SettingsHelper::SaveLocalStorageValue(C::TPA_CONTENT_DESTINATION_PATH, destination);
    }
    // Gives paths relative to the content folder, and sorts them because a directory is read in no
    // fixed order.
    std::vector<std::string> ContentFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(content))
            if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(content).string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // Comes before the paths below, which ask for the local folder while they are being
    // initialised.
    testing::TestAppContext context;
    const fs::path package = LumUtility::LocalFolder() / C::TPA_PACKAGES_FOLDER_NAME / "5";
    const fs::path content = LumUtility::LocalFolder() / C::TPA_CONTENT_FOLDER_NAME / "Signage" / "Menu";
    const CompanionActions actions;
};

TEST_F(TPAContentCopyTest, OnlyUpdateLaysThePackageOverTheContentAndDeleteAndUpdateReplacesIt) {
    EXPECT_EQ(actions.Run(C::GROUP_ACTION_TPA_ONLY_UPDATE_COMMAND), ActionResult::Done);
    // The union of both folders: "settings.json" is kept, "index.html" is overwritten and the logo
    // is added. The second command below leaves just the two files of the package.
    EXPECT_EQ(ContentFiles(), (std::vector<std::string>{"img/logo.png", "index.html", "settings.json"}));
    EXPECT_EQ(ReadFile(content / "index.html"), "new");

    EXPECT_EQ(actions.Run(C::GROUP_ACTION_TPA_DELETE_AND_UPDATE_COMMAND), ActionResult::Done);
    EXPECT_EQ(ContentFiles(), (std::vector<std::string>{"img/logo.png", "index.html"}));
    // Nothing is left beside the content folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(content.parent_path()), fs::directory_iterator{}), 1);

    // A first copy creates the folder.
    fs::remove_all(content);
    EXPECT_EQ(actions.Run(C::GROUP_ACTION_TPA_ONLY_UPDATE_COMMAND), ActionResult::Done);
    EXPECT_EQ(ContentFiles(), (std::vector<std::string>{"img/logo.png", "index.html"}));
}

TEST_F(TPAContentCopyTest, APathOutsideItsFolderOrALinkRefusesTheCopyAndChangesNothing) {
    const fs::path outside = context.Root() / "outside";
    fs::create_directories(outside);
    const fs::path contentRoot = LumUtility::LocalFolder() / C::TPA_CONTENT_FOLDER_NAME;
    struct Case {
        const char* name;
        std::string source;
        std::string destination;
        // Stays empty where a case needs no link. Calling an empty std::function throws, so the
        // loop tests it first.
        std::function<void()> prepare;
    };
    // What a case prepares stays for the cases after it. The link in the package therefore comes
    // last, since it would be a reason to refuse any copy from that package.
    const std::vector<Case> cases = {
        {"destination climbs out", package.string(), (contentRoot / ".." / ".." / "outside").string(), {}},
        {"destination elsewhere", package.string(), outside.string(), {}},
        {"relative destination", package.string(), "Signage/Menu", {}},
        {"the content root itself", package.string(), contentRoot.string(), {}},
        {"source elsewhere", outside.string(), content.string(), {}},
        {"destination through a link", package.string(), (contentRoot / "Linked" / "Menu").string(),
         [&] { fs::create_directory_symlink(outside, contentRoot / "Linked"); }},
        {"a link in the package", package.string(), content.string(),
         [&] { fs::create_symlink("/etc/passwd", package / "img" / "passwd"); }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        if (item.prepare) item.prepare();
        HandOver(item.source, item.destination);
        // Uses the command that replaces the content, because a check made too late would already
        // have removed "settings.json".
        EXPECT_EQ(actions.Run(C::GROUP_ACTION_TPA_DELETE_AND_UPDATE_COMMAND), ActionResult::Failed);
        EXPECT_EQ(ContentFiles(), (std::vector<std::string>{"index.html", "settings.json"}));
        EXPECT_EQ(ReadFile(content / "index.html"), "old");
        // Shows that nothing was written through the "Linked" folder or through a path that leads
        // outside.
        EXPECT_TRUE(fs::is_empty(outside));
    }
    // The copy is prepared under this hidden name beside "Menu"; a refusal must not leave it
    // there.
    EXPECT_FALSE(fs::exists(content.parent_path() / ".Menu.copying"));
}

}  // namespace
}  // namespace lumora::companion

/*
 * Checks that files and folders made under the data folder are open to their owner only. The
 * fixture points LUMORA_HOME at a temporary folder and sets a permissive umask, then the test
 * builds the context and creates a document and a database the ordinary way. None of those steps
 * asks for a mode, so the tight permissions must come from FromEnvironment.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/AppContext.h"
#include "support/ScopedEnvironmentValue.h"
#include "support/TempFolder.h"

namespace lumora::platform {
namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& path) {
    struct stat status {};
    // A failed stat gives 07777, which no masked mode can equal, so the comparison fails instead
    // of passing by chance.
    if (::stat(path.c_str(), &status) != 0) return 07777;
    return status.st_mode & 0777;
}

// The process's data folder, umask and LUMORA_HOME for one test, restored afterwards.
class AppContextTest : public ::testing::Test {
protected:
    // Under 022 a new folder would get 0755 and a new file 0644, so the test cannot pass on an
    // inherited strict umask.
    AppContextTest() { previousMask = ::umask(022); }
    ~AppContextTest() override { ::umask(previousMask); }

    testing::TempFolder folder;
    fs::path home = folder.Path() / "lumora";
    testing::ScopedEnvironmentValue homeVariable{"LUMORA_HOME", home.string()};
    mode_t previousMask = 0;
};

TEST_F(AppContextTest, TheDataFolderAndEverythingCreatedInItAreOwnerOnly) {
    fs::create_directories(home / "LocalState");
    // The folders exist beforehand with 0755, so existing ones must be tightened too.
    fs::permissions(home, fs::perms(0755));
    fs::permissions(home / "LocalState", fs::perms(0755));

    const auto context = AppContext::FromEnvironment();

    for (const fs::path& created : {home, context->Paths().localFolder, context->Paths().settingsFile.parent_path()})
        EXPECT_EQ(ModeOf(created), 0700u) << created;
    const fs::path documents = context->Paths().localFolder / "ScheduleJson";
    fs::create_directories(documents);
    std::ofstream(documents / "Schedule.txt") << "{}";
    SQLite::Database(context->Paths().localFolder / "SQLiteDB.sqlite", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE t (x)");
    EXPECT_EQ(ModeOf(documents), 0700u);
    EXPECT_EQ(ModeOf(documents / "Schedule.txt"), 0600u);
    EXPECT_EQ(ModeOf(context->Paths().localFolder / "SQLiteDB.sqlite"), 0600u);
}

}  // namespace
}  // namespace lumora::platform

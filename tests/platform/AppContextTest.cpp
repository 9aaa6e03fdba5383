#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/AppContext.h"
#include "support/TempFolder.h"

namespace lumora::platform {
namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return 07777;
    return status.st_mode & 0777;
}

// The process's data folder, umask and LUMORA_HOME for one test, restored afterwards.
class AppContextTest : public ::testing::Test {
protected:
    AppContextTest() {
        if (const char* value = ::getenv("LUMORA_HOME")) previousHome = value;
        previousMask = ::umask(022);
        ::setenv("LUMORA_HOME", home.c_str(), 1);
    }
    ~AppContextTest() override {
        ::umask(previousMask);
        if (previousHome)
            ::setenv("LUMORA_HOME", previousHome->c_str(), 1);
        else
            ::unsetenv("LUMORA_HOME");
    }

    testing::TempFolder folder;
    fs::path home = folder.Path() / "lumora";
    std::optional<std::string> previousHome;
    mode_t previousMask = 0;
};

TEST_F(AppContextTest, TheDataFolderAndEverythingCreatedInItAreOwnerOnly) {
    fs::create_directories(home / "LocalState");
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

/*
 * Checks how the configuration file is stored and read: as JSON text that is kept at mode 0600
 * both when written and when loaded. Problems with the content show up as absent values and not as
 * exceptions, so callers ask Has or get an empty string from Value.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/Configuration.h"
#include "support/TempFolder.h"

namespace lumora::platform {
namespace {

TEST(ConfigurationTest, WrittenFileIsOwnerOnlyAndReadsBack) {
    testing::TempFolder folder;
    const auto file = folder.Path() / "lumora.conf";
    Configuration::Write(file, {{"ENCRYPTION_PWD", "0123456789abcdef"}});
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const Configuration configuration = Configuration::Load(file);
    EXPECT_EQ(configuration.Value("ENCRYPTION_PWD"), "0123456789abcdef");
    // A key that was not written reads as an empty string.
    EXPECT_EQ(configuration.Value("WEATHER_API_KEY"), "");
}

TEST(ConfigurationTest, FileReadableByOthersIsMadeOwnerOnly) {
    testing::TempFolder folder;
    const auto file = folder.Path() / "lumora.conf";
    // The second value is a JSON number, so Has reports it as absent although its key is there.
    // The mode is then set to 0644, and Load itself has to bring it down to 0600.
    std::ofstream(file) << R"({"RABBIT_SERVER_PASSWORD": "secret", "RJ45_PANEL_PASSWORD": 12})";
    ::chmod(file.c_str(), 0644);
    const Configuration configuration = Configuration::Load(file);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(configuration.Value("RABBIT_SERVER_PASSWORD"), "secret");
    EXPECT_FALSE(configuration.Has("RJ45_PANEL_PASSWORD"));
}

TEST(ConfigurationTest, MissingOrMalformedFileGivesAnEmptyConfiguration) {
    testing::TempFolder folder;
    EXPECT_FALSE(Configuration::Load(folder.Path() / "absent.conf").Has("ENCRYPTION_PWD"));
    const auto file = folder.Path() / "broken.conf";
    // The JSON breaks off before its value, and Load must return normally with nothing in it.
    std::ofstream(file) << R"({"ENCRYPTION_PWD": )";
    EXPECT_FALSE(Configuration::Load(file).Has("ENCRYPTION_PWD"));
}

}  // namespace
}  // namespace lumora::platform

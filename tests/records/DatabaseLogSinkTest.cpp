/*
 * Checks that log calls reach the database through the installed sink, and that the log table can
 * be exported to a file and then cleared. Lines are handed over asynchronously, so the first test
 * waits for the log helper to go idle before it reads. The export returns the rows it wrote, and
 * those are passed on to the delete call.
 */
#include <fstream>
#include <sstream>

#include "foundation/LumExceptions.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "records/DatabaseFixture.h"
#include "records/DeviceErrorManager.h"
#include "records/LogManager.h"

namespace lumora {
namespace {

class DatabaseLogSinkTest : public testing::DatabaseFixture {};

TEST_F(DatabaseLogSinkTest, LogCallsStoreTimedLinesAndCodedDeviceErrors) {
    LogHelper::LogMessage("started");
    LogHelper::ExceptionLogging(NoInternetException(), "MainPage.Sync", "", "https://cms/api", 0, 3);
    LogHelper::WaitUntilIdle();

    const auto lines = LogManager::GetLog();
    // The logged exception adds a log line as well as a device error, hence two lines but one
    // error.
    ASSERT_EQ(lines.size(), 2u);
    for (const LogData& line : lines) EXPECT_EQ(LumExtensions::ToLumDateTime(line.LogTime), At(10, 0, 0));
    const auto errors = DeviceErrorManager::GetDeviceError().deviceErrors;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].errorCode, 5);
    EXPECT_EQ(errors[0].errorDescription, "Internet not available");
    EXPECT_EQ(errors[0].url, "https://cms/api");
    EXPECT_EQ(errors[0].panelId, 3);
}

TEST_F(DatabaseLogSinkTest, TheLogTableIsExportedAsAJsonArray) {
    const auto exportFile = LumUtility::LocalFilePath("LumLogFile.txt", "DeviceLog");
    EXPECT_EQ(LogHelper::SaveLogToTextFile(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(exportFile));

    LogManager::AddLog("first \"line\"");
    const auto rows = LogHelper::SaveLogToTextFile();
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 1u);
    std::ostringstream text;
    text << std::ifstream(exportFile).rdbuf();
    EXPECT_EQ(text.str(), R"([{"LogTime":"2024-03-15 10:00:00","LogMessage":"first \"line\""}])");

    LogManager::DeleteLog(*rows);
    // With the table empty again the export yields no rows and leaves the earlier file as it was.
    EXPECT_EQ(LogHelper::SaveLogToTextFile(), std::nullopt);
    std::ostringstream unchanged;
    unchanged << std::ifstream(exportFile).rdbuf();
    EXPECT_EQ(unchanged.str(), text.str());
}

}  // namespace
}  // namespace lumora

/*
 * Exercises the LumUtility bookkeeping that decides what became of earlier downloads: the state
 * file, the ids in the download list and the package name held in settings. Each test stores or
 * leaves out the state first, calls the function, then checks its result or reads the file back.
 * Saving and waiting return tasks, which move forward as the fixture's manual dispatcher advances
 * virtual time.
 */
#include <gtest/gtest.h>

#include "DownloadFixture.h"
#include "download/DownloadBookkeeping.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"

namespace lumora {
namespace {

class DownloadBookkeepingTest : public testing::DownloadTest {};

TEST_F(DownloadBookkeepingTest, AbandonedEntriesBecomeFailedInAStateFileOfTheFixedShape) {
    std::vector<std::shared_ptr<DownloadInfo>> entries;
    for (const char* status : {"Downloaded", "Existing", "Failed", "In Progress", "Encrypting...",
                               "1.5 MB of 2 MB downloaded - 74% complete."}) {
        auto entry = std::make_shared<DownloadInfo>();
        // The size is read before the entry is added, so the ids run from "1" to "6" and
        // records[3] below is the "In Progress" entry.
        entry->SetFileId(std::to_string(entries.size() + 1));
        entry->SetStatus(status);
        entry->SetIsSkippedFile(true);
        entries.push_back(entry);
    }
    auto save = LumUtility::SaveDownloadInfoStatus(entries);
    Finish(save);

    const auto text = LumUtility::ReadTextFile("LastTryDownloadInfo.txt", "DownloadInfo");
    ASSERT_TRUE(text);
    // Comparing the dumped text pins field names, field order and explicit nulls, which a
    // field-by-field check would miss.
    EXPECT_EQ(json::Json::parse(*text)[0].dump(),
              R"({"FileName":"","FileId":"1","FileURL":"","FileSize":0,"TotalDownloadedSize":0,"IsSkippedFile":true,)"
              R"("IsDownloadFailed":false,"Status":"Downloaded","ProgressVisibility":1,"Progress":)"
              R"({"TotalBytesToReceive":0,"BytesReceived":0,"Progress":0},"ProgressPercentage":0,)"
              R"("FailureReason":null,"MediaHex":null,"MediaExtension":null})");

    LumUtility::UpdateAbandonedDownloadInfoStatus();

    const auto records = LumUtility::ReadDownloadInfoStatus();
    ASSERT_TRUE(records);
    std::vector<std::string> statuses;
    for (const auto& record : *records) statuses.push_back(record.Status);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Downloaded", "Existing", "Failed", "Failed", "Failed", "Failed"}));
    EXPECT_TRUE((*records)[0].IsSkippedFile);
    // Every entry was saved as skipped, so a false here shows that the change to "Failed" also
    // cleared the flag, while the finished first record keeps its own.
    EXPECT_FALSE((*records)[3].IsSkippedFile);
    EXPECT_TRUE((*records)[5].IsDownloadFailed);
}

TEST_F(DownloadBookkeepingTest, AMissingStateFileIsLoggedAndLeftMissing) {
    LumUtility::UpdateAbandonedDownloadInfoStatus();
    EXPECT_TRUE(Logged("LumUtility.UpdateAbandonedDownloadInfoStatus"));
    EXPECT_FALSE(LumUtility::ReadDownloadInfoStatus());
}

TEST_F(DownloadBookkeepingTest, LocalServerDeliveryNeedsACommonId) {
    WriteDownloadList({ServeMedia(7, "a"), ServeMedia(8, "b")});
    EXPECT_EQ(LumUtility::GetDownloadContentIdAsync(), (std::vector<std::string>{"7", "8"}));
    EXPECT_FALSE(LumUtility::IsContentItemUpdated());
    // "3,8" shares 8 with the list of 7 and 8; "3,4" shares nothing, and a blank value counts as
    // no ids.
    for (const auto& [delivered, updated] :
         std::vector<std::pair<std::string, bool>>{{"3,8", true}, {"3,4", false}, {" ", false}}) {
        SettingsHelper::SaveLocalStorageValue("LastDownloadContentIdList", delivered);
        EXPECT_EQ(LumUtility::IsContentItemUpdated(), updated) << delivered;
    }
}

TEST_F(DownloadBookkeepingTest, APackageIsDownloadingWhileItsNameIsStored) {
    EXPECT_FALSE(LumUtility::IsPackageDownloading("app.zip"));
    SettingsHelper::SaveLocalStorageValue("AppPackageDownloadingName", std::string("app.zip"));
    EXPECT_TRUE(LumUtility::IsPackageDownloading("app.zip"));
    EXPECT_FALSE(LumUtility::IsPackageDownloading(" "));

    auto wait = LumUtility::WaitForDownload("app.zip");
    // The stored name is never cleared here, so time alone ends the wait: still open after 299
    // virtual seconds, completed at 300.
    dispatcher.AdvanceBy(std::chrono::seconds{299});
    EXPECT_FALSE(wait.IsCompleted());
    dispatcher.AdvanceBy(std::chrono::seconds{1});
    EXPECT_TRUE(wait.IsCompleted());
}

}  // namespace
}  // namespace lumora

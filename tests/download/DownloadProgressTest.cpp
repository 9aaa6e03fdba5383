/*
 * Checks what a running download tells others: the status line and percentages, the speed reports
 * sent to the server, and the answers to whether a file or a document conversion is still under
 * way. The text tests call plain functions, while the fixture tests drive DownloadingHelper on a
 * virtual clock and collect the reported speeds from the fake server. DownloadingHelper keeps its
 * byte counter and its in-progress flag in static state, so the tests set both by hand and put the
 * flag back.
 */
#include <gtest/gtest.h>

#include "DownloadFixture.h"
#include "download/DownloadBookkeeping.h"
#include "download/DownloadProgressText.h"
#include "download/DownloadingHelper.h"
#include "foundation/LumEventListner.h"
#include "foundation/SettingsHelper.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using fakecms::Fault;
using fakecms::Reply;
using testing::Pattern;

class DownloadProgressTest : public testing::DownloadTest {
protected:
    DownloadProgressTest() {
        // Each report is kept as the text that was sent, so the tests compare the exact digits.
        // The handler and Rates() share the vector under the mutex.
        server.Handle("PUT", "/analytics/content-download/progress", [this](const fakecms::RecordedRequest& request) {
            std::lock_guard lock(mutex);
            rates.push_back(json::Json::parse(request.body)["internetSpeedInBitsPerSeconds"].get<std::string>());
            return Reply::Json(Reply::Envelope(nullptr));
        });
    }
    std::vector<std::string> Rates() {
        // Runs the queued work first, so that a report already due has reached the handler. The
        // lock is taken only afterwards, because the handler needs the same mutex.
        dispatcher.RunUntilIdle();
        std::lock_guard lock(mutex);
        return rates;
    }

    std::mutex mutex;
    std::vector<std::string> rates;
};

TEST(DownloadProgressTextTest, StatusTextFollowsTheExpectedSizeOfTheAnswer) {
    struct Case {
        std::int64_t downloaded;
        std::int64_t fileSize;
        std::uint64_t expected;
        std::int32_t percentage;
        const char* text;
    };
    // The percentage is passed in and printed as given, which is why 5 MB of 10 MB may say 49%. An
    // expected size of 921600 is below 1048576 and so selects KB: 450000 / 1024 gives 439.45.
    const Case cases[] = {
        {5 * 1048576, 10 * 1048576, 10 * 1048576, 49, "5 MB of 10 MB downloaded - 49% complete."},
        {3670016, 10485760, 10485760, 34, "3.5 MB of 10 MB downloaded - 34% complete."},
        {450000, 921600, 921600, 48, "439.45 KB of 900 KB downloaded - 48% complete."},
        // A resumed file: the rest still expected decides the unit; 9765.625 goes to the even neighbour.
        {10000000, 10485760, 485760, 95, "9765.62 KB of 10240 KB downloaded - 95% complete."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadProgressText::StatusText(c.downloaded, c.fileSize, c.expected, c.percentage), c.text);
    // 1023 of 1024 is 99.9%, which is cut and not rounded, so 100 is not shown early. A size of
    // zero gives 0 instead of a division.
    EXPECT_EQ(DownloadProgressText::Percentage(1023, 1024), 99);
    EXPECT_EQ(DownloadProgressText::Percentage(5, 0), 0);
}

TEST(DownloadProgressTextTest, ContentProgressLeavesSkippedEntriesOut) {
    const auto entry = [](const char* id, std::int64_t done, std::int64_t size, bool skipped, const char* status) {
        auto info = std::make_shared<DownloadInfo>();
        info->SetFileId(id);
        info->SetTotalDownloadedSize(done);
        info->SetFileSize(size);
        info->SetIsSkippedFile(skipped);
        info->SetStatus(status);
        return info;
    };
    // Entry 7 is 512 of 1024, hence 50. Entries 9 and 10 both have no size, so their status
    // decides: 100 for a downloaded file, 0 for a failed one.
    const auto progress = LumUtility::GetAllCurrentContentsProgress(
        {entry("7", 512, 1024, false, "In Progress"), entry("8", 10, 10, true, "Existing"),
         entry("9", 0, 0, false, "Downloaded"), entry("10", 0, 0, false, "Failed")});
    EXPECT_EQ(progress, (std::vector<ContentProgress>{{7, 50}, {9, 100}, {10, 0}}));
}

TEST_F(DownloadProgressTest, ReportsCountBitsAtTheStartAndABitRateOnEveryTick) {
    DownloadingHelper::DownloadedBytes = 3000000;
    DownloadingHelper::DownloadIntermediateProgressStart();
    // The report at the start is a plain count of bits, 3000000 * 8, not divided by any time.
    EXPECT_EQ(Rates(), std::vector<std::string>{"24000000"});

    DownloadingHelper::DownloadedBytes = 1500000;
    dispatcher.AdvanceBy(15s);
    EXPECT_EQ(Rates().size(), 1u) << "no batch runs, so a tick reports nothing";

    // The idle tick left the counter alone, so the same 1500000 bytes are reported now: 1500000 *
    // 8 / 15 seconds = 800000. A reporting tick then sets the counter to zero for the next
    // interval.
    DownloadingHelper::IsDownloadingInProgress = true;
    dispatcher.AdvanceBy(15s);
    DownloadingHelper::IsDownloadingInProgress = false;
    EXPECT_EQ(Rates(), (std::vector<std::string>{"24000000", "800000"}));
    EXPECT_EQ(DownloadingHelper::DownloadedBytes, 0);

    DownloadingHelper::DownloadIntermediateProgressStop();
    DownloadingHelper::IsDownloadingInProgress = true;
    // A minute would hold four ticks of 15 seconds. The flag is set, so only the stop can keep
    // them silent.
    dispatcher.AdvanceBy(60s);
    DownloadingHelper::IsDownloadingInProgress = false;
    EXPECT_EQ(Rates().size(), 2u);
}

TEST_F(DownloadProgressTest, RenderersLearnWhichFilesAreStillComing) {
    auto idle = DownloadingHelper::IsContentDownloading("7");
    ASSERT_TRUE(idle.IsCompleted());
    EXPECT_FALSE(idle.Result());

    // 8 fails once, so the batch waits a second for its retry while 7 is done.
    WriteDownloadList({ServeMedia(7, Pattern(100)), ServeMedia(8, Pattern(100, 8))});
    server.Fail("GET", "/media/8", Fault::Status(500, 1));
    std::vector<platform::Task<bool>> asked;
    // The questions are asked from inside the event for 7, the moment when 7 is finished and 8
    // still waits. The handler refers to local variables, so it is removed before they go away.
    const auto subscription = LumEventListner::FileDownloadingCompleted().Add([&](const DownloadItemEventArgs& args) {
        if (args.Info->FileId() != "7") return;
        for (const char* name : {"7", "8", ""}) asked.push_back(DownloadingHelper::IsContentDownloading(name));
    });
    auto batch = DownloadingHelper::DownloadContents(false);
    Finish(batch);
    LumEventListner::FileDownloadingCompleted().Remove(subscription);

    ASSERT_EQ(asked.size(), 3u);
    EXPECT_FALSE(asked[0].Result());
    EXPECT_TRUE(asked[1].Result());
    // An empty name asks about the batch as a whole, which is still running because of 8.
    EXPECT_TRUE(asked[2].Result());
}

TEST_F(DownloadProgressTest, DocumentKindsWaitForTheirOwnConversion) {
    SettingsHelper::SaveLocalStorageValue("IsPPTInProgress", true);
    // Only the PPT flag is set. The comparison is case-sensitive: "DOC" is not taken for "doc" and
    // follows the PPT flag with the others.
    for (const char* extension : {"pptx", "ppt", "pdf", "DOC"})
        EXPECT_TRUE(DownloadingHelper::IsWordPPTRunning(extension));
    for (const char* extension : {"doc", "docx"}) EXPECT_FALSE(DownloadingHelper::IsWordPPTRunning(extension));
}

}  // namespace
}  // namespace lumora

/*
 * Sends download reports through APIHelper to the fixture's fake server and checks both the exact
 * JSON posted and what is kept on disk when delivery fails. Undelivered start and end reports
 * gather in one pending file, and ReportPendingDownloadAnalytics() posts that file's text as it
 * stands, then removes it with its folder once the server accepts it. The progress report goes to
 * its own address by PUT. JSON is compared as literal text, so the order of the fields matters
 * too.
 */
#include <gtest/gtest.h>

#include "DownloadFixture.h"
#include "download/DownloadAnalytics.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using fakecms::Reply;

class DownloadAnalyticsTest : public testing::DownloadTest {
protected:
    // The reply stands until the next call, so a test can refuse reports first and accept them
    // later.
    void Answer(int status, const std::string& body) {
        server.SetReply("POST", "/analytics/content-download", Reply{status, body, "application/json", {}});
    }
    fs::path PendingFile() const {
        return LumUtility::LocalFolder() / "PendingDownloadAnalytics" / "PendingDownloadAnalyticsFile.txt";
    }
    std::vector<std::string> PostedBodies() {
        std::vector<std::string> bodies;
        for (const auto& request : server.RequestsTo("/analytics/content-download")) bodies.push_back(request.body);
        return bodies;
    }
};

TEST_F(DownloadAnalyticsTest, AnIntimationIsDeliveredOnlyByA200WithABody) {
    struct Case {
        int status;
        std::string body;
        bool delivered;
    };
    // Other success codes do not count: 201 with a body and 204 both leave the report pending, and
    // so does a 200 whose body is blank.
    for (const Case& answer : {Case{200, R"({"code":200})", true}, Case{200, "  ", false}, Case{204, "", false},
                               Case{201, R"({"code":201})", false}, Case{500, R"({"code":500})", false}}) {
        SCOPED_TRACE(answer.status);
        // Clears what the case before left, or the existence check below would see an old file.
        fs::remove_all(PendingFile().parent_path());
        Answer(answer.status, answer.body);
        APIHelper::ReportDownloadStartEnd({1}, "START", "", "", std::nullopt);
        EXPECT_EQ(fs::exists(PendingFile()), !answer.delivered);
    }
}

TEST_F(DownloadAnalyticsTest, UndeliveredIntimationsAreKeptNewestFirstWithoutOlderProgress) {
    // A fixed batch id makes the JSON predictable enough to compare as text.
    SettingsHelper::SaveLocalStorageValue("DownloadRandomNumber", std::string("a1b2c3d4e5"));
    Answer(500, R"({"code":500})");

    APIHelper::ReportDownloadStartEnd({3, 4}, "START", "", "", std::vector<ContentProgress>{{3, 10}});
    APIHelper::ReportDownloadStartEnd({4}, "END_FAILURE", "Connection lost.", "50.00",
                                      std::vector<ContentProgress>{{4, 50}});

    EXPECT_EQ(PostedBodies().front(),
              R"([{"clientGeneratedRandomIdForTheBatch":"a1b2c3d4e5","event":"START","contentIds":[3,4],)"
              R"("reasonForFailure":"","percentageCompleteInCaseOfFailure":"","allContentsWithProgress":)"
              R"([{"contentId":3,"progressPercent":10}]}])");
    // The END_FAILURE report sent last stands first and keeps its progress. The START report went
    // out with 10 percent for content 3, but its progress becomes null once a newer report is
    // stored in front of it.
    EXPECT_EQ(testing::ReadFile(PendingFile()),
              R"([{"clientGeneratedRandomIdForTheBatch":"a1b2c3d4e5","event":"END_FAILURE","contentIds":[4],)"
              R"("reasonForFailure":"Connection lost.","percentageCompleteInCaseOfFailure":"50.00",)"
              R"("allContentsWithProgress":[{"contentId":4,"progressPercent":50}]},)"
              R"({"clientGeneratedRandomIdForTheBatch":"a1b2c3d4e5","event":"START","contentIds":[3,4],)"
              R"("reasonForFailure":"","percentageCompleteInCaseOfFailure":"","allContentsWithProgress":null}])");
}

TEST_F(DownloadAnalyticsTest, AResendKeepsThePendingFileUntilTheServerTakesIt) {
    // With nothing pending the call answers false, sends no request and creates no folder.
    EXPECT_FALSE(APIHelper::ReportPendingDownloadAnalytics());
    EXPECT_TRUE(PostedBodies().empty());
    EXPECT_FALSE(fs::exists(PendingFile().parent_path())) << "the folder exists only while something is pending";

    Answer(500, R"({"code":500})");
    APIHelper::ReportDownloadStartEnd({5}, "START", "", "", std::nullopt);
    const std::string pending = testing::ReadFile(PendingFile());
    EXPECT_FALSE(APIHelper::ReportPendingDownloadAnalytics());
    // A refused resend must leave the file byte for byte as it was, neither dropping the report
    // nor adding it twice.
    EXPECT_EQ(testing::ReadFile(PendingFile()), pending);

    Answer(200, R"({"code":200})");
    // Forgets the refused attempts, so that the comparison below sees the accepted resend alone.
    server.ClearRequests();
    EXPECT_TRUE(APIHelper::ReportPendingDownloadAnalytics());
    EXPECT_EQ(PostedBodies(), std::vector<std::string>{pending});
    EXPECT_FALSE(fs::exists(PendingFile().parent_path()));
}

TEST_F(DownloadAnalyticsTest, TheProgressReportCarriesTheRateAsPlainDigits) {
    std::string body;
    std::string authorization;
    server.Handle("PUT", "/analytics/content-download/progress", [&](const fakecms::RecordedRequest& request) {
        body = request.body;
        authorization = request.Header("Authorization");
        return Reply::Json(Reply::Envelope(nullptr));
    });

    // The rate must reach the server as the string "24000000"; an exponent form such as 2.4e+07
    // would fail the comparison. The batch id is empty because this test stores none, and the body
    // is a single object, not an array like the start and end reports.
    EXPECT_TRUE(APIHelper::DownloadIntermediatePosition({{7, 50}}, 24000000));

    EXPECT_EQ(
        body,
        R"({"clientGeneratedRandomIdForTheBatch":"","event":"IN_PROGRESS",)"
        R"("internetSpeedInBitsPerSeconds":"24000000","contentProgress":[{"contentId":7,"progressPercent":50}]})");
    EXPECT_EQ(authorization, "Bearer device-token");
}

}  // namespace
}  // namespace lumora

/*
 * Covers how media files get onto the download list and how content is then requested.
 * AddContentToDownloadList is tested as plain rules without a server; the fixture adds fake
 * schedule endpoints and a token for the requests. GetLayoutContent stores a description per
 * content id, while RequestContentsFromLocalServer reads DownloadList.txt, joins its ids and sends
 * them with a new batch id. The file therefore has to be written before that call.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "fakecms/SampleCustomer.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LumUtilityFiles.h"
#include "server/DownloadList.h"
#include "server/LocalServerFiles.h"
#include "server/ScheduleRequests.h"
#include "server/ServerTestFixture.h"

namespace lumora {
namespace {

using fakecms::Fault;
using json::Json;

// Wraps the result in an envelope and parses it, so the rules see the same structure that a server
// answer would give, including a null result.
LumLayoutContent Content(const Json& result) { return Json{{"result", result}}.get<LumLayoutContent>(); }

TEST(DownloadListRules, OnlyMediaFilesWithAnAddressAreListedOncePerId) {
    struct Case {
        const char* name;
        Json result;
        bool listed;
    };
    // All cases feed one list, so their order matters: the repeated id 1 is refused only because
    // the first case has already added it. The type is compared without regard to case, and an
    // address made of blanks counts as empty.
    const std::vector<Case> cases{
        {"image", {{"contentId", 1}, {"contentType", "IMAGE"}, {"mediaUrl", "http://cdn/1"}}, true},
        {"lower-case video", {{"contentId", 2}, {"contentType", "video"}, {"mediaUrl", "http://cdn/2"}}, true},
        {"document", {{"contentId", 3}, {"contentType", "Doc"}, {"mediaUrl", "http://cdn/3"}}, true},
        {"the same id again",
         {{"contentId", 1}, {"contentType", "IMAGE"}, {"contentVersion", 9}, {"mediaUrl", "http://cdn/9"}},
         false},
        {"web page", {{"contentId", 4}, {"contentType", "URL"}, {"mediaUrl", "http://cdn/4"}}, false},
        {"stream", {{"contentId", 5}, {"contentType", "STREAM_URL"}, {"mediaUrl", "http://cdn/5"}}, false},
        {"empty address", {{"contentId", 6}, {"contentType", "IMAGE"}, {"mediaUrl", ""}}, false},
        {"blank address", {{"contentId", 7}, {"contentType", "PDF"}, {"mediaUrl", " \t"}}, false},
        {"no type", {{"contentId", 8}, {"mediaUrl", "http://cdn/8"}}, false},
        {"no result", nullptr, false},
    };
    std::vector<DownloadContent> list;
    for (const Case& c : cases) {
        const std::size_t before = list.size();
        APIHelper::AddContentToDownloadList(Content(c.result), list);
        EXPECT_EQ(list.size(), before + (c.listed ? 1 : 0)) << c.name;
    }
    // The entry for id 1 keeps address 1 and version 0, so a later duplicate does not update it
    // even with version 9. Numeric ids become text, and absent fields are written as empty text, 0
    // or null.
    EXPECT_EQ(Json(list).dump(),
              R"([{"MediaURL":"http://cdn/1","MediaVersion":0,"MediaName":"","MediaId":"1","MediaExtention":"",)"
              R"("MediaSize":null,"MediaHex":null},)"
              R"({"MediaURL":"http://cdn/2","MediaVersion":0,"MediaName":"","MediaId":"2","MediaExtention":"",)"
              R"("MediaSize":null,"MediaHex":null},)"
              R"({"MediaURL":"http://cdn/3","MediaVersion":0,"MediaName":"","MediaId":"3","MediaExtention":"",)"
              R"("MediaSize":null,"MediaHex":null}])");
}

class ContentRequestTest : public testing::ServerTest {
protected:
    ContentRequestTest() {
        server.SetCurrentToken("token-a");
        StoreToken("token-a");
    }

    fakecms::ScheduleEndpoints endpoints{server,
                                         fakecms::SampleCustomer(server.BaseUrl(), std::chrono::year{2026} / 3 / 2)};
};

TEST_F(ContentRequestTest, RefetchedDescriptionIsStoredOnlyWhenItHasAResult) {
    const auto content = APIHelper::GetLayoutContent(101, 0);
    ASSERT_TRUE(content && content->result);
    EXPECT_EQ(LumUtility::ReadTextFile("Content_101.txt", "ContentJson"), APIHelper::StoredText(*content));
    EXPECT_FALSE(server.RequestsTo("/content/101/0").at(0).QueryValue("time").empty());

    // The server answers for 999 but without a result. The caller still gets the envelope, yet no
    // file is written, so an empty description cannot replace a stored one.
    const auto unknown = APIHelper::GetLayoutContent(999, 0);
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->result);
    EXPECT_FALSE(LumUtility::ReadTextFile("Content_999.txt", "ContentJson"));

    server.Fail("GET", "/content/.*", Fault::Status(500));
    EXPECT_FALSE(APIHelper::GetLayoutContent(101, 0));
    // A failed refetch leaves the description stored by the first call readable.
    EXPECT_EQ(LumUtility::ReadTextFile("Content_101.txt", "ContentJson"), APIHelper::StoredText(*content));
    // A missing id leaves its path segment empty, and the request is sent nevertheless. Counting 0
    // before and 1 after ties that request to this call. The 500 fault is still active and its
    // pattern also covers this path, so no value comes back.
    EXPECT_EQ(server.RequestsTo("/content//0").size(), 0u);
    EXPECT_FALSE(APIHelper::GetLayoutContent(std::nullopt, 0));
    EXPECT_EQ(server.RequestsTo("/content//0").size(), 1u);
}

TEST_F(ContentRequestTest, LocalServerIsAskedForTheListedIdsWithTheTokenOnly) {
    // Of these fields only the ids, 5 and 12, reach the request.
    const std::vector<DownloadContent> list{{"http://cdn/5", 1, "a", "5", "png", 10, "x"},
                                            {"http://cdn/12", 1, "b", "12", "jpg", 20, "y"}};
    ASSERT_TRUE(LumUtility::SaveStringToTextFile(Json(list).dump(), "DownloadList.txt", "DownloadList"));

    const auto answer = APIHelper::RequestContentsFromLocalServer();

    ASSERT_TRUE(answer);
    // The joined ids are also kept as a setting, in list order, and match the content-ids value
    // sent.
    EXPECT_EQ(FlatText("LastDownloadContentIdList"), "5,12");
    const auto request = server.RequestsTo("/fetch-files").at(0);
    EXPECT_EQ(request.QueryValue("content-ids"), "5,12");
    // The batch id must have the form of a random UUID: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(request.QueryValue("unique-batch-id"),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_EQ(request.QueryValue("clientGeneratedDeviceIdentifier"), "TESTDEVICE01");
    EXPECT_EQ(request.QueryValue("deviceId"), "101");
    EXPECT_FALSE(request.QueryValue("time").empty());
    EXPECT_EQ(request.Header("Authorization"), "Bearer token-a");
    EXPECT_FALSE(request.HasHeader("customerID"));

    // The list is unchanged, so only a batch id created anew per call can make the two requests
    // differ.
    APIHelper::RequestContentsFromLocalServer();
    EXPECT_NE(server.RequestsTo("/fetch-files").at(1).QueryValue("unique-batch-id"),
              request.QueryValue("unique-batch-id"));
}

TEST_F(ContentRequestTest, UnreadableDownloadListIsLoggedAndAsksNothing) {
    // The JSON breaks off after a key, so parsing fails. The call must turn that into a log line
    // and an empty result before anything is sent.
    ASSERT_TRUE(LumUtility::SaveStringToTextFile("[{\"MediaId\":", "DownloadList.txt", "DownloadList"));

    EXPECT_FALSE(APIHelper::RequestContentsFromLocalServer());

    EXPECT_TRUE(server.RequestsTo("/fetch-files").empty());
    EXPECT_TRUE(Logged("APIHElper.RequestContentsFromLocalServer"));
}

}  // namespace
}  // namespace lumora

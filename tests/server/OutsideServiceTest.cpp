/*
 * Sends GET and POST requests to outside services through HttpHelper while the fixture's fake
 * server answers in their place. The checks cover both sides of a call: the record parsed from the
 * answer, and the headers and body the server received. Logs and dump files are read as well,
 * because tokens in a query or in an answer must not end up there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/JsonRecord.h"
#include "foundation/LumUtilityFiles.h"
#include "server/OutsideServices.h"
#include "server/ServerTestFixture.h"

namespace lumora {
namespace {

using fakecms::Fault;
using fakecms::Reply;

struct Tweet {
    std::optional<std::string> text;
};
// The member names double as the JSON keys used in the replies below, so renaming a member breaks
// the mapping.
LUM_JSON_RECORD(Tweet, text)

struct ServiceError {
    std::int32_t code = 0;
    std::optional<std::string> message;
};
LUM_JSON_RECORD(ServiceError, code, message)

struct Timeline {
    std::optional<std::vector<Tweet>> result;
    std::optional<std::vector<ServiceError>> errors;
};
LUM_JSON_RECORD(Timeline, result, errors)

struct Token {
    std::optional<std::string> token_type;
    std::optional<std::string> access_token;
};
LUM_JSON_RECORD(Token, token_type, access_token)

class OutsideServiceTest : public testing::ServerTest {
protected:
    // The configured base and the addresses built by Twitter() share one prefix on the fake server
    // and have to change together.
    OutsideServiceTest() { UseConfiguration({{"TWITTER_API_URI", server.BaseUrl() + "/twitter"}}); }

    HttpHelper::AbsoluteUri Twitter(const std::string& path) const { return {server.BaseUrl() + "/twitter" + path}; }
};

// The timeline comes as a bare array, which Timeline cannot hold at its top level, so it has to
// arrive under result. The 404 answer is still parsed: the value is present, result is unset and
// code 34 can be read.
TEST_F(OutsideServiceTest, TwitterTimelineArrayArrivesAsResultAndErrorsStayAsSent) {
    const std::string timeline = "/1.1/statuses/user_timeline.json";
    server.SetReply("GET", "/twitter" + timeline, Reply::Json(json::Json::array({{{"text", "hello"}}})));

    // The pair with the key Bearer goes out as the header Authorization: Bearer app-token, not as
    // a header named Bearer.
    const auto tweets = HttpHelper::HttpGetServiceResponse<Timeline>(Twitter(timeline + "?screen_name=a&count=2"),
                                                                     {{"Bearer", "app-token"}});
    ASSERT_TRUE(tweets);
    ASSERT_TRUE(tweets->result);
    EXPECT_EQ(tweets->result->at(0).text, "hello");
    EXPECT_EQ(server.RequestsTo("/twitter" + timeline).at(0).Header("Authorization"), "Bearer app-token");

    server.SetReply("GET", "/twitter" + timeline,
                    Reply::Json({{"errors", json::Json::array({{{"code", 34}, {"message", "No page"}}})}}, 404));
    const auto refused = HttpHelper::HttpGetServiceResponse<Timeline>(Twitter(timeline), {{"Bearer", "app-token"}});
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->result);
    EXPECT_EQ(refused->errors->at(0).code, 34);
}

// This answer already has a result key. Its empty array must arrive as a present but empty vector,
// and no Authorization header may be added to the given ones.
TEST_F(OutsideServiceTest, OtherServicesGetTheirHeadersAsGivenAndTheirAnswerUnwrapped) {
    server.SetReply("GET", "/graph/feed", Reply::Json({{"result", json::Json::array()}}));

    const auto feed =
        HttpHelper::HttpGetServiceResponse<Timeline>({server.BaseUrl() + "/graph/feed"}, {{"Accept-Language", "en"}});
    ASSERT_TRUE(feed);
    EXPECT_TRUE(feed->result->empty());
    const auto request = server.RequestsTo("/graph/feed").at(0);
    EXPECT_EQ(request.Header("Accept-Language"), "en");
    EXPECT_FALSE(request.HasHeader("Authorization"));
}

// The token sits in the query, so the log, the device error and the dump may show the address just
// up to the question mark.
TEST_F(OutsideServiceTest, FeedAddressIsLoggedAndDumpedWithoutItsQuery) {
    const std::string feed = server.BaseUrl() + "/graph/feed";
    const HttpHelper::AbsoluteUri address{feed + "?access_token=feed-secret-123"};
    server.SetReply("GET", "/graph/feed", Reply::Json({{"result", json::Json::array()}}));

    ASSERT_TRUE(HttpHelper::HttpGetServiceResponse<Timeline>(address, {}));
    const auto dump = Dump(HttpHelper::DumpName<Timeline>());
    ASSERT_TRUE(dump);
    EXPECT_NE(dump->find("URI: \r\n" + feed + "\r\n"), std::string::npos);

    // Both failing calls, one answered 500 and one without network, return no value, and what they
    // report must leave out the token too.
    server.Fail("GET", "/graph/feed", Fault::Status(500));
    EXPECT_FALSE(HttpHelper::HttpGetServiceResponse<Timeline>(address, {}));
    SetNetwork(false);
    EXPECT_FALSE(HttpHelper::HttpGetServiceResponse<Timeline>(address, {}));

    EXPECT_TRUE(Logged("No network while calling " + feed));
    EXPECT_EQ(DeviceErrors().at(0).url, feed);
    for (const auto& line : LogLines()) EXPECT_EQ(line.find("feed-secret-123"), std::string::npos) << line;
    EXPECT_EQ(Dump(HttpHelper::DumpName<Timeline>())->find("feed-secret-123"), std::string::npos);
}

// With false as second argument the text is posted unchanged as a form. Here the header is named
// Authorization in full and passes through as given.
TEST_F(OutsideServiceTest, FormPostSendsTheTextAsIsAndNeverDumpsTheCredentialAnswer) {
    server.SetReply("POST", "/twitter/oauth2/token",
                    Reply::Json({{"token_type", "bearer"}, {"access_token", "app-secret-token"}}));

    const auto token =
        HttpHelper::HttpPostThirdPartyService<Token>(Twitter("/oauth2/token"), false, "grant_type=client_credentials",
                                                     {{"Authorization", "Basic a2V5OnNlY3JldA=="}});
    ASSERT_TRUE(token);
    EXPECT_EQ(token->access_token, "app-secret-token");
    const auto request = server.RequestsTo("/twitter/oauth2/token").at(0);
    EXPECT_EQ(request.body, "grant_type=client_credentials");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(request.Header("Authorization"), "Basic a2V5OnNlY3JldA==");
    // This looks for the whole folder, not for one dump, so it fails if anything at all was dumped
    // by then.
    EXPECT_FALSE(std::filesystem::exists(LumUtility::LocalFolder() / "LumLogData"));

    // With true the third argument is a JSON value and is sent in compact form. The reply set
    // above also serves this second request, hence index 1.
    ASSERT_TRUE(HttpHelper::HttpPostThirdPartyService<Token>(Twitter("/oauth2/token"), true, {{"a", 1}}, {}));
    EXPECT_EQ(server.RequestsTo("/twitter/oauth2/token").at(1).body, R"({"a":1})");
}

}  // namespace
}  // namespace lumora

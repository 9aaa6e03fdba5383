#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "fakecms/CustomerEndpoints.h"
#include "foundation/LumEventListner.h"
#include "foundation/SettingsHelper.h"
#include "server/FacebookAccessToken.h"
#include "server/ServerTestFixture.h"
#include "server/TwitterTimeline.h"

namespace lumora {
namespace {

using fakecms::Reply;
using json::Json;
using namespace std::chrono_literals;

class SocialFeedTest : public testing::ServerTest {
protected:
    SocialFeedTest() {
        UseConfiguration({{"TWITTER_API_URI", server.BaseUrl() + "/twitter"}});
        server.SetCurrentToken("token-a");
        StoreToken("token-a");
        subscription = LumEventListner::FacebookTokenChanged().Add([this] {
            std::lock_guard lock(mutex);
            ++tokenEvents;
            changed.notify_all();
        });
    }
    ~SocialFeedTest() override { LumEventListner::FacebookTokenChanged().Remove(subscription); }

    bool WaitForTokenEvents(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 3s, [&] { return tokenEvents >= count; });
    }

    void StoreTwitterKeys(const std::string& key, const std::string& secret) {
        SettingsHelper::SaveLocalStorageValue("twitterSDKConsumerKey", key);
        SettingsHelper::SaveLocalStorageValue("twitterSDKClientKey", secret);
    }

    fakecms::CustomerEndpoints customer{server};
    EventSubscription subscription;
    std::mutex mutex;
    std::condition_variable changed;
    int tokenEvents = 0;
};

TEST_F(SocialFeedTest, FacebookTokenIsStoredOrClearedOnRefusalAndAnnouncedEachTime) {
    SettingsHelper::SaveLocalStorageValue("FacebookAccessTokenKey", std::string("old"));

    APIHelper::GetFacebookAccessToken();
    ASSERT_TRUE(WaitForTokenEvents(1));
    EXPECT_EQ(FlatText("FacebookAccessTokenKey"), "facebook-token-1");
    const auto request = server.RequestsTo("/facebook/access-token").at(0);
    EXPECT_EQ(request.body, "{}");
    EXPECT_EQ(request.Header("Authorization"), "Bearer token-a");
    EXPECT_EQ(request.Header("customerId"), "7");
    EXPECT_FALSE(Dump("_facebook_access-token"));

    customer.SetFacebookToken(std::nullopt);
    APIHelper::GetFacebookAccessToken();
    ASSERT_TRUE(WaitForTokenEvents(2));
    EXPECT_EQ(FlatText("FacebookAccessTokenKey"), "");
    for (const auto& line : LogLines()) EXPECT_EQ(line.find("facebook-token-1"), std::string::npos) << line;
}

TEST_F(SocialFeedTest, MissingTwitterKeysGiveOneUnauthorizedErrorWithoutARequest) {
    StoreTwitterKeys("key", " ");

    const auto response = APIHelper::GetTwitterUserTimeLines("lumora", 5);

    ASSERT_TRUE(response && response->errors);
    ASSERT_EQ(response->errors->size(), 1u);
    EXPECT_EQ(response->errors->at(0).code, 401);
    EXPECT_EQ(response->errors->at(0).label, "Unauthorized");
    EXPECT_EQ(response->errors->at(0).message, "Twitter client/consumer key is not available.");
    EXPECT_FALSE(response->result);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(SocialFeedTest, TimelineUsesTheApplicationTokenAndRewritesTweetTimes) {
    StoreTwitterKeys("consumer", "secret");
    server.SetReply("POST", "/twitter/oauth2/token",
                    Reply::Json({{"token_type", "bearer"}, {"access_token", "app-token"}}));
    const Json tweets = Json::array({Json{{"created_at", "Wed Aug 27 13:08:45 +0000 2008"}, {"text", "first"}},
                                     Json{{"created_at", "yesterday"}, {"text", "second"}}});
    server.SetReply("GET", "/twitter/1.1/statuses/user_timeline.json", Reply::Json(tweets));

    const auto response = APIHelper::GetTwitterUserTimeLines("shop & co", 7);

    ASSERT_TRUE(response && response->result);
    ASSERT_EQ(response->result->size(), 2u);
    EXPECT_EQ(response->result->at(0).created_at, "2008-08-27 13:08:45");
    EXPECT_EQ(response->result->at(1).created_at, "yesterday");
    const auto token = server.RequestsTo("/twitter/oauth2/token").at(0);
    EXPECT_EQ(token.Header("Authorization"), "Basic Y29uc3VtZXI6c2VjcmV0");
    EXPECT_EQ(token.body, "grant_type=client_credentials");
    EXPECT_EQ(token.Header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    const auto timeline = server.RequestsTo("/twitter/1.1/statuses/user_timeline.json").at(0);
    EXPECT_EQ(timeline.QueryValue("screen_name"), "shop & co");
    EXPECT_EQ(timeline.QueryValue("count"), "7");
    EXPECT_EQ(timeline.QueryValue("include_rts"), "0");
    EXPECT_EQ(timeline.Header("Authorization"), "Bearer app-token");
}

TEST_F(SocialFeedTest, RefusedTokenGivesTheCredentialsErrorAndAFailedTokenRequestAnEmptyAnswer) {
    StoreTwitterKeys("consumer", "secret");
    server.SetReply(
        "POST", "/twitter/oauth2/token",
        Reply::Json({{"errors", Json::array({Json{{"code", 99}, {"message", "Unable to verify"}, {"label", "x"}}})}},
                    403));

    const auto refused = APIHelper::GetTwitterUserTimeLines("lumora", 5);

    ASSERT_TRUE(refused && refused->errors);
    ASSERT_EQ(refused->errors->size(), 1u);
    EXPECT_EQ(refused->errors->at(0).code, 401);
    EXPECT_EQ(refused->errors->at(0).label, "Unauthorized");
    EXPECT_EQ(refused->errors->at(0).message, "Unable to verify twitter credentials.");
    EXPECT_TRUE(server.RequestsTo("/twitter/1.1/statuses/user_timeline.json").empty());
    EXPECT_TRUE(Logged("Unable to verify"));

    server.Fail("POST", "/twitter/oauth2/token", fakecms::Fault::Status(500));
    const auto failed = APIHelper::GetTwitterUserTimeLines("lumora", 5);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->errors);
    EXPECT_FALSE(failed->result);
}

TEST(TweetTimeText, ReadsOnlyTheExactServiceForm) {
    EXPECT_EQ(APIHelper::TweetTimeText("Wed Aug 27 13:08:45 +0000 2008"), "2008-08-27 13:08:45");
    EXPECT_EQ(APIHelper::TweetTimeText("Sat Feb 29 00:00:00 +0000 2020"), "2020-02-29 00:00:00");
    for (const char* text :
         {"Thu Aug 27 13:08:45 +0000 2008", "Wed Aug 27 13:08:45 +0100 2008", "Wed Aug 27 24:08:45 +0000 2008",
          "Wed Aug 7 13:08:45 +0000 2008", "Sun Feb 29 00:00:00 +0000 2021", "wed Aug 27 13:08:45 +0000 2008", ""})
        EXPECT_FALSE(APIHelper::TweetTimeText(text)) << text;
}

}  // namespace
}  // namespace lumora

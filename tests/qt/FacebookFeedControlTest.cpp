/*
 * Runs the Facebook feed control against a fake Graph service and checks its requests, the
 * rotation of its posts and the messages it shows in place of posts. The access token travels
 * through the local settings, and an event tells a shown control to look at it again. Once a page
 * is shown, virtual time drives the rotation, and passing the last post triggers the next fetch.
 * The tests judge by the shown post's id, the message and the number of requests the server has
 * recorded.
 */
#include <gtest/gtest.h>

#include "UserControls/FacebookFeedControl.h"
#include "foundation/LumEventListner.h"
#include "foundation/SettingsHelper.h"
#include "qt/FeedFixture.h"

namespace lumora::testing {
namespace {

using fakecms::OutsideServiceEndpoints;
using namespace std::chrono_literals;

constexpr std::int32_t kContentId = 501;

class FacebookFeedControlTest : public FeedFixture {
protected:
    // The base fixture is built first, so its context exists when the token is stored. Tests that
    // need another token overwrite this one before they show a page.
    FacebookFeedControlTest() { StoreToken(OutsideServiceEndpoints::GRAPH_TOKEN); }

    void StoreToken(const std::string& token) { SettingsHelper::SaveLocalStorageValue("FacebookAccessTokenKey", token); }
    // Storing a token does not notify a control that is already shown; this event does.
    void AnnounceToken() {
        LumEventListner::RaiseFacebookTokenChangedEvent();
        Settle();
    }
    std::shared_ptr<FacebookFeedControl> ShowPage(const std::string& page, std::optional<std::int32_t> count = std::nullopt,
                                                  std::optional<std::int32_t> seconds = std::nullopt) {
        return Show<FacebookFeedControl>(Item(MediaContentType::Facebook, kContentId, page, count, seconds));
    }
    // Gives an empty string both when no post is shown and when the shown post has no id.
    static std::string ShownId(const FacebookFeedControl& facebook) {
        return facebook.ShownPost() ? facebook.ShownPost()->id.value_or("") : "";
    }
};

TEST_F(FacebookFeedControlTest, ThePageIdWithoutItsAtAndTenPostsAreAskedForWithTheStoredToken) {
    const auto facebook = ShowPage("@lumora");

    const auto requests = server.RequestsTo("/graph/lumora/feed");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].QueryValue("limit"), "10");
    EXPECT_EQ(requests[0].QueryValue("access_token"), OutsideServiceEndpoints::GRAPH_TOKEN);
    EXPECT_NE(requests[0].QueryValue("fields").find("full_picture"), std::string::npos);
    EXPECT_EQ(ShownId(*facebook), "lumora_1");
    EXPECT_NE(facebook->ShownText().find("Post 1 of lumora"), std::string::npos);
    EXPECT_TRUE(HasInk(&host));
    // The token is part of the request's query, so this makes sure that the address was not logged
    // with it.
    EXPECT_FALSE(Logged(OutsideServiceEndpoints::GRAPH_TOKEN));
}

TEST_F(FacebookFeedControlTest, ThePageIdIsEscapedInThePath) {
    const auto facebook = ShowPage("@shop & co?x=1");
    // The server matches the decoded path, while target keeps the raw text. Unescaped, the
    // question mark would start the query early and cut "/feed" off the path.
    const auto requests = server.RequestsTo("/graph/shop & co?x=1/feed");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].target.find("/graph/shop%20%26%20co%3Fx%3D1/feed?"), std::string::npos) << requests[0].target;
    EXPECT_EQ(requests[0].QueryValue("limit"), "10");
    EXPECT_EQ(ShownId(*facebook), "shop & co?x=1_1");
}

TEST_F(FacebookFeedControlTest, PostsRotateOneEveryChangeDurationAndTheFeedIsFetchedAfterTheLast) {
    // Without a duration a post stays for 10 seconds, otherwise for the given number. With three
    // posts and 10 seconds, post 2 comes at 10 s and post 3 at 20 s; at 30 s the feed is fetched
    // again and post 1 returns.
    for (const auto& [seconds, step] : {std::pair{std::optional<std::int32_t>{}, 10s},
                                        std::pair{std::optional<std::int32_t>{15}, 15s}}) {
        SCOPED_TRACE(step.count());
        server.ClearRequests();
        const auto facebook = ShowPage("lumora", 3, seconds);
        EXPECT_EQ(ShownId(*facebook), "lumora_1");
        Advance(step - 100ms);
        EXPECT_EQ(ShownId(*facebook), "lumora_1");
        Advance(100ms);
        EXPECT_EQ(ShownId(*facebook), "lumora_2");
        Advance(step);
        EXPECT_EQ(ShownId(*facebook), "lumora_3");
        EXPECT_EQ(RequestCount("/graph/lumora/feed"), 1u);
        Advance(step);
        EXPECT_EQ(RequestCount("/graph/lumora/feed"), 2u);
        EXPECT_EQ(ShownId(*facebook), "lumora_1");
        // Takes the control away before the next round, so that its timer cannot add requests to
        // the new count.
        root->ClearChildren();
    }
}

TEST_F(FacebookFeedControlTest, ServiceAnswersWithoutPostsShowTheirMessageAndStopTheRotation) {
    const struct {
        const char* name;
        const char* page;
        std::string token;
        const char* message;
    } cases[] = {
        {"no such page", "missing", OutsideServiceEndpoints::GRAPH_TOKEN, "Error occurred due to incorrect Facebook Id."},
        {"no posts", "quiet", OutsideServiceEndpoints::GRAPH_TOKEN, "No feed available currently."},
        {"refused token", "lumora", "expired", "No feed available currently."},
        {"no token", "lumora", "", "Facebook access-token is not available."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        StoreToken(test.token);
        server.ClearRequests();
        const auto facebook = ShowPage(test.page);
        EXPECT_EQ(facebook->Message(), test.message);
        EXPECT_FALSE(facebook->ShownPost());
        Advance(30s);
        // Thirty seconds would be three steps of the default rotation, so a repeated fetch would
        // show up here. The upper bound also admits a case that sends no request.
        EXPECT_LE(server.Requests().size(), 1u);
        root->ClearChildren();
    }
    // These answers count as normal results with a message, not as failures of the renderer.
    EXPECT_TRUE(Failures().empty());
}

TEST_F(FacebookFeedControlTest, ATokenAnnouncementLoadsTheFeedAndAnEmptiedTokenClearsThePosts) {
    StoreToken("");
    const auto facebook = ShowPage("lumora", 3);
    EXPECT_EQ(facebook->Message(), "Facebook access-token is not available.");

    StoreToken(OutsideServiceEndpoints::GRAPH_TOKEN);
    AnnounceToken();
    EXPECT_EQ(facebook->Message(), "");
    EXPECT_EQ(ShownId(*facebook), "lumora_1");

    StoreToken("");
    // With three posts, 30 seconds lead past the last one to the point of a new fetch. The token
    // is empty by then, so the old posts start over without a request, and they stay until the
    // change is announced.
    Advance(30s);
    EXPECT_EQ(ShownId(*facebook), "lumora_1");
    AnnounceToken();
    EXPECT_FALSE(facebook->ShownPost());
    EXPECT_EQ(facebook->Message(), "Facebook access-token is not available.");
    EXPECT_EQ(RequestCount("/graph/lumora/feed"), 1u);
}

TEST_F(FacebookFeedControlTest, OfflineTheOldPostsRotateAgainAndWithoutPostsTheNetworkPictureShows) {
    const auto facebook = ShowPage("lumora", 2);
    SetNetwork(false);
    // The two posts are through after 20 seconds, when a fetch would be due. Offline the control
    // goes back to post 1 instead and shows post 2 at 30 seconds.
    Advance(20s);
    EXPECT_EQ(ShownId(*facebook), "lumora_1");
    Advance(10s);
    EXPECT_EQ(ShownId(*facebook), "lumora_2");
    EXPECT_EQ(RequestCount("/graph/lumora/feed"), 1u);
    root->ClearChildren();

    const auto offline = ShowPage("other");
    EXPECT_TRUE(offline->IsNetworkPictureVisible());
    SetNetwork(true);
    // Swapping the network state and announcing it are separate steps in the fixture; the waiting
    // page loads after the announcement.
    RaiseNetworkChanged();
    EXPECT_EQ(ShownId(*offline), "other_1");
    EXPECT_TRUE(Failures().empty());
}

}  // namespace
}  // namespace lumora::testing

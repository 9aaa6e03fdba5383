/*
 * Shows a Twitter feed control against a fake server and moves time by hand to check what it
 * requests, displays and scrolls. The keys are saved in the settings before a control is shown,
 * and the handle travels in the content item. After loading, a step falls due at ten-second
 * intervals: it scrolls the list, and after the bottom it leads to a new request. Tests therefore
 * read the server's request log next to the view's rows, message and offset.
 */
#include <gtest/gtest.h>

#include "UserControls/TwitterFeedControl.h"
#include "foundation/SettingsHelper.h"
#include "qt/FeedFixture.h"

namespace lumora::testing {
namespace {

using fakecms::OutsideServiceEndpoints;
using namespace std::chrono_literals;

constexpr std::int32_t kContentId = 401;
constexpr const char* kTimelinePath = "/twitter/1.1/statuses/user_timeline.json";

class TwitterFeedControlTest : public FeedFixture {
protected:
    TwitterFeedControlTest() { StoreKeys(OutsideServiceEndpoints::TWITTER_CONSUMER_KEY, OutsideServiceEndpoints::TWITTER_CLIENT_KEY); }

    static void StoreKeys(const std::string& consumer, const std::string& client) {
        SettingsHelper::SaveLocalStorageValue("twitterSDKConsumerKey", consumer);
        SettingsHelper::SaveLocalStorageValue("twitterSDKClientKey", client);
    }
    // Without a count the item leaves the number of tweets to the control. loadAfter delays the
    // load after the control is created, which separates the creation time from the arrival of the
    // timeline.
    std::shared_ptr<TwitterFeedControl> ShowHandle(const std::string& handle,
                                                   std::optional<std::int32_t> count = std::nullopt,
                                                   std::chrono::milliseconds loadAfter = {}) {
        return Show<TwitterFeedControl>(Item(MediaContentType::Twitter, kContentId, handle, count), {}, loadAfter);
    }
};

TEST_F(TwitterFeedControlTest, TenTweetsAreAskedForAndShowTheirAuthorTextTimeAndPicture) {
    const auto twitter = ShowHandle("lumora");

    const auto request = server.RequestsTo(kTimelinePath).at(0);
    EXPECT_EQ(request.QueryValue("count"), "10");
    EXPECT_EQ(request.QueryValue("include_rts"), "0");
    const auto& rows = twitter->View()->Rows();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0].Heading, "Lumora Demo");
    EXPECT_EQ(rows[0].Subheading, "@lumora");
    EXPECT_EQ(rows[0].Body, "Tweet 1 of @lumora");
    EXPECT_EQ(rows[0].Time, "2024-03-01 10:00:00");
    EXPECT_EQ(rows[0].PictureUrl, server.BaseUrl() + "/feeds/pictures/tweet0.png");
    // A tweet without a picture keeps its row and has an empty address.
    EXPECT_EQ(rows[1].PictureUrl, "");
    EXPECT_EQ(twitter->View()->VisibleRows().front(), 0u);
    EXPECT_TRUE(HasInk(&host));
    EXPECT_EQ(twitter->View()->Message(), "");
    EXPECT_TRUE(Failures().empty());
    EXPECT_FALSE(Logged("fake-twitter-app-token"));
    EXPECT_FALSE(Logged(OutsideServiceEndpoints::TWITTER_CLIENT_KEY));
}

TEST_F(TwitterFeedControlTest, EachStepMovesTheRegionHeightLess35AndTheTimelineIsFetchedAgainAfterTheBottom) {
    const auto twitter = ShowHandle("lumora");
    const int S = twitter->View()->ScrollableHeight();
    // Guarantees at least two full steps before the bottom, so the list below cannot pass on a
    // feed that hardly scrolls.
    ASSERT_GT(S, 2 * 145);

    std::vector<int> offsets{twitter->View()->Offset()};
    // The second timeline request ends the loop, and the offset read after it is still recorded.
    // The limit of 60 stops a control that never asks again.
    while (RequestCount(kTimelinePath) == 1 && offsets.size() < 60) {
        Advance(10s);
        offsets.push_back(twitter->View()->Offset());
    }
    // With S = 400 this gives 0, 145, 290, 400, 0: the last step is cut to the bottom, and the new
    // fetch starts at the top. The strict comparison keeps S from appearing twice when it is a
    // multiple of 145.
    std::vector<int> expected;
    for (int offset = 0; offset < S; offset += 145) expected.push_back(offset);
    expected.push_back(S);
    expected.push_back(0);
    EXPECT_EQ(offsets, expected);
}

TEST_F(TwitterFeedControlTest, ATimelineThatArrivesLateKeepsTheStepsOnTheCreationTime) {
    // The load comes at 3.5 s, so 6.4 s more makes 9.9 s since creation and nothing has moved. The
    // step falls at 10.0 s, not 13.5 s, and the next at 20.0 s.
    const auto twitter = ShowHandle("lumora", std::nullopt, 3500ms);
    Advance(6400ms);
    EXPECT_EQ(twitter->View()->Offset(), 0);
    Advance(100ms);
    EXPECT_EQ(twitter->View()->Offset(), 145);
    Advance(9900ms);
    EXPECT_EQ(twitter->View()->Offset(), 145);
    Advance(100ms);
    EXPECT_EQ(twitter->View()->Offset(), 290);
}

TEST_F(TwitterFeedControlTest, ServiceProblemsShowTheirMessageAndRecordNothing) {
    const struct {
        const char* name;
        std::string consumer;
        std::string handle;
        const char* message;
        bool listVisible;
    } cases[] = {
        {"no keys", "", "lumora", "Twitter client/consumer key is not available.", false},
        {"wrong keys", "someone-else", "lumora", "Unable to verify twitter credentials.", false},
        {"no such account", OutsideServiceEndpoints::TWITTER_CONSUMER_KEY, "missing",
         "Error occurred while loading the content.", false},
        {"no tweets", OutsideServiceEndpoints::TWITTER_CONSUMER_KEY, "nobody", "No tweet available currently", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        StoreKeys(test.consumer, OutsideServiceEndpoints::TWITTER_CLIENT_KEY);
        // Forgets the requests of the previous case, so that the count taken below belongs to this
        // one alone.
        server.ClearRequests();
        const auto twitter = ShowHandle(test.handle);

        EXPECT_EQ(twitter->View()->Message(), test.message);
        EXPECT_EQ(twitter->View()->IsListVisible(), test.listVisible);
        EXPECT_TRUE(twitter->View()->Rows().empty());
        // The message stays for two steps, then the timeline is asked for again.
        const std::size_t before = server.Requests().size();
        Advance(20s);
        // A repeated load costs as many requests as the first, so two become four. A case that
        // sent nothing has no number to double.
        if (before > 0) EXPECT_EQ(server.Requests().size(), 2 * before);
        EXPECT_EQ(twitter->View()->Message(), test.message);
        root->ClearChildren();
    }
    EXPECT_TRUE(Failures().empty());
}

TEST_F(TwitterFeedControlTest, TheHandleIsEscapedInTheQuery) {
    ShowHandle("shop & co");
    const auto request = server.RequestsTo(kTimelinePath).at(0);
    EXPECT_EQ(request.QueryValue("screen_name"), "shop & co");
    // QueryValue returns the decoded text, so the raw target is checked as well: a bare & would
    // end the parameter after "shop ".
    EXPECT_NE(request.target.find("screen_name=shop%20%26%20co"), std::string::npos) << request.target;
}

TEST_F(TwitterFeedControlTest, OfflineAtTheFirstLoadShowsTheNetworkPictureUntilTheNetworkReturns) {
    SetNetwork(false);
    const auto twitter = ShowHandle("lumora");
    EXPECT_TRUE(twitter->View()->IsNetworkPictureVisible());
    EXPECT_FALSE(twitter->View()->IsListVisible());
    // Thirty seconds cover three step times, so the control must not try the service on a timer
    // while it is offline.
    Advance(30s);
    EXPECT_EQ(RequestCount(kTimelinePath), 0u);

    // The network state changes before the event is raised, so a handler that looks at the state
    // finds the network back.
    SetNetwork(true);
    RaiseNetworkChanged();
    EXPECT_FALSE(twitter->View()->IsNetworkPictureVisible());
    EXPECT_TRUE(twitter->View()->IsListVisible());
    EXPECT_EQ(twitter->View()->Rows().size(), 10u);
    EXPECT_TRUE(Failures().empty());
}

}  // namespace
}  // namespace lumora::testing

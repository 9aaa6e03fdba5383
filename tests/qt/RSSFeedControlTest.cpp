/*
 * Drives an RSS control against a fake server and a clock that the tests move by hand. A test
 * shows a feed, advances time and then checks rows, scroll offset, failures and the number of
 * requests the server saw. With the ten-second steps used here, the control moves one view height
 * per step, stops at the bottom, then returns to the top and fetches again. The position follows
 * from the time since the item's start, not from the moment of loading, so players agree on the
 * page.
 */
#include <gtest/gtest.h>

#include "UserControls/RSSFeedControl.h"
#include "foundation/LumEventListner.h"
#include "qt/FeedFixture.h"

namespace lumora::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kContentId = 301;
constexpr const char* kNewsPath = "/feeds/news.xml";

class RSSFeedControlTest : public FeedFixture {
protected:
    // The feed at the path of the fake server.
    MediaContent Feed(const std::string& path, std::optional<std::int32_t> items = std::nullopt) const {
        return FeedAt(server.BaseUrl() + path, items);
    }
    static MediaContent FeedAt(const std::string& address, std::optional<std::int32_t> items = std::nullopt) {
        return Item(MediaContentType::RSS, kContentId, address, items);
    }

    static std::vector<std::string> Titles(const RSSFeedControl& rss) {
        std::vector<std::string> titles;
        for (const FeedRowData& row : rss.View()->Rows()) titles.push_back(row.Heading);
        return titles;
    }
    // The titles on screen now.
    static std::vector<std::string> ShownTitles(const RSSFeedControl& rss) {
        std::vector<std::string> titles;
        for (const std::size_t row : rss.View()->VisibleRows()) titles.push_back(rss.View()->Rows()[row].Heading);
        return titles;
    }
};

TEST_F(RSSFeedControlTest, TheNewestTenEntriesShowAsPlainTextWithTheirPicturesAndUndatedOnesLast) {
    const auto rss = Show<RSSFeedControl>(Feed(kNewsPath));

    // The control keeps the whole feed of 14 entries, while the view gets only ten of them when no
    // item count is given.
    ASSERT_EQ(rss->RssItemList().size(), 14u);
    EXPECT_EQ(Titles(*rss), (std::vector<std::string>{"Story 6", "Story 12", "Story 2", "Story 9", "Story 14",
                                                      "Story 4", "Story 10", "Story 13", "Story 1", "Story 7"}));
    // Row 8 is Story 1 in the order above, and its body must hold a plain ampersand.
    const FeedRowData& first = rss->View()->Rows().at(8);
    EXPECT_EQ(first.Body, "News & views number 1");
    EXPECT_EQ(first.Time, "03/05/2024 08:00:00 AM");
    EXPECT_EQ(first.PictureUrl, server.BaseUrl() + "/feeds/pictures/1.png");
    EXPECT_EQ(rss->View()->Rows().at(2).PictureUrl, server.BaseUrl() + "/feeds/pictures/image.png");
    EXPECT_EQ(rss->RssItemList().at(2).Data.PublishedDate, "");
    ASSERT_FALSE(ShownTitles(*rss).empty());
    EXPECT_EQ(ShownTitles(*rss).front(), "Story 6");
    EXPECT_TRUE(HasInk(&host));
    EXPECT_FALSE(rss->View()->IsBusy());
    EXPECT_TRUE(Failures().empty());
}

TEST_F(RSSFeedControlTest, AllEntriesOfAShortFeedShowWithDatesInTheDevicesZone) {
    dispatcher.VirtualClock().SetUtcOffset(2h);
    const auto rss = Show<RSSFeedControl>(Feed("/feeds/short.xml", 20));

    EXPECT_EQ(Titles(*rss), (std::vector<std::string>{"New menu", "Opening hours", "Parking"}));
    EXPECT_EQ(rss->View()->Rows().at(1).Time, "03/05/2024 03:07:00 PM");
    EXPECT_EQ(rss->View()->Rows().at(0).Time, "03/06/2024 11:00:00 AM");
}

TEST_F(RSSFeedControlTest, PagesStepEveryScrollDurationAndTheFeedIsFetchedAgainAfterTheBottom) {
    const auto rss = Show<RSSFeedControl>(Feed(kNewsPath));
    const int V = rss->View()->ViewHeight();
    const int S = rss->View()->ScrollableHeight();
    ASSERT_EQ(V, 180);
    ASSERT_GT(S, 2 * V);

    std::vector<int> offsets{rss->View()->Offset()};
    // The second request marks the end of the pass; the limit of 40 offsets ends the loop if it
    // never comes.
    while (RequestCount(kNewsPath) == 1 && offsets.size() < 40) {
        Advance(10s);
        offsets.push_back(rss->View()->Offset());
    }
    std::vector<int> expected;
    // If S were 450 with V at 180, the offsets would be 0, 180, 360, 450 and then 0: the last step
    // down is cut short at the bottom.
    for (int offset = 0; offset < S; offset += V) expected.push_back(offset);
    expected.push_back(S);
    expected.push_back(0);
    EXPECT_EQ(offsets, expected);
    EXPECT_EQ(RequestCount(kNewsPath), 2u);
}

TEST_F(RSSFeedControlTest, APlayerThatJoinsLateShowsThePageOfAnOnTimePlayer) {
    // Joining 25 s late falls in the third page, because 25 / 10 is 2 whole steps. The next step
    // is due at 30 s, so 4.9 s later nothing has moved, and 0.1 s after that the page turns.
    const auto rss = Show<RSSFeedControl>(Feed(kNewsPath), 25s);
    const int V = rss->View()->ViewHeight();
    EXPECT_EQ(rss->View()->Offset(), 2 * V);

    Advance(4900ms);
    EXPECT_EQ(rss->View()->Offset(), 2 * V);
    Advance(100ms);
    EXPECT_EQ(rss->View()->Offset(), 3 * V);
}

TEST_F(RSSFeedControlTest, PlayersLoadedEarlyOnTimeOrLateShowTheSamePagesAtTheSameMoments) {
    constexpr auto d = 10s;
    const struct {
        const char* name;
        std::chrono::milliseconds startedAgo;
    } cases[] = {{"3 s early", -3s}, {"0.4 s early", -400ms}, {"on time", 0ms}, {"late", 25s}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::size_t requestsBefore = RequestCount(kNewsPath);
        const auto rss = Show<RSSFeedControl>(Feed(kNewsPath), test.startedAgo);
        const int V = rss->View()->ViewHeight();
        const int S = rss->View()->ScrollableHeight();
        // One page for each whole view height, one for the top and one more for a remainder: S of
        // 450 and V of 180 give 2 + 1 + 1 = 4 pages.
        const int pages = S / V + 1 + (S % V > 0 ? 1 : 0);

        std::chrono::milliseconds sinceStart = test.startedAgo;
        std::vector<int> shown;
        std::vector<int> expected;
        // Samples fall at 0.5 s, 5.5 s, 10.5 s and so on, two per page and clear of the moments
        // when pages turn.
        for (std::chrono::milliseconds at = 500ms; at < pages * d; at += 5s) {
            // Moments before a late player joined are skipped: started 25 s ago, it is first
            // sampled at 25.5 s, where the expected offset is two view heights.
            if (at < sinceStart) continue;
            Advance(at - sinceStart);
            sinceStart = at;
            shown.push_back(rss->View()->Offset());
            expected.push_back(std::min(V * static_cast<int>(at / d), S));
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(RequestCount(kNewsPath), requestsBefore + 1);

        // Half a second past the last page the control is at the top again and has made one more
        // request.
        Advance(pages * d + 500ms - sinceStart);
        EXPECT_EQ(rss->View()->Offset(), 0);
        EXPECT_EQ(RequestCount(kNewsPath), requestsBefore + 2);
        // Removing the control ends its requests, which would otherwise fall into the next case's
        // count.
        root->ClearChildren();
    }
}

TEST_F(RSSFeedControlTest, AFeedThatCannotBeReadShowsTheAddressAndRecordsOneFailure) {
    const struct {
        const char* name;
        std::string address;
    } cases[] = {
        {"missing", server.BaseUrl() + "/feeds/missing.xml"},
        {"no XML", server.BaseUrl() + "/feeds/not-xml.txt"},
        {"entity declarations", server.BaseUrl() + "/feeds/entities.xml"},
        {"no address", "not an address"},
        {"no web address", "file:///etc/hostname"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::size_t before = Failures().size();
        const auto rss = Show<RSSFeedControl>(FeedAt(test.address));

        EXPECT_TRUE(rss->RssItemList().empty());
        EXPECT_TRUE(rss->View()->Rows().empty());
        EXPECT_EQ(rss->View()->Message(), "Invalid URL:" + test.address);
        EXPECT_FALSE(rss->View()->IsBusy());
        EXPECT_EQ(Failures().size(), before + 1);
        // No timer runs: nothing more happens until the network or the item changes.
        Advance(30s);
        EXPECT_EQ(Failures().size(), before + 1);
        root->ClearChildren();
    }
    EXPECT_TRUE(Logged("RSSFeedControl.LoadRssFeedAsync"));
}

TEST_F(RSSFeedControlTest, AFeedWithoutItemsShowsTheTopForTwoStepsThenFetchesAgain) {
    // This feed is readable but yields no rows, so it shows no error message and keeps its timer:
    // one step passes quietly and the next fetches again.
    const auto rss = Show<RSSFeedControl>(Feed("/feeds/atom.xml"));
    EXPECT_TRUE(rss->View()->Rows().empty());
    EXPECT_EQ(rss->View()->Message(), "");

    Advance(10s);
    EXPECT_EQ(RequestCount("/feeds/atom.xml"), 1u);
    Advance(10s);
    EXPECT_EQ(RequestCount("/feeds/atom.xml"), 2u);
    EXPECT_TRUE(Failures().empty());
}

TEST_F(RSSFeedControlTest, AFailingReloadKeepsTheEntriesAndIsRetriedAtTheNextStep) {
    const auto rss = Show<RSSFeedControl>(Feed("/feeds/short.xml"));
    ASSERT_EQ(rss->View()->Rows().size(), 3u);
    server.Fail("GET", "/feeds/short\\.xml", fakecms::Fault::Status(503));

    // The pass of this short feed ends after 20 s, and the fetch made there fails. The three rows
    // stay and no message replaces them; the failure is only reported.
    Advance(20s);
    EXPECT_EQ(RequestCount("/feeds/short.xml"), 2u);
    EXPECT_EQ(rss->View()->Rows().size(), 3u);
    EXPECT_EQ(rss->View()->Message(), "");
    ASSERT_EQ(Failures().size(), 1u);
    EXPECT_NE(Failures().at(0).find("503"), std::string::npos);

    // After a failed reload the next try comes one step later, not after another full pass.
    Advance(10s);
    EXPECT_EQ(RequestCount("/feeds/short.xml"), 3u);
    EXPECT_EQ(Failures().size(), 2u);
    server.ClearFaults();
    Advance(10s);
    EXPECT_EQ(RequestCount("/feeds/short.xml"), 4u);
    EXPECT_EQ(Failures().size(), 2u);
    EXPECT_EQ(rss->View()->Rows().size(), 3u);
}

TEST_F(RSSFeedControlTest, OfflineAtTheFirstLoadShowsTheNetworkPictureUntilTheNetworkReturns) {
    SetNetwork(false);
    const auto rss = Show<RSSFeedControl>(Feed(kNewsPath));
    EXPECT_TRUE(rss->View()->IsNetworkPictureVisible());
    EXPECT_EQ(RequestCount(kNewsPath), 0u);
    EXPECT_TRUE(Failures().empty());

    SetNetwork(true);
    RaiseNetworkChanged();
    EXPECT_FALSE(rss->View()->IsNetworkPictureVisible());
    EXPECT_EQ(rss->View()->Rows().size(), 10u);

    // Once the feed has loaded, another network change does not fetch it again.
    RaiseNetworkChanged();
    EXPECT_EQ(RequestCount(kNewsPath), 1u);
}

TEST_F(RSSFeedControlTest, OfflineDuringAPassTheOldEntriesPageAgainFromTheTop) {
    const auto rss = Show<RSSFeedControl>(Feed(kNewsPath));
    SetNetwork(false);
    // The offset is 0 at the start too, so a step must be taken before the first check.
    do {
        Advance(10s);
    } while (rss->View()->Offset() != 0);
    // One more step must move down again, which shows that paging goes on without a reload.
    Advance(10s);
    EXPECT_EQ(rss->View()->Offset(), rss->View()->ViewHeight());
    EXPECT_EQ(rss->View()->Rows().size(), 10u);
    EXPECT_EQ(RequestCount(kNewsPath), 1u);
    EXPECT_TRUE(Failures().empty());
}

TEST_F(RSSFeedControlTest, AContentUpdateOfItsItemLoadsTheNewFeedAndOthersAreIgnored) {
    const auto rss = Show<RSSFeedControl>(Feed(kNewsPath));
    LumLayoutContent update;
    update.result = LayoutContentResult{};
    update.result->contentId = kContentId + 1;
    update.result->rssUrl = server.BaseUrl() + "/feeds/short.xml";
    LumEventListner::RaiseContentJsonUpdatedEvent(update);
    Settle();
    EXPECT_EQ(rss->View()->Rows().size(), 10u);

    update.result->contentId = kContentId;
    update.result->numberOfItems = 2;
    LumEventListner::RaiseContentJsonUpdatedEvent(update);
    Settle();
    EXPECT_EQ(rss->RssUrl(), server.BaseUrl() + "/feeds/short.xml");
    EXPECT_EQ(Titles(*rss), (std::vector<std::string>{"New menu", "Opening hours"}));

    // After removal an update must no longer reach the control; the count of one is the fetch at
    // the very start.
    root->ClearChildren();
    update.result->rssUrl = server.BaseUrl() + kNewsPath;
    LumEventListner::RaiseContentJsonUpdatedEvent(update);
    Settle();
    EXPECT_EQ(RequestCount(kNewsPath), 1u);
}

}  // namespace
}  // namespace lumora::testing

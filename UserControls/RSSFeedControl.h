#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UserControls/FeedControl.h"
#include "UserControls/FeedListView.h"
#include "UserControls/RssFeedReader.h"
#include "platform/DispatcherTimer.h"

namespace lumora {

// Shows an RSS item: the newest entries of the feed as a list that moves down one visible height
// every scroll duration, its pages aligned to the item's scheduled start so that a late player shows
// the page an on-time one shows. After the last page the feed is downloaded again and the pass
// restarts at the top; a reload that fails keeps the entries on screen.
class RSSFeedControl final : public FeedControl {
public:
    RSSFeedControl();

    // LoadRssFeedAsync(false).
    platform::Task<void> LoadAsync() override;
    // Starts the load steps and returns at their first wait. ifScrollTimerLoads: the reload at the
    // end of a pass.
    platform::Task<void> LoadRssFeedAsync(bool ifScrollTimerLoads);

    const std::string& RssUrl() const { return rssUrl_; }
    // The entries of the last successful download, in feed order.
    const std::vector<RssEntry>& RssItemList() const { return rssItemList_; }
    const FeedListView* View() const { return static_cast<const FeedListView*>(Widget()); }

protected:
    void ApplyParameters(const RendererParameters& parameters) override;
    void NetworkInformation_NetworkStatusChanged() override;
    void LumEventListner_ContentJsonUpdated(const LayoutContentResult& content) override;
    void Unloaded() override;

private:
    FeedListView* ListView() const { return static_cast<FeedListView*>(Widget()); }
    platform::Task<void> LoadSteps(bool ifScrollTimerLoads);
    void ShowEntries(bool ifScrollTimerLoads);
    void InitializeRSSTimer();
    void RssTimer_Tick();
    // Where an on-time player is now: sets Rsssc and gives the first interval in milliseconds.
    double AlignToStart(double d);
    double PageAt(double elapsed, double d);
    void AdvanceRule();
    void ScrollTo(double offset) const;
    double ScrollDuration() const;

    std::string rssUrl_;
    std::optional<std::int32_t> numberOfItems_;
    std::optional<std::int32_t> autoScrollDurationInSeconds_;
    platform::LocalTime startDateTime_{};
    platform::LocalTime tickDateTime_{};

    std::vector<RssEntry> rssItemList_;
    std::unique_ptr<platform::DispatcherTimer> rssTimer_;
    // The offset the next page step scrolls to; 0: the pass has ended.
    double rsssc_ = 0;
    // The step height (V) and how far the list scrolls (S).
    double listViewActualHeight_ = 0;
    double contentScrollableHeight_ = 0;
};

}  // namespace lumora

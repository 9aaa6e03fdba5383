#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UserControls/FeedControl.h"
#include "UserControls/FeedListView.h"
#include "platform/DispatcherTimer.h"
#include "server/TwitterRecords.h"

namespace lumora {

// Shows a Twitter item: the latest tweets of one account as a list that moves down by the region
// height less 35 pixels every scroll duration, its steps counted from the control's creation; after
// the last step the timeline is fetched again and the pass restarts at the top. Service errors show
// as a message.
class TwitterFeedControl final : public FeedControl {
public:
    TwitterFeedControl();

    // LoadTwitterContent(false).
    platform::Task<void> LoadAsync() override;
    // Starts the load steps and returns at their first wait. ifScrollTimerLoads: the reload at the
    // end of a pass.
    platform::Task<void> LoadTwitterContent(bool ifScrollTimerLoads);

    const std::string& TwitterHandle() const { return twitterHandle_; }
    const FeedListView* View() const { return static_cast<const FeedListView*>(Widget()); }

protected:
    void ApplyParameters(const RendererParameters& parameters) override;
    void NetworkInformation_NetworkStatusChanged() override;
    void LumEventListner_ContentJsonUpdated(const LayoutContentResult& content) override;
    void Unloaded() override;

private:
    FeedListView* ListView() const { return static_cast<FeedListView*>(Widget()); }
    platform::Task<void> LoadSteps(bool ifScrollTimerLoads);
    void ShowAnswer();
    void StartTimer();
    void TwiterTimer_Tick();
    // Takes V off a step past the bottom and lands on the bottom, or ends the pass (0).
    void BoundToBottom(double S);
    void ScrollTo(double offset) const;
    bool HasTweets() const;
    double ScrollDuration() const;

    std::string twitterHandle_;
    std::optional<std::int32_t> numberOfItems_;
    std::optional<std::int32_t> autoScrollDurationInSeconds_;
    platform::LocalTime tickDateTime_{};

    std::optional<TwitterUserTimeLineResponse> twitterUserTimeLineResponse_;
    std::unique_ptr<platform::DispatcherTimer> twiterTimer_;
    // The offset of the next page step; 0: the pass has ended.
    double twitsc_ = 0;
    double listViewActualHeight_ = 0;
};

}  // namespace lumora

#pragma once

#include <QLabel>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UserControls/FacebookFeedRecords.h"
#include "UserControls/FeedControl.h"
#include "UserControls/PictureView.h"
#include "UserControls/ProgressRing.h"
#include "platform/DispatcherTimer.h"

namespace lumora {

// Shows a Facebook item: the latest posts of one page, one at a time, the next every change
// duration; after the last post the feed is fetched again. The feed's token is the stored
// "FacebookAccessTokenKey", read at each fetch; a new token is announced on the event hub.
class FacebookFeedControl final : public FeedControl {
public:
    FacebookFeedControl();

    // LoadFacebookFeedContent.
    platform::Task<void> LoadAsync() override;
    // Starts the load steps and returns at their first wait.
    platform::Task<void> LoadFacebookFeedContent();

    const std::string& FacebookPageId() const { return facebookPageId_; }
    // The post on screen; none while none is.
    const std::optional<FacebookFeedData>& ShownPost() const { return shownPost_; }
    std::string Message() const { return txtErrorMsg_->text().toStdString(); }
    bool IsNetworkPictureVisible() const { return !imgNetwork_->isHidden(); }
    std::string ShownText() const;

protected:
    void ApplyParameters(const RendererParameters& parameters) override;
    void NetworkInformation_NetworkStatusChanged() override;
    void LumEventListner_ContentJsonUpdated(const LayoutContentResult& content) override;
    void Loaded() override;
    void Unloaded() override;

private:
    platform::Task<void> LoadSteps();
    void InitializeGridBinding();
    void ShowPost(std::size_t index);
    void ShowInvalidTokenView();
    void ClearData();
    void StopTimer();
    void FbTimer_Tick();
    void LumEventListner_FacebookTokenChanged();
    void SetMessage(const std::string& message);
    std::chrono::milliseconds ChangeDuration() const;

    std::string facebookPageId_;
    std::optional<std::int32_t> numberOfItems_;
    std::optional<std::int32_t> autoChangeDurationInSeconds_;

    std::vector<FacebookFeedData> faceBookDataList_;
    std::unique_ptr<platform::DispatcherTimer> fbTimer_;
    // The index of the next post to show; 0: the rotation has ended.
    std::size_t fbsc_ = 0;
    std::optional<FacebookFeedData> shownPost_;

    QWidget* grdContentSection_;
    PictureView* fbImage_;
    QLabel* txtTitle_;
    QLabel* txtMessage_;
    QLabel* txtTime_;
    ProgressRing* prgFBImageLoader_;
    ProgressRing* fbProgressRing_;
    PictureView* imgNetwork_;
    QLabel* txtErrorMsg_;
};

}  // namespace lumora

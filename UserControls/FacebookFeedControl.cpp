/*
 * Fetches a page's posts, keeps the last list received and shows one post at a time, moved on by a
 * timer. A load replaces the list, shows post 0 and starts the timer; the ticks show the following
 * posts and start the next load once the index is back at 0. Token changes, content updates and a
 * returning network lead into the same load. A fetch without posts leaves the earlier list in use,
 * so the no-record message and the offline picture appear only while that list is empty.
 */
#include "UserControls/FacebookFeedControl.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "UserControls/RemotePicture.h"
#include "UserControls/RssFeedReader.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "foundation/TextCase.h"
#include "foundation/TextFormat.h"
#include "server/OutsideServices.h"
#include "server/RequestAddress.h"

namespace lumora {

namespace {

constexpr int kProgressRingSize = 50;

// Read from the settings at each call and not cached, so a changed token counts from the next load
// or tick. Callers take an empty result as "no token".
std::string StoredToken() {
    return platform::ToText(SettingsHelper::GetLocalStorageValue(LumConstants::FACEBOOK_ACCESS_TOKEN_KEY));
}

// Works on its own copy and removes each '@', wherever it stands: "@my@page" becomes "mypage".
std::string WithoutAt(std::string pageId) {
    std::erase(pageId, '@');
    return pageId;
}

// Plain text format matters here: QLabel would otherwise detect markup in a post and render it as
// rich text.
QLabel* PostLabel(const char* name, int pointSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet("color: #1d3557; background: transparent;");
    return label;
}

// The post's time as the RSS entries show theirs, or as the service wrote it.
std::string PostTime(const std::optional<std::string>& createdTime) {
    if (!createdTime || createdTime->empty()) return {};
    const auto moment = RssFeedReader::ParsePublicationDate(*createdTime);
    return moment ? RssFeedReader::PublicationDateText(*moment) : *createdTime;
}

}  // namespace

FacebookFeedControl::FacebookFeedControl() : FeedControl(new QWidget) {
    QWidget* root = Widget();
    root->setObjectName("facebookFeed");
    root->setAttribute(Qt::WA_StyledBackground);
    root->setStyleSheet("#facebookFeed { background: #f1faee; }");
    auto* layout = new QGridLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);

    grdContentSection_ = new QWidget(root);
    grdContentSection_->setObjectName("grdContentSection");
    auto* post = new QVBoxLayout(grdContentSection_);
    fbImage_ = new PictureView(grdContentSection_);
    fbImage_->setObjectName("fbImage");
    // The stretch of 1 gives the picture the height that the three labels leave.
    post->addWidget(fbImage_, 1);
    txtTitle_ = PostLabel("txtTitle", 14, true, grdContentSection_);
    txtMessage_ = PostLabel("txtMessage", 12, false, grdContentSection_);
    txtTime_ = PostLabel("txtTime", 9, false, grdContentSection_);
    for (QLabel* label : {txtTitle_, txtMessage_, txtTime_}) post->addWidget(label);
    // This section, the offline picture, the message and both rings share cell 0,0, so they
    // overlap and their visibility decides what is seen.
    layout->addWidget(grdContentSection_, 0, 0);

    imgNetwork_ = new PictureView(root);
    imgNetwork_->setObjectName("imgNetwork");
    imgNetwork_->SetBackground(QColor(Qt::white));
    imgNetwork_->SetAsset(LumConstants::OFFLINE_NETWORK_IMAGE_URL);
    imgNetwork_->hide();
    layout->addWidget(imgNetwork_, 0, 0);

    txtErrorMsg_ = PostLabel("txtErrorMsg", 16, false, root);
    txtErrorMsg_->setAlignment(Qt::AlignCenter);
    // A new sheet replaces the one from PostLabel as a whole, so the transparent background has to
    // be repeated.
    txtErrorMsg_->setStyleSheet("color: #e63946; background: transparent;");
    txtErrorMsg_->hide();
    layout->addWidget(txtErrorMsg_, 0, 0);

    prgFBImageLoader_ = new ProgressRing(root);
    prgFBImageLoader_->setObjectName("prgFBImageLoader");
    prgFBImageLoader_->setFixedSize(kProgressRingSize, kProgressRingSize);
    prgFBImageLoader_->hide();
    layout->addWidget(prgFBImageLoader_, 0, 0, Qt::AlignCenter);
    fbProgressRing_ = new ProgressRing(root);
    fbProgressRing_->setObjectName("fbProgressRing");
    fbProgressRing_->setFixedSize(kProgressRingSize, kProgressRingSize);
    fbProgressRing_->hide();
    layout->addWidget(fbProgressRing_, 0, 0, Qt::AlignCenter);

    // The timer has no interval or handler yet; LoadSteps sets both when posts arrive.
    fbTimer_ = std::make_unique<platform::DispatcherTimer>();
}

void FacebookFeedControl::ApplyParameters(const RendererParameters& parameters) {
    facebookPageId_ = parameters.Content.ContentText.value_or("");
    numberOfItems_ = parameters.Content.NumberOfItems;
    autoChangeDurationInSeconds_ = parameters.Content.AutoScrollDurationInSeconds;
}

// A duration of 15 gives 15000 ms; an absent one or 0 gives 10000 ms. The seconds are whole
// numbers, so the cast drops no fraction.
std::chrono::milliseconds FacebookFeedControl::ChangeDuration() const {
    return std::chrono::milliseconds{static_cast<std::int64_t>(StepMilliseconds(autoChangeDurationInSeconds_))};
}

std::string FacebookFeedControl::ShownText() const {
    return txtTitle_->text().toStdString() + "\n" + txtMessage_->text().toStdString();
}

platform::Task<void> FacebookFeedControl::LoadAsync() { return LoadFacebookFeedContent(); }

// The steps are not awaited: their outcome goes out through ReportFailure and not through the task
// returned here.
platform::Task<void> FacebookFeedControl::LoadFacebookFeedContent() {
    if (IsReleased()) co_return;
    [[maybe_unused]] auto steps = LoadSteps();
}

platform::Task<void> FacebookFeedControl::LoadSteps() {
    // Keeps the control alive while the coroutine waits for the pool.
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        imgNetwork_->hide();
        fbProgressRing_->show();
        prgFBImageLoader_->hide();
        SetMessage("");
        if (NetworkUtility::IsInternetAvailable()) {
            const std::string token = StoredToken();
            if (token.empty()) {
                ShowInvalidTokenView();
            } else {
                // An absent, zero or negative count falls back to the maximum; 5 stays 5.
                const int limit = numberOfItems_ && *numberOfItems_ > 0 ? *numberOfItems_ : LumConstants::FACEBOOK_MAX_POST_COUNT;
                const std::string address =
                    FormatText(LumConstants::FACEBOOK_FEED_URL(),
                               {server::QueryEscaped(WithoutAt(facebookPageId_)), std::to_string(limit),
                                server::QueryEscaped(token)});
                // Captures the address by value and no member, because it runs on a pool thread
                // while the control may change.
                auto fetch = [address] {
                    return HttpHelper::HttpGetServiceResponse<FacebookFeedResponse>(HttpHelper::AbsoluteUri{address});
                };
                const std::optional<FacebookFeedResponse> answer = co_await platform::RunOnPool(fetch);
                // Unloaded destroys the timer, so a load that resumes after the release must not
                // reach the lines below.
                if (IsReleased()) co_return;
                if (answer && answer->data && !answer->data->empty()) {
                    prgFBImageLoader_->show();
                    // Replaced only by a non-empty list, which InitializeGridBinding needs.
                    faceBookDataList_ = *answer->data;
                    InitializeGridBinding();
                    // Set again at each load, so that a duration changed by a content update takes
                    // effect.
                    fbTimer_->SetInterval(ChangeDuration());
                    // The control owns the timer and the timer owns this handler; a shared pointer
                    // here would form a cycle and keep the control alive. The lock holds the
                    // control for the length of one tick.
                    fbTimer_->Tick = [weak = weak_from_this()] {
                        if (const auto owner = weak.lock()) static_cast<FacebookFeedControl&>(*owner).FbTimer_Tick();
                    };
                    fbTimer_->Start();
                } else if (!faceBookDataList_.empty()) {
                    // No posts came, but an earlier list is held: it starts over from post 0, and
                    // the timer is left as it is.
                    InitializeGridBinding();
                } else {
                    // A missing answer, error or message each give an empty text, which ends in
                    // the no-record message unless the searched constant is empty too.
                    const std::string error = answer && answer->error ? answer->error->message.value_or("") : "";
                    SetMessage(AsciiLowerCase(error).find(LumConstants::FACEBOOK_RESPONSE_ERROR_MESSAGE_NOT_EXIST) !=
                                       std::string::npos
                                   ? LumConstants::FACEBOOK_RESPONSE_ERROR_MESSAGE_ID_NOT_EXIST_DISPLAY
                                   : LumConstants::FACEBOOK_NO_RECORD_ERROR_MESSAGE);
                }
            }
        } else if (!faceBookDataList_.empty()) {
            InitializeGridBinding();
        } else {
            imgNetwork_->show();
        }
        // Reached with a running timer when the token has gone and ShowInvalidTokenView has
        // cleared the list.
        if (fbTimer_->IsEnabled() && faceBookDataList_.empty()) StopTimer();
        fbProgressRing_->hide();
    } catch (const std::exception& error) {
        if (IsReleased()) co_return;
        fbProgressRing_->hide();
        // The list and the timer stay as they are: a running rotation goes on, and the message
        // remains until the next load clears it.
        SetMessage(LumConstants::FACEBOOK_GENERIC_ERROR_MESSAGE);
        LogHelper::ExceptionLogging(error, "FacebookFeedControl.LoadFacebookFeedContent");
        failure = std::current_exception();
    }
    // Called on success too, then with a null failure. A missing token or an answer without posts
    // counts as no failure here.
    ReportFailure(failure);
}

// Needs a non-empty list. Post 0 is shown at once, so the next index is 1, even when the list has
// a single post.
void FacebookFeedControl::InitializeGridBinding() {
    fbsc_ = 0;
    ShowPost(0);
    fbsc_ = 1;
}

// The index must be inside the list, else at() throws. The post is copied, so ShownPost stays
// valid when a load replaces the list.
void FacebookFeedControl::ShowPost(std::size_t index) {
    const FacebookFeedData& post = faceBookDataList_.at(index);
    shownPost_ = post;
    // The story stands in only for an absent name; a name that is present but empty still wins.
    txtTitle_->setText(QString::fromStdString(post.name ? *post.name : post.story.value_or("")));
    txtMessage_->setText(QString::fromStdString(post.message.value_or("")));
    txtTime_->setText(QString::fromStdString(PostTime(post.created_time)));
    // Removes the earlier post's picture first, so that it does not stand beside the new text
    // while a picture loads or when the post has none.
    fbImage_->SetImage({});
    RemotePicture::ShowIn(fbImage_, post.full_picture.value_or(""));
    prgFBImageLoader_->hide();
    grdContentSection_->show();
}

void FacebookFeedControl::ShowInvalidTokenView() {
    SetMessage(LumConstants::FACEBOOK_ACCESS_TOKEN_ERROR_MESSAGE);
    ClearData();
}

void FacebookFeedControl::ClearData() {
    faceBookDataList_.clear();
    shownPost_.reset();
    grdContentSection_->hide();
}

// The pointer is null once Unloaded has run. With the index at 0, the first tick after a restart
// fetches instead of showing a post.
void FacebookFeedControl::StopTimer() {
    if (fbTimer_) fbTimer_->Stop();
    fbsc_ = 0;
}

void FacebookFeedControl::SetMessage(const std::string& message) {
    txtErrorMsg_->setText(QString::fromStdString(message));
    txtErrorMsg_->setVisible(!message.empty());
    txtErrorMsg_->raise();
}

// With three posts, the load shows post 0 and sets the index to 1; the ticks then show post 1,
// show post 2 and set 0, and load again. With one post, the index 1 equals the count, so one tick
// only resets it and the next one loads. If a fetch started here throws, the index is still 0 and
// the next tick tries again.
void FacebookFeedControl::FbTimer_Tick() {
    if (IsReleased() || StoredToken().empty()) return;
    const std::size_t count = faceBookDataList_.size();
    if (fbsc_ == 0) {
        [[maybe_unused]] auto load = LoadFacebookFeedContent();
    } else if (fbsc_ < count) {
        ShowPost(fbsc_);
        fbsc_ = fbsc_ + 1 == count ? 0 : fbsc_ + 1;
    } else {
        fbsc_ = 0;
    }
}

// Losing the token stops the rotation and drops the posts at once; a new token loads without
// waiting for a tick.
void FacebookFeedControl::LumEventListner_FacebookTokenChanged() {
    if (StoredToken().empty()) {
        StopTimer();
        ShowInvalidTokenView();
        return;
    }
    [[maybe_unused]] auto load = LoadFacebookFeedContent();
}

void FacebookFeedControl::LumEventListner_ContentJsonUpdated(const LayoutContentResult& content) {
    // The three values are stored before the load starts, because LoadSteps reads them before its
    // first wait.
    facebookPageId_ = content.facebookPageId.value_or("");
    numberOfItems_ = content.numberOfItems;
    autoChangeDurationInSeconds_ = content.autoScrollDurationInSeconds;
    [[maybe_unused]] auto load = LoadFacebookFeedContent();
}

void FacebookFeedControl::NetworkInformation_NetworkStatusChanged() {
    // With posts in hand nothing is done: the rotation comes to its own next load.
    if (NetworkUtility::IsInternetAvailable() && faceBookDataList_.empty()) {
        [[maybe_unused]] auto load = LoadFacebookFeedContent();
    }
}

void FacebookFeedControl::Loaded() {
    FeedControl::Loaded();
    const auto post = PostTo<FacebookFeedControl>();
    Subscribe(LumEventListner::FacebookTokenChanged(),
              [post] { post([](FacebookFeedControl& self) { self.LumEventListner_FacebookTokenChanged(); }); });
}

void FacebookFeedControl::Unloaded() {
    // The timer goes before the base class unsubscribes; StopTimer tests the pointer because it
    // can be called again later.
    if (fbTimer_) {
        StopTimer();
        fbTimer_.reset();
    }
    FeedControl::Unloaded();
}

}  // namespace lumora

/*
 * Fetches tweets on a pool thread, turns them into list rows and moves the list down page by page
 * on a timer. A successful load scrolls to twitsc_, advances it by one page and starts the timer;
 * ticks then move the list on until twitsc_ becomes 0, and the tick after that loads again. While
 * offline, tweets already held stay on show, and without any a network picture takes the list's
 * place. The load checks IsReleased after its wait, since the control may have been let go
 * meanwhile.
 */
#include "UserControls/TwitterFeedControl.h"

#include <cmath>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/NetworkUtility.h"
#include "foundation/TextCase.h"
#include "server/TwitterTimeline.h"

namespace lumora {

namespace {

// Taken off the region height to get one step: a region 535 high moves 500 at a time.
constexpr double kStepMargin = 35;

// Missing fields become empty strings, so a tweet without a user or text still gives a row, and
// the order of the answer is kept.
std::vector<FeedRowData> RowsOf(const std::vector<TwitterUserTimeLine>& tweets) {
    std::vector<FeedRowData> rows;
    for (const TwitterUserTimeLine& tweet : tweets) {
        FeedRowData row;
        row.Body = tweet.text.value_or("");
        row.Time = tweet.created_at.value_or("");
        if (tweet.user) {
            row.Heading = tweet.user->name.value_or("");
            // An empty screen name leaves the subheading empty instead of showing a bare "@".
            if (tweet.user->screen_name && !tweet.user->screen_name->empty()) row.Subheading = "@" + *tweet.user->screen_name;
        }
        if (tweet.entities && tweet.entities->media && !tweet.entities->media->empty())
            row.PictureUrl = tweet.entities->media->front().media_url.value_or("");
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

// ListView() casts the base's widget back to FeedListView without a check, so the widget passed
// here must stay of that type.
TwitterFeedControl::TwitterFeedControl() : FeedControl(new FeedListView("twitscroll")) {}

void TwitterFeedControl::ApplyParameters(const RendererParameters& parameters) {
    twitterHandle_ = parameters.Content.ContentText.value_or("");
    numberOfItems_ = parameters.Content.NumberOfItems;
    autoScrollDurationInSeconds_ = parameters.Content.AutoScrollDurationInSeconds;
    // StartTimer measures the first step from this moment; without one in the parameters the count
    // begins now.
    tickDateTime_ = parameters.TickDateTime.value_or(LumExtensions::ServerNow());
}

double TwitterFeedControl::ScrollDuration() const { return StepMilliseconds(autoScrollDurationInSeconds_); }

bool TwitterFeedControl::HasTweets() const {
    return twitterUserTimeLineResponse_ && twitterUserTimeLineResponse_->result &&
           !twitterUserTimeLineResponse_->result->empty();
}

platform::Task<void> TwitterFeedControl::LoadAsync() { return LoadTwitterContent(false); }

platform::Task<void> TwitterFeedControl::LoadTwitterContent(bool ifScrollTimerLoads) {
    if (IsReleased()) co_return;
    [[maybe_unused]] auto steps = LoadSteps(ifScrollTimerLoads);
}

platform::Task<void> TwitterFeedControl::LoadSteps(bool ifScrollTimerLoads) {
    // Keeps the control alive across the wait, as the callers drop the returned task.
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        ListView()->SetBusy(true);
        // A reload at the end of a pass counts its steps from now, while other loads keep the
        // earlier time base.
        if (ifScrollTimerLoads) tickDateTime_ = LumExtensions::ServerNow();
        // With nothing to scroll the timer rests during the fetch; StartTimer sets it going again
        // after a successful load.
        if (twiterTimer_ && twiterTimer_->IsEnabled() && !HasTweets()) {
            twitsc_ = 0;
            twiterTimer_->Stop();
        }
        ListView()->SetMessage("");
        if (!NetworkUtility::IsInternetAvailable()) {
            // The held tweets start over from the top, and a timer already running carries on with
            // the next page.
            if (HasTweets()) {
                twitsc_ = 0;
                ScrollTo(0);
                listViewActualHeight_ = Container().Height - kStepMargin;
                twitsc_ = listViewActualHeight_;
            } else {
                ListView()->SetListVisible(false);
                ListView()->SetNetworkPictureVisible(true);
            }
            ListView()->SetBusy(false);
            co_return;
        }
        ListView()->SetNetworkPictureVisible(false);
        // Handle and count are copied for the pool thread, so a content update on the control
        // cannot change them during the fetch.
        const std::string handle = twitterHandle_;
        // A missing, zero or negative count falls back to the maximum.
        const int count = numberOfItems_ && *numberOfItems_ > 0 ? *numberOfItems_ : LumConstants::TWITTER_MAX_POST_COUNT;
        auto fetch = [handle, count] { return APIHelper::GetTwitterUserTimeLines(handle, count); };
        twitterUserTimeLineResponse_ = co_await platform::RunOnPool(fetch);
        if (IsReleased()) co_return;
        ShowAnswer();
        // After a finished pass twitsc_ is 0 and this is the top; a load in the middle of a pass
        // goes on to the pending offset instead.
        ScrollTo(twitsc_);
        listViewActualHeight_ = Container().Height - kStepMargin;
        twitsc_ += listViewActualHeight_;
        StartTimer();
    } catch (const std::exception& error) {
        if (IsReleased()) co_return;
        LogHelper::ExceptionLogging(error, "TwitterFeedControl.LoadTwitterContent");
        failure = std::current_exception();
    }
    ListView()->SetBusy(false);
    ReportFailure(failure);
}

void TwitterFeedControl::ShowAnswer() {
    const auto& answer = twitterUserTimeLineResponse_;
    const bool hasErrors = answer && answer->errors && !answer->errors->empty();
    if (answer && !hasErrors) {
        ListView()->SetRows(RowsOf(answer->result.value_or(std::vector<TwitterUserTimeLine>{})));
        ListView()->SetListVisible(true);
        if (ListView()->Rows().empty()) ListView()->SetMessage(LumConstants::TWITTER_NO_TWEETS_MESSAGE);
        return;
    }
    // An answer can carry both errors and tweets; the list is then left as it was.
    if (HasTweets()) return;
    ListView()->SetRows({});
    ListView()->SetListVisible(false);
    std::string message = LumConstants::TWITTER_GENERIC_ERROR_MESSAGE;
    if (hasErrors) {
        // The first error labelled "unauthorized", in any letter case, decides: its own text
        // replaces the generic one unless it is empty.
        for (const Error& error : *answer->errors) {
            if (AsciiLowerCase(error.label.value_or("")) != "unauthorized") continue;
            if (error.message && !error.message->empty()) message = *error.message;
            break;
        }
    }
    ListView()->SetMessage(message);
}

// The first step comes when the next whole step since TickDateTime is due.
void TwitterFeedControl::StartTimer() {
    const double d = ScrollDuration();
    if (!twiterTimer_) {
        twiterTimer_ = std::make_unique<platform::DispatcherTimer>();
        twiterTimer_->SetInterval(std::chrono::milliseconds{std::llround(d)});
        // The weak pointer keeps the timer, which the control owns, from holding the control
        // alive.
        twiterTimer_->Tick = [weak = weak_from_this()] {
            if (const auto self = weak.lock()) static_cast<TwitterFeedControl&>(*self).TwiterTimer_Tick();
        };
    }
    const double elapsed = MillisecondsSince(tickDateTime_);
    tickDateTime_ = LumExtensions::ServerNow();
    // With 10000 ms steps and 23000 ms elapsed, 7000 ms are left; the time spent since the clock
    // was read comes off that, and a step already missed moves on by one whole duration.
    const double left = d - std::fmod(elapsed, d);
    const double spent = MillisecondsSince(tickDateTime_);
    const double first = left > spent ? left - spent : d + left - spent;
    twiterTimer_->SetInterval(std::chrono::milliseconds{std::max<std::int64_t>(1, std::llround(first))});
    twiterTimer_->Start();
}

void TwitterFeedControl::TwiterTimer_Tick() {
    if (IsReleased() || !twiterTimer_) return;
    const auto step = std::chrono::milliseconds{std::llround(ScrollDuration())};
    twiterTimer_->Stop();
    // The first interval was shortened to meet the schedule, so the first tick puts the full step
    // back.
    if (twiterTimer_->Interval() != step) twiterTimer_->SetInterval(step);
    twiterTimer_->Start();
    const double S = ListView()->ScrollableHeight();
    if (twitsc_ == 0) {
        [[maybe_unused]] auto load = LoadTwitterContent(true);
    } else if (S >= twitsc_) {
        ScrollTo(twitsc_);
        twitsc_ += listViewActualHeight_;
        if (twitsc_ > S) BoundToBottom(S);
    } else {
        // Less than a page is left: with a height of 300 and a pending offset of 500 the list goes
        // to 300, and the pass ends.
        if (S > 0) BoundToBottom(S);
        ScrollTo(twitsc_);
        twitsc_ = 0;
    }
}

void TwitterFeedControl::BoundToBottom(double S) {
    twitsc_ -= listViewActualHeight_;
    // From 1500 with steps of 500 and a height of 1200, the last offset was 1000 and the remainder
    // 200, giving 1200. From 1700 the remainder is 0, which ends the pass.
    const double remainder = S - twitsc_;
    twitsc_ = remainder > 0 ? twitsc_ + remainder : 0;
}

void TwitterFeedControl::ScrollTo(double offset) const { ListView()->ScrollTo(static_cast<int>(std::lround(offset))); }

void TwitterFeedControl::NetworkInformation_NetworkStatusChanged() {
    // A list that has tweets needs no load here, as its pass ends in a reload anyway.
    if (NetworkUtility::IsInternetAvailable() && !HasTweets()) {
        [[maybe_unused]] auto load = LoadTwitterContent(false);
    }
}

void TwitterFeedControl::LumEventListner_ContentJsonUpdated(const LayoutContentResult& content) {
    twitterHandle_ = content.twitterHandle.value_or("");
    numberOfItems_ = content.numberOfItems;
    autoScrollDurationInSeconds_ = content.autoScrollDurationInSeconds;
    [[maybe_unused]] auto load = LoadTwitterContent(false);
}

void TwitterFeedControl::Unloaded() {
    // The timer goes before the base unloads, so no tick can start another load.
    twiterTimer_.reset();
    twitsc_ = 0;
    FeedControl::Unloaded();
}

}  // namespace lumora

/*
 * Downloads an RSS feed, shows its newest entries as rows and moves the list on by a timer.
 * LoadSteps fetches on the pool and hands the parsed items to ShowEntries, which measures the
 * list, picks the current page and starts the timer. From then on RssTimer_Tick scrolls to rsssc_
 * and AdvanceRule works out the offset after it, until 0 makes a tick start the next load.
 * InitializeRSSTimer has to run before ShowEntries, which expects the timer to exist.
 */
#include "UserControls/RSSFeedControl.h"

#include <cmath>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/NetworkUtility.h"
#include "foundation/TextFormat.h"
#include "server/OutsideServices.h"

namespace lumora {

namespace {

constexpr double kListMargin = 35;

std::vector<FeedRowData> RowsOf(const std::vector<RSSFeedsData>& entries) {
    std::vector<FeedRowData> rows;
    for (const RSSFeedsData& entry : entries)
        rows.push_back(FeedRowData{entry.Title, {}, entry.Description, entry.ImageURI, entry.PublishedDate});
    return rows;
}

}  // namespace

RSSFeedControl::RSSFeedControl() : FeedControl(new FeedListView("RSS_Scroll")) {}

void RSSFeedControl::ApplyParameters(const RendererParameters& parameters) {
    rssUrl_ = parameters.Content.ContentText.value_or("");
    numberOfItems_ = parameters.Content.NumberOfItems;
    autoScrollDurationInSeconds_ = parameters.Content.AutoScrollDurationInSeconds;
    startDateTime_ = parameters.StartDateTime.value_or(LumExtensions::ServerNow());
    tickDateTime_ = parameters.TickDateTime.value_or(LumExtensions::ServerNow());
}

double RSSFeedControl::ScrollDuration() const { return StepMilliseconds(autoScrollDurationInSeconds_); }

platform::Task<void> RSSFeedControl::LoadAsync() { return LoadRssFeedAsync(false); }

platform::Task<void> RSSFeedControl::LoadRssFeedAsync(bool ifScrollTimerLoads) {
    if (IsReleased()) co_return;
    [[maybe_unused]] auto steps = LoadSteps(ifScrollTimerLoads);
}

platform::Task<void> RSSFeedControl::LoadSteps(bool ifScrollTimerLoads) {
    // LoadRssFeedAsync drops the task, so this reference keeps the control alive while the
    // download runs.
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        ListView()->SetNetworkPictureVisible(false);
        ListView()->SetMessage("");
        ListView()->SetBusy(true);
        // A reload's own time is taken off the page it opens: with a 10000 ms step and 1500 ms of
        // loading, ShowEntries starts the timer at 8500.
        if (ifScrollTimerLoads) tickDateTime_ = LumExtensions::ServerNow();
        InitializeRSSTimer();
        if (rssTimer_->IsEnabled() && rssItemList_.empty()) {
            rsssc_ = 0;
            rssTimer_->Stop();
        }
        if (!NetworkUtility::IsInternetAvailable()) {
            // Offline at the end of a pass, the kept entries start over from the top; the tick has
            // already restarted the timer, so paging goes on.
            if (!rssItemList_.empty()) {
                rsssc_ = 0;
                ScrollTo(0);
                AdvanceRule();
            } else {
                ListView()->SetNetworkPictureVisible(true);
            }
            ListView()->SetBusy(false);
            co_return;
        }
        const std::string address = rssUrl_;
        auto download = [address] { return HttpHelper::GetServiceText(address); };
        const std::string text = co_await platform::RunOnPool(download);
        if (IsReleased()) co_return;
        // ReadItems throws before the assignment, so a broken document leaves the previous entries
        // in place.
        rssItemList_ = RssFeedReader::ReadItems(text);
        ShowEntries(ifScrollTimerLoads);
    } catch (const std::exception& error) {
        if (IsReleased()) co_return;
        ListView()->SetBusy(false);
        if (rssItemList_.empty())
            ListView()->SetMessage(FormatText(LumConstants::RSS_RESPONSE_ERROR_MESSAGE_INVALID_URL, {rssUrl_}));
        LogHelper::ExceptionLogging(error, "RSSFeedControl.LoadRssFeedAsync");
        failure = std::current_exception();
    }
    ReportFailure(failure);
}

void RSSFeedControl::ShowEntries(bool ifScrollTimerLoads) {
    const std::size_t count =
        numberOfItems_ && *numberOfItems_ > 0 ? static_cast<std::size_t>(*numberOfItems_) : LumConstants::RSS_MAX_POST_COUNT;
    ListView()->SetRows(RowsOf(RssFeedReader::NewestFirst(rssItemList_, count)));

    listViewActualHeight_ = ListView()->ViewHeight();
    if (listViewActualHeight_ <= 0) listViewActualHeight_ = std::round(Container().Height - kListMargin);
    contentScrollableHeight_ = ListView()->ScrollableHeight();
    const double d = ScrollDuration();

    double firstInterval = 0;
    // Only a load from outside the pass is aligned to the start, and only if the list scrolls;
    // otherwise the top page comes first.
    if (!ifScrollTimerLoads && contentScrollableHeight_ > 0) {
        firstInterval = AlignToStart(d);
    } else {
        rsssc_ = 0;
        firstInterval = d - MillisecondsSince(tickDateTime_);
    }
    // Loading can outlast the step and make the rest negative, so the timer gets at least 1 ms.
    rssTimer_->SetInterval(std::chrono::milliseconds{std::max<std::int64_t>(1, std::llround(firstInterval))});
    rssTimer_->Start();
    // ScrollTo shows the page for now, then AdvanceRule sets the one for the first tick; swapped,
    // a page would be skipped.
    ScrollTo(rsssc_);
    AdvanceRule();
    ListView()->SetBusy(false);
}

double RSSFeedControl::AlignToStart(double d) {
    const auto sinceStart = [this] {
        return std::chrono::duration<double, std::milli>(LumExtensions::ServerNow() - startDateTime_).count();
    };
    const double elapsed = sinceStart();
    tickDateTime_ = LumExtensions::ServerNow();
    // The time spent since the reading is taken off what PageAt leaves. If nothing remains, the
    // page has just turned and a new reading finds the next one.
    if (elapsed > d) {
        double first = PageAt(elapsed, d) - MillisecondsSince(tickDateTime_);
        if (first <= 0) {
            const double again = sinceStart();
            tickDateTime_ = LumExtensions::ServerNow();
            first = PageAt(again, d) - MillisecondsSince(tickDateTime_);
        }
        return first;
    }
    const double late = elapsed + MillisecondsSince(tickDateTime_);
    tickDateTime_ = LumExtensions::ServerNow();
    // Loaded before its start: the top page shows until one step after the start.
    if (late < 0) {
        rsssc_ = 0;
        return d - late - MillisecondsSince(tickDateTime_);
    }
    // Here late lies between 0 and about d: at 4000 of 10000 ms the top page stays for 6000 more,
    // and at 10000 the second page is due.
    rsssc_ = listViewActualHeight_ * std::floor(std::trunc(late) / d);
    return d - std::fmod(late, d) - MillisecondsSince(tickDateTime_);
}

// Sets Rsssc to the page that shows elapsed milliseconds into the passes, bounded to the bottom of
// the list; the time left on that page.
double RSSFeedControl::PageAt(double elapsed, double d) {
    // With V 400, S 1000 and d 10000 the offsets are 0, 400, 800 and 1000, so pages is 2 + 1 + 1 =
    // 4. At elapsed 75000, r is 35000 and k is 3; 1200 passes the bottom, so rsssc_ becomes 1000,
    // with 5000 ms left.
    const double V = listViewActualHeight_;
    const double S = contentScrollableHeight_;
    const double pages = std::floor(std::trunc(S) / V) + 1 + (std::round(std::fmod(S, V)) > 0 ? 1 : 0);
    const double r = std::fmod(elapsed, pages * d);
    const double k = std::floor(std::trunc(r) / d);
    rsssc_ = V * k;
    if (rsssc_ > S) rsssc_ = S - V * (k - 1) > 0 ? S : 0;
    return d - std::fmod(r, d);
}

// The last step is shortened to end at the bottom, and a step from the bottom gives 0. With V 400
// and S 1000, 800 becomes 1000, then 1000 becomes 0, which tells the next tick to reload.
void RSSFeedControl::AdvanceRule() {
    const double V = listViewActualHeight_;
    const double S = contentScrollableHeight_;
    rsssc_ += V;
    if (S > 0 && rsssc_ > S) {
        rsssc_ -= V;
        const double remainingScrollMoveheight = S - rsssc_;
        rsssc_ = remainingScrollMoveheight > 0 ? rsssc_ + remainingScrollMoveheight : 0;
    }
}

void RSSFeedControl::ScrollTo(double offset) const { ListView()->ScrollTo(static_cast<int>(std::lround(offset))); }

void RSSFeedControl::InitializeRSSTimer() {
    if (!rssTimer_) {
        rssTimer_ = std::make_unique<platform::DispatcherTimer>();
        // The weak reference keeps the timer, which the control owns, from keeping the control
        // alive in turn.
        rssTimer_->Tick = [weak = weak_from_this()] {
            if (const auto self = weak.lock()) static_cast<RSSFeedControl&>(*self).RssTimer_Tick();
        };
    }
    rssTimer_->SetInterval(std::chrono::milliseconds{std::llround(ScrollDuration())});
}

void RSSFeedControl::RssTimer_Tick() {
    if (IsReleased() || !rssTimer_) return;
    const auto step = std::chrono::milliseconds{std::llround(ScrollDuration())};
    // The first interval was shortened to meet the page boundary; from here on the full step
    // applies. Restarting before the load also lets a failed reload be tried again at the next
    // tick.
    rssTimer_->Stop();
    if (rssTimer_->Interval() != step) rssTimer_->SetInterval(step);
    rssTimer_->Start();
    if (listViewActualHeight_ <= 0) listViewActualHeight_ = ListView()->ListHeight();
    if (contentScrollableHeight_ <= 0) contentScrollableHeight_ = ListView()->ScrollableHeight();
    if (rsssc_ == 0) {
        [[maybe_unused]] auto load = LoadRssFeedAsync(true);
    } else if (contentScrollableHeight_ >= rsssc_) {
        ScrollTo(rsssc_);
        AdvanceRule();
    } else {
        // A list that does not scroll gets here, as AdvanceRule left V above an S of 0; the next
        // tick then reloads.
        rsssc_ = 0;
    }
}

void RSSFeedControl::NetworkInformation_NetworkStatusChanged() {
    if (NetworkUtility::IsInternetAvailable() && rssItemList_.empty()) {
        [[maybe_unused]] auto load = LoadRssFeedAsync(false);
    }
}

void RSSFeedControl::LumEventListner_ContentJsonUpdated(const LayoutContentResult& content) {
    rssUrl_ = content.rssUrl.value_or("");
    numberOfItems_ = content.numberOfItems;
    autoScrollDurationInSeconds_ = content.autoScrollDurationInSeconds;
    [[maybe_unused]] auto load = LoadRssFeedAsync(false);
}

void RSSFeedControl::Unloaded() {
    if (rssTimer_) {
        rssTimer_->Stop();
        rssTimer_.reset();
        rsssc_ = 0;
    }
    FeedControl::Unloaded();
}

}  // namespace lumora

/*
 * Builds a scheduled layout on screen and tears it down again. GetScreenRegionsAsync clears what
 * played before, stores the new layout's data in the shared UI state, creates a black grid with a
 * fitted display area, then adds a cell per region and a timer for those with content. Because
 * that state is global, a waiting build can be overtaken: ClearLayoutVariables raises a generation
 * number, and the build gives up when it finds the number changed after a wait. Listeners for
 * changed content descriptions and finished downloads update the playing layout in place.
 */
#include "player/LayoutHelper.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "download/ContentStream.h"
#include "download/DownloadInfo.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityColor.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/LumUtilityUi.h"
#include "player/LayoutHelperState.h"
#include "server/PlayerLayoutAssembly.h"

namespace lumora {

using layout_state::Ui;

namespace {

constexpr ArgbColor kBlack{255, 0, 0, 0};

// A decimal number; 0 when the text is not one.
double ParseRatioPart(std::string_view text) {
    // Blanks are trimmed first because from_chars accepts none in front, and the rest must be a
    // number to its end: " 16 " gives 16, "16x" gives 0, which FitLayoutArea treats as no usable
    // ratio.
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    if (first == std::string_view::npos) return 0;
    text = text.substr(first, last - first + 1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return 0;
    return value;
}

// The opacity of a transparency in percent.
double OpacityOf(double transparencyPercent) { return std::clamp(1.0 - transparencyPercent / 100.0, 0.0, 1.0); }

bool IsBlank(const std::optional<std::string>& text) {
    return !text || LumUtility::IsBlankText(*text);
}

// The decrypted stored file, read whole.
std::optional<std::vector<unsigned char>> ReadStoredContent(const std::string& fileName) {
    const auto stream = LumUtility::GetContentStream(fileName);
    if (!stream.bytes) return std::nullopt;
    return std::vector<unsigned char>(stream.bytes->begin(), stream.bytes->end());
}

// The entry's "offsetInSeconds"; one beyond a century cannot be meant and would overflow the clock.
std::int64_t UsableOffset(const ScheduledLayout& entry) {
    // The LL keeps the product in 64 bits: 3,162,240,000 seconds do not fit a 32-bit int.
    constexpr std::int64_t kCentury = 100LL * 366 * 24 * 3600;
    const std::int64_t offset = entry.offsetInSeconds.value_or(0);
    if (offset >= -kCentury && offset <= kCentury) return offset;
    LogHelper::LogMessage("LayoutHelper.GetScreenRegionsAsync: the offset of " + std::to_string(offset) +
                          " seconds of layout " + std::to_string(entry.layoutId) + " is ignored");
    return 0;
}

// Whether the build that started at `generation` has been replaced or torn down meanwhile.
bool Replaced(std::uint64_t generation) { return Ui().generation != generation; }

void RemoveFromHost(IContainerView& host, const std::shared_ptr<IContainerView>& grid) {
    if (grid) host.RemoveChild(*grid);
}

}  // namespace

void LayoutHelper::Install(PlaybackViews views) {
    auto& state = Ui();
    state.views = std::move(views);
    // A repeated call replaces the views but keeps the first subscriptions; subscribed twice, one
    // download would reload the image or audio twice.
    if (state.listenersSubscribed) return;
    state.listenersSubscribed = true;
    LumEventListner::ContentJsonUpdated().Add(
        [](const ContentUpdatedEventArgs& args) { updateContent(args.LayoutContent); });
    LumEventListner::FileDownloadingCompleted().Add([](const DownloadItemEventArgs& args) {
        if (args.Info) OnFileDownloaded(args.Info->FileId());
    });
}

// Clearing a layout resets the grids and timer lists read here, but leaves the ids, times and
// audio list of the last build.
std::int32_t LayoutHelper::LayoutID() { return layout_state::Report().layoutId; }
std::int32_t LayoutHelper::PlanogramID() { return layout_state::Report().planogramId; }
platform::LocalTime LayoutHelper::LayoutStartDateTime() { return Ui().layoutStartDateTime; }
platform::LocalTime LayoutHelper::LayoutEndExpectedTime() { return layout_state::Report().layoutEndExpectedTime; }
std::int64_t LayoutHelper::LayoutStartTimestamp() { return layout_state::Report().layoutStartTimestamp; }
bool LayoutHelper::SyncContents() { return Ui().syncContents; }
bool LayoutHelper::ReportingPaused() { return layout_state::ReportingPausedFlag().load(); }
std::shared_ptr<IContainerView> LayoutHelper::GrdLayout() { return Ui().grdLayout; }
std::shared_ptr<IContainerView> LayoutHelper::GrdDisplay() { return Ui().grdDisplay; }
// Refers to the live list, which ClearLayoutVariables empties, so do not keep an iterator into it
// across a wait.
const std::vector<std::shared_ptr<RegionTimer>>& LayoutHelper::RegionTimers() { return Ui().regionTimers; }
std::size_t LayoutHelper::PendingPrefetchCount() { return Ui().prefetchTimers.size(); }
std::optional<std::string> LayoutHelper::BackgroundImageName() { return Ui().backgroundImageName; }
const std::optional<std::vector<MediaContent>>& LayoutHelper::Audios() { return Ui().audios; }
double LayoutHelper::AudioStartDuration() { return Ui().audioStartDuration; }
double LayoutHelper::AudioEndDuration() { return Ui().audioEndDuration; }

ViewRect LayoutHelper::FitLayoutArea(AppDimension app, const std::optional<std::string>& aspectRatio) {
    ViewRect area{0, 0, app.Width, app.Height};
    if (IsBlank(aspectRatio)) return area;
    const std::string& text = *aspectRatio;
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return area;
    const auto secondEnd = text.find(':', colon + 1);
    const double a = ParseRatioPart(std::string_view(text).substr(0, colon));
    // Text after a second colon is ignored: "16:9:1" reads as 16 and 9. Without a second colon the
    // count is huge and substr cuts it at the end of the text.
    const double b = ParseRatioPart(std::string_view(text).substr(colon + 1, secondEnd - colon - 1));
    // Written as a negated test so that a NaN is turned away along with zero and negative values.
    if (!(a > 0) || !(b > 0)) return area;
    if (!(app.Width > 0) || !(app.Height > 0)) {
        LogHelper::LogMessage("LayoutHelper.CreateContainerLayout: the app size is not known; the layout fills it");
        return area;
    }
    const double screenRatio = app.Width / app.Height;
    const double layoutRatio = a / b;
    if (screenRatio == layoutRatio) return area;
    // A screen wider than the layout keeps its full height and gets bars at the sides: "4:3" on
    // 1920 x 1080 gives width 4 * 1080 / 3 = 1440 and left (1920 - 1440) / 2 = 240.
    if (screenRatio > layoutRatio) {
        area.Width = a * app.Height / b;
        area.Left = (app.Width - area.Width) * 0.5;
    } else {
        // Here the width is kept and the bars are above and below: "2:1" on 1920 x 1080 gives
        // height 1 * 1920 / 2 = 960 and top 60.
        area.Height = b * app.Width / a;
        area.Top = (app.Height - area.Height) * 0.5;
    }
    return area;
}

// The outer grid gets no rectangle and so fills the host; its black shows as bars around the
// display. The display must stay child 0, because GetScreenRegionsAsync and ClearLayoutGrid find
// it by that index.
std::shared_ptr<IContainerView> LayoutHelper::CreateContainerLayout(IContainerView& host,
                                                                    const std::optional<std::string>& aspectRatio) {
    const ViewRect area = FitLayoutArea(LumUtility::GetLumAppDimension(), aspectRatio);
    auto layoutGrid = host.AddContainer();
    layoutGrid->SetVisible(false);
    layoutGrid->SetBackgroundColor(kBlack);
    auto display = layoutGrid->AddContainer();
    display->SetRect(area);
    display->SetBackgroundColor(kBlack);
    return layoutGrid;
}

// A transparency of 30 gives opacity 0.7; values outside 0 to 100 are clamped, so 120 gives 0.
void LayoutHelper::SetTransparency(IView& element, double percent) {
    element.SetOpacity(OpacityOf(percent));
}

// Takes the name, display and transparency before the wait, so a picture read for one layout is
// not put into the display of a later one. Failures are logged and not thrown, so a build carries
// on without its picture.
platform::Task<void> LayoutHelper::SetBackgroundImage() {
    try {
        const auto name = Ui().backgroundImageName;
        if (!name || name->empty()) co_return;
        const auto display = Ui().grdDisplay;
        const double transparency = Ui().backgroundImageTransparency;
        const auto installedReader = Ui().views.ReadContentFile;
        const auto reader = installedReader ? installedReader : ReadStoredContent;
        auto read = [&reader, &name] { return reader(*name); };
        // The read blocks, so it leaves the UI thread. The lambda holds references to locals,
        // which the coroutine frame keeps alive until the wait ends.
        auto bytes = co_await platform::RunOnPool(read);
        ViewImage image;
        if (bytes && !bytes->empty()) {
            image.EncodedBytes = std::move(*bytes);
        } else {
            // A missing, unreadable or empty file gets this substitute; OnFileDownloaded runs the
            // method again when the file arrives.
            image.AssetUrl = LumConstants::NO_BG_PIC_URL;
        }
        if (display) display->SetBackgroundImage(std::move(image), OpacityOf(transparency));
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.SetBackgroundImage");
    }
}

platform::Task<std::shared_ptr<IContainerView>> LayoutHelper::GetScreenRegionsAsync(
    std::shared_ptr<IContainerView> host, PlayerLayout layout, ScheduledLayout scheduledLayout, bool syncContents) {
    using namespace std::chrono;
    std::shared_ptr<IContainerView> built;
    std::shared_ptr<IContainerView> layoutGrid;
    if (!host) {
        LogHelper::LogMessage("LayoutHelper.GetScreenRegionsAsync: there is no view to build the layout in");
        co_return nullptr;
    }
    try {
        // Must come before the generation is read: it raises the number, so a value read earlier
        // would make this build look replaced at its first check.
        ClearLayoutVariables();
        const std::uint64_t generation = Ui().generation;
        auto& state = Ui();

        // Changes a copy and stores it once, so the ids and the expected end change together. The
        // start timestamp is set separately, after the background image.
        layout_state::ReportContext report = layout_state::Report();
        report.layoutId = layout.LayoutId;
        report.planogramId = scheduledLayout.planogramId;
        const std::int64_t offset = UsableOffset(scheduledLayout);
        // A positive offset moves the start back, as if the layout had already been running:
        // 10:00:00 with an offset of 90 becomes 09:58:30. A negative one moves it forward.
        state.layoutStartDateTime =
            LumExtensions::ToLumDateTime(scheduledLayout.startDateTime.value_or("")) - seconds{offset};
        report.layoutEndExpectedTime = LumExtensions::ToLumDateTime(scheduledLayout.endDateTime.value_or(""));
        layout_state::SetReport(report);

        state.backgroundImageName = layout.BackgroundImage;
        state.backgroundImageTransparency = layout.Transparency;
        state.syncContents = offset > 0 ? true : syncContents;
        state.audios = layout.Audios;
        state.audioStartDuration = layout.AudioStart.value_or(0);
        state.audioEndDuration = layout.AudioEnd.value_or(0);

        layoutGrid = CreateContainerLayout(*host, layout.AspectRatio);
        state.grdLayout = layoutGrid;
        state.grdDisplay = std::dynamic_pointer_cast<IContainerView>(layoutGrid->ChildAt(0));
        const auto display = state.grdDisplay;
        const ViewRect area = display->Rect();

        co_await SetBackgroundImage();
        // Another build or a clear may have run during the wait. Going on would add this layout's
        // timers to the list that now belongs to its successor.
        if (Replaced(generation)) {
            RemoveFromHost(*host, layoutGrid);
            co_return nullptr;
        }

        display->SetBackgroundColor(kBlack);
        // Black stays when the colour is missing, empty or cannot be parsed.
        if (layout.BackgroundColor && !layout.BackgroundColor->empty()) {
            if (const auto color = LumUtility::ParseHexColor(*layout.BackgroundColor)) display->SetBackgroundColor(color);
        }

        const auto startedAt = layout_state::Now() + (syncContents ? milliseconds{0} : milliseconds{500});
        layout_state::SetLayoutStartTimestamp(LumUtility::GetUnixTimeStamp(startedAt, true));

        for (const PlayerRegion& region : layout.Regions.value_or(std::vector<PlayerRegion>{})) {
            auto grid = display->AddContainer();
            grid->SetName(std::to_string(region.RegionId));
            // Region values are percentages of the display area, not of the screen: a left of 50
            // in an area 1440 wide gives 720.
            grid->SetRect(ViewRect{region.LeftPosition * area.Width / 100, region.TopPosition * area.Height / 100,
                                   region.Width * area.Width / 100, region.Height * area.Height / 100});
            SetTransparency(*grid, region.Transparency);
            // A region without content keeps its empty cell but gets no timer, so nothing ticks
            // for it.
            if (!region.Content || region.Content->empty()) continue;
            auto timer = std::make_shared<RegionTimer>();
            timer->GridRegion = grid;
            timer->RegionData = region;
            // The regions count from the layout's due start and not from now, so time spent on
            // building does not shift their playlists.
            timer->TickDateTime = state.layoutStartDateTime;
            timer->SetInterval(milliseconds{LumConstants::REGION_TIMER_START_DURATION});
            // The timer owns this handler, so a shared handle in it would form a cycle and the
            // timer would never be freed. The locked handle is passed by value and keeps the timer
            // alive while the tick waits.
            timer->Tick = [weak = std::weak_ptr<RegionTimer>(timer)] {
                if (const auto ticked = weak.lock()) {
                    [[maybe_unused]] auto tick = RegionTimer_Tick(ticked);
                }
            };
            // Listed before it starts, so ClearLayoutVariables can reach and stop it.
            state.regionTimers.push_back(timer);
            timer->Start();
        }

        if (const auto audio = state.views.BackgroundAudio) co_await audio->ProcessBackgroundAudioAsync();
        // Whoever replaced this build has already stopped its timers through ClearLayoutVariables,
        // so the grid is what remains to be removed.
        if (Replaced(generation)) {
            RemoveFromHost(*host, layoutGrid);
            co_return nullptr;
        }
        built = layoutGrid;
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.GetScreenRegionsAsync");
    }
    // Reached with no result only after an exception; the half-built grid must not stay in the
    // host.
    if (!built && layoutGrid && host) RemoveFromHost(*host, layoutGrid);
    co_return built;
}

void LayoutHelper::ClearLayoutVariables() {
    auto& state = Ui();
    // Raised outside the try block, so waiting builds count as replaced even when stopping a timer
    // or the audio throws.
    ++state.generation;
    try {
        // Stopped before the list lets go of them, since a tick in progress may still hold a
        // handle to its timer.
        for (const auto& timer : state.regionTimers) timer->Stop();
        state.regionTimers.clear();
        for (const auto& timer : state.prefetchTimers) timer->Stop();
        state.prefetchTimers.clear();
        if (const auto audio = state.views.BackgroundAudio) audio->StopBackgroundAudio();
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.ClearLayoutVariables");
    }
}

// Passing no grid means the playing one. A grid passed in is emptied without touching the stored
// handles, so an old layout can be cleared while a new one plays.
void LayoutHelper::ClearLayoutGrid(std::shared_ptr<IContainerView> grid) {
    auto& state = Ui();
    const bool playing = !grid;
    try {
        const auto target = playing ? state.grdLayout : grid;
        if (target && target->ChildCount() > 0) {
            if (const auto display = std::dynamic_pointer_cast<IContainerView>(target->ChildAt(0))) {
                // Works from the inside out: the renderers leave their cells first, which unloads
                // them, then the background image goes, then the display itself.
                for (std::size_t i = 0; i < display->ChildCount(); ++i) {
                    if (const auto region = std::dynamic_pointer_cast<IContainerView>(display->ChildAt(i)))
                        region->ClearChildren();
                }
                display->SetBackgroundImage(std::nullopt, 1.0);
            }
            target->ClearChildren();
        }
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.ClearLayoutGrid");
    }
    // Runs after a failure too, so the state does not keep handles to a grid that is partly
    // emptied.
    if (playing) {
        state.grdDisplay.reset();
        state.grdLayout.reset();
    }
}

void LayoutHelper::ClearLayoutContents() {
    // The timers stop first, so no new tick puts a renderer into a cell that is being cleared.
    ClearLayoutVariables();
    ClearLayoutGrid(nullptr);
}

void LayoutHelper::updateContent(const LumLayoutContent& content) {
    try {
        if (!content.result) return;
        const LayoutContentResult& result = *content.result;
        auto& state = Ui();
        for (const auto& timer : state.regionTimers) {
            if (!timer->RegionData.Content) continue;
            // Goes on after a match, because the same content can appear more than once in a
            // playlist and in several regions.
            for (MediaContent& item : *timer->RegionData.Content)
                if (item.ContentId == result.contentId) APIHelper::AddMediaInfo(item, result);
        }
        // A prefetch timer holds its own item, so changing the playlist entry alone would leave
        // the upcoming item with the old fields.
        for (const auto& timer : state.prefetchTimers)
            if (timer->MediaContent.ContentId == result.contentId) APIHelper::AddMediaInfo(timer->MediaContent, result);
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.updateContent");
    }
}

namespace {

// Takes the id by value: the caller does not wait, so a reference could dangle after the first
// suspension.
platform::Task<void> ReloadForDownloadedFile(std::string fileId) {
    try {
        // The UI state is read after this switch, since the download event may be raised on
        // another thread.
        co_await platform::ResumeOnDispatcher();
        const auto& name = Ui().backgroundImageName;
        if (name && *name == fileId) co_await LayoutHelper::SetBackgroundImage();
        // Looked up after the image reload, so a layout change during that wait is taken into
        // account.
        const auto& audios = Ui().audios;
        // Audio items are matched by content id as decimal text: content 42 matches the file id
        // "42".
        const bool usedByAudio = audios && std::ranges::any_of(*audios, [&](const MediaContent& item) {
                                     return std::to_string(item.ContentId) == fileId;
                                 });
        if (usedByAudio) {
            if (const auto audio = Ui().views.BackgroundAudio) co_await audio->ProcessBackgroundAudioAsync();
        }
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.LumEventListner_FileDownloadingCompleted");
    }
}

}  // namespace

void LayoutHelper::OnFileDownloaded(const std::string& fileId) {
    // Started without waiting, so the event's sender is not held up; the coroutine logs its own
    // failures because nobody receives them here.
    [[maybe_unused]] auto reload = ReloadForDownloadedFile(fileId);
}

}  // namespace lumora

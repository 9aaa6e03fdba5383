#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/LayoutRecords.h"
#include "foundation/PlayerLayout.h"
#include "foundation/UiServices.h"
#include "platform/Clock.h"
#include "platform/Task.h"
#include "player/IContainerView.h"
#include "player/ILayoutAudio.h"
#include "player/IRendererFactory.h"
#include "player/ITransitionRunner.h"
#include "player/PrefetchTimer.h"
#include "player/RegionTimer.h"

namespace lumora {

// What the playback engine plays through: the window layer's renderers and transitions, the
// background audio, and the reader of stored media.
struct PlaybackViews {
    std::shared_ptr<IRendererFactory> RendererFactory;
    std::shared_ptr<ITransitionRunner> TransitionRunner;
    // None: layouts play without background audio.
    std::shared_ptr<ILayoutAudio> BackgroundAudio;
    // The decrypted bytes of a stored media file; none when it is missing or unreadable. Blocking:
    // it runs on the pool. None: LumUtility::GetContentStream.
    std::function<std::optional<std::vector<unsigned char>>(const std::string& fileName)> ReadContentFile;
};

// The playback engine's state and operations: one layout at a time. It builds the letterboxed
// layout area and its region cells, steps each region's playlist on its own timer with prefetch and
// transitions, maps items to renderers and records proof of play. UI thread unless stated.
class LayoutHelper {
public:
    LayoutHelper() = delete;

    // Sets what the engine plays through; subscribes the content-description and download listeners once.
    static void Install(PlaybackViews views);

    // The playing layout (set by each build).
    static std::int32_t LayoutID();
    static std::int32_t PlanogramID();
    static platform::LocalTime LayoutStartDateTime();
    static platform::LocalTime LayoutEndExpectedTime();
    static std::int64_t LayoutStartTimestamp();
    static bool SyncContents();
    static bool ReportingPaused();
    static std::shared_ptr<IContainerView> GrdLayout();
    static std::shared_ptr<IContainerView> GrdDisplay();
    static const std::vector<std::shared_ptr<RegionTimer>>& RegionTimers();
    static std::size_t PendingPrefetchCount();
    static std::optional<std::string> BackgroundImageName();
    static const std::optional<std::vector<MediaContent>>& Audios();
    static double AudioStartDuration();
    static double AudioEndDuration();

    // Layout builder. Builds the layout's grid as the host's last child, collapsed (the caller
    // shows it), and starts its region timers; none on failure (nothing is left in the host).
    static platform::Task<std::shared_ptr<IContainerView>> GetScreenRegionsAsync(
        std::shared_ptr<IContainerView> host, PlayerLayout layout, ScheduledLayout scheduledLayout,
        bool syncContents);
    // The letterboxed layout area of an aspect ratio ("16:9") inside the app size.
    static ViewRect FitLayoutArea(AppDimension app, const std::optional<std::string>& aspectRatio);
    // The layout grid (collapsed, black) appended to the host, holding the fitted display grid.
    static std::shared_ptr<IContainerView> CreateContainerLayout(IContainerView& host,
                                                                 const std::optional<std::string>& aspectRatio);
    static platform::Task<void> SetBackgroundImage();
    static void SetTransparency(IView& element, double percent);
    static void ClearLayoutContents();
    static void ClearLayoutVariables();
    // Empties a layout grid; none: the playing one, which is then forgotten.
    static void ClearLayoutGrid(std::shared_ptr<IContainerView> grid);
    // A content description changed: the playing items of that content take its new fields.
    static void updateContent(const LumLayoutContent& content);
    // A stored file finished downloading: reloads the background image or audio that uses it.
    static void OnFileDownloaded(const std::string& fileId);

    // Region playlists.
    static platform::Task<void> RegionTimer_Tick(std::shared_ptr<RegionTimer> timer);
    static platform::Task<void> PrefetchTimer_Tick(std::shared_ptr<PrefetchTimer> timer);
    static platform::Task<void> ManageMediaInRegion(std::shared_ptr<IContainerView> grdRegion, MediaContent mediaContent,
                                                    std::optional<MediaContent> existingContent);
    // The clock stepped or its zone changed: each region's item timer is armed again from now, and a
    // region whose item is no longer due shows the item due now at its late-join position. The open
    // proof-of-play rows are closed now and those of the items on screen opened again from now.
    static void ReplanRegions();

    // Content kind to renderer. Completes when the renderer's load operation has started. A
    // prefetched renderer starts collapsed; otherwise only a region's first renderer is visible at once.
    static platform::Task<void> LoadMedia(std::shared_ptr<IContainerView> grdRegion, MediaContent mediaContent,
                                          bool isAudioEnabled, platform::LocalTime startDateTime, bool hasNextItem,
                                          bool isPrefetch = false);
    static ContentContainerInfo GetContainerInfo(const IContainerView& grid, std::int32_t contentId);

    // Proof of play; any thread; each returns at once and writes in the background, in call order.
    static void PlaybackContentReportCollection(std::int32_t contentID, std::int32_t regionID,
                                                std::optional<std::string> failReason,
                                                std::optional<std::string> contentType);
    static void UpdateEndingPlayBackLayout(std::optional<std::int32_t> tpappId, std::optional<std::string> touchURL,
                                           bool layoutSchedulerTick);
    static void HandleInterruptionEnding(bool isTPAEnding);
    static void UpdateEndingPlayBackTPA();
    static void UpdateEndingTouchURL();
    static platform::Task<void> UnscheduledOFFContentPlayBack();
};

}  // namespace lumora

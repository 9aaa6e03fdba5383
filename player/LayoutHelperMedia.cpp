/*
 * Builds the renderer view that plays one media item inside a region grid. LoadMedia maps the
 * content type to a renderer class, gathers the parameters, asks CrashGuard about items with a
 * stored file, lets the factory create the view and then starts its load. A renderer can start
 * collapsed, in which case the playlist code makes it visible at the switch. Failures end in the
 * log or in a playback row, so a bad item does not stop the caller.
 */
#include "foundation/EnumConversions.h"
#include "foundation/LogHelper.h"
#include "player/CrashGuard.h"
#include "player/LayoutHelper.h"
#include "player/LayoutHelperState.h"
#include "player/RendererMapping.h"

namespace lumora {

using layout_state::Ui;

namespace {

// Waits for a renderer's load operation, which runs on after LoadMedia has returned.
platform::Task<void> ObserveLoadAsync(platform::Task<void> load) {
    try {
        co_await load;
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.LoadMedia");
    }
}

}  // namespace

ContentContainerInfo LayoutHelper::GetContainerInfo(const IContainerView& grid, std::int32_t contentId) {
    const ViewRect rect = grid.Rect();
    return ContentContainerInfo{contentId, layout_state::RegionIdOf(grid), rect.Width, rect.Height};
}

// Runs on the UI dispatcher and returns without a renderer when the grid is null, the type has no
// renderer class, no factory is installed or the guard skips the item. Callers therefore check the
// grid's children instead of relying on a result.
platform::Task<void> LayoutHelper::LoadMedia(std::shared_ptr<IContainerView> grdRegion, MediaContent mediaContent,
                                             bool isAudioEnabled, platform::LocalTime startDateTime, bool hasNextItem,
                                             bool isPrefetch) {
    co_await platform::ResumeOnDispatcher();
    if (!grdRegion) co_return;
    try {
        const auto rendererClass = RendererMapping::RendererClassFor(mediaContent.ContentType);
        if (!rendererClass) co_return;
        const auto factory = Ui().views.RendererFactory;
        if (!factory) {
            LogHelper::LogMessage("LayoutHelper.LoadMedia: no renderer factory is installed");
            co_return;
        }
        const RendererMapping::ItemPlacement placement{isAudioEnabled, startDateTime, hasNextItem,
                                                       GetContainerInfo(*grdRegion, mediaContent.ContentId),
                                                       layout_state::Now()};
        RendererParameters parameters = RendererMapping::ParametersFor(*rendererClass, mediaContent, placement);
        const std::int32_t regionId = placement.container.ContainerId;
        const std::string kind = ToString(mediaContent.ContentType);

        std::shared_ptr<CrashGuard::Opening> opening;
        if (const auto storedFile = RendererMapping::StoredFileOf(*rendererClass, parameters)) {
            // The generation is read before the wait and compared after it. If the layout was torn
            // down or rebuilt meanwhile, a renderer created now would go into a grid that no
            // longer plays.
            const std::uint64_t generation = Ui().generation;
            CrashGuard::Admission admission = co_await CrashGuard::AdmitAsync(LayoutID(), mediaContent.ContentId, *storedFile);
            if (Ui().generation != generation) co_return;
            if (admission.skipReason) {
                PlaybackContentReportCollection(mediaContent.ContentId, regionId, *admission.skipReason, kind);
                co_return;
            }
            opening = std::move(admission.opening);
        }

        // Counted before Create receives the grid, so that the new view cannot count itself. In a
        // region that already shows something, the newcomer has to stay hidden until its switch.
        const bool startCollapsed = isPrefetch || grdRegion->ChildCount() > 0;
        const auto renderer = factory->Create(*rendererClass, *grdRegion);
        if (!renderer) {
            LogHelper::LogMessage("LayoutHelper.LoadMedia: no renderer was created for content " +
                                  std::to_string(mediaContent.ContentId));
            co_return;
        }
        if (startCollapsed) renderer->SetVisible(false);

        // The failure names the item's kind, so that it lands on the row the switch opened for it.
        parameters.ReportFailure = [contentId = mediaContent.ContentId, regionId, kind,
                                    opening](const std::exception& failure) {
            if (opening) opening->Done();
            PlaybackContentReportCollection(contentId, regionId, failure.what(), kind);
        };
        // Both callbacks share the same guard opening, so whichever outcome the renderer reports
        // marks it as done. They are set before SetParameters hands the parameters over.
        parameters.ReportOpened = [opening] {
            if (opening) opening->Done();
        };
        renderer->SetParameters(parameters);
        // The load is started but not awaited, so LoadMedia returns while it still runs.
        // ObserveLoadAsync catches what it throws later, which the try block here would miss.
        if (RendererMapping::HasLoadOperation(*rendererClass)) {
            [[maybe_unused]] auto observer = ObserveLoadAsync(renderer->LoadAsync());
        }
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.LoadMedia");
    }
}

}  // namespace lumora

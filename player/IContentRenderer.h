#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "foundation/PlayerLayout.h"
#include "platform/Clock.h"
#include "platform/Task.h"
#include "player/IView.h"

namespace lumora {

// The renderer classes that playlist items are shown with.
enum class RendererClass {
    AdPlaceholderControl,
    ImageControl,
    VideoControl,
    RSSFeedControl,
    FacebookFeedControl,
    TwitterFeedControl,
    PdfControl,
    WebControl,
    ClockControl,
    CalendarControl,
    WeatherControl,
    WordControl,
    PPTControl,
    HdmiControl,
};

// What the playback engine hands a renderer before its load operation. Each renderer reads the
// fields its kind uses; the engine fills only those (the others keep their defaults), and always
// Content.ContentId and Content.ContentType.
struct RendererParameters {
    // The item: ContentId, ContentType, ContentText (file name, address, page id or handle),
    // IsStretched, NumberOfItems and AutoScrollDurationInSeconds, passed on as they are.
    MediaContent Content;
    // The region cell: content id, region id (ContainerId), requested width and height.
    ContentContainerInfo Container;
    // IsVideoOnline (Stream), IsURLContent (WebURL); false for stored media (IsImageOffline and
    // IsPdfOnline follow from it).
    bool IsOnline = false;
    // Not the region's audio flag: videos and web pages of a region whose audio is off.
    bool IsMuted = false;
    // A video that is the only item of its region.
    bool IsLooping = false;
    // The time the item was due to appear (video, RSS).
    std::optional<platform::LocalTime> StartDateTime;
    // The server-offset time when the parameters were set (RSS, Twitter, PDF, Word, PowerPoint).
    std::optional<platform::LocalTime> TickDateTime;
    // WordContentID / PptContentID: the content id as decimal text.
    std::string ContentIdText;
    // Records a failed play of this item (reason = the failure's message, for instance a
    // ContentNotPlayedException or a ContentStillDownloadingException). Call on the UI thread.
    std::function<void(const std::exception& failure)> ReportFailure;
    // Tells that the item's stored file opened: its picture, first page or first frame is ready. Call on
    // the UI thread; none for items without a stored file.
    std::function<void()> ReportOpened;
};

// One renderer: a view that shows one playlist item inside a region cell. It is created by the
// renderer factory inside its region, given its parameters once, then loaded. Removing it from the
// region (IContainerView::RemoveChildAt / ClearChildren) is its Unloaded: it unsubscribes every
// handler and releases players, streams and page lists. It returns no status; failures go to
// RendererParameters::ReportFailure. A renderer never changes its own visibility, opacity or offset:
// the engine shows a prefetched renderer at its switch.
class IContentRenderer : public virtual IView {
public:
    virtual void SetParameters(const RendererParameters& parameters) = 0;
    // The load operation; called only for classes that have one (RendererMapping::HasLoadOperation),
    // the others start when shown. A content failure is reported, not thrown. The renderer may be
    // removed while the operation waits; it then ends without touching what was released.
    virtual platform::Task<void> LoadAsync() = 0;
};

}  // namespace lumora

#pragma once

#include "UserControls/ItemRenderer.h"
#include "foundation/LayoutRecords.h"
#include "platform/Clock.h"

namespace lumora {

// What the feed renderers (RSS, Twitter, Facebook) share: while in their region they hear network
// changes and the content updates of their own item, both handled on the UI thread.
class FeedControl : public ItemRenderer {
public:
    using ItemRenderer::ItemRenderer;

protected:
    // The internet may have come or gone.
    virtual void NetworkInformation_NetworkStatusChanged() = 0;
    // The description of this item changed.
    virtual void LumEventListner_ContentJsonUpdated(const LayoutContentResult& content) = 0;

    void Loaded() override;
    void Unloaded() override;

    // The page duration: the item's scroll duration when above 0, else 10 s, in milliseconds.
    static double StepMilliseconds(const std::optional<std::int32_t>& seconds);
    // Milliseconds from the moment to the server-corrected now.
    static double MillisecondsSince(platform::LocalTime moment);
};

}  // namespace lumora

#pragma once

#include <optional>
#include <string>

#include "foundation/Enumerations.h"
#include "foundation/PlayerLayout.h"
#include "platform/Clock.h"
#include "player/IContentRenderer.h"

namespace lumora::RendererMapping {

// The renderer class of a content kind; none for Audio, Excel, Flash and unknown values.
std::optional<RendererClass> RendererClassFor(MediaContentType kind);

// Whether the renderer has a load operation to await (widgets and placeholders start when shown).
bool HasLoadOperation(RendererClass rendererClass);

// The stored file that the renderer opens with these parameters; none for kinds that open none.
std::optional<std::string> StoredFileOf(RendererClass rendererClass, const RendererParameters& parameters);

// What LoadMedia hands on to the renderer of an item. startDateTime: when the item was due to
// appear; hasNextItem: the region has more than one item; now: the server-offset time.
struct ItemPlacement {
    bool isAudioEnabled = false;
    platform::LocalTime startDateTime{};
    bool hasNextItem = false;
    ContentContainerInfo container;
    platform::LocalTime now{};
};

// The parameters the renderer class reads, set from the item and its place; the fields a class
// does not read keep their defaults. ReportFailure is left to the caller.
RendererParameters ParametersFor(RendererClass rendererClass, const MediaContent& item,
                                 const ItemPlacement& placement);

}  // namespace lumora::RendererMapping

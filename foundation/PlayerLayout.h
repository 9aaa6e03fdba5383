#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Enumerations.h"

// The player's own model of a layout, built from the stored server records when the layout starts
// and dropped with it; every value is resolved. Positions and sizes are percent of the layout area.
namespace lumora {

// One playlist item of a region, or one background-audio item of a layout.
struct MediaContent {
    std::int32_t ContentId = 0;
    MediaContentType ContentType = MediaContentType::Advertisement;
    // What the kind needs: a media file name, an address, a page id, a handle or HTML.
    std::optional<std::string> ContentText;
    std::int32_t ContentDuration = 0;
    AnimationType EntryAnimation = AnimationType::NA;
    AnimationType ExitAnimation = AnimationType::NA;
    bool IsStretched = false;
    std::optional<std::string> FileExtension;
    // Width and height in pixels joined by a lower-case "x".
    std::optional<std::string> MediaDimension;
    std::optional<std::int64_t> MediaSize;
    std::optional<std::int32_t> NumberOfItems;
    std::optional<std::int32_t> AutoScrollDurationInSeconds;

    bool operator==(const MediaContent&) const = default;
};

struct PlayerRegion {
    std::int32_t RegionId = 0;
    double LeftPosition = 0;
    double TopPosition = 0;
    double Width = 0;
    double Height = 0;
    std::int32_t ZIndex = 0;
    bool IsAudioEnabled = false;
    // Percent; the region's opacity is 1 - Transparency / 100.
    double Transparency = 0;
    // The playlist in play order; absent when the region has no entries.
    std::optional<std::vector<MediaContent>> Content;

    bool operator==(const PlayerRegion&) const = default;
};

struct PlayerLayout {
    std::int32_t LayoutId = 0;
    bool IsAdvertisement = false;
    std::optional<std::string> BackgroundColor;
    // File name of the background image.
    std::optional<std::string> BackgroundImage;
    // Width and height joined by a colon, for example "16:9".
    std::optional<std::string> AspectRatio;
    bool IsAudioEnabled = false;
    // Seconds after the layout's start at which background audio starts and stops.
    std::optional<std::int32_t> AudioStart;
    std::optional<std::int32_t> AudioEnd;
    // Background audio in play order; absent when the layout has none.
    std::optional<std::vector<MediaContent>> Audios;
    std::int32_t DurationInSeconds = 0;
    // Percent; the background image's opacity is 1 - Transparency / 100.
    double Transparency = 0;
    // Ascending z-index, so a later region lies above an earlier one; absent when the layout has none.
    std::optional<std::vector<PlayerRegion>> Regions;

    bool operator==(const PlayerLayout&) const = default;
};

// What a renderer is told about its place: the region id and the region's requested size.
struct ContentContainerInfo {
    std::int32_t ContentId = 0;
    std::int32_t ContainerId = 0;
    double Width = 0;
    double Height = 0;

    bool operator==(const ContentContainerInfo&) const = default;
};

}  // namespace lumora

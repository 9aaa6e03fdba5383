#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/LayoutRecords.h"
#include "foundation/PlayerLayout.h"

// Turns a stored layout and its stored content descriptions into the player's model. Everything is
// read from the local folder ("LayoutJson", "ContentJson"); nothing is sent to the server. The
// functions block on file reads; UI-thread callers run them on the pool.
namespace lumora::APIHelper {

// The stored layout "Layout_{0}.txt" as a player model with its regions in ascending z-index. None when
// the file is missing, blank or holds no layout, and (logged) when the layout has no regions. A stored
// file that cannot be read or parsed throws.
std::optional<PlayerLayout> GetCurrentLayout(std::int32_t layoutId);

// The player model of a layout envelope, regions in the server's order; none when it holds no layout.
// A missing content description never fails the build; an unreadable one throws.
std::optional<PlayerLayout> CreatePlayerLayout(const LumLayout& layout);

// Whether the layout's "layoutType" is exactly "ADVERTISEMENT".
bool IsAdLayout(const LayoutResult& layout);
// The same test on the stored layout; false when it is missing and on any failure.
bool IsAdLayout(std::int32_t layoutId);

// The "result" of the stored "Content_{0}.txt"; none when the file is missing, blank or has no result.
std::optional<LayoutContentResult> ReadLayoutContent(std::int32_t contentId);

// Types a playlist item: a widget from a non-blank widget type, else from the stored description of
// contentId (an item without one keeps its kind, Advertisement).
void AddMediaInfo(MediaContent& media, const std::optional<std::string>& widgetType, std::int32_t contentId);

// Copies a content description into an item: the media fields, the kind and the text the kind needs.
// A description without "contentType" changes nothing.
void AddMediaInfo(MediaContent& media, const LayoutContentResult& content);

// The stored media file name of "mediaUrl" (LumUtility::MediaFileName); none for a blank address.
std::optional<std::string> GetContentFileName(const LayoutContentResult& content);

}  // namespace lumora::APIHelper

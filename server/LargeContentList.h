#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/LargeContent.h"
#include "foundation/LayoutRecords.h"

namespace lumora::APIHelper {

// Records a large video as used by the layout: a new entry, or the layout id added once to the
// content's entry. A video is large when its stored file is in the chunked format (storedInChunks),
// or, while none is stored, when the server declares at least 1 GiB. Any other content leaves the
// list unchanged.
void AddToLargeContentList(const LumLayoutContent& content, std::int32_t layoutId, std::vector<LargeContent>& list,
                           std::optional<bool> storedInChunks = std::nullopt);

// The entry of a video just stored in the chunked format, from the stored description and the stored
// layouts of the stored schedule that play it; none when the stored description is no video's.
std::optional<LargeContent> StoredLargeContent(std::int32_t contentId);

}  // namespace lumora::APIHelper

#pragma once

#include <cstdint>
#include <vector>

#include "foundation/JsonRecord.h"

namespace lumora {

// One entry of "LargeContentList.txt": a video of at least 1 GiB and the layouts that play it, each once.
struct LargeContent {
    std::int32_t ContentId = 0;
    std::vector<std::int32_t> LayoutIds;

    bool operator==(const LargeContent&) const = default;
};
LUM_JSON_RECORD(LargeContent, ContentId, LayoutIds)

}  // namespace lumora

#pragma once

#include <cstdint>
#include <vector>

#include "foundation/LargeContent.h"
#include "foundation/LayoutRecords.h"

namespace lumora::APIHelper {

// Records a video of at least 1 GiB as used by the layout: a new entry, or the layout id added once
// to the content's entry. Any other content leaves the list unchanged.
void AddToLargeContentList(const LumLayoutContent& content, std::int32_t layoutId, std::vector<LargeContent>& list);

}  // namespace lumora::APIHelper

#include "server/LargeContentList.h"

#include <algorithm>

#include "foundation/EnumConversions.h"
#include "foundation/LumConstants.h"

namespace lumora::APIHelper {

void AddToLargeContentList(const LumLayoutContent& content, std::int32_t layoutId, std::vector<LargeContent>& list) {
    if (!content.result) return;
    const LayoutContentResult& result = *content.result;
    if (!result.contentType || MediaContentTypeFromContentType(*result.contentType) != MediaContentType::Video) return;
    if (result.mediaSize.value_or(0) < LumConstants::LARGE_DOWNLOAD_FILE_SIZE) return;

    const auto entry = std::ranges::find(list, result.contentId, &LargeContent::ContentId);
    if (entry == list.end()) {
        list.push_back(LargeContent{result.contentId, {layoutId}});
        return;
    }
    if (std::ranges::find(entry->LayoutIds, layoutId) == entry->LayoutIds.end()) entry->LayoutIds.push_back(layoutId);
}

}  // namespace lumora::APIHelper

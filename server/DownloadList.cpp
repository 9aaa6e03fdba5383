/*
 * Turns schedule contents into the list of media files to fetch, and reads the stored list back.
 * The caller owns the list that AddContentToDownloadList extends, so the contents of several
 * layouts can be gathered in one.
 */
#include "server/DownloadList.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"

namespace lumora::APIHelper {

namespace {

// Entries must be in upper case, since the content type is upper-cased before the search.
constexpr std::array<std::string_view, 6> kDownloadableTypes{"IMAGE", "AUDIO", "VIDEO", "PDF", "DOC", "PPT"};

std::string UpperCase(std::string text) {
    // The parameter is unsigned because std::toupper is undefined for negative character values.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

bool IsDownloadableContent(const LumLayoutContent& content) {
    if (!content.result || !content.result->contentType) return false;
    return std::ranges::find(kDownloadableTypes, UpperCase(*content.result->contentType)) != kDownloadableTypes.end();
}

void AddContentToDownloadList(const LumLayoutContent& content, std::vector<DownloadContent>& list) {
    if (!IsDownloadableContent(content)) return;
    const LayoutContentResult& result = *content.result;
    if (!result.mediaUrl || LumUtility::IsBlankText(*result.mediaUrl)) return;
    const std::string mediaId = std::to_string(result.contentId);
    // If content 7 arrives with version 2 and later with version 3, the list keeps version 2.
    if (std::ranges::find(list, mediaId, &DownloadContent::MediaId) != list.end()) return;
    // Filled by position: the values must follow the field order of DownloadContent, where swapped
    // neighbouring strings would still compile.
    list.push_back(DownloadContent{*result.mediaUrl, result.contentVersion.value_or(0), result.name.value_or(""),
                                   mediaId, result.fileExtension.value_or(""), result.mediaSize, result.mediaHex});
}

std::vector<DownloadContent> ReadDownloadList() {
    return LumUtility::ReadJsonFromTextFile<std::vector<DownloadContent>>(LumConstants::DOWNLOAD_LIST_FILE_NAME,
                                                                          LumConstants::DOWNLOAD_LIST_FOLDER_NAME)
        .value_or(std::vector<DownloadContent>{});
}

}  // namespace lumora::APIHelper

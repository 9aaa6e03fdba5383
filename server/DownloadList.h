#pragma once

#include <vector>

#include "foundation/LayoutRecords.h"
#include "server/DownloadContent.h"

// The download list of a schedule pass, stored as "DownloadList/DownloadList.txt".
namespace lumora::APIHelper {

// Whether the content is a media file to download: its "contentType", in any letter case, is "IMAGE",
// "AUDIO", "VIDEO", "PDF", "DOC" or "PPT". Web pages, feeds, widgets, streams and placeholders are not.
bool IsDownloadableContent(const LumLayoutContent& content);

// Appends the content's entry when it is downloadable, has a "mediaUrl" that is not blank and its id
// is not listed yet (the first occurrence wins, whatever its version).
void AddContentToDownloadList(const LumLayoutContent& content, std::vector<DownloadContent>& list);

// The stored download list; empty when the file is missing or blank. Throws on an unreadable file
// or one that holds no list.
std::vector<DownloadContent> ReadDownloadList();

}  // namespace lumora::APIHelper

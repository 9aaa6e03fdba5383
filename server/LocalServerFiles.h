#pragma once

#include <optional>

#include "foundation/DeviceRecords.h"

namespace lumora::APIHelper {

// Asks the local server to fetch the media of the stored download list in one batch
// ("/fetch-files"), after storing their ids joined by "," as "LastDownloadContentIdList". The media
// arrive later, announced by a remote command. None, logged, on any failure. Blocks on the request.
std::optional<LumResponse> RequestContentsFromLocalServer();

}  // namespace lumora::APIHelper

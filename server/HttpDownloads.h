#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "server/HttpTypes.h"

// Downloads from absolute addresses (no base-address choice, no re-login).
namespace lumora::HttpHelper {

// GET downloadURL, the whole answer held in memory, limited to timeoutInseconds. Any answer but a
// 500 (a device error) is returned for the caller to test; nothing when the address is blank,
// without network, or on a failure or time-out (logged).
std::optional<HttpResponse> HttpGetDataFile(const std::string& downloadURL, int timeoutInseconds);

// Streams the body of downloadUrl into folder/fileName (replaced), chunk by chunk as it arrives.
// There is no overall time limit; a transfer that receives nothing for 120 s is cut, logged as
// "DownloadFile - Url timed out: <url>", and the partial file stays. True only when the whole body
// of a success answer was written. fileName must be a plain file name.
bool DownloadFile(const std::string& downloadUrl, const std::filesystem::path& folder, const std::string& fileName);

}  // namespace lumora::HttpHelper

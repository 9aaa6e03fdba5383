#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/JsonRecord.h"
#include "server/HttpTypes.h"

// The customer's default background images, shown under every layout and whenever nothing is
// scheduled: "DefaultVeltrix.jpg" (landscape) and "DefaultVeltrixPortrait.jpg" (portrait) in the
// local folder, with the server's image version of each in "LandScapeImageVersion" and
// "PortraitImageVersion".
namespace lumora {

struct BackgroundImageResult {
    std::optional<std::string> url;
    std::optional<std::int32_t> currentImageVersion;
};
LUM_JSON_RECORD(BackgroundImageResult, url, currentImageVersion)

struct LumCustomerBackgroundImage {
    std::optional<BackgroundImageResult> result;
    json::Json pagination;
    json::Json name;
    json::Json code;
    json::Json message;
};
LUM_JSON_RECORD(LumCustomerBackgroundImage, result, pagination, name, code, message)

namespace APIHelper {

// Refreshes the portrait image, then the landscape image. Blocks; call it from the thread pool.
void GetDefaultVeltrixBackgroundImages();

// Refreshes one image: asks the server for its address and version and, when the version differs
// from the stored one, downloads it and replaces the file; the version is stored only after the
// file. Failures are logged and leave file and version as they were.
void GetDefaultVeltrixBackground(bool isLandScapeMode);

// Replaces the background file of that orientation with the response body; false, with nothing
// written, for an empty body.
bool WriteCustomerImageData(bool isLandScapeMode, const HttpHelper::HttpResponse& response);

}  // namespace APIHelper
}  // namespace lumora

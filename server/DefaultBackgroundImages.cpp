/*
 * Refreshes the two default background images, portrait and landscape, when the server names a
 * version other than the stored one. Each refresh asks for the image's address and version,
 * downloads the file, writes it through WriteCustomerImageData and only then stores the version.
 * That order matters, because the stored version is what makes later calls skip the download.
 */
#include "server/DefaultBackgroundImages.h"

#include <string>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "server/APIRequestHeader.h"
#include "server/HttpDownloads.h"
#include "server/HttpHelper.h"

namespace lumora::APIHelper {

namespace {

constexpr int kStatusOk = 200;

// Ties together what must not be mixed between the two images: the query path, the local file and
// the settings key of its version.
struct Orientation {
    const char* path;
    const char* fileName;
    const char* versionKey;
};

constexpr Orientation kLandscape{"/customer/v2/default-planogram-image?download=true&time=", "DefaultVeltrix.jpg",
                                 "LandScapeImageVersion"};
constexpr Orientation kPortrait{"/customer/v2/default-planogram-portrait-image?download=true&time=",
                                "DefaultVeltrixPortrait.jpg", "PortraitImageVersion"};

const Orientation& OrientationOf(bool isLandScapeMode) { return isLandScapeMode ? kLandscape : kPortrait; }

}  // namespace

// Each call catches its own standard exceptions, so such a failure with the portrait image does
// not keep the landscape one from being tried.
void GetDefaultVeltrixBackgroundImages() {
    GetDefaultVeltrixBackground(false);
    GetDefaultVeltrixBackground(true);
}

void GetDefaultVeltrixBackground(bool isLandScapeMode) {
    try {
        const Orientation& orientation = OrientationOf(isLandScapeMode);
        const auto answer = HttpHelper::HttpGetServiceResponse<LumCustomerBackgroundImage>(
            orientation.path + HttpHelper::TimeQueryValue(), APIRequestHeader(false));
        // Tests from the outside in, since each level may be absent; without a usable address the
        // present image and version stay.
        if (!answer || !answer->result || !answer->result->url || LumUtility::IsBlankText(*answer->result->url)) return;

        // Without a version the image is unknown and fetched every time.
        const auto& version = answer->result->currentImageVersion;
        const std::string versionText = version ? std::to_string(*version) : std::string();
        if (version && versionText == platform::ToText(SettingsHelper::GetLocalStorageValue(orientation.versionKey)))
            return;

        const auto image = HttpHelper::HttpGetDataFile(*answer->result->url, LumConstants::API_BG_DOWNLOAD_TIMEOUT);
        if (!image || image->StatusCode != kStatusOk) return;
        if (!WriteCustomerImageData(isLandScapeMode, *image)) return;
        // Reached only after a successful write, so a failed download is tried again on the next
        // call. With "3" stored and 4 answered, the image is fetched and "4" saved; the next
        // answer of 4 returns early.
        SettingsHelper::SaveLocalStorageValue(orientation.versionKey, versionText);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.GetDefaultVeltrixBackground");
    }
}

// Looks only at the body, so the caller must have checked the status. False tells it not to store
// the new version.
bool WriteCustomerImageData(bool isLandScapeMode, const HttpHelper::HttpResponse& response) {
    const Orientation& orientation = OrientationOf(isLandScapeMode);
    if (response.Body.empty()) {
        LogHelper::LogMessage(std::string("The default background image came back empty; ") + orientation.fileName +
                              " stays as it was");
        return false;
    }
    return LumUtility::SaveStringToTextFile(response.Body, orientation.fileName, "");
}

}  // namespace lumora::APIHelper

/*
 * Asks the local server to fetch the files of the download list. The media ids are joined once,
 * stored under a settings key and then sent in the query together with a fresh batch id, the
 * device's two identifiers and the time. Exceptions from any of these steps end in the log and an
 * empty result.
 */
#include "server/LocalServerFiles.h"

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "foundation/LogHelper.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/SettingsHelper.h"
#include "foundation/TextFormat.h"
#include "server/APIRequestHeader.h"
#include "server/DownloadList.h"
#include "server/HttpHelper.h"

namespace lumora::APIHelper {

namespace {

constexpr const char* kLastDownloadContentIdList = "LastDownloadContentIdList";

// A new random (version 4) GUID in its 36-character hyphenated lower-case form.
std::string NewGuidText() {
    std::random_device source;
    std::array<unsigned char, 16> bytes{};
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(source() & 0xFF);
    // The top four bits of byte 6 hold the version and the top two of byte 8 the variant; the
    // other bits stay random. For example, 0xAB becomes 0x4B here, and 0xFF becomes 0xBF in byte
    // 8.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        // Two hex digits and the terminating null that snprintf writes.
        std::array<char, 3> digits{};
        std::snprintf(digits.data(), digits.size(), "%02x", bytes[i]);
        text += digits.data();
    }
    return text;
}

std::string JoinedMediaIds(const std::vector<DownloadContent>& list) {
    std::string joined;
    for (const DownloadContent& entry : list) {
        if (!joined.empty()) joined += ',';
        joined += entry.MediaId;
    }
    return joined;
}

}  // namespace

std::optional<LumResponse> RequestContentsFromLocalServer() {
    try {
        const std::string contentIds = JoinedMediaIds(ReadDownloadList());
        // Saved before the request goes out, so the stored ids name the last batch asked for, even
        // if that request fails.
        SettingsHelper::SaveLocalStorageValue(kLastDownloadContentIdList, contentIds);
        const std::string path = FormatText(
            "/fetch-files?content-ids={0}&unique-batch-id={1}&clientGeneratedDeviceIdentifier={2}&deviceId={3}&time={"
            "4}",
            {contentIds, NewGuidText(), LumUtility::GetDeviceIdentifier(),
             std::to_string(LumUtility::GetServerDeviceId()), HttpHelper::TimeQueryValue()});
        return HttpHelper::HttpGetServiceResponse<LumResponse>(path, APIRequestHeader());
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHElper.RequestContentsFromLocalServer");
        return std::nullopt;
    }
}

}  // namespace lumora::APIHelper

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/JsonRecord.h"

namespace lumora {

// One entry of "DownloadList/DownloadList.txt": a media file of the schedule to fetch. The keys are
// spelled as the file has always had them ("MediaExtention").
struct DownloadContent {
    std::string MediaURL;
    std::int32_t MediaVersion = 0;
    std::string MediaName;
    std::string MediaId;
    std::string MediaExtention;
    std::optional<std::int64_t> MediaSize;
    std::optional<std::string> MediaHex;

    bool operator==(const DownloadContent&) const = default;
};
LUM_JSON_RECORD(DownloadContent, MediaURL, MediaVersion, MediaName, MediaId, MediaExtention, MediaSize, MediaHex)

}  // namespace lumora

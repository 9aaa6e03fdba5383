#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/JsonRecord.h"

namespace lumora {

// How far one content of a batch has come.
struct ContentProgress {
    std::int32_t contentId = 0;
    std::int32_t progressPercent = 0;

    bool operator==(const ContentProgress&) const = default;
};
LUM_JSON_RECORD(ContentProgress, contentId, progressPercent)

// The start or end of a download batch, as posted to "/analytics/content-download".
struct LumDownloadStartEnd {
    std::string clientGeneratedRandomIdForTheBatch;
    std::string event;
    std::optional<std::vector<std::int32_t>> contentIds;
    std::optional<std::string> reasonForFailure;
    std::optional<std::string> percentageCompleteInCaseOfFailure;
    std::optional<std::vector<ContentProgress>> allContentsWithProgress;
};
LUM_JSON_RECORD(LumDownloadStartEnd, clientGeneratedRandomIdForTheBatch, event, contentIds, reasonForFailure,
                percentageCompleteInCaseOfFailure, allContentsWithProgress)

// The periodic progress report, put to "/analytics/content-download/progress".
struct LumDownloadIntermediatePosition {
    std::string clientGeneratedRandomIdForTheBatch;
    std::string event;
    std::string internetSpeedInBitsPerSeconds;
    std::vector<ContentProgress> contentProgress;
};
LUM_JSON_RECORD(LumDownloadIntermediatePosition, clientGeneratedRandomIdForTheBatch, event,
                internetSpeedInBitsPerSeconds, contentProgress)

}  // namespace lumora

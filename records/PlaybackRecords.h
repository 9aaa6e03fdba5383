#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/JsonRecord.h"

// Proof-of-play rows. Member names are the upload's keys; `rowId` is the database row a record was
// read from and is not part of the JSON.
namespace lumora {

// One content item in one layout run.
struct LumContentPlayBackReport {
    std::int64_t startTimeOfCampaign = 0;
    std::optional<std::int64_t> endTimeOfCampaign;
    std::int32_t planogramId = 0;
    std::int32_t campaignId = 0;
    std::optional<std::int32_t> regionId;
    std::int32_t contentId = 0;
    std::string playbackStatus;  // "YES" or "NO"
    std::optional<std::int64_t> contentLastPlayed;
    std::string reasonForFailure;
    std::optional<std::string> widgetType;
    bool CurrentlyPlaying = false;
    std::string ExpectedEndTimeOfCampaign;  // "yyyy-MM-dd HH:mm:ss"
    std::optional<std::int32_t> tpappId;
    std::int64_t rowId = 0;
};
LUM_JSON_RECORD(LumContentPlayBackReport, startTimeOfCampaign, endTimeOfCampaign, planogramId, campaignId, regionId,
                contentId, playbackStatus, contentLastPlayed, reasonForFailure, widgetType, CurrentlyPlaying,
                ExpectedEndTimeOfCampaign, tpappId)

// One hand-over of the screen to a third-party app.
struct LumTPAPlayBackReport {
    std::int32_t tpAppId = 0;
    std::int64_t tpaStartTime = 0;
    std::int64_t tpaEndTime = 0;
    std::int64_t rowId = 0;
};
LUM_JSON_RECORD(LumTPAPlayBackReport, tpAppId, tpaStartTime, tpaEndTime)

// One interruption of playback.
struct LumContentPlayBackErrorReport {
    std::optional<std::int64_t> startTimeOfFailure;
    std::optional<std::int64_t> endTimeOfFailure;
    std::string reasonForFailure;
    std::int64_t rowId = 0;
};
LUM_JSON_RECORD(LumContentPlayBackErrorReport, startTimeOfFailure, endTimeOfFailure, reasonForFailure)

}  // namespace lumora

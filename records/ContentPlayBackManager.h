#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/PlaybackRecords.h"

namespace lumora {

// The proof-of-play tables LumContentPlayBackReport, TPAPlayBack and ContentPlayBackError. A row is
// open while its end time is NULL and closed once it is set; only closed rows are read and purged.
// Failures reach the caller.
class ContentPlayBackManager {
public:
    // The closed rows, in insertion order.
    static std::vector<LumContentPlayBackReport> GetContentPlayBack();
    static std::vector<LumTPAPlayBackReport> GetPlayBackTPA();
    static std::vector<LumContentPlayBackErrorReport> GetContentPlayBackError();

    // Records one start of a content item: updates the open row of its key (planogram, layout,
    // content and widget type) or opens one.
    static void AddContentPlayBack(const LumContentPlayBackReport& objContentPlayBack);
    // Opens a row for the app unless one is open.
    static void AddPlayBackTPA(std::int32_t tpId, std::int64_t timeStamp);
    // Adds an interruption unless one with the same start exists; no end leaves it open.
    static void AddContentPlayBackError(std::int64_t startTimeStamp, const std::string& reasonForFailure,
                                        std::optional<std::int64_t> endTimeStamp = std::nullopt);

    // Close every open row of their table; a row never ends before it starts.
    static void UpdateContentPlayBackEnding(std::int64_t endTimeStamp);
    static void UpdatePlayBackEndingTPA(std::int64_t endTimeStamp);
    static void UpdateContentPlayBackErrorEnding(std::int64_t endTimeStamp);

    static void RemoveCurrentlyPlaying(std::int32_t contentID);

    // Delete the closed rows that were read and sent; rows closed since stay for the next upload.
    static void DeleteContentPlayBack(const std::vector<LumContentPlayBackReport>& sent);
    static void DeletePlayBackTPA(const std::vector<LumTPAPlayBackReport>& sent);
    static void DeleteContentPlayBackError(const std::vector<LumContentPlayBackErrorReport>& sent);
};

}  // namespace lumora

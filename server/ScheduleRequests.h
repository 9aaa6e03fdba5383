#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/LayoutRecords.h"

// The schedule, layout and content requests of the server API (bearer token, one re-login on 401).
// Each blocks on its request (call it from the thread pool) and gives none when the request fails.
namespace lumora::APIHelper {

// GET "/schedule/{server device id}" for the days from yesterday (server time) to 29 days after today.
// Not stored here: the schedule pass stores it once the whole pass has succeeded. A failure of its
// own is logged and gives none.
std::optional<LumLayoutSchedule> GetLayoutSchedule();

// GET "/layout/device/{layoutId}". Not stored here (see GetLayoutSchedule).
std::optional<LumLayout> GetLayout(std::int32_t layoutId);

// GET "/content/{contentId}/{contentVersion}" ("" for an absent id). Not stored.
std::optional<LumLayoutContent> FetchLayoutContent(std::optional<std::int32_t> contentId, std::int32_t contentVersion);

// FetchLayoutContent, storing an answer with a result as "ContentJson/Content_{result id}.txt".
std::optional<LumLayoutContent> GetLayoutContent(std::optional<std::int32_t> contentId, std::int32_t contentVersion);

// The text a server answer is stored as: its record's JSON, compact, keys in declaration order,
// nulls written.
template <typename Record>
std::string StoredText(const Record& record) {
    return json::Json(record).dump();
}

}  // namespace lumora::APIHelper

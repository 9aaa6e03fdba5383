#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/JsonRecord.h"

// The Graph API's page feed as the Facebook renderer reads it. Member names are the JSON keys; keys
// not listed are ignored and absent ones stay empty.
namespace lumora {

// One post; created_time is kept as the service wrote it.
struct FacebookFeedData {
    std::optional<std::string> name;
    std::optional<std::string> id;
    std::optional<std::string> full_picture;
    std::optional<std::string> message;
    std::optional<std::string> created_time;
    std::optional<std::string> link;
    std::optional<std::string> picture;
    std::optional<std::string> icon;
    std::optional<std::string> story;
};
LUM_JSON_RECORD(FacebookFeedData, name, id, full_picture, message, created_time, link, picture, icon, story)

struct FacebookError {
    std::optional<std::string> message;
    std::optional<std::string> type;
    std::optional<std::int32_t> code;
    std::optional<std::int32_t> error_subcode;
    std::optional<std::string> fbtrace_id;
};
LUM_JSON_RECORD(FacebookError, message, type, code, error_subcode, fbtrace_id)

struct FacebookFeedResponse {
    std::optional<std::vector<FacebookFeedData>> data;
    std::optional<FacebookError> error;
};
LUM_JSON_RECORD(FacebookFeedResponse, data, error)

}  // namespace lumora

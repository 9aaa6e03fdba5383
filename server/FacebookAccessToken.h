#pragma once

#include <optional>
#include <string>

#include "foundation/JsonRecord.h"

// The access token of the Facebook feed renderer, kept as the flat setting "FacebookAccessTokenKey".
namespace lumora {

// access_token is a secret: never log or dump this record.
struct TokenResult {
    std::optional<std::string> access_token;
    std::optional<std::string> token_type;
};
LUM_JSON_RECORD(TokenResult, access_token, token_type)

struct FacebookAccessTokenModel {
    std::optional<TokenResult> result;
    json::Json pagination;
    json::Json name;
    json::Json code;
    json::Json message;
};
LUM_JSON_RECORD(FacebookAccessTokenModel, result, pagination, name, code, message)

namespace APIHelper {

// Starts RefreshFacebookAccessToken on the thread pool and returns at once.
void GetFacebookAccessToken();

// POST "/facebook/access-token": stores the token that comes back, or the empty text when the server
// refuses with 400, then raises FacebookTokenChanged on the calling thread. A failure is logged and
// raises nothing.
void RefreshFacebookAccessToken();

}  // namespace APIHelper
}  // namespace lumora

/*
 * Asks for the auth token anew on each call and keeps no copy, so the next header list built
 * carries whatever token GetAuthToken then returns.
 */
#include "server/APIRequestHeader.h"

#include "foundation/LumConstants.h"
#include "foundation/LumUtilityIdentity.h"

namespace lumora::APIHelper {

HttpHelper::HeaderList APIRequestHeader(bool multipart) {
    HttpHelper::HeaderList headers;
    if (multipart) headers.emplace_back(LumConstants::CONTENT_TYPE, LumConstants::MULTIPART_FORM_DATA);
    headers.emplace_back(LumConstants::AUTHORIZATION, "Bearer " + LumUtility::GetAuthToken());
    return headers;
}

}  // namespace lumora::APIHelper

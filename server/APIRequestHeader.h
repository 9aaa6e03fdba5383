#pragma once

#include "server/HttpTypes.h"

namespace lumora::APIHelper {

// The standard header list of the server API: "Authorization" = "Bearer " + the stored token
// ("Bearer " alone when none is stored), preceded by "Content-Type" = "multipart/form-data" when
// multipart is set.
HttpHelper::HeaderList APIRequestHeader(bool multipart = false);

}  // namespace lumora::APIHelper

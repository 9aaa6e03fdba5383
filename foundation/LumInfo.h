#pragma once

#include <optional>
#include <string>

#include "foundation/JsonRecord.h"

namespace lumora {

// The packaged server-address file "Info.txt": the base address of the server API.
struct LumInfo {
    std::optional<std::string> baseURL;
};
LUM_JSON_RECORD(LumInfo, baseURL)

}  // namespace lumora

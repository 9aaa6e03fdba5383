#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/JsonRecord.h"

namespace lumora {

// One advertisement slot of "AdTime/ZevazTime.txt", read by the outside advertising player: the
// schedule entry's layout, start and end, copied unchanged.
struct ZevazScheduleDateTime {
    std::int32_t layoutId = 0;
    std::optional<std::string> zevazStartDateTime;
    std::optional<std::string> zevazCloseDateTime;
};
LUM_JSON_RECORD(ZevazScheduleDateTime, layoutId, zevazStartDateTime, zevazCloseDateTime)

}  // namespace lumora

#pragma once

#include <cstdint>
#include <string>

#include "foundation/JsonRecord.h"

namespace lumora {

// One line of the local log table, as exported for the log upload.
struct LogData {
    std::string LogTime;
    std::string LogMessage;
    std::int64_t rowId = 0;  // the database row it was read from; not part of the JSON
};
LUM_JSON_RECORD(LogData, LogTime, LogMessage)

}  // namespace lumora

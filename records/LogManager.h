#pragma once

#include <string>
#include <vector>

#include "foundation/LogData.h"
#include "platform/Clock.h"

namespace lumora {

// The log lines (table LogData). Failures reach the caller.
class LogManager {
public:
    static std::vector<LogData> GetLog();
    // Stores one line with the server-corrected time of the insert ("yyyy-MM-dd HH:mm:ss").
    static void AddLog(const std::string& logText);
    // Deletes the lines that were read and sent; lines added since stay.
    static void DeleteLog(const std::vector<LogData>& sent);
    // Deletes every line.
    static void DeleteLog();
    // Deletes the lines logged before the server-time moment.
    static void DeleteLogBefore(platform::LocalTime limit);
};

}  // namespace lumora

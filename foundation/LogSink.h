#pragma once

#include <string>
#include <vector>

#include "foundation/LogData.h"
#include "foundation/ReportRecords.h"

namespace lumora {

// Where LogHelper stores its rows: the local database once the app has installed it. Calls come
// from pool threads, several at once; failures are thrown and LogHelper swallows them.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void AddLog(const std::string& logText) = 0;
    virtual void AddDeviceError(const DeviceError& deviceError) = 0;
    virtual std::vector<LogData> GetLog() = 0;
};

}  // namespace lumora

#pragma once

#include "foundation/LogSink.h"

namespace lumora {

// LogHelper's rows in the local database: log lines in LogData, device errors in DeviceError.
class DatabaseLogSink final : public LogSink {
public:
    void AddLog(const std::string& logText) override;
    void AddDeviceError(const DeviceError& deviceError) override;
    std::vector<LogData> GetLog() override;
};

// Makes LogHelper store its rows in the local database. Call it before SQLiteHelper::Initialize, so
// that the notices of the database's own set-up are stored too.
void InstallDatabaseLogSink();

}  // namespace lumora

/*
 * Passes each call straight to the static managers of the LogData and DeviceError tables; the sink
 * holds no state, and a database exception reaches the code that logged.
 */
#include "records/DatabaseLogSink.h"

#include <memory>

#include "foundation/LogHelper.h"
#include "records/DeviceErrorManager.h"
#include "records/LogManager.h"

namespace lumora {

void DatabaseLogSink::AddLog(const std::string& logText) { LogManager::AddLog(logText); }

void DatabaseLogSink::AddDeviceError(const DeviceError& deviceError) {
    DeviceErrorManager::AddDeviceError(deviceError);
}

std::vector<LogData> DatabaseLogSink::GetLog() { return LogManager::GetLog(); }

void InstallDatabaseLogSink() { LogHelper::InstallSink(std::make_shared<DatabaseLogSink>()); }

}  // namespace lumora

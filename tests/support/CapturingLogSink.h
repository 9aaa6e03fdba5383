#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "foundation/LogSink.h"

namespace lumora::testing {

// Keeps what the player logs.
class CapturingLogSink final : public LogSink {
public:
    void AddLog(const std::string& logText) override;
    void AddDeviceError(const DeviceError& deviceError) override;
    std::vector<LogData> GetLog() override { return {}; }

    std::vector<std::string> Lines() const;
    std::vector<DeviceError> DeviceErrors() const;
    // Whether a line contains the text.
    bool Contains(const std::string& text) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<DeviceError> errors_;
};

}  // namespace lumora::testing

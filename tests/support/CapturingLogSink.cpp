/*
 * Collects log lines and device errors in two lists guarded by one mutex, so a test can read while
 * other threads log. The readers return copies made under the lock, which later logging does not
 * change.
 */
#include "support/CapturingLogSink.h"

namespace lumora::testing {

void CapturingLogSink::AddLog(const std::string& logText) {
    std::lock_guard lock(mutex_);
    lines_.push_back(logText);
}

void CapturingLogSink::AddDeviceError(const DeviceError& deviceError) {
    std::lock_guard lock(mutex_);
    errors_.push_back(deviceError);
}

std::vector<std::string> CapturingLogSink::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<DeviceError> CapturingLogSink::DeviceErrors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

bool CapturingLogSink::Contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace lumora::testing

#pragma once

#include "foundation/ReportRecords.h"

namespace lumora {

// The recorded device errors (table DeviceError). Failures reach the caller.
class DeviceErrorManager {
public:
    static LumDeviceError GetDeviceError();
    static void AddDeviceError(const DeviceError& objDeviceError);
    // Deletes the errors of a body read by GetDeviceError; errors recorded since stay.
    static void DeleteDeviceError(const LumDeviceError& sent);
    // Deletes every error.
    static void DeleteDeviceError();
    // Deletes the errors recorded before the Unix time.
    static void DeleteDeviceErrorBefore(std::int64_t unixTime);
};

}  // namespace lumora

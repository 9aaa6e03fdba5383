/*
 * Holds one process-wide atomic flag, so any thread may set, read or clear it without a lock.
 */
#include "platform/StopRequest.h"

#include <atomic>

namespace lumora::platform {

namespace {
std::atomic<bool> stopRequested{false};
}

void RequestStop() { stopRequested = true; }
bool IsStopRequested() { return stopRequested; }
void ResetStopRequest() { stopRequested = false; }

}  // namespace lumora::platform

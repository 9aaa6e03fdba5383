#pragma once

namespace lumora::platform {

// Set once the process has begun to stop: long transfers and loops that check it end early.
void RequestStop();
bool IsStopRequested();
// Clears the request (tests that stop and start again in one process).
void ResetStopRequest();

}  // namespace lumora::platform

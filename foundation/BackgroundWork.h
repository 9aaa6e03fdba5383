#pragma once

#include <functional>
#include <string>

namespace lumora::BackgroundWork {

// Runs a job on the shared pool without anyone waiting for it (reports, uploads). The current
// dispatcher counts it as outstanding work, so a manual dispatcher's RunUntilIdle waits for it.
// A failure is logged with the detail text.
void Start(std::function<void()> job, std::string detail);

}  // namespace lumora::BackgroundWork

#pragma once

#include <functional>
#include <string>

namespace lumora {

// Starts blocking work on the shared pool without waiting for it; a failure is logged with the detail
// text and never reaches the caller. The current dispatcher counts it as outstanding work, so a test
// dispatcher that runs until idle also waits for it.
void StartOnPool(std::function<void()> job, std::string moreDetails);

}  // namespace lumora

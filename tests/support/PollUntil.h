#pragma once

#include <chrono>
#include <functional>

namespace lumora::testing {

// Polls the condition every 50 ms until it holds (true) or the time-out has passed (false).
bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace lumora::testing

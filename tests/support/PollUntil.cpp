/*
 * Checks the condition before the clock, so a condition that already holds gives true even with a
 * zero time-out.
 */
#include "support/PollUntil.h"

#include <thread>

namespace lumora::testing {

bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds{50});
    }
    return true;
}

}  // namespace lumora::testing

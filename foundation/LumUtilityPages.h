#pragma once

#include <atomic>

namespace lumora::LumUtility {

// True while the onboarding page is shown: set by the onboarding page, cleared by the main page.
inline std::atomic<bool> IsOnBoardingPage{false};

}  // namespace lumora::LumUtility

#pragma once

#include <exception>
#include <functional>
#include <string>

namespace lumora::platform {

// Receives a failure that nobody caught, with the place it escaped from ("DispatcherTimer.Tick").
using UnhandledErrorHandler = std::function<void(std::exception_ptr error, const std::string& caller)>;

// Any thread; none restores the diagnostic line.
void SetUnhandledErrorHandler(UnhandledErrorHandler handler);
void ReportUnhandledError(std::exception_ptr error, const std::string& caller);

// Runs UI work; a failure that escapes it is reported as unhandled and goes no further, so that the
// dispatcher keeps running.
void RunGuarded(const std::function<void()>& work, const char* caller);

}  // namespace lumora::platform

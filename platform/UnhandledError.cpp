/*
 * Sends failures that nobody caught to one replaceable handler, or to the diagnostic log while
 * none is set. RunGuarded turns an escaping exception into such a report.
 */
#include "platform/UnhandledError.h"

#include <mutex>

#include "platform/DiagnosticLog.h"

namespace lumora::platform {

namespace {
std::mutex handlerMutex;
UnhandledErrorHandler unhandledHandler;
}  // namespace

void SetUnhandledErrorHandler(UnhandledErrorHandler handler) {
    std::lock_guard lock(handlerMutex);
    unhandledHandler = std::move(handler);
}

void ReportUnhandledError(std::exception_ptr error, const std::string& caller) {
    UnhandledErrorHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        // The handler is copied and called after the lock is released, so it may replace itself or
        // report another error without a deadlock.
        handler = unhandledHandler;
    }
    if (handler) {
        handler(error, caller);
        return;
    }
    try {
        // Rethrowing is how the message is reached; the error must not be null.
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        WriteDiagnostic(caller + " failed: " + failure.what());
    } catch (...) {
        WriteDiagnostic(caller + " failed with an unknown error");
    }
}

void RunGuarded(const std::function<void()>& work, const char* caller) {
    try {
        work();
    } catch (...) {
        ReportUnhandledError(std::current_exception(), caller);
    }
}

}  // namespace lumora::platform

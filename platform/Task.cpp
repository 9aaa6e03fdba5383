#include "platform/Task.h"

#include <mutex>

#include "platform/DiagnosticLog.h"

namespace lumora::platform {

namespace {
std::mutex handlerMutex;
std::function<void(std::exception_ptr)> unhandledHandler;
}

void SetUnhandledTaskErrorHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(handlerMutex);
    unhandledHandler = std::move(handler);
}

void ReportUnhandledTaskError(std::exception_ptr error) {
    std::function<void(std::exception_ptr)> handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = unhandledHandler;
    }
    if (handler) {
        handler(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        WriteDiagnostic(std::string("unawaited task failed: ") + failure.what());
    } catch (...) {
        WriteDiagnostic("unawaited task failed with an unknown error");
    }
}

}  // namespace lumora::platform

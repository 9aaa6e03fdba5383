/*
 * Passes the error to the process-wide handler; FinalAwaiter calls this just before it destroys
 * the detached coroutine's frame.
 */
#include "platform/Task.h"

#include "platform/UnhandledError.h"

namespace lumora::platform {

void ReportUnhandledTaskError(std::exception_ptr error) { ReportUnhandledError(error, "Task"); }

}  // namespace lumora::platform

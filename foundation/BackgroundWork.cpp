/*
 * Hands a job to the shared pool and logs a std::exception it throws, as no caller is left to
 * receive it.
 */
#include "foundation/BackgroundWork.h"

#include "foundation/LogHelper.h"
#include "platform/AppContext.h"
#include "platform/Dispatcher.h"
#include "platform/ThreadPool.h"

namespace lumora::BackgroundWork {

void Start(std::function<void()> job, std::string detail) {
    platform::Dispatcher* dispatcher = platform::Dispatcher::HasCurrent() ? &platform::Dispatcher::Current() : nullptr;
    // Counted before the job is submitted, so the dispatcher cannot look idle in between. It is
    // kept as a plain pointer and must outlive the job.
    if (dispatcher) dispatcher->BeginExternalWork();
    platform::ThreadPool::Shared().Submit([job = std::move(job), detail = std::move(detail), dispatcher,
                                           context = platform::AppContext::CurrentShared()] {
        try {
            job();
        } catch (const std::exception& failure) {
            LogHelper::ExceptionLogging(failure, detail);
        }
        if (dispatcher) dispatcher->EndExternalWork();
    });
}

}  // namespace lumora::BackgroundWork

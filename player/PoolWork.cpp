/*
 * Wraps the job in a closure that catches and logs whatever it throws, then reports the end of the
 * work to the dispatcher captured on the calling thread.
 */
#include "player/PoolWork.h"

#include "foundation/LogHelper.h"
#include "platform/Dispatcher.h"
#include "platform/ThreadPool.h"

namespace lumora {

void StartOnPool(std::function<void()> job, std::string moreDetails) {
    platform::Dispatcher* dispatcher = platform::Dispatcher::HasCurrent() ? &platform::Dispatcher::Current() : nullptr;
    // Begun before Submit, because the job may already end on a pool thread before this function
    // returns.
    if (dispatcher != nullptr) dispatcher->BeginExternalWork();
    platform::ThreadPool::Shared().Submit([job = std::move(job), moreDetails = std::move(moreDetails), dispatcher] {
        try {
            job();
        } catch (...) {
            LogHelper::ExceptionLogging(std::current_exception(), moreDetails);
        }
        if (dispatcher != nullptr) dispatcher->EndExternalWork();
    });
}

}  // namespace lumora

#include "platform/OneAtATime.h"

#include "platform/Dispatcher.h"

namespace lumora::platform {

void OneAtATime::Leave() {
    if (waiting_.empty()) {
        busy_ = false;
        return;
    }
    // The section passes straight to the next task, so nobody can slip in before it resumes.
    const std::coroutine_handle<> next = waiting_.front();
    waiting_.pop_front();
    Dispatcher::Current().Post([next] { next.resume(); });
}

}  // namespace lumora::platform

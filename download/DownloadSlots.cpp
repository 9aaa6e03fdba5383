#include "download/DownloadSlots.h"

#include <exception>
#include <utility>

namespace lumora {

platform::Task<void> DownloadSlots::Run(platform::Task<void> download) {
    ++running_;
    std::exception_ptr failure;
    try {
        co_await download;
    } catch (...) {
        failure = std::current_exception();
    }
    // A download that failed frees its slot too, or the batch would wait for it for ever.
    --running_;
    if (waiter_ && (this->*waitingFor_)()) {
        const auto waiter = std::exchange(waiter_, {});
        platform::Dispatcher::Current().Post([waiter] { waiter.resume(); });
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace lumora

#include "download/DownloadSlots.h"

#include <utility>

namespace lumora {

platform::Task<void> DownloadSlots::Run(platform::Task<void> download) {
    ++running_;
    co_await download;
    --running_;
    if (waiter_ && (this->*waitingFor_)()) {
        const auto waiter = std::exchange(waiter_, {});
        platform::Dispatcher::Current().Post([waiter] { waiter.resume(); });
    }
}

}  // namespace lumora

/*
 * Arms a timer object that owns itself through self_ until its tick, which starts the decryption
 * of its content under the decimal id.
 */
#include "download/ContentDecryptTimer.h"

#include <string>

#include "download/LargeContentDecryption.h"

namespace lumora {

ContentDecryptTimer::ContentDecryptTimer(std::int32_t contentId) : contentId_(contentId) {}

void ContentDecryptTimer::Start(std::int32_t contentId, platform::Duration delay) {
    std::shared_ptr<ContentDecryptTimer> timer(new ContentDecryptTimer(contentId));
    timer->self_ = timer;
    timer->timer_.SetInterval(delay);
    timer->timer_.Tick = [raw = timer.get()] { raw->ContentDecryptTimer_Tick(); };
    timer->timer_.Start();
}

void ContentDecryptTimer::ContentDecryptTimer_Tick() {
    timer_.Stop();
    timer_.Tick = nullptr;
    // Moving the self reference into a local keeps the object alive to the end of this call and
    // lets it go on return.
    const std::shared_ptr<ContentDecryptTimer> keepAlive = std::move(self_);
    auto decryption = LumUtility::DecryptLargeFileAndUpdateStatus(std::to_string(contentId_));
}

}  // namespace lumora

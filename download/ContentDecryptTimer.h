#pragma once

#include <cstdint>
#include <memory>

#include "platform/DispatcherTimer.h"

namespace lumora {

// A one-shot UI-thread timer that decrypts a large content when it fires. Each armed timer keeps
// itself alive until it has fired; earlier timers of the same content are not cancelled.
class ContentDecryptTimer {
public:
    // Arms a timer for the content. UI thread.
    static void Start(std::int32_t contentId, platform::Duration delay);

    std::int32_t ContentId() const { return contentId_; }

private:
    explicit ContentDecryptTimer(std::int32_t contentId);
    void ContentDecryptTimer_Tick();

    std::int32_t contentId_;
    platform::DispatcherTimer timer_;
    std::shared_ptr<ContentDecryptTimer> self_;
};

}  // namespace lumora

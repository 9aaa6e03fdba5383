#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/EventHandlerList.h"
#include "foundation/LayoutRecords.h"

namespace lumora {

class DownloadInfo;

struct UnauthorizedEventArgs {
    // An UnAuthorizedErrorCode value when the server refuses the device, 200 when it is active again.
    std::optional<std::int32_t> UnauthorizedCode;
};

struct DownloadItemEventArgs {
    std::shared_ptr<DownloadInfo> Info;
};

struct ContentEventArgs {
    std::int32_t ContentId = 0;
};

struct ContentUpdatedEventArgs {
    LumLayoutContent LayoutContent;
};

using UnAuthorizedEventHandler = std::function<void(const UnauthorizedEventArgs&)>;
using DownloadEventHandler = std::function<void(const DownloadItemEventArgs&)>;
using ContentDecryptEventHandler = std::function<void(const ContentEventArgs&)>;
using ContentJsonUpdateEventHandler = std::function<void(const ContentUpdatedEventArgs&)>;
using PlainEventHandler = std::function<void()>;

// What removes one subscription again, from the event that handed it out.
struct EventSubscription {
    const void* event = nullptr;
    std::uint64_t token = 0;
};

// One event of the hub: any thread may subscribe and unsubscribe at any time; only the hub raises it.
template <typename... Args>
class HubEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Subscribing the same handler twice makes it run twice.
    EventSubscription Add(Handler handler) { return {this, handlers_.Add(std::move(handler))}; }

    // False when the subscription was removed already or belongs to another event.
    bool Remove(const EventSubscription& subscription) {
        return subscription.event == this && handlers_.Remove(subscription.token);
    }

    bool HasHandlers() const { return handlers_.HasHandlers(); }

private:
    friend class LumEventListner;

    void Invoke(Args... args) const { handlers_.Invoke(args...); }

    EventHandlerList<Args...> handlers_;
};

// The process-wide event hub. A raise calls the handlers subscribed when it begins, in the order of
// subscription, on the raising thread; handlers that touch views marshal to the UI thread themselves.
// A raise without handlers builds no argument and does nothing.
class LumEventListner {
public:
    static HubEvent<const UnauthorizedEventArgs&>& AuthenticationStatusChanged();
    static HubEvent<>& DownloadingBatchStarted();
    static HubEvent<>& DownloadingBatchCompleted();
    static HubEvent<>& DownloadingBatchCancelled();
    static HubEvent<const DownloadItemEventArgs&>& FileDownloadingCompleted();
    static HubEvent<>& LocalServerIPChanged();
    static HubEvent<>& OnboardingCustomerChanged();
    static HubEvent<const ContentEventArgs&>& FileDecrypted();
    static HubEvent<const ContentUpdatedEventArgs&>& ContentJsonUpdated();
    static HubEvent<>& FacebookTokenChanged();

    static void RaiseAuthenticationStatusChangedEvent(std::optional<std::int32_t> codeId);
    static void RaiseDownloadingStartEvent();
    static void RaiseDownloadCompletedEvent();
    static void RaiseDownloadCancelledEvent();
    static void RaiseFileDownloadingCompletedEvent(std::shared_ptr<DownloadInfo> downloadInfo);
    static void RaiseLocalServerIPChangedEvent();
    static void RaiseOnboardingCustomerChangedEvent();
    static void RaiseFileDecryptedEvent(std::int32_t fileId);
    static void RaiseContentJsonUpdatedEvent(const LumLayoutContent& content);
    static void RaiseFacebookTokenChangedEvent();
};

}  // namespace lumora

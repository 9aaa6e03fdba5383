/*
 * Holds the process-wide events as function-local statics and raises them. Subscribers reach an
 * event through its accessor and add or remove handlers there; the Raise functions go through the
 * same accessor, so both sides meet on one object. Events that carry data are tested for handlers
 * before their argument object is built, while plain events are invoked straight away.
 */
#include "foundation/LumEventListner.h"

#include <utility>

namespace lumora {

// Each event is created on first use, so handlers may subscribe from any static initialisation.
HubEvent<const UnauthorizedEventArgs&>& LumEventListner::AuthenticationStatusChanged() {
    // C++ constructs a local static once even when several threads make the first call together,
    // so they all get the same event.
    static HubEvent<const UnauthorizedEventArgs&> event;
    return event;
}

HubEvent<>& LumEventListner::DownloadingBatchStarted() {
    static HubEvent<> event;
    return event;
}

HubEvent<>& LumEventListner::DownloadingBatchCompleted() {
    static HubEvent<> event;
    return event;
}

HubEvent<>& LumEventListner::DownloadingBatchCancelled() {
    static HubEvent<> event;
    return event;
}

HubEvent<const DownloadItemEventArgs&>& LumEventListner::FileDownloadingCompleted() {
    static HubEvent<const DownloadItemEventArgs&> event;
    return event;
}

HubEvent<>& LumEventListner::LocalServerIPChanged() {
    static HubEvent<> event;
    return event;
}

HubEvent<>& LumEventListner::OnboardingCustomerChanged() {
    static HubEvent<> event;
    return event;
}

HubEvent<const ContentEventArgs&>& LumEventListner::FileDecrypted() {
    static HubEvent<const ContentEventArgs&> event;
    return event;
}

HubEvent<const ContentUpdatedEventArgs&>& LumEventListner::ContentJsonUpdated() {
    static HubEvent<const ContentUpdatedEventArgs&> event;
    return event;
}

HubEvent<>& LumEventListner::FacebookTokenChanged() {
    static HubEvent<> event;
    return event;
}

void LumEventListner::RaiseAuthenticationStatusChangedEvent(std::optional<std::int32_t> codeId) {
    auto& event = AuthenticationStatusChanged();
    // The test only spares building the argument. A handler that another thread adds just after it
    // misses this raise.
    if (!event.HasHandlers()) return;
    // An empty codeId travels on as an empty UnauthorizedCode, so handlers must test it before
    // reading the value.
    event.Invoke(UnauthorizedEventArgs{codeId});
}

void LumEventListner::RaiseDownloadingStartEvent() { DownloadingBatchStarted().Invoke(); }

void LumEventListner::RaiseDownloadCompletedEvent() { DownloadingBatchCompleted().Invoke(); }

void LumEventListner::RaiseDownloadCancelledEvent() { DownloadingBatchCancelled().Invoke(); }

void LumEventListner::RaiseFileDownloadingCompletedEvent(std::shared_ptr<DownloadInfo> downloadInfo) {
    auto& event = FileDownloadingCompleted();
    if (!event.HasHandlers()) return;
    // The argument lives until Invoke returns. A handler that needs the download info for longer
    // must keep its own copy of the shared_ptr.
    event.Invoke(DownloadItemEventArgs{std::move(downloadInfo)});
}

void LumEventListner::RaiseLocalServerIPChangedEvent() { LocalServerIPChanged().Invoke(); }

void LumEventListner::RaiseOnboardingCustomerChangedEvent() { OnboardingCustomerChanged().Invoke(); }

void LumEventListner::RaiseFileDecryptedEvent(std::int32_t fileId) {
    auto& event = FileDecrypted();
    if (!event.HasHandlers()) return;
    event.Invoke(ContentEventArgs{fileId});
}

void LumEventListner::RaiseContentJsonUpdatedEvent(const LumLayoutContent& content) {
    auto& event = ContentJsonUpdated();
    if (!event.HasHandlers()) return;
    // The content is copied into the argument here, a cost the handler test above avoids when
    // nobody listens.
    event.Invoke(ContentUpdatedEventArgs{content});
}

void LumEventListner::RaiseFacebookTokenChangedEvent() { FacebookTokenChanged().Invoke(); }

}  // namespace lumora

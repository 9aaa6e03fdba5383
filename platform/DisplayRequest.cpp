/*
 * Counts requests and calls the display hooks only when the count leaves zero or returns to it, so
 * nested requests stay silent.
 */
#include "platform/DisplayRequest.h"

#include "platform/DiagnosticLog.h"

namespace lumora::platform {

void DisplayRequest::RequestActive() {
    if (activeRequests_++ == 0) KeepDisplayOn();
}

void DisplayRequest::RequestRelease() {
    if (activeRequests_ == 0) {
        WriteDiagnostic("display request released without an active request; ignored");
        return;
    }
    if (--activeRequests_ == 0) LetDisplaySleep();
}

}  // namespace lumora::platform

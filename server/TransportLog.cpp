/*
 * Formats the transport's failures and passes them to the log helper, with the address and last
 * status as context.
 */
#include "server/TransportLog.h"

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "server/HttpStatusText.h"

namespace lumora::server {

std::string AddressWithStatus(std::string_view address, int lastStatusCode) {
    return std::string(address) + " (Response Status: " + HttpStatusText(lastStatusCode) + ")";
}

void LogTransferFailure(const CurlOutcome& outcome, std::string_view address, int lastStatusCode) {
    // Time-outs get their own exception type and wording, which keeps them distinguishable in the
    // log from other failed transfers.
    if (outcome.failure == TransferFailure::TimedOut) {
        LogHelper::ExceptionLogging(HttpTimeoutFailure(outcome.errorText),
                                    "API timeout occured calling " + AddressWithStatus(address, lastStatusCode));
        return;
    }
    LogFailure(HttpRequestFailure(outcome.errorText), address, lastStatusCode);
}

void LogFailure(const std::exception& failure, std::string_view address, int lastStatusCode) {
    LogHelper::ExceptionLogging(failure, AddressWithStatus(address, lastStatusCode));
}

void RecordServerError(const std::string& address) {
    LogHelper::ExceptionLogging(HttpRequestFailure("Internal server error"), address,
                                LumConstants::ERROR_API_500_ERROR_CODE, address);
}

std::string WithoutQuery(std::string_view address) {
    // Cuts at whichever of the two marks comes first: "/a/b?x=1#c" gives "/a/b". Without either,
    // find_first_of gives npos and substr keeps the whole address.
    return std::string(address.substr(0, address.find_first_of("?#")));
}

}  // namespace lumora::server

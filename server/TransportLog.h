#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "server/CurlSession.h"

// How the transport logs what goes wrong.
namespace lumora::server {

// A transfer that failed or was cut by its time limit.
class HttpRequestFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HttpTimeoutFailure : public HttpRequestFailure {
public:
    using HttpRequestFailure::HttpRequestFailure;
};

// "{address} (Response Status: {status name})".
std::string AddressWithStatus(std::string_view address, int lastStatusCode);

// Logs a failed transfer: a time-out as "API timeout occured calling {address} (Response Status:
// {status})", anything else as "{address} (Response Status: {status})".
void LogTransferFailure(const CurlOutcome& outcome, std::string_view address, int lastStatusCode);

// Logs any other failure with "{address} (Response Status: {status})".
void LogFailure(const std::exception& failure, std::string_view address, int lastStatusCode);

// The device error of an answer with status 500.
void RecordServerError(const std::string& address);

// The address without its query and fragment, for addresses of outside services.
std::string WithoutQuery(std::string_view address);

}  // namespace lumora::server

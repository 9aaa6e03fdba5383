/*
 * Turns a server path into an absolute address, sends the request and hands the answer back as
 * text or as a response. Choosing the base address probes the local server, so a call with one
 * configured may wait for that probe before its own request starts. GET, PUT and POST then follow
 * one path: form the address, check the network, send, and on a 401 to an authenticated request
 * log in and resend once. They differ in what they do with a 500 and with a refused resend. The
 * detail functions stop at raw text, address and status; the header's templates turn that into a
 * type.
 */
#include "server/HttpHelper.h"

#include <chrono>
#include <mutex>
#include <stdexcept>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "platform/Clock.h"
#include "server/CurlSession.h"
#include "server/DeviceLogin.h"
#include "server/HeaderLists.h"
#include "server/RequestAddress.h"
#include "server/TransportLog.h"

namespace lumora::HttpHelper {

namespace {

constexpr int kStatusOk = 200;
constexpr int kStatusUnauthorized = 401;
constexpr int kStatusServerError = 500;

// The dump name of an answer read through ReadAndLogResponse: the path with "/" written as "_".
std::string PathDumpName(const std::string& address) {
    std::string path;
    // An address that cannot be parsed still gets a dump name, made from its text without the
    // query, so that a bad address does not cost the dump.
    try {
        path = server::AddressPath(address);
    } catch (const std::exception&) {
        path = server::WithoutQuery(address);
    }
    for (char& c : path)
        if (c == '/') c = '_';
    return path;
}

// Null content means a request without a body. The request holds the caller's pointer, so the
// content must stay alive until PerformRequest returns.
server::CurlOutcome Send(const std::string& method, const std::string& address, const HeaderList& headers,
                         const HttpContent* content, std::chrono::milliseconds timeout) {
    server::CurlRequest request;
    request.method = method;
    request.url = address;
    request.headers = headers;
    request.content = content;
    request.timeout = timeout;
    return server::PerformRequest(request);
}

// Read again for each send, so a change of the limits takes effect with the next request.
std::chrono::milliseconds RequestTimeout() { return CurrentTransportLimits().requestTimeout; }

// A missing target gives false without a request, which is how an unconfigured local server counts
// as not connected.
bool Probe(const std::optional<std::string>& target) {
    if (!NetworkUtility::IsNetworkAvailable() || !target) return false;
    // Formed outside any try block, so an address that is not valid throws through to the caller
    // instead of reading as "not connected".
    const std::string address = server::AbsoluteAddress(*target + "/api-version");
    const auto outcome = Send("GET", address, {}, nullptr, CurrentTransportLimits().probeTimeout);
    if (!outcome.response) {
        server::LogTransferFailure(outcome, address, 0);
        return false;
    }
    // Other answers, such as 204 or 401, also count as not connected, and unlike a transfer
    // failure they leave no log line here.
    return outcome.response->StatusCode == kStatusOk;
}

// The request address, or nothing after logging " (Response Status: )".
std::optional<std::string> RequestAddress(const std::string& requestString) {
    // GetRequestURI includes the local probe, so the wait for it falls here, before the caller's
    // own network check. Catching the exception here lets the operations treat a bad address as an
    // ordinary empty result.
    try {
        return GetRequestURI(requestString);
    } catch (const std::exception& failure) {
        server::LogFailure(failure, "", 0);
        return std::nullopt;
    }
}

// A 401 to a request without the Authorization header is left as an ordinary answer, since there
// is no token to replace.
bool NeedsRenewal(const server::CurlOutcome& outcome, const HeaderList& headers) {
    return outcome.response && outcome.response->StatusCode == kStatusUnauthorized &&
           server::HasHeader(headers, LumConstants::AUTHORIZATION);
}

// The token a refused request was sent with.
std::string RefusedToken(const HeaderList& headers) {
    // "Bearer abc" gives "abc", and a value without the scheme is returned whole. The comparison
    // is case-sensitive and includes the space, so "bearer abc" also comes back whole.
    const std::string value = server::HeaderValue(headers, LumConstants::AUTHORIZATION);
    constexpr std::string_view scheme = "Bearer ";
    return value.starts_with(scheme) ? value.substr(scheme.size()) : value;
}

// Renews the token once and resends the request with it: the new answer, or nothing when no token
// came or no answer arrived (both logged).
std::optional<HttpResponse> ResendWithNewToken(const std::string& method, const std::string& address,
                                               HeaderList& headers, const HttpContent* content) {
    // The resent answer is not tested for another 401, neither here nor by the callers, so a
    // server that refuses new tokens too cannot cause a loop.
    const auto token = RenewDeviceAuthToken(RefusedToken(headers));
    if (!HasToken(token)) {
        LogHelper::LogMessage(server::AddressWithStatus(address, kStatusUnauthorized) +
                              ": the device login gave no token; the request is not sent again");
        return std::nullopt;
    }
    // This changes the caller's header list, which is why the callers pass a list of their own.
    // HasToken must have been tested first, because the token is dereferenced here.
    server::SetHeader(headers, LumConstants::AUTHORIZATION, "Bearer " + *token);
    // The resend gets a full time limit of its own, so one operation can last two request limits
    // plus the login and the probe.
    auto outcome = Send(method, address, headers, content, RequestTimeout());
    // 401 is logged as the status because it is the last one the server gave; the resend itself
    // brought none.
    if (!outcome.response) server::LogTransferFailure(outcome, address, kStatusUnauthorized);
    // The response is a member of a local object, so without the move the return would copy it,
    // body included.
    return std::move(outcome.response);
}

// A resend after a renewal that was not answered 200: the answer is not read.
void LogRefusedResend(const std::string& address, int statusCode) {
    LogHelper::LogMessage(server::AddressWithStatus(address, statusCode) +
                          ": answered so after a new device login; the answer is not read");
}

}  // namespace

StringContent JsonContent(const json::Json& data) { return {data.dump(), "application/json"}; }

std::string GetBaseURL() {
    // The cloud address is read first, as it serves both when the probe fails and when the local
    // setting disappears between the probe and the second read of it.
    const std::string cloud = LumUtility::GetBaseURL();
    return IsLocalServerConnected() ? GetLocalServerUrl().value_or(cloud) : cloud;
}

std::optional<std::string> GetLocalServerUrl() {
    const auto settings = SettingsHelper::EditableSettings();
    const auto found = settings.find(LumConstants::SETTING_LOCAL_SERVER_IP_KEY);
    if (found == settings.end()) return std::nullopt;
    const std::string address = platform::ToText(platform::ToSetting(found->second));
    if (LumUtility::IsBlankText(address)) return std::nullopt;
    const std::string url = "http://" + address;
    try {
        // Called for its exception alone; the result is dropped. Without this check an unusable
        // setting would throw out of the local probe, and requests would fail instead of going to
        // the cloud server.
        server::AbsoluteAddress(url);
    } catch (const std::exception&) {
        // This function runs for each request, so the last address reported is remembered to keep
        // one bad setting from filling the log. The state is shared by the threads that make
        // requests, hence the mutex. Just one address is kept: bad values A, A, B, A give three
        // lines.
        static std::mutex loggedMutex;
        static std::string logged;
        const std::lock_guard lock(loggedMutex);
        if (logged != address)
            LogHelper::LogMessage("The local server address \"" + address + "\" is unusable; the cloud server is used");
        logged = address;
        return std::nullopt;
    }
    return url;
}

std::string GetRequestURI(const std::string& requestString) {
    return server::AbsoluteAddress(GetBaseURL() + requestString);
}

bool IsLocalServerConnected() { return Probe(GetLocalServerUrl()); }

// The cloud address is a plain string, so the probe's missing-target case cannot occur here; an
// empty one goes on to address forming.
bool IsCMSServerConnected() { return Probe(LumUtility::GetBaseURL()); }

bool IsConnected() { return IsLocalServerConnected() || IsCMSServerConnected(); }

bool NoNetwork(const std::string& address) {
    if (NetworkUtility::IsNetworkAvailable()) return false;
    LogHelper::LogMessage("No network while calling " + address);
    return true;
}

std::string TimeQueryValue() {
    return server::QueryEscaped(LumExtensions::ToLumDateTimeString(platform::Clock::Current().LocalNow()));
}

std::string ReadAndLogResponse(const std::optional<HttpResponse>& answer, const std::string& address,
                               const std::string& requestKind) {
    // Works on a copy, so the caller's answer keeps its body. Without an answer an empty body is
    // still dumped, which leaves a trace of the call.
    std::string body = answer ? answer->Body : std::string();
    LogHelper::ServerResponseDump(body, PathDumpName(address), address, requestKind);
    return body;
}

HttpPostResult ProcessHttpPostRequest(const std::string& requestString, const HttpContent& content, int customerID,
                                      const HeaderList& headerList) {
    HttpPostResult result;
    // Set before the network check, so a caller can tell "no address could be formed" from "an
    // address, but no answer".
    result.requestAddress = RequestAddress(requestString);
    if (!result.requestAddress) return result;
    const std::string& address = *result.requestAddress;
    if (NoNetwork(address)) return result;

    HeaderList headers;
    // For customerID 0 or below the header is left out rather than sent with that value.
    if (customerID > 0) headers.emplace_back("customerID", std::to_string(customerID));
    headers.insert(headers.end(), headerList.begin(), headerList.end());

    auto outcome = Send("POST", address, headers, &content, RequestTimeout());
    if (!outcome.response) {
        server::LogTransferFailure(outcome, address, 0);
        return result;
    }
    // Copied, not moved, because NeedsRenewal still reads the response inside outcome below.
    result.response = outcome.response;
    if (result.response->StatusCode == kStatusServerError) server::RecordServerError(address);
    if (!NeedsRenewal(outcome, headers)) return result;

    auto renewed = ResendWithNewToken("POST", address, headers, &content);
    // When the renewal fails the first answer stays in the result, so the caller sees status 401
    // and not an empty response.
    if (!renewed) return result;
    result.response = std::move(renewed);
    // The resend is a new answer and may itself be a 500, so the device error is tested a second
    // time.
    if (result.response->StatusCode == kStatusServerError) server::RecordServerError(address);
    return result;
}

namespace detail {

std::optional<ReceivedAnswer> GetServiceAnswer(const std::string& requestString, const HeaderList& headerList,
                                               const std::string& dumpName) {
    const auto address = RequestAddress(requestString);
    if (!address || NoNetwork(*address)) return std::nullopt;
    // A copy, because a renewal rewrites the Authorization header and the caller's list is const.
    HeaderList headers = headerList;

    auto outcome = Send("GET", *address, headers, nullptr, RequestTimeout());
    if (!outcome.response) {
        server::LogTransferFailure(outcome, *address, 0);
        return std::nullopt;
    }
    // Tested before the renewal and the dump, so the body of a first 500 is neither dumped nor
    // read.
    if (outcome.response->StatusCode == kStatusServerError) {
        server::RecordServerError(*address);
        return std::nullopt;
    }
    if (NeedsRenewal(outcome, headers)) {
        outcome.response = ResendWithNewToken("GET", *address, headers, nullptr);
        if (!outcome.response) return std::nullopt;
        // Stricter than for a first answer: a 404 is returned when it comes first, but dropped
        // when it follows a renewal.
        if (outcome.response->StatusCode != kStatusOk) {
            LogRefusedResend(*address, outcome.response->StatusCode);
            return std::nullopt;
        }
    }
    // Must stay ahead of the return, which moves the body out of the response.
    LogHelper::ServerResponseDump(outcome.response->Body, dumpName, *address, "Get");
    return ReceivedAnswer{std::move(outcome.response->Body), *address, outcome.response->StatusCode};
}

std::optional<ReceivedAnswer> PutServiceAnswer(const std::string& requestString, const json::Json& data,
                                               const HeaderList& headerList, bool addAuthToken,
                                               const std::string& dumpName) {
    const auto address = RequestAddress(requestString);
    if (!address || NoNetwork(*address)) return std::nullopt;
    // Null data still sends a body, an empty text, so the content pointer passed on is never null.
    const HttpContent content = data.is_null() ? HttpContent(StringContent{"", "text/plain"}) : JsonContent(data);
    HeaderList headers = headerList;
    // Set before sending, so that NeedsRenewal finds the header and a 401 leads to a login even if
    // headerList held no token.
    if (addAuthToken) server::SetHeader(headers, LumConstants::AUTHORIZATION, "Bearer " + LumUtility::GetAuthToken());

    auto outcome = Send("PUT", *address, headers, &content, RequestTimeout());
    if (!outcome.response) {
        server::LogTransferFailure(outcome, *address, 0);
        return std::nullopt;
    }
    if (NeedsRenewal(outcome, headers)) {
        outcome.response = ResendWithNewToken("PUT", *address, headers, &content);
        if (!outcome.response) return std::nullopt;
        // Recorded before the status test below, which discards this answer.
        if (outcome.response->StatusCode == kStatusServerError) server::RecordServerError(*address);
        if (outcome.response->StatusCode != kStatusOk) {
            LogRefusedResend(*address, outcome.response->StatusCode);
            return std::nullopt;
        }
    }
    LogHelper::ServerResponseDump(outcome.response->Body, dumpName, *address, "Put");
    return ReceivedAnswer{std::move(outcome.response->Body), *address, outcome.response->StatusCode};
}

std::optional<ReceivedAnswer> PostServiceAnswer(const std::string& requestString, const HttpContent& content,
                                                int customerID, const HeaderList& headerList, bool ignoreHttpStatus) {
    const auto result = ProcessHttpPostRequest(requestString, content, customerID, headerList);
    if (!result.requestAddress) return std::nullopt;
    // Dumped before the status is judged, so refused answers can be found in the dumps as well.
    std::string text = ReadAndLogResponse(result.response, *result.requestAddress, "Post");
    const int status = result.response ? result.response->StatusCode : 0;
    // With ignoreHttpStatus, a 404 with text is returned with its status, while a 200 with a blank
    // body gives nothing. The blank test also covers the case of no answer, whose text is empty.
    if (!(ignoreHttpStatus || status == kStatusOk) || LumUtility::IsBlankText(text)) return std::nullopt;
    return ReceivedAnswer{std::move(text), *result.requestAddress, status};
}

std::pair<std::optional<HttpResponse>, std::optional<ReceivedAnswer>> PostServiceUndumped(
    const json::Json& data, const std::string& requestString, int customerID, const HeaderList& headerList) {
    auto result = ProcessHttpPostRequest(requestString, JsonContent(data), customerID, headerList);
    // The response goes back whatever its status, so the caller can still read why there is no
    // text.
    if (!result.response || result.response->StatusCode != kStatusOk || LumUtility::IsBlankText(result.response->Body))
        return {std::move(result.response), std::nullopt};
    // The body is copied because the response is returned with its own body too, and this must
    // happen before the response is moved below.
    ReceivedAnswer answer{result.response->Body, result.requestAddress.value_or(""), result.response->StatusCode};
    return {std::move(result.response), std::move(answer)};
}

}  // namespace detail

}  // namespace lumora::HttpHelper

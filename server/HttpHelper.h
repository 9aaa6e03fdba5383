#pragma once

#include <optional>
#include <string>
#include <utility>

#include "foundation/JsonRecord.h"
#include "server/HttpTypes.h"
#include "server/ResponseJson.h"
#include "server/TransportLimits.h"

// The transport of every request of the player: the choice between the local server and the cloud
// server, the probes, and the GET, PUT and POST operations of the server API. Every operation
// blocks until its answer is in (call it from the thread pool), makes its own connection, keeps
// nothing between calls, and turns every failure into a neutral result and a log line.
//
// An authenticated request (one whose headers hold "Authorization") answered 401 logs the device
// in once (GetDeviceAuthToken, server/DeviceLogin.h) and is resent once with the new token.
namespace lumora::HttpHelper {

// Base address for the next request: the local server when it answers its probe, else "APIBaseURL".
std::string GetBaseURL();

// "http://" + "1localServerIP" of the editable settings; nothing when that is missing or blank.
std::optional<std::string> GetLocalServerUrl();

// Base address + requestString (a path with query, beginning with "/"). Throws
// std::invalid_argument when the result is no absolute URI (no "APIBaseURL", a port above 65535).
std::string GetRequestURI(const std::string& requestString);

// GET "/api-version" of the local server (cloud server), limited to 10 s: true only for status 200.
// False without network or without a configured local server. A target that forms no valid
// address throws std::invalid_argument to the caller.
bool IsLocalServerConnected();
bool IsCMSServerConnected();
// The local probe, and only when it fails the cloud probe.
bool IsConnected();

// True, with the trace line "No network while calling <address>", when there is no network.
bool NoNetwork(const std::string& address);

// The value of the "time" query key every server path carries: the local date and time, escaped.
std::string TimeQueryValue();

// The answer's body text (empty without an answer), dumped under the address's path with every "/"
// replaced by "_" (_device-logs), requestKind as method and the address as URI.
std::string ReadAndLogResponse(const std::optional<HttpResponse>& answer, const std::string& address,
                               const std::string& requestKind);

// What the POST core received: the last answer (nothing when none arrived) and the request address
// (nothing when none could be formed).
struct HttpPostResult {
    std::optional<HttpResponse> response;
    std::optional<std::string> requestAddress;
};

// POST of the server API: header "customerID" first when customerID > 0, then headerList. A 500 is
// recorded as a device error and returned; a 401 to an authenticated request is renewed once.
HttpPostResult ProcessHttpPostRequest(const std::string& requestString, const HttpContent& content, int customerID,
                                      const HeaderList& headerList);

namespace detail {
std::optional<ReceivedAnswer> GetServiceAnswer(const std::string& requestString, const HeaderList& headerList,
                                               const std::string& dumpName);
std::optional<ReceivedAnswer> PutServiceAnswer(const std::string& requestString, const json::Json& data,
                                               const HeaderList& headerList, bool addAuthToken,
                                               const std::string& dumpName);
// The POST core's answer read and dumped, when (ignoreHttpStatus or status 200) and it is not blank.
std::optional<ReceivedAnswer> PostServiceAnswer(const std::string& requestString, const HttpContent& content,
                                                int customerID, const HeaderList& headerList, bool ignoreHttpStatus);
// The POST core's answer read without a dump; the text only for status 200 and a body not blank.
std::pair<std::optional<HttpResponse>, std::optional<ReceivedAnswer>> PostServiceUndumped(
    const json::Json& data, const std::string& requestString, int customerID, const HeaderList& headerList);
}  // namespace detail

// GET of the server API. Nothing without network, on a failure, on a 500 (a device error), or
// when a renewal fails; any other answer (404 included) is dumped and read as T.
template <typename T>
std::optional<T> HttpGetServiceResponse(const std::string& requestString, const HeaderList& headerList = {}) {
    const auto answer = detail::GetServiceAnswer(requestString, headerList, DumpName<T>());
    if (!answer) return std::nullopt;
    return ReadAnswer<T>(*answer);
}

// PUT of the server API. data is sent as JSON; a null data sends empty text. With addAuthToken the
// bearer token is set as "Authorization". A first answer of 500 is read like any other.
template <typename T>
std::optional<T> HttpPutServiceResponse(const std::string& requestString, const json::Json& data,
                                        const HeaderList& headerList, bool addAuthToken) {
    const auto answer = detail::PutServiceAnswer(requestString, data, headerList, addAuthToken, DumpName<T>());
    if (!answer) return std::nullopt;
    return ReadAnswer<T>(*answer);
}

// The POST core, its answer dumped and read as T when (ignoreHttpStatus or status 200) and not blank.
template <typename T>
std::optional<T> ProcessHttpPostRequestWithDeserialize(const std::string& requestString, const HttpContent& content,
                                                       int customerID, const HeaderList& headerList,
                                                       bool ignoreHttpStatus) {
    const auto answer = detail::PostServiceAnswer(requestString, content, customerID, headerList, ignoreHttpStatus);
    if (!answer) return std::nullopt;
    return ReadAnswer<T>(*answer);
}

// POST of data as JSON, read as T as in ProcessHttpPostRequestWithDeserialize.
template <typename T>
std::optional<T> HttpPostService(const json::Json& data, const std::string& requestString, int customerID,
                                 const HeaderList& headerList, bool ignoreHttpStatus) {
    return ProcessHttpPostRequestWithDeserialize<T>(requestString, JsonContent(data), customerID, headerList,
                                                    ignoreHttpStatus);
}

// POST of data as JSON whose answer carries a credential: never dumped. T only for status 200 and a
// body that is not blank; the answer itself is returned as well.
template <typename T>
std::pair<std::optional<HttpResponse>, std::optional<T>> HttpPostServiceWithHTTPResponse(
    const json::Json& data, const std::string& requestString, int customerID, const HeaderList& headerList) {
    auto [response, answer] = detail::PostServiceUndumped(data, requestString, customerID, headerList);
    if (!answer) return {std::move(response), std::nullopt};
    return {std::move(response), ReadAnswer<T>(*answer)};
}

}  // namespace lumora::HttpHelper

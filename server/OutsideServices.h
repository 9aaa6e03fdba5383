#pragma once

#include <optional>
#include <string>

#include "foundation/JsonRecord.h"
#include "server/HttpTypes.h"
#include "server/ResponseJson.h"

// Requests to services other than the content-management server: absolute addresses, the 120 s
// limit, no base-address choice and no re-login. Their addresses are logged without the query part.
namespace lumora::HttpHelper {

namespace detail {
std::optional<ReceivedAnswer> PostThirdPartyAnswer(const AbsoluteUri& path, bool IsJsonFormatBodyData,
                                                   const json::Json& bodyData, const HeaderList& headerList);
std::optional<ReceivedAnswer> GetOutsideAnswer(const AbsoluteUri& path, const HeaderList& headerList,
                                               const std::string& dumpName);
}  // namespace detail

// POST bodyData as JSON, or, without IsJsonFormatBodyData, its text as
// "application/x-www-form-urlencoded"; headerList added as headers. The answer (it may carry a
// credential) is not dumped and is read as T whatever its status; nothing on a 500 or a failure.
template <typename T>
std::optional<T> HttpPostThirdPartyService(const AbsoluteUri& path, bool IsJsonFormatBodyData,
                                           const json::Json& bodyData, const HeaderList& headerList) {
    const auto answer = detail::PostThirdPartyAnswer(path, IsJsonFormatBodyData, bodyData, headerList);
    if (!answer) return std::nullopt;
    return ReadAnswer<T>(*answer);
}

// GET of an outside address, dumped and read as T; nothing on a 500 or a failure. The answer may
// hold at most the transport's service answer limit, as may a third-party POST's. For the Twitter
// API (LumConstants::TWITTER_API_URI) each pair of headerList is an "Authorization" scheme and token,
// and a body without "errors": arrives wrapped as the "result" member of an object.
template <typename T>
std::optional<T> HttpGetServiceResponse(const AbsoluteUri& path, const HeaderList& headerList = {}) {
    const auto answer = detail::GetOutsideAnswer(path, headerList, DumpName<T>());
    if (!answer) return std::nullopt;
    return ReadAnswer<T>(*answer);
}

// GET of an outside address (http or https only), its body as text; nothing is dumped. Throws
// std::invalid_argument for an address that is no absolute URI, and std::runtime_error, naming the
// address without its query, when no whole answer arrives or its status is not a success (2xx).
std::string GetOutsideText(const std::string& address);

// GetOutsideText of a service's answer (a feed, the weather), which may hold at most the transport's
// service answer limit.
std::string GetServiceText(const std::string& address);

}  // namespace lumora::HttpHelper

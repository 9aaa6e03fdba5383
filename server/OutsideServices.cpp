/*
 * Sends requests to outside services and hands back their bodies, with two ways of reporting
 * failure. PostThirdPartyAnswer and GetOutsideAnswer go through Exchange, which logs a failure and
 * returns none. GetOutsideText and GetServiceText go through OutsideText, which throws instead and
 * leaves the logging to its caller. Both paths turn the address into an absolute one before
 * sending and use the query-free form in messages.
 */
#include "server/OutsideServices.h"

#include <stdexcept>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "server/CurlSession.h"
#include "server/HeaderLists.h"
#include "server/HttpHelper.h"
#include "server/HttpStatusText.h"
#include "server/RequestAddress.h"
#include "server/TransportLog.h"

namespace lumora::HttpHelper {

namespace {

constexpr int kStatusServerError = 500;

bool IsTwitterAddress(const std::string& address) {
    const std::string twitterBase = LumConstants::TWITTER_API_URI();
    // An empty base has to be ruled out first, because find("") succeeds at position 0 and would
    // make every address a Twitter one.
    return !twitterBase.empty() && address.find(twitterBase) != std::string::npos;
}

// A bare answer of the Twitter API as the "result" of an envelope; an error object stays as it is.
std::string AsTwitterEnvelope(std::string body) {
    const json::Json parsed = json::Json::parse(body, nullptr, false);
    // The parse gives a discarded value instead of throwing, so a body that is no JSON is returned
    // unchanged. An array such as [1] becomes {"result":[1]}, while {"errors":[]} passes through
    // as it is.
    if (parsed.is_discarded() || (parsed.is_object() && parsed.contains("errors"))) return body;
    json::Json envelope = json::Json::object();
    envelope["result"] = parsed;
    return envelope.dump();
}

// content may be null for a request without a body. The request keeps just the pointer, so the
// caller's object must live until this returns, as the local in PostThirdPartyAnswer does.
std::optional<ReceivedAnswer> Exchange(const std::string& method, const AbsoluteUri& path, HeaderList headers,
                                       const HttpContent* content) {
    const std::string logged = server::WithoutQuery(path.text);
    try {
        if (NoNetwork(logged)) return std::nullopt;
        server::CurlRequest request;
        request.method = method;
        // An address that is no absolute URI throws here; the handler below logs it and the caller
        // gets none.
        request.url = server::AbsoluteAddress(path.text);
        request.headers = std::move(headers);
        request.content = content;
        request.timeout = CurrentTransportLimits().requestTimeout;
        request.answerLimit = CurrentTransportLimits().serviceAnswerLimit;
        auto outcome = server::PerformRequest(request);
        if (!outcome.response) {
            server::LogTransferFailure(outcome, logged, 0);
            return std::nullopt;
        }
        // Only 500 itself is dropped. Other statuses, such as 404 or 503, are returned with their
        // body and code, and the caller has to judge them.
        if (outcome.response->StatusCode == kStatusServerError) {
            server::RecordServerError(logged);
            return std::nullopt;
        }
        return ReceivedAnswer{std::move(outcome.response->Body), logged, outcome.response->StatusCode};
    } catch (const std::exception& failure) {
        server::LogFailure(failure, logged, 0);
        return std::nullopt;
    }
}

}  // namespace

namespace detail {

std::optional<ReceivedAnswer> PostThirdPartyAnswer(const AbsoluteUri& path, bool IsJsonFormatBodyData,
                                                   const json::Json& bodyData, const HeaderList& headerList) {
    // A JSON string is sent as its bare characters, since dump() would wrap it in quotes: the
    // value a=1 goes out as a=1, not as "a=1". Other JSON values are sent as their dumped text.
    const HttpContent content =
        IsJsonFormatBodyData ? JsonContent(bodyData)
                             : StringContent{bodyData.is_string() ? bodyData.get<std::string>() : bodyData.dump(),
                                             "application/x-www-form-urlencoded"};
    return Exchange("POST", path, headerList, &content);
}

std::optional<ReceivedAnswer> GetOutsideAnswer(const AbsoluteUri& path, const HeaderList& headerList,
                                               const std::string& dumpName) {
    const bool twitter = IsTwitterAddress(path.text);
    HeaderList headers;
    for (const auto& [name, value] : headerList) {
        // For Twitter the pair's name is the scheme and its value the token, so {"Bearer", "abc"}
        // becomes the Authorization value "Bearer abc". Elsewhere the pair is an ordinary header.
        if (twitter)
            server::SetHeader(headers, LumConstants::AUTHORIZATION, name + " " + value);
        else
            headers.emplace_back(name, value);
    }
    auto answer = Exchange("GET", path, std::move(headers), nullptr);
    if (!answer) return std::nullopt;
    // Dumped before the wrapping below, so the dump shows the body as the service sent it.
    LogHelper::ServerResponseDump(answer->text, dumpName, answer->address, "Get");
    if (twitter && !answer->text.empty()) answer->text = AsTwitterEnvelope(std::move(answer->text));
    return answer;
}

}  // namespace detail

namespace {

// The callers differ only in answerLimit. An invalid address throws from AbsoluteAddress before
// anything is sent.
std::string OutsideText(const std::string& address, std::size_t answerLimit) {
    server::CurlRequest request;
    request.url = server::AbsoluteAddress(address);
    request.timeout = CurrentTransportLimits().requestTimeout;
    request.answerLimit = answerLimit;
    auto outcome = server::PerformRequest(request);
    const std::string logged = server::WithoutQuery(address);
    if (!outcome.response) throw std::runtime_error("No answer from " + logged + ": " + outcome.errorText);
    const int status = outcome.response->StatusCode;
    // Unlike Exchange, this refuses every status outside 200 to 299, so a returned body comes from
    // a success.
    if (status < 200 || status > 299) {
        throw std::runtime_error("Response status code does not indicate success: " + std::to_string(status) + " (" +
                                 server::HttpStatusText(status) + ") from " + logged);
    }
    return std::move(outcome.response->Body);
}

}  // namespace

std::string GetOutsideText(const std::string& address) {
    return OutsideText(address, CurrentTransportLimits().answerLimit);
}

std::string GetServiceText(const std::string& address) {
    return OutsideText(address, CurrentTransportLimits().serviceAnswerLimit);
}

}  // namespace lumora::HttpHelper

#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "server/HttpTypes.h"

// One HTTP exchange over libcurl: a fresh easy handle per call, certificates verified, redirects
// followed within http and https but never from https to http. An answer collected without a sink
// may hold at most its answer limit after decoding (TooLarge). Once the process stops,
// a transfer under way ends (Aborted).
namespace lumora::server {

enum class TransferFailure { None, TimedOut, Stalled, Aborted, TooLarge, Failed };

struct CurlRequest {
    std::string method = "GET";
    std::string url;
    HttpHelper::HeaderList headers;
    const HttpHelper::HttpContent* content = nullptr;
    // Limit of the whole exchange; zero: none.
    std::chrono::milliseconds timeout{0};
    // Longest time without receiving anything; zero: none.
    std::chrono::milliseconds stallLimit{0};
    // The most a collected answer may hold; zero: the transport's answer limit.
    std::size_t answerLimit = 0;
    // Takes the body as it arrives, with the answer's status; false stops the transfer (Aborted).
    // Without a sink the body is collected into the response.
    std::function<bool(int statusCode, std::string_view chunk)> bodySink;
};

struct CurlOutcome {
    // Present when the whole answer arrived.
    std::optional<HttpHelper::HttpResponse> response;
    TransferFailure failure = TransferFailure::None;
    // libcurl's description of the failure.
    std::string errorText;
};

CurlOutcome PerformRequest(const CurlRequest& request);

}  // namespace lumora::server

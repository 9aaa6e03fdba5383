/*
 * Reads a user's tweets in two requests: the stored key and secret are exchanged for a bearer
 * token, and the token then opens the timeline. GetTwitterUserTimeLines rewrites each creation
 * time it can parse through TweetTimeText and reports refusals as errors in the response record.
 * Errors are logged with the address stripped of its query.
 */
#include "server/TwitterTimeline.h"

#include <openssl/evp.h>

#include <array>
#include <chrono>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "foundation/TextFormat.h"
#include "server/OutsideServices.h"
#include "server/RequestAddress.h"
#include "server/TransportLog.h"

namespace lumora::APIHelper {

namespace {

constexpr int kUnauthorizedCode = 401;
constexpr const char* kUnauthorizedLabel = "Unauthorized";
// The order matters: Sunday is 0, as in weekday::c_encoding, with which TweetTimeText compares the
// index.
constexpr std::array<std::string_view, 7> kDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string Base64(std::string_view text) {
    // Every started group of three bytes takes four characters, and EVP_EncodeBlock adds a
    // terminating zero: 5 bytes need 8 + 1. The resize below drops that zero.
    std::string encoded(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

// The index of name in names, or -1.
template <std::size_t N>
int IndexOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

// Digits only, of exactly that many characters.
std::optional<int> Number(std::string_view text, std::size_t width) {
    // The fixed width refuses short fields and, with callers asking for at most four digits, keeps
    // the value far from overflow. "07" gives 7, while "+7" gives none.
    if (text.size() != width) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

Error UnauthorizedError(const char* message) { return Error{kUnauthorizedCode, message, kUnauthorizedLabel}; }

void LogServiceError(const Error& error, const std::string& address) {
    const std::string message = error.message.value_or("");
    LogHelper::ExceptionLogging(std::runtime_error(message), address, message, address);
}

}  // namespace

// Accepts exactly one layout and gives none for anything else: "Fri Mar 01 09:05:07 +0000 2024"
// becomes "2024-03-01 09:05:07". The time stays in UTC, as no zone conversion is made.
std::optional<std::string> TweetTimeText(const std::string& createdAt) {
    // "Www Mmm dd HH:mm:ss +0000 yyyy"
    const std::string_view text = createdAt;
    // The length check comes first because the fixed positions below, up to index 29, rely on it.
    if (text.size() != 30 || text.substr(19, 7) != " +0000 ") return std::nullopt;
    for (const std::size_t blank : {3u, 7u, 10u})
        if (text[blank] != ' ') return std::nullopt;
    if (text[13] != ':' || text[16] != ':') return std::nullopt;
    const int weekday = IndexOf(kDayNames, text.substr(0, 3));
    const int month = IndexOf(kMonthNames, text.substr(4, 3));
    const auto day = Number(text.substr(8, 2), 2);
    const auto hours = Number(text.substr(11, 2), 2);
    const auto minutes = Number(text.substr(14, 2), 2);
    const auto seconds = Number(text.substr(17, 2), 2);
    const auto year = Number(text.substr(26, 4), 4);
    if (weekday < 0 || month < 0 || !day || !hours || !minutes || !seconds || !year || *hours > 23 || *minutes > 59 ||
        *seconds > 59)
        return std::nullopt;

    const std::chrono::year_month_day date{std::chrono::year{*year},
                                           std::chrono::month{static_cast<unsigned>(month + 1)},
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    // Refuses dates that do not exist, such as 30 February, and a weekday that does not fit: 1
    // March 2024 passes only as "Fri".
    if (!date.ok() ||
        std::chrono::weekday{std::chrono::local_days{date}}.c_encoding() != static_cast<unsigned>(weekday))
        return std::nullopt;
    const LumExtensions::LocalTime moment{std::chrono::local_days{date} + std::chrono::hours{*hours} +
                                          std::chrono::minutes{*minutes} + std::chrono::seconds{*seconds}};
    return LumExtensions::ToLumDateTimeString(moment);
}

std::optional<TwitterUserTimeLineResponse> GetTwitterUserTimeLines(const std::string& screenName,
                                                                   int maxNoOfRecordsToGet) {
    // Starts as an empty record rather than none, so that errors can be put into it without a
    // further check.
    std::optional<TwitterUserTimeLineResponse> response = TwitterUserTimeLineResponse{};
    const std::string key =
        platform::ToText(SettingsHelper::GetLocalStorageValue(LumConstants::SETTING_TWITTER_SDK_CONSUMER_KEY));
    const std::string secret =
        platform::ToText(SettingsHelper::GetLocalStorageValue(LumConstants::SETTING_TWITTER_SDK_CLIENT_KEY));
    // Without both keys no request is made, and the error is returned without being logged here.
    if (LumUtility::IsBlankText(key) || LumUtility::IsBlankText(secret)) {
        response->errors = std::vector<Error>{UnauthorizedError(LumConstants::TWITTER_EMPTY_KEYS_ERROR_MESSAGE)};
        return response;
    }

    const std::string apiAddress = LumConstants::TWITTER_API_URI();
    const std::string timelineAddress =
        apiAddress + FormatText("/1.1/statuses/user_timeline.json?screen_name={0}&count={1}&include_rts=0",
                                {server::QueryEscaped(screenName), std::to_string(maxNoOfRecordsToGet)});
    const auto token = HttpHelper::HttpPostThirdPartyService<TwitterTokenResponse>(
        HttpHelper::AbsoluteUri{apiAddress + "/oauth2/token"}, false, "grant_type=client_credentials",
        {{LumConstants::AUTHORIZATION, "Basic " + Base64(key + ":" + secret)}});
    // A refusal is an answer that lists errors. No answer, or one with a blank type or token, is
    // merely unusable: the function then returns the empty record.
    const bool tokenRefused = token && token->errors && !token->errors->empty();
    const bool tokenUsable = token && !tokenRefused && !LumUtility::IsBlankText(token->token_type.value_or("")) &&
                             !LumUtility::IsBlankText(token->access_token.value_or(""));
    if (tokenUsable) {
        // Replaces the empty record, so a failed timeline request makes the function return none.
        response = HttpHelper::HttpGetServiceResponse<TwitterUserTimeLineResponse>(
            HttpHelper::AbsoluteUri{timelineAddress}, {{"Bearer", *token->access_token}});
        if (response && response->result && (!response->errors || response->errors->empty())) {
            for (TwitterUserTimeLine& tweet : *response->result)
                if (tweet.created_at)
                    if (auto text = TweetTimeText(*tweet.created_at)) tweet.created_at = std::move(*text);
            return response;
        }
    }

    // Leaves the screen name and the count out of the log.
    const std::string loggedAddress = server::WithoutQuery(timelineAddress);
    if (tokenRefused) {
        // The timeline was not requested in this case, so response still holds its initial record.
        // The caller gets one general error, while the service's own errors go only to the log.
        response->errors = std::vector<Error>{UnauthorizedError(LumConstants::TWITTER_ACCESS_TOKEN_ERROR_MESSAGE)};
        for (const Error& error : *token->errors) LogServiceError(error, loggedAddress);
    }
    if (response && response->errors)
        for (const Error& error : *response->errors) LogServiceError(error, loggedAddress);
    return response;
}

}  // namespace lumora::APIHelper

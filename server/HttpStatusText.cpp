/*
 * Turns a numeric HTTP status into a short name for log texts through a fixed table, with one rule
 * for 0 and one for numbers the table lacks.
 */
#include "server/HttpStatusText.h"

#include <map>

namespace lumora::server {

std::string HttpStatusText(int statusCode) {
    // Built once, on the first call; the language makes that initialisation safe across threads,
    // and the table is const afterwards, so lookups need no lock. A new status needs just a new
    // row, and a changed name changes the log texts that use it.
    static const std::map<int, const char*> names = {
        {100, "Continue"},
        {101, "SwitchingProtocols"},
        {102, "Processing"},
        {200, "Ok"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "NonAuthoritativeInformation"},
        {204, "NoContent"},
        {205, "ResetContent"},
        {206, "PartialContent"},
        {207, "MultiStatus"},
        {208, "AlreadyReported"},
        {226, "IMUsed"},
        {300, "MultipleChoices"},
        {301, "MovedPermanently"},
        {302, "Found"},
        {303, "SeeOther"},
        {304, "NotModified"},
        {305, "UseProxy"},
        {307, "TemporaryRedirect"},
        {308, "PermanentRedirect"},
        {400, "BadRequest"},
        {401, "Unauthorized"},
        {402, "PaymentRequired"},
        {403, "Forbidden"},
        {404, "NotFound"},
        {405, "MethodNotAllowed"},
        {406, "NotAcceptable"},
        {407, "ProxyAuthenticationRequired"},
        {408, "RequestTimeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "LengthRequired"},
        {412, "PreconditionFailed"},
        {413, "RequestEntityTooLarge"},
        {414, "RequestUriTooLong"},
        {415, "UnsupportedMediaType"},
        {416, "RequestedRangeNotSatisfiable"},
        {417, "ExpectationFailed"},
        {422, "UnprocessableEntity"},
        {423, "Locked"},
        {424, "FailedDependency"},
        {426, "UpgradeRequired"},
        {428, "PreconditionRequired"},
        {429, "TooManyRequests"},
        {431, "RequestHeaderFieldsTooLarge"},
        {500, "InternalServerError"},
        {501, "NotImplemented"},
        {502, "BadGateway"},
        {503, "ServiceUnavailable"},
        {504, "GatewayTimeout"},
        {505, "HttpVersionNotSupported"},
        {506, "VariantAlsoNegotiates"},
        {507, "InsufficientStorage"},
        {508, "LoopDetected"},
        {510, "NotExtended"},
        {511, "NetworkAuthenticationRequired"},
    };
    // Tested before the lookup, because 0 has no row and would otherwise come out as the text "0".
    if (statusCode == 0) return {};
    const auto found = names.find(statusCode);
    // 404 gives "NotFound"; 418 has no row and gives "418", so an unusual status stays readable in
    // the log. Both branches become a std::string, so the caller owns the text.
    return found != names.end() ? found->second : std::to_string(statusCode);
}

}  // namespace lumora::server

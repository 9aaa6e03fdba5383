/*
 * Supports the reading of answers as records: it derives a dump name from a record's C++ type and
 * parses a body into a JSON object. Both ways of refusing a body log through LogAnswerFailure with
 * the answer's address and status.
 */
#include "server/ResponseJson.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "foundation/JsonText.h"
#include "server/TransportLog.h"

namespace lumora::HttpHelper {

std::string DumpNameOf(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    const std::string qualified = status == 0 && demangled ? demangled.get() : type.name();
    // Template arguments are cut off before the last "::" is sought, as they may contain one:
    // a::Box<b::Item> has to give Box, not Item>. The view points into qualified, which must
    // outlive it.
    const std::string_view plain = std::string_view(qualified).substr(0, qualified.find('<'));
    const auto last = plain.rfind("::");
    return std::string(kRecordNamespace) + "." +
           std::string(last == std::string_view::npos ? plain : plain.substr(last + 2));
}

std::optional<json::Json> ParseAnswerObject(const ReceivedAnswer& answer) {
    json::Json parsed = json::ParseOrDiscard(answer.text);
    if (parsed.is_discarded()) {
        LogAnswerFailure(std::invalid_argument("the answer is no JSON"), answer);
        return std::nullopt;
    }
    // Valid JSON such as [] or null is refused here too, so a returned value is an object.
    if (!parsed.is_object()) {
        LogAnswerFailure(std::invalid_argument("the answer is no JSON object"), answer);
        return std::nullopt;
    }
    return parsed;
}

void LogAnswerFailure(const std::exception& failure, const ReceivedAnswer& answer) {
    server::LogFailure(failure, answer.address, answer.statusCode);
}

}  // namespace lumora::HttpHelper

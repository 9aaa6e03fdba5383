#include "server/ResponseJson.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "server/TransportLog.h"

namespace lumora::HttpHelper {

std::string DumpNameOf(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    const std::string qualified = status == 0 && demangled ? demangled.get() : type.name();
    std::string_view rest = qualified;
    const auto first = rest.find("::");
    if (first != std::string_view::npos && rest.find('<') > first) rest.remove_prefix(first + 2);
    std::string name;
    for (auto at = rest.find("::"); at != std::string_view::npos; at = rest.find("::")) {
        name.append(rest.substr(0, at)).push_back('.');
        rest.remove_prefix(at + 2);
    }
    return name.append(rest);
}

std::optional<json::Json> ParseAnswerObject(const ReceivedAnswer& answer) {
    json::Json parsed = json::Json::parse(answer.text, nullptr, false);
    if (parsed.is_discarded()) {
        LogAnswerFailure(std::invalid_argument("the answer is no JSON"), answer);
        return std::nullopt;
    }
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

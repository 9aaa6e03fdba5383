#pragma once

#include <exception>
#include <optional>
#include <string>
#include <typeinfo>

#include "foundation/JsonRecord.h"

// Reading server answers into records.
namespace lumora::HttpHelper {

// An answer body with what its log lines name: the request address and the answer's status.
struct ReceivedAnswer {
    std::string text;
    std::string address;
    int statusCode = 0;
};

// The namespace of the server's records, as their qualified names give it without the first component.
inline constexpr const char* kRecordNamespace = "Model.API";

// The dump name of an answer read as the record type: the record's name in kRecordNamespace
// (LumLayoutSchedule gives "Model.API.LumLayoutSchedule").
std::string DumpNameOf(const std::type_info& type);

template <typename T>
std::string DumpName() {
    return DumpNameOf(typeid(T));
}

// The answer as a JSON object. Anything else (no JSON, an empty body, HTML, an array) is logged
// as "{address} (Response Status: {status})" and gives nothing.
std::optional<json::Json> ParseAnswerObject(const ReceivedAnswer& answer);

// Logs a failure to read an answer, with the same text.
void LogAnswerFailure(const std::exception& failure, const ReceivedAnswer& answer);

// The answer mapped onto T; nothing, with a log line, when it is not a JSON object of that shape.
template <typename T>
std::optional<T> ReadAnswer(const ReceivedAnswer& answer) {
    const auto parsed = ParseAnswerObject(answer);
    if (!parsed) return std::nullopt;
    try {
        return parsed->template get<T>();
    } catch (const std::exception& failure) {
        LogAnswerFailure(failure, answer);
        return std::nullopt;
    }
}

}  // namespace lumora::HttpHelper

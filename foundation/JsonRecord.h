#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "foundation/LogHelper.h"

// std::optional as JSON: null when empty.
namespace nlohmann {
template <typename T>
struct adl_serializer<std::optional<T>> {
    template <typename Json>
    static void to_json(Json& json, const std::optional<T>& value) {
        if (value) {
            json = *value;
        } else {
            json = nullptr;
        }
    }
    template <typename Json>
    static void from_json(const Json& json, std::optional<T>& value) {
        if (json.is_null()) {
            value.reset();
        } else {
            value = json.template get<T>();
        }
    }
};
}  // namespace nlohmann

namespace lumora::json {

// Records keep their keys in declaration order.
using Json = nlohmann::ordered_json;

// Which fields of a record must hold a value of their own type. A record that has such fields
// declares them with LUM_JSON_STRICT_FIELDS before its LUM_JSON_RECORD; every other field is lenient.
template <typename Record>
bool IsStrictField(const Record*, std::string_view) {
    return false;
}

template <typename Record>
bool IsStrictFieldOf(const Record& record, std::string_view key) {
    return IsStrictField(&record, key);
}

template <typename T>
struct FieldValue {
    using type = T;
};
template <typename T>
struct FieldValue<std::optional<T>> {
    using type = T;
};

// A number for an integer field must fit the field's type; the library would wrap it.
template <typename T>
void RequireInRange(const Json& value) {
    using V = typename FieldValue<T>::type;
    if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
        bool fits = true;
        if (value.is_number_unsigned()) {
            fits = std::in_range<V>(value.get<std::uint64_t>());
        } else if (value.is_number_integer()) {
            fits = std::in_range<V>(value.get<std::int64_t>());
        } else if (value.is_number_float()) {
            const double number = value.get<double>();
            fits = number >= static_cast<double>(std::numeric_limits<V>::min()) &&
                   number < static_cast<double>(std::numeric_limits<V>::max()) + 1.0;
        }
        if (!fits) throw nlohmann::json::out_of_range::create(406, "the number " + value.dump() + " is out of range", nullptr);
    }
}

// Reads one field: a missing key or a null leaves the field's default. A value of the wrong type or
// an integer out of the field's range leaves the default too, with a log line, unless the field is
// strict: then the whole record fails to read (nlohmann::json::type_error), as an answer that cannot
// be read.
template <typename T>
void ReadField(const Json& json, const char* key, T& field, bool strict = false) {
    if (!json.is_object()) {
        if (strict) throw nlohmann::json::type_error::create(302, "a record is " + std::string(json.type_name()), nullptr);
        return;
    }
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) return;
    try {
        RequireInRange<T>(*found);
        T value = found->template get<T>();
        field = std::move(value);
    } catch (const nlohmann::json::exception& error) {
        if (strict)
            throw nlohmann::json::type_error::create(302, std::string("field \"") + key + "\": " + error.what(),
                                                     nullptr);
        LogHelper::LogMessage(std::string("JSON field \"") + key + "\" ignored: " + error.what());
    }
}

template <typename T>
void WriteField(Json& json, const char* key, const T& field) {
    json[key] = field;
}

// Parses text; malformed text gives std::nullopt and a log line naming what was read.
std::optional<Json> Parse(const std::string& text, const std::string& what);

}  // namespace lumora::json

#define LUM_JSON_WRITE_FIELD(field) ::lumora::json::WriteField(json, #field, record.field);
#define LUM_JSON_READ_FIELD(field) \
    ::lumora::json::ReadField(json, #field, record.field, ::lumora::json::IsStrictFieldOf(record, #field));

// Names the strict fields of Type (see IsStrictField); place it before the type's LUM_JSON_RECORD.
#define LUM_JSON_STRICT_FIELDS(Type, ...)                                                     \
    inline bool IsStrictField(const Type*, std::string_view key) {                            \
        for (const std::string_view strict : {__VA_ARGS__})                                   \
            if (key == strict) return true;                                                   \
        return false;                                                                         \
    }

// Maps a plain record to JSON: member names are the keys, written in the order given here
// (declaration order), nulls included; reading tolerates missing and null values, and wrong-typed
// values of the fields that are not strict.
#define LUM_JSON_RECORD(Type, ...)                                                            \
    inline void to_json(::lumora::json::Json& json, const Type& record) {                     \
        json = ::lumora::json::Json::object();                                                \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(LUM_JSON_WRITE_FIELD, __VA_ARGS__))          \
    }                                                                                         \
    inline void from_json(const ::lumora::json::Json& json, Type& record) {                   \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(LUM_JSON_READ_FIELD, __VA_ARGS__))           \
    }

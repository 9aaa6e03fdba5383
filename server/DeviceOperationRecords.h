#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/DeviceRecords.h"
#include "foundation/JsonRecord.h"

// Answers of the device operations that the foundation's records do not cover. Member names are the
// JSON keys; values the server may leave out or send as null are optional.
namespace lumora {

struct UniqueCustomerIdMaskResult {
    std::optional<std::int32_t> customerId;
};
LUM_JSON_RECORD(UniqueCustomerIdMaskResult, customerId)

// The answer of "/customer/id-from-mask": the customer behind a customer code.
struct LumUniqueCustomerIdMask {
    std::optional<UniqueCustomerIdMaskResult> result;
    std::optional<std::string> name;
    std::optional<std::int32_t> code;
    std::optional<std::string> message;
};
LUM_JSON_RECORD(LumUniqueCustomerIdMask, result, name, code, message)

// The answer of "/device/me": the device with its group and panels.
struct LumDeviceMe {
    std::optional<Device> result;
    json::Json pagination;
    json::Json name;
    json::Json code;
    json::Json message;
};
LUM_JSON_RECORD(LumDeviceMe, result, pagination, name, code, message)

}  // namespace lumora

#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "foundation/JsonRecord.h"

namespace lumora::fakecms {

// A file the fake server hands out.
struct ServedFile {
    std::string bytes;
    std::string contentType = "application/octet-stream";
};

// What the fake server knows of a customer's schedule: the "result" of each answer as it is sent.
struct CustomerCatalog {
    // "/schedule/{device id}" of the server's device.
    json::Json schedule;
    // "/layout/device/{id}", by layout id.
    std::map<std::int32_t, json::Json> layouts;
    // "/content/{id}/{version}", by content id; every version gets the same description.
    std::map<std::int32_t, json::Json> contents;
    // "/media/{name}", by name.
    std::map<std::string, ServedFile> media;
};

}  // namespace lumora::fakecms

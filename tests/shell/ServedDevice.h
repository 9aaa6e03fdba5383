#pragma once

#include <cstdint>
#include <memory>

#include "fakecms/CustomerCatalog.h"
#include "fakecms/DeviceEndpoints.h"
#include "fakecms/FakeCmsServer.h"

namespace lumora::testing {

// The device endpoints of the fake server with a configuration that keeps the panels on all day,
// every day, and the download analytics answered.
std::unique_ptr<fakecms::DeviceEndpoints> ServeAlwaysOnDevice(fakecms::FakeCmsServer& server);

// Adds the content description to the catalog and plays it last in the first region of the layout,
// as a copy of that region's first item.
void AppendToFirstRegion(fakecms::CustomerCatalog& catalog, std::int32_t layoutId, const json::Json& content);

}  // namespace lumora::testing

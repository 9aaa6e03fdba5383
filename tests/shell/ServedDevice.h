#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "fakecms/CustomerCatalog.h"
#include "fakecms/DeviceEndpoints.h"
#include "fakecms/FakeCmsServer.h"

namespace lumora::testing {

// The device endpoints of the fake server with a configuration that keeps the panels on all day,
// every day, and the download analytics answered.
std::unique_ptr<fakecms::DeviceEndpoints> ServeAlwaysOnDevice(fakecms::FakeCmsServer& server);

// An onboarded device of the sample customer that takes its commands from the broker on the loopback
// port: its configuration file, the always-on device endpoints with the broker's channel, and the
// command acknowledgements answered.
std::unique_ptr<fakecms::DeviceEndpoints> ServeDeviceCommandedOverBroker(fakecms::FakeCmsServer& server,
                                                                        const std::filesystem::path& configuration,
                                                                        int brokerPort);

// An owner-only configuration file that holds the test keys of the stored media (those the test
// contexts install) and nothing else.
void WriteMediaKeysConfiguration(const std::filesystem::path& configuration);

// What onboarding leaves: the server, the device's identity, its first token and its customer.
void StoreOnboardedDevice(const std::string& baseUrl);

// Serves the sample customer and answers its catalog, scheduled to play the layout from an hour ago
// for the given time from now.
fakecms::CustomerCatalog ServeSampleCustomerPlaying(fakecms::FakeCmsServer& server, std::int32_t layoutId,
                                                   std::chrono::hours ahead);

// Adds the content description to the catalog and plays it last in the first region of the layout,
// as a copy of that region's first item.
void AppendToFirstRegion(fakecms::CustomerCatalog& catalog, std::int32_t layoutId, const json::Json& content);

}  // namespace lumora::testing

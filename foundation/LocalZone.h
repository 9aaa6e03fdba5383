#pragma once

#include <chrono>

#include "platform/Clock.h"

// Conversions between UTC and the device's zone, through the current clock, for any instant of the
// years 1 to 9999 (instants outside the system clock's range take the zone offset of its nearest end).
namespace lumora::LocalZone {

platform::LocalTime ToLocal(std::chrono::milliseconds sinceEpochUtc);
std::chrono::milliseconds ToUtcSinceEpoch(platform::LocalTime local);

}  // namespace lumora::LocalZone

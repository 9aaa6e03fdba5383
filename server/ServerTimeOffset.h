#pragma once

// The clock difference between the server and the device.
namespace lumora::APIHelper {

// Asks "/time" for the server's clock and stores server time minus device time, in milliseconds, as
// the flat setting "ServerTimeDifferenceOffset" (0 when no usable time came back). A failure is logged
// and leaves the stored offset as it was. Blocks on the request; call it from the thread pool.
void GetServerTimeOffset();

// The same request after the device's clock stepped: only a usable time replaces the stored offset.
// True when the server answered. Blocks on the request; call it from the thread pool.
bool RenewServerTimeOffset();

}  // namespace lumora::APIHelper

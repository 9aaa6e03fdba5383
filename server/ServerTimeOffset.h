#pragma once

// The clock difference between the server and the device.
namespace lumora::APIHelper {

// Asks "/time" for the server's clock and stores server time minus device time, in milliseconds, as
// the flat setting "ServerTimeDifferenceOffset" (0 when no usable time came back). A failure is logged
// and leaves the stored offset as it was. Blocks on the request; call it from the thread pool.
void GetServerTimeOffset();

}  // namespace lumora::APIHelper

#pragma once

namespace lumora::testing {

// A loopback TCP port that was free a moment ago (0 when none could be found).
int FreeLoopbackPort();

}  // namespace lumora::testing

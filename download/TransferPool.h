#pragma once

#include "platform/ThreadPool.h"

namespace lumora {

// The threads of the per-file download work (transfers, digests, encryption), one per transfer a
// batch may run at once, so that long downloads never hold up the shared pool.
platform::ThreadPool& TransferPool();

}  // namespace lumora

/*
 * Hands out one shared mutex per report kind, indexed by enum value; a ninth kind needs a larger
 * array, or at() throws.
 */
#include "records/ReportKindLock.h"

#include <array>
#include <cstddef>

namespace lumora {

std::mutex& ReportKindLock(ReportKind kind) {
    static std::array<std::mutex, 8> locks;
    return locks.at(static_cast<std::size_t>(kind));
}

}  // namespace lumora

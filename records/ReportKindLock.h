#pragma once

#include <mutex>

namespace lumora {

// The report kinds whose uploads must not overlap: a second upload of a kind waits for the first,
// so that a purge never meets another upload's export or body.
enum class ReportKind { PanelStatus, DeviceError, DataCollection, PlayBack, TPAPlayBack, PlayBackError, DeviceLog, Snapshots };

std::mutex& ReportKindLock(ReportKind kind);

}  // namespace lumora

#pragma once

#include <cstdint>
#include <optional>

#include "foundation/JsonRecord.h"
#include "foundation/NotificationBase.h"

namespace lumora {

// ProgressHelper as the state file stores it.
struct ProgressRecord {
    std::uint64_t TotalBytesToReceive = 0;
    std::uint64_t BytesReceived = 0;
    std::int32_t Progress = 0;
};
LUM_JSON_RECORD(ProgressRecord, TotalBytesToReceive, BytesReceived, Progress)

// The transport progress of one download attempt. Every setter notifies its property's name.
class ProgressHelper : public NotificationBase {
public:
    explicit ProgressHelper(ProgressRecord record = {}) : record_(record) {}

    std::uint64_t TotalBytesToReceive() const { return record_.TotalBytesToReceive; }
    void SetTotalBytesToReceive(std::uint64_t value);

    std::uint64_t BytesReceived() const { return record_.BytesReceived; }
    // Also sets Progress to the integer part of BytesReceived / TotalBytesToReceive x 100 (0 while
    // nothing is expected), notifying "Progress" and then "BytesReceived".
    void SetBytesReceived(std::uint64_t value);

    std::int32_t Progress() const { return record_.Progress; }
    void SetProgress(std::int32_t value);

    // A progress report of the transport: takes the expected byte count when it carries one.
    void Report(std::optional<std::uint64_t> totalBytesToReceive);

    const ProgressRecord& Record() const { return record_; }

private:
    ProgressRecord record_;
};

}  // namespace lumora

/*
 * Holds a download's byte counts and percentage and notifies on each set. The percentage is
 * computed only when the received count is set, so the total should be set before it.
 */
#include "download/ProgressHelper.h"

namespace lumora {

void ProgressHelper::SetTotalBytesToReceive(std::uint64_t value) {
    record_.TotalBytesToReceive = value;
    NotifyPropertyChanged("TotalBytesToReceive");
}

void ProgressHelper::SetBytesReceived(std::uint64_t value) {
    record_.BytesReceived = value;
    const double total = static_cast<double>(record_.TotalBytesToReceive);
    // The fraction is cut off: 2 of 3 bytes give 66. A total of 0 gives 0 instead of a division by
    // zero.
    SetProgress(total > 0 ? static_cast<std::int32_t>(static_cast<double>(value) / total * 100) : 0);
    NotifyPropertyChanged("BytesReceived");
}

void ProgressHelper::SetProgress(std::int32_t value) {
    record_.Progress = value;
    NotifyPropertyChanged("Progress");
}

void ProgressHelper::Report(std::optional<std::uint64_t> totalBytesToReceive) {
    if (totalBytesToReceive) SetTotalBytesToReceive(*totalBytesToReceive);
}

}  // namespace lumora

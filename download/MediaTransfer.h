#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// One ranged GET of a media file into a local file, over libcurl with certificates verified.
// "Range: bytes=offset-" is always sent. The body is appended in 1 MiB chunks; whatever arrived is
// kept when the transfer ends early, so that the next one resumes from it. target is closed without
// flushing it to the disk: its bytes are checked against the file's digest before they are used, and
// what a crash loses of them is fetched again. Blocking: run it on the pool.
struct MediaTransferRequest {
    std::string url;
    // Where the body goes; created when missing.
    std::filesystem::path target;
    std::uint64_t offset = 0;
    // The offset is the size of a stored copy, not of target: a 416 says that copy is complete, and a
    // partial answer is of no use (RangeNotUsable); a whole answer goes into target as usual.
    bool probeOnly = false;
    // Nothing received for this long cuts the transfer.
    std::chrono::milliseconds stallLimit{std::chrono::seconds{20}};
    // Set from anywhere: the transfer is cut at once.
    const std::atomic<bool>* cancel = nullptr;
    // On the transfer's thread, once the answer is accepted and target is open for it: its expected
    // byte count when it gave one, and whether target was emptied first because the whole file came
    // instead of the rest. A throw fails the transfer with its message.
    std::function<void(std::optional<std::uint64_t> expectedBytes, bool restarted)> onAnswer;
    // On the transfer's thread, after each chunk has been appended to target. A throw fails the transfer.
    std::function<void(std::string_view chunk)> onChunk;
};

enum class TransferEnd { Complete, RangeRefused, RangeNotUsable, Stalled, Cancelled, Failed };

struct MediaTransferResult {
    TransferEnd end = TransferEnd::Failed;
    int statusCode = 0;
    // What a failure says: the refused status ("... 416 (RequestedRangeNotSatisfiable).") or the cause.
    std::string failureMessage;
};

MediaTransferResult TransferMedia(const MediaTransferRequest& request);

}  // namespace lumora

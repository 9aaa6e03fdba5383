#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "download/AesCbcTransform.h"
#include "download/ContentFiles.h"
#include "platform/ThreadPool.h"

struct evp_md_ctx_st;

namespace lumora {

// The stored form of one download, written while its plain bytes are stored: their MD5 digest and
// their encryption under the content key into "<fileId>_en", whole with PKCS#7 or, when large, in
// 1 MiB blocks exactly as EncryptionDecryptionHelper writes them. The encryption is flushed by Finish
// and placed by the caller; one that was not placed is deleted with the copy. The digest runs on one
// thread of the copy's own and the encryption with its write on another, beside the transfer that
// adds the bytes and each a few chunks behind it at most; a failure there is thrown by the next Add
// or Finish. Blocking; called from one thread at a time.
class EncryptingCopy {
public:
    EncryptingCopy(const std::filesystem::path& folder, const std::string& fileId, bool large);
    ~EncryptingCopy();
    EncryptingCopy(const EncryptingCopy&) = delete;
    EncryptingCopy& operator=(const EncryptingCopy&) = delete;

    // Starts over from the first plainBytes bytes of the plain file (as many as it holds); what is
    // stored after them follows by Add.
    void Begin(const std::filesystem::path& plainFile, std::uint64_t plainBytes);
    void Add(std::string_view plainBytes);
    // The plain bytes taken since Begin; none before a Begin.
    std::optional<std::uint64_t> PlainSize() const;
    // Ends and flushes the encryption; the plain bytes' MD5 digest in lower-case hex.
    std::string Finish();
    // Lets go of "<fileId>_en" for a copy in the other format: waits for its threads, deletes what it
    // wrote and from then on writes and deletes nothing.
    void Abandon();
    // Whether it writes the chunked format of large files.
    bool IsLarge() const { return large_; }
    // "<fileId>_en", complete once Finish has returned.
    const std::filesystem::path& EncryptedFile() const;

private:
    struct DigestDeleter {
        void operator()(evp_md_ctx_st* context) const;
    };

    // A thread of the copy, with the number of its jobs not done yet.
    struct Stage {
        int queued = 0;
        platform::ThreadPool worker{1};
    };

    void RunOn(Stage& stage, std::function<void()> job);
    void Drain();
    void Digest(std::string_view plainBytes);
    void Seal(std::string_view plainBytes);
    void EncryptBlock();
    void Write(std::string_view cipherText);

    std::filesystem::path encrypted_;
    bool large_;
    AesCbcTransform transform_;
    std::unique_ptr<evp_md_ctx_st, DigestDeleter> digest_;
    std::unique_ptr<ContentFiles::OutputFile> output_;
    std::optional<std::uint64_t> plainSize_;
    // Large: the block being filled, over the rest of the one before it, as the block format reads it.
    std::string block_;
    std::size_t blockFill_ = 0;
    std::string cipherText_;
    std::uint64_t unflushed_ = 0;
    std::mutex mutex_;
    std::condition_variable drained_;
    std::exception_ptr failure_;
    // Last, so that they stop before what their jobs use goes.
    Stage digesting_;
    Stage sealing_;
};

}  // namespace lumora

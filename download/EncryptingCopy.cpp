/*
 * Turns one download's plain bytes into an encrypted file and an MD5 digest in a single pass.
 * Begin resets the state and replays what the plain file already holds through Add, Add hands each
 * chunk to two single-thread workers, and Finish waits for both before it closes the results. The
 * mutex guards only the queue counts and the first failure; the cipher, digest and output belong
 * to their worker until Drain returns, and then to the calling thread.
 */
#include "download/EncryptingCopy.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <stdexcept>

#include "download/EncryptionDecryptionHelper.h"
#include "foundation/Hexadecimal.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadSize = 4 * EncryptionDecryptionHelper::BLOCK_SIZE;
// Plain chunks waiting for each thread at most; Add waits for room beyond them.
constexpr int kMostQueued = 8;
// The disk takes the encryption while it is written, in steps of this size.
constexpr std::uint64_t kWriteBackStep = 8 * EncryptionDecryptionHelper::BLOCK_SIZE;

}  // namespace

void EncryptingCopy::DigestDeleter::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

EncryptingCopy::EncryptingCopy(const fs::path& folder, const std::string& fileId, bool large)
    : encrypted_(folder / ContentFiles::EncryptingName(fileId)),
      large_(large),
      transform_(large ? EncryptionDecryptionHelper::GetCryptoTransform(true, {})
                       : EncryptionDecryptionHelper::WholeFileEncryptor()),
      digest_(EVP_MD_CTX_new()) {
    // Comes before any file is created; a throw here skips the destructor, so nothing is deleted
    // under a refused name.
    ContentFiles::RequirePlainFileName(fileId);
    if (!digest_) throw std::runtime_error("MD5 is not available");
}

EncryptingCopy::~EncryptingCopy() { Abandon(); }

// Drain comes first because a queued Seal still writes through output_. The cleared path makes a
// second call, such as the destructor's, delete nothing.
void EncryptingCopy::Abandon() {
    Drain();
    output_.reset();
    if (encrypted_.empty()) return;
    std::error_code ignored;
    fs::remove(encrypted_, ignored);
    encrypted_.clear();
}

// Jobs of an earlier run must end before the reset, or they would feed the new digest and leave
// their failure behind.
void EncryptingCopy::Begin(const fs::path& plainFile, std::uint64_t plainBytes) {
    Drain();
    failure_ = nullptr;
    output_ = std::make_unique<ContentFiles::OutputFile>(encrypted_, ContentFiles::OutputFile::Mode::Truncate);
    if (EVP_DigestInit_ex(digest_.get(), EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5 is not available");
    transform_.Restart();
    // Zeros, so a large-format file shorter than one block is followed by zeros in its block.
    block_.assign(large_ ? EncryptionDecryptionHelper::BLOCK_SIZE : 0, '\0');
    blockFill_ = 0;
    plainSize_ = 0;
    unflushed_ = 0;

    // With nothing to replay, the plain file is not opened.
    if (plainBytes == 0) return;
    std::string buffer(kReadSize, '\0');
    ContentFiles::ReadInto(
        plainFile, buffer, [&](std::size_t read) { Add(std::string_view(buffer).substr(0, read)); }, plainBytes);
}

void EncryptingCopy::Add(std::string_view plainBytes) {
    if (!plainSize_) throw std::logic_error("EncryptingCopy::Add before Begin");
    {
        std::unique_lock lock(mutex_);
        // The slower worker sets the pace: with 4 MiB chunks from Begin, at most 8 of them, 32
        // MiB, wait here.
        drained_.wait(lock, [this] { return digesting_.queued < kMostQueued && sealing_.queued < kMostQueued; });
        if (failure_) std::rethrow_exception(failure_);
        ++digesting_.queued;
        ++sealing_.queued;
    }
    *plainSize_ += plainBytes.size();
    // One copy serves both workers, as the caller may reuse its buffer once Add returns.
    const auto bytes = std::make_shared<const std::string>(plainBytes);
    RunOn(digesting_, [this, bytes] { Digest(*bytes); });
    RunOn(sealing_, [this, bytes] { Seal(*bytes); });
}

// The job runs unless an earlier one of either thread failed; its failure stops the others.
void EncryptingCopy::RunOn(Stage& stage, std::function<void()> job) {
    stage.worker.Submit([this, &stage, job = std::move(job)] {
        bool failed = false;
        {
            const std::lock_guard lock(mutex_);
            failed = failure_ != nullptr;
        }
        std::exception_ptr failure;
        if (!failed) {
            try {
                job();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // The count drops even for a skipped or failed job; otherwise Add and Drain would wait
        // forever. The first failure is kept until the next Begin.
        const std::lock_guard lock(mutex_);
        if (failure && !failure_) failure_ = failure;
        --stage.queued;
        drained_.notify_all();
    });
}

void EncryptingCopy::Drain() {
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return digesting_.queued == 0 && sealing_.queued == 0; });
}

void EncryptingCopy::Digest(std::string_view plainBytes) {
    if (EVP_DigestUpdate(digest_.get(), plainBytes.data(), plainBytes.size()) != 1)
        throw std::runtime_error("MD5 update failed");
}

// In the large format, a 1.5 MiB chunk on an empty block encrypts 1 MiB and leaves 512 KiB in
// block_ for the next chunk.
void EncryptingCopy::Seal(std::string_view plainBytes) {
    if (!large_) {
        cipherText_.clear();
        transform_.Update(plainBytes, cipherText_);
        Write(cipherText_);
        return;
    }
    while (!plainBytes.empty()) {
        const std::size_t taken = std::min(plainBytes.size(), block_.size() - blockFill_);
        std::memcpy(block_.data() + blockFill_, plainBytes.data(), taken);
        blockFill_ += taken;
        plainBytes.remove_prefix(taken);
        if (blockFill_ == block_.size()) EncryptBlock();
    }
}

std::optional<std::uint64_t> EncryptingCopy::PlainSize() const { return plainSize_; }

std::string EncryptingCopy::Finish() {
    if (!plainSize_) throw std::logic_error("EncryptingCopy::Finish before Begin");
    Drain();
    if (failure_) std::rethrow_exception(failure_);
    if (!large_) {
        cipherText_.clear();
        transform_.Finish(cipherText_);
        Write(cipherText_);
    } else if (blockFill_ > 0) {
        // Plain bytes that end exactly on a block boundary add no further block.
        EncryptBlock();
    }
    output_->Commit();
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(digest_.get(), digest.data(), &length) != 1) throw std::runtime_error("MD5 final failed");
    // Another Add or Finish now throws until the next Begin.
    plainSize_.reset();
    return HexText(std::span<const std::uint8_t>(digest.data(), length));
}

const fs::path& EncryptingCopy::EncryptedFile() const { return encrypted_; }

// The whole block goes out, so a short last block carries the tail of the one before it.
void EncryptingCopy::EncryptBlock() {
    // For 2.5 MiB of plain bytes, the third block holds the last 512 KiB followed by the second
    // half of block two.
    Write(transform_.Transform(block_));
    blockFill_ = 0;
}

void EncryptingCopy::Write(std::string_view cipherText) {
    output_->Write(cipherText);
    unflushed_ += cipherText.size();
    if (unflushed_ < kWriteBackStep) return;
    output_->StartWriteBack();
    unflushed_ = 0;
}

}  // namespace lumora

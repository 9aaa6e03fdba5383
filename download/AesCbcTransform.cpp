/*
 * Runs AES-CBC over a single OpenSSL cipher context that the constructor loads with cipher, key,
 * direction and padding, and that is then reused for message after message. Transform is Restart,
 * Update and Finish in a row; a caller with data in pieces makes the same calls in that order. The
 * context carries the chaining state and any incomplete block between calls, so one object can
 * work on only one message at a time.
 */
#include "download/AesCbcTransform.h"

#include <openssl/evp.h>

#include <climits>
#include <stdexcept>

namespace lumora {

namespace {

constexpr std::size_t kIvLength = 16;

const EVP_CIPHER* CipherForKey(std::size_t keyLength) {
    switch (keyLength) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        case 32:
            return EVP_aes_256_cbc();
        default:
            throw std::invalid_argument("an AES key must be 16, 24 or 32 bytes long, not " + std::to_string(keyLength));
    }
}

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

void AesCbcTransform::ContextDeleter::operator()(evp_cipher_ctx_st* context) const { EVP_CIPHER_CTX_free(context); }

AesCbcTransform::AesCbcTransform(std::string_view key, std::string_view iv, Direction direction, Padding padding)
    : context_(EVP_CIPHER_CTX_new()), iv_(iv) {
    if (!context_) throw std::runtime_error("cannot create an AES context");
    const EVP_CIPHER* cipher = CipherForKey(key.size());
    if (iv.size() != kIvLength)
        throw std::invalid_argument("an AES initialisation vector must be 16 bytes long, not " +
                                    std::to_string(iv.size()));
    if (EVP_CipherInit_ex(context_.get(), cipher, nullptr, Bytes(key), Bytes(iv),
                          direction == Direction::Encrypt ? 1 : 0) != 1)
        throw std::runtime_error("cannot set up the AES transform");
    EVP_CIPHER_CTX_set_padding(context_.get(), padding == Padding::Pkcs7 ? 1 : 0);
}

AesCbcTransform::~AesCbcTransform() = default;
AesCbcTransform::AesCbcTransform(AesCbcTransform&&) noexcept = default;
AesCbcTransform& AesCbcTransform::operator=(AesCbcTransform&&) noexcept = default;

std::string AesCbcTransform::Transform(std::string_view input) {
    // EVP takes and returns lengths as int, and a call may produce up to one block more than its
    // input, so the limit leaves 16 bytes of room below INT_MAX.
    if (input.size() > static_cast<std::size_t>(INT_MAX) - kIvLength)
        throw std::length_error("an AES message is limited to 2 GiB");
    std::string output;
    output.reserve(input.size() + kIvLength);
    Restart();
    Update(input, output);
    Finish(output);
    return output;
}

void AesCbcTransform::Restart() {
    // The null cipher and key and the -1 keep what the constructor set; only the IV is loaded
    // again. Without this, a new message would chain from the last block of the one before.
    if (EVP_CipherInit_ex(context_.get(), nullptr, nullptr, nullptr, Bytes(iv_), -1) != 1)
        throw std::runtime_error("cannot restart the AES transform");
}

void AesCbcTransform::Update(std::string_view input, std::string& output) {
    if (input.size() > static_cast<std::size_t>(INT_MAX) - kIvLength)
        throw std::length_error("an AES part is limited to 2 GiB");
    const std::size_t start = output.size();
    // Bytes held back from earlier parts can come out now, so the output may be longer than this
    // input: when encrypting with 10 bytes held, a part of 22 yields 32. The surplus room is cut
    // off again below.
    output.resize(start + input.size() + kIvLength);
    int written = 0;
    if (EVP_CipherUpdate(context_.get(), reinterpret_cast<unsigned char*>(output.data() + start), &written,
                         Bytes(input), static_cast<int>(input.size())) != 1)
        throw std::runtime_error("AES transform failed");
    output.resize(start + static_cast<std::size_t>(written));
}

void AesCbcTransform::Finish(std::string& output) {
    const std::size_t start = output.size();
    // Encryption with PKCS#7 adds 1 to 16 bytes of padding, so 20 bytes become 32 in total and 32
    // become 48. Without padding nothing is written, and a leftover partial block makes the call
    // fail.
    output.resize(start + kIvLength);
    int finished = 0;
    if (EVP_CipherFinal_ex(context_.get(), reinterpret_cast<unsigned char*>(output.data() + start), &finished) != 1)
        throw std::runtime_error("AES transform failed: the data is not a valid message for this key");
    output.resize(start + static_cast<std::size_t>(finished));
}

}  // namespace lumora

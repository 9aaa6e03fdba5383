#pragma once

#include <memory>
#include <string>
#include <string_view>

struct evp_cipher_ctx_st;

namespace lumora {

// AES in CBC mode through OpenSSL EVP. The key's length selects the variant (16, 24 or 32 bytes for
// AES-128, -192 or -256); the IV is 16 bytes. Every Transform call is one whole message that starts
// from the IV again; Restart, Update and Finish pass one message in parts. Failures throw without
// ever naming the key or the IV.
class AesCbcTransform {
public:
    enum class Direction { Encrypt, Decrypt };
    enum class Padding { Pkcs7, None };

    // Throws std::invalid_argument for a key or IV of another length.
    AesCbcTransform(std::string_view key, std::string_view iv, Direction direction, Padding padding);
    ~AesCbcTransform();
    AesCbcTransform(AesCbcTransform&&) noexcept;
    AesCbcTransform& operator=(AesCbcTransform&&) noexcept;

    // Without padding the input must be a whole number of 16-byte blocks; a decryption with PKCS#7
    // throws when the padding does not check out.
    std::string Transform(std::string_view input);

    // Starts a message in parts from the IV.
    void Restart();
    // Appends to output what the part completes of the message; Finish appends its end.
    void Update(std::string_view input, std::string& output);
    void Finish(std::string& output);

private:
    struct ContextDeleter {
        void operator()(evp_cipher_ctx_st* context) const;
    };
    std::unique_ptr<evp_cipher_ctx_st, ContextDeleter> context_;
    std::string iv_;
};

}  // namespace lumora

/*
 * Derives the identifier with HMAC-SHA256: the machine id read from the file is the key, the
 * publisher's app id is the message, and the first 16 digest bytes, stamped as a UUID, are the
 * result. A missing or malformed file and a failed hash all end as an empty vector.
 */
#include "foundation/SystemIdentification.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <fstream>
#include <optional>
#include <string>

#include "foundation/Hexadecimal.h"

namespace lumora::SystemIdentification {

namespace {

using Id128 = std::array<std::uint8_t, 16>;

// The application id that scopes the machine id to this publisher.
constexpr Id128 kPublisherAppId = {0x61, 0x6e, 0x3b, 0xd1, 0xc5, 0x9f, 0x4a, 0x55,
                                   0xb8, 0xe5, 0x44, 0x28, 0x17, 0x53, 0x98, 0x72};

// The machine id: one line of 32 hexadecimal digits.
std::optional<Id128> ReadMachineId(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::string line;
    // getline drops the newline only, so a trailing space or carriage return makes the length
    // differ from 32 and the id counts as absent.
    if (!std::getline(stream, line) || line.size() != 32) return std::nullopt;
    Id128 id{};
    for (std::size_t i = 0; i < id.size(); ++i) {
        const int high = HexDigitValue(line[2 * i]);
        const int low = HexDigitValue(line[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The digits "a3" give 10 * 16 + 3 = 163.
        id[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return id;
}

}  // namespace

std::vector<std::uint8_t> SystemIdForPublisher(const std::filesystem::path& machineIdFile) {
    const auto machineId = ReadMachineId(machineIdFile);
    if (!machineId) return {};
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), machineId->data(), static_cast<int>(machineId->size()), kPublisherAppId.data(),
             kPublisherAppId.size(), digest.data(), &length) == nullptr ||
        length < 16)
        return {};
    std::vector<std::uint8_t> id(digest.begin(), digest.begin() + 16);
    // Marked as a random (version 4) UUID, as systemd marks it.
    id[6] = static_cast<std::uint8_t>((id[6] & 0x0F) | 0x40);
    // The top two bits become 10, the UUID variant: 0xFF turns into 0xBF.
    id[8] = static_cast<std::uint8_t>((id[8] & 0x3F) | 0x80);
    return id;
}

}  // namespace lumora::SystemIdentification

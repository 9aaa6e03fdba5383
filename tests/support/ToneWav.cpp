/*
 * Builds the samples first, because the header in front of them has to state their byte count.
 */
#include "support/ToneWav.h"

#include <cmath>
#include <cstdint>

namespace lumora::testing {

std::string ToneWav(int seconds) {
    constexpr std::uint32_t kRate = 8000;
    std::string samples;
    for (std::uint32_t i = 0; i < kRate * static_cast<std::uint32_t>(seconds); ++i) {
        // The peak of 8000 stays inside the 16-bit range of 32767; the low byte goes first, as WAV
        // wants.
        const auto value = static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / kRate));
        samples += static_cast<char>(value & 0xFF);
        samples += static_cast<char>((value >> 8) & 0xFF);
    }
    const auto little = [](std::uint32_t value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; ++i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
        return text;
    };
    const auto size = static_cast<std::uint32_t>(samples.size());
    // For one second, 8000 samples make 16000 bytes, so the RIFF size is 36 + 16000 = 16036 and
    // the byte rate 8000 * 2 = 16000.
    return "RIFF" + little(36 + size, 4) + "WAVEfmt " + little(16, 4) + little(1, 2) + little(1, 2) + little(kRate, 4) +
           little(kRate * 2, 4) + little(2, 2) + little(16, 2) + "data" + little(size, 4) + samples;
}

}  // namespace lumora::testing

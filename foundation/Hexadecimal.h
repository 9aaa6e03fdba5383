#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lumora {

enum class HexCase { Lower, Upper };

// The value of one hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char c);

// Two hexadecimal digits per byte.
std::string HexText(std::span<const std::uint8_t> bytes, HexCase letterCase = HexCase::Lower);

}  // namespace lumora

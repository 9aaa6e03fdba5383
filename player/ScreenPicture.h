#pragma once

#include <string>

namespace lumora {

// A picture of the player's window, taken on the UI thread and encoded on any thread.
class ScreenPicture {
public:
    virtual ~ScreenPicture() = default;
    // The picture as the bytes of a PNG file; empty when it cannot be encoded.
    virtual std::string EncodePng() const = 0;
};

}  // namespace lumora

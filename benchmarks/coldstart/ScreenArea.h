#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace lumora::benchmark {

// A rectangle of the root window of an X display, read from the server as its pixels are now.
class ScreenArea {
public:
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    ScreenArea(const std::string& display, Rect area);
    ~ScreenArea();
    ScreenArea(const ScreenArea&) = delete;
    ScreenArea& operator=(const ScreenArea&) = delete;

    bool Connected() const { return root_ != 0; }
    // The pixels of the area (32 bits each); none when the server did not answer.
    std::optional<std::vector<std::uint8_t>> Capture();

    // The mean difference of two captures per colour channel, 0 to 255; 255 when their sizes differ.
    static double Difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    Rect area_;
};

}  // namespace lumora::benchmark

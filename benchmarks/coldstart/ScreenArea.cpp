/*
 * Reads one fixed rectangle of an X display as raw pixel bytes and measures how far two such
 * captures differ. The connection is opened once and kept until destruction; a capture without a
 * connection or a reply yields nullopt.
 */
#include "ScreenArea.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace lumora::benchmark {

ScreenArea::ScreenArea(const std::string& display, Rect area) : area_(area) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns an object even on failure, and that object still has to be disconnected;
    // the destructor does so in both cases.
    if (xcb_connection_has_error(connection_) != 0) return;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    if (screens.rem > 0) root_ = screens.data->root;
}

ScreenArea::~ScreenArea() { xcb_disconnect(connection_); }

std::optional<std::vector<std::uint8_t>> ScreenArea::Capture() {
    if (!Connected()) return std::nullopt;
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(area_.x),
                      static_cast<std::int16_t>(area_.y), static_cast<std::uint16_t>(area_.width),
                      static_cast<std::uint16_t>(area_.height), ~std::uint32_t{0});
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection_, cookie, nullptr), &std::free);
    if (!reply) return std::nullopt;
    const std::uint8_t* data = xcb_get_image_data(reply.get());
    // Copied because the data lies inside the reply, which is freed on return.
    return std::vector<std::uint8_t>(data, data + xcb_get_image_data_length(reply.get()));
}

// Mean absolute difference per colour channel, from 0 to 255. Bytes 10 20 30 0 against 13 20 24 9
// give (3 + 0 + 6) / 3 = 3. Empty or unequally sized input gives 255, the greatest distance.
double ScreenArea::Difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 255;
    double total = 0;
    std::size_t channels = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The fourth byte of each pixel is padding.
        if (i % 4 == 3) continue;
        total += std::abs(int{a[i]} - int{b[i]});
        ++channels;
    }
    return total / static_cast<double>(channels);
}

}  // namespace lumora::benchmark

#pragma once

#include <QImage>

#include "player/ScreenPicture.h"

namespace lumora {

// A grabbed window as a Qt image (shared, so it can be encoded on another thread).
class QtScreenPicture final : public ScreenPicture {
public:
    explicit QtScreenPicture(QImage image) : image_(std::move(image)) {}

    // Opaque, as the screen shows it, with the default PNG compression.
    std::string EncodePng() const override;

private:
    QImage image_;
};

}  // namespace lumora

/*
 * Encodes the grabbed image as PNG in memory; a failed open or save gives an empty string.
 */
#include "player/qt/QtScreenPicture.h"

#include <QBuffer>
#include <QByteArray>

namespace lumora {

std::string QtScreenPicture::EncodePng() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image_.convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG"))
        return {};
    return bytes.toStdString();
}

}  // namespace lumora

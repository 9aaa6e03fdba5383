#pragma once

#include <string>
#include <string_view>

namespace lumora {

// File extension to MIME type, for media handed to the media pipeline as a stream.
class MimeTypeMap {
public:
    // The extension with or without its leading dot, in any letter case; "application/octet-stream"
    // when the table has no row for it.
    static std::string GetMimeType(std::string_view extension);
};

}  // namespace lumora

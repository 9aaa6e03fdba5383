#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/JsonRecord.h"

// What the HTTP transport sends and receives.
namespace lumora::HttpHelper {

// Header name/value pairs, sent in list order.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// An answer received whole: its status and its body bytes.
struct HttpResponse {
    int StatusCode = 0;
    std::string Body;

    bool IsSuccessStatusCode() const { return StatusCode >= 200 && StatusCode <= 299; }
};

// Text sent in UTF-8 with a media type; it goes out as "<mediaType>; charset=utf-8".
struct StringContent {
    std::string text;
    std::string mediaType;
};

// A text part of a form-data body.
struct FormTextPart {
    std::string name;
    std::string text;
};

// A file part of a form-data body: the file's bytes under a file name, with no media type.
struct FormFilePart {
    std::string name;
    std::filesystem::path file;
    std::string fileName;
};

using FormDataPart = std::variant<FormTextPart, FormFilePart>;

// A "multipart/form-data" body; the transport chooses the boundary. Parts go out in list order.
struct MultipartContent {
    std::vector<FormDataPart> parts;
};

using HttpContent = std::variant<StringContent, MultipartContent>;

// The JSON of a data object, compact and in declaration order, as "application/json".
StringContent JsonContent(const json::Json& data);

// An absolute address of an outside service (no base-address choice, no re-login).
struct AbsoluteUri {
    std::string text;
};

}  // namespace lumora::HttpHelper

/*
 * Looks up a table of extensions and compares each answer with the expected MIME type. Letter case
 * and one leading dot make no difference, and an extension without an entry gets
 * application/octet-stream instead of an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/MimeTypeMap.h"

namespace lumora {
namespace {

TEST(MimeTypeMapTest, LooksUpWithOrWithoutDotInAnyCase) {
    // "..mp4" and " mp4" must miss, so no more than one dot is forgiven and blanks are not
    // trimmed. "dll.config" shows that an inner dot belongs to the key.
    const struct {
        std::string extension;
        std::string mimeType;
    } cases[] = {
        {"mp4", "video/mp4"},
        {".mp4", "video/mp4"},
        {".MP4", "video/mp4"},
        {"aac", "audio/aac"},
        {".Aac", "audio/aac"},
        {"ADT", "audio/vnd.dlna.adts"},
        {"m3u8", "audio/x-mpegurl"},
        {"wmv", "video/x-ms-wmv"},
        {"jpg", "image/jpeg"},
        {"zip", "application/x-zip-compressed"},
        {"dll.config", "text/xml"},
        {"SEARCHCONNECTOR-MS", "application/windows-search-connector+xml"},
        {"mkv", "application/octet-stream"},
        {"webm", "application/octet-stream"},
        {"", "application/octet-stream"},
        {".", "application/octet-stream"},
        {"..mp4", "application/octet-stream"},
        {" mp4", "application/octet-stream"},
    };
    for (const auto& [extension, mimeType] : cases)
        EXPECT_EQ(MimeTypeMap::GetMimeType(extension), mimeType) << '"' << extension << '"';
}

}  // namespace
}  // namespace lumora

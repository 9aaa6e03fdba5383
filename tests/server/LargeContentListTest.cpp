/*
 * Checks which contents AddToLargeContentList puts on the caller's list and how layout ids gather
 * under one entry. Content builds descriptions in memory, and the cases vary type, declared size,
 * repeated layouts and an optional flag about the stored file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/LargeContentList.h"

namespace lumora {
namespace {

LumLayoutContent Content(std::int32_t contentId, std::optional<std::string> contentType,
                         std::optional<std::int64_t> mediaSize) {
    LumLayoutContent content;
    content.result.emplace();
    content.result->contentId = contentId;
    content.result->contentType = std::move(contentType);
    content.result->mediaSize = mediaSize;
    return content;
}

// The limit is inclusive: 1073741824 is 1024 cubed and qualifies, one byte less does not. The type
// is matched without regard to case.
TEST(LargeContentListTest, OnlyVideosOfAtLeastOneGibibyteQualify) {
    struct Case {
        std::optional<std::string> contentType;
        std::optional<std::int64_t> mediaSize;
        bool large;
    };
    const Case cases[] = {
        {"VIDEO", 1073741824LL, true},  {"VIDEO", 1073741823LL, false}, {"video", 5000000000LL, true},
        {"IMAGE", 5000000000LL, false}, {"VIDEO", std::nullopt, false}, {std::nullopt, 5000000000LL, false},
    };
    for (const auto& c : cases) {
        std::vector<LargeContent> list;
        APIHelper::AddToLargeContentList(Content(7, c.contentType, c.mediaSize), 3, list);
        EXPECT_EQ(list.size(), c.large ? 1U : 0U) << c.contentType.value_or("<none>") << " " << c.mediaSize.value_or(-1);
    }
    // A default description has no result, unlike those from Content, and must add nothing.
    std::vector<LargeContent> list;
    APIHelper::AddToLargeContentList(LumLayoutContent{}, 3, list);
    EXPECT_TRUE(list.empty());
}

TEST(LargeContentListTest, EachLayoutIsRecordedOncePerContent) {
    std::vector<LargeContent> list;
    const auto first = Content(7, "VIDEO", 2147483648LL);
    const auto second = Content(8, "VIDEO", 1073741824LL);

    // Layout 11 comes twice but is recorded once. Layout 13 must later find the entry of content 7
    // again, although content 8 was added in between.
    for (const std::int32_t layoutId : {11, 11, 12}) APIHelper::AddToLargeContentList(first, layoutId, list);
    APIHelper::AddToLargeContentList(second, 12, list);
    APIHelper::AddToLargeContentList(first, 13, list);

    EXPECT_EQ(list, (std::vector<LargeContent>{{7, {11, 12, 13}}, {8, {12}}}));
}

// A flag of true admits a video without a size, false rejects one of 5000000000 bytes, and no flag
// falls back to the size. An image stays out even with true.
TEST(LargeContentListTest, AStoredFileDecidesByItsFormatOverTheDeclaredSize) {
    struct Case {
        std::optional<std::string> contentType;
        std::optional<std::int64_t> mediaSize;
        std::optional<bool> storedInChunks;
        bool large;
    };
    const Case cases[] = {
        {"VIDEO", std::nullopt, true, true},   {"VIDEO", 5000000000LL, false, false},
        {"VIDEO", 5000000000LL, std::nullopt, true}, {"IMAGE", std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        std::vector<LargeContent> list;
        APIHelper::AddToLargeContentList(Content(7, c.contentType, c.mediaSize), 3, list, c.storedInChunks);
        EXPECT_EQ(list.size(), c.large ? 1U : 0U)
            << c.contentType.value_or("<none>") << " " << c.mediaSize.value_or(-1) << " " << c.storedInChunks.has_value();
    }
}

}  // namespace
}  // namespace lumora

/*
 * Checks how publication dates are parsed and printed, and how feed items are picked and sorted,
 * with text built in the tests instead of a server. The dispatcher's virtual clock supplies the
 * zone offset, so results do not depend on the machine.
 */
#include <gtest/gtest.h>

#include "UserControls/RssFeedReader.h"
#include "platform/ManualDispatcher.h"

namespace lumora::testing {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

class RssFeedReaderTest : public ::testing::Test {
protected:
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher current{dispatcher};
};

TEST_F(RssFeedReaderTest, PublicationDatesOfTheCommonFormsAreReadInTheDevicesZone) {
    // With the device one hour ahead of UTC, 14:07 +0200 is 12:07 UTC and shows as 01:07 PM. A
    // date without a zone is taken as device time and keeps its 14:07. The weekday is not checked:
    // 5 March 2024 was a Tuesday, yet the entry with Mon is accepted.
    dispatcher.VirtualClock().SetUtcOffset(1h);
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Tue, 05 Mar 2024 14:07:00 GMT", "03/05/2024 03:07:00 PM"},
        {"Tue, 5 Mar 2024 14:07:00 +0200", "03/05/2024 01:07:00 PM"},
        {"05 Mar 24 14:07 EST", "03/05/2024 08:07:00 PM"},
        {"Mon, 05 Mar 2024 00:30:00 UT", "03/05/2024 01:30:00 AM"},
        {"Tue, 05 March 2024 14:07:00", "03/05/2024 02:07:00 PM"},
        {"2024-03-05T14:07:00Z", "03/05/2024 03:07:00 PM"},
        {"2024-03-05T14:07:00", "03/05/2024 02:07:00 PM"},
        {"2024-03-05T23:30:00-01:00", "03/06/2024 01:30:00 AM"},
    };
    for (const auto& test : cases) {
        const auto parsed = RssFeedReader::ParsePublicationDate(test.text);
        ASSERT_TRUE(parsed) << test.text;
        EXPECT_EQ(RssFeedReader::PublicationDateText(*parsed), test.shown) << test.text;
    }
    // A day or hour out of range, an unknown zone name and an unsupported form give no value.
    for (const char* text : {"", "yesterday", "Tue, 32 Mar 2024 14:07:00 GMT", "Tue, 05 Mar 2024 25:07:00 GMT",
                             "Tue, 05 Mar 2024 14:07:00 XYZ", "05/03/2024"})
        EXPECT_FALSE(RssFeedReader::ParsePublicationDate(text)) << text;
}

TEST_F(RssFeedReaderTest, EqualDatesKeepFeedOrderAndOnlyPlainItemElementsCount) {
    // A and B share a date and stay in feed order behind the newer C, while the prefixed x:item is
    // left out.
    const auto entries = RssFeedReader::ReadItems(
        "<rss xmlns:x=\"urn:x\"><channel>"
        "<item><title>A</title><pubDate>05 Mar 2024 10:00 GMT</pubDate></item>"
        "<x:item><title>Namespaced</title></x:item>"
        "<item><title>B</title><pubDate>05 Mar 2024 10:00 GMT</pubDate><img>http://example.org/b.png</img></item>"
        "<item><title>C</title><pubDate>06 Mar 2024 10:00 GMT</pubDate></item>"
        "</channel></rss>");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].Data.ImageURI, "http://example.org/b.png");
    const auto shown = RssFeedReader::NewestFirst(entries, 10);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Title, "C");
    EXPECT_EQ(shown[1].Title, "A");
    EXPECT_EQ(shown[2].Title, "B");
    EXPECT_EQ(RssFeedReader::NewestFirst(entries, 1).size(), 1u);
}

}  // namespace
}  // namespace lumora::testing

/*
 * Checks which renderer class each kind of content is given and which parameters that class then
 * receives. A table test asks for the class first and, where there is one, whether it has a load
 * operation. The fixture chains the same lookup with ParametersFor, handing over one shared item
 * and a placement. Its tests look both at fields that must be filled and at fields that must stay
 * at their defaults, so that a value passed to the wrong class is noticed.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "foundation/EnumConversions.h"
#include "player/RendererMapping.h"

namespace lumora {
namespace {

using RendererMapping::ItemPlacement;

// An empty rendererClass means that no renderer is expected for the kind; hasLoadOperation is then
// not compared, so its value has no meaning in those rows.
struct KindCase {
    MediaContentType kind;
    std::optional<RendererClass> rendererClass;
    bool hasLoadOperation;
};

TEST(RendererMappingTest, EachKindGetsItsRendererClass) {
    // The last row casts 42 to the enum instead of naming a kind: a number without a mapping must
    // give no class, not some default one.
    const KindCase cases[] = {
        {MediaContentType::Advertisement, RendererClass::AdPlaceholderControl, false},
        {MediaContentType::Image, RendererClass::ImageControl, true},
        {MediaContentType::Audio, std::nullopt, false},
        {MediaContentType::Video, RendererClass::VideoControl, true},
        {MediaContentType::Stream, RendererClass::VideoControl, true},
        {MediaContentType::RSS, RendererClass::RSSFeedControl, true},
        {MediaContentType::Facebook, RendererClass::FacebookFeedControl, true},
        {MediaContentType::Twitter, RendererClass::TwitterFeedControl, true},
        {MediaContentType::PDF, RendererClass::PdfControl, true},
        {MediaContentType::WebHTML, RendererClass::WebControl, true},
        {MediaContentType::WebURL, RendererClass::WebControl, true},
        {MediaContentType::WidgetClock, RendererClass::ClockControl, false},
        {MediaContentType::WidgetCalendar, RendererClass::CalendarControl, false},
        {MediaContentType::WidgetWeather, RendererClass::WeatherControl, false},
        {MediaContentType::Word, RendererClass::WordControl, true},
        {MediaContentType::Excel, std::nullopt, false},
        {MediaContentType::Powerpoint, RendererClass::PPTControl, true},
        {MediaContentType::Flash, std::nullopt, false},
        {MediaContentType::HDMI, RendererClass::HdmiControl, false},
        {static_cast<MediaContentType>(42), std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.kind));
        const auto rendererClass = RendererMapping::RendererClassFor(c.kind);
        EXPECT_EQ(rendererClass, c.rendererClass);
        // HasLoadOperation takes a class, so the optional must hold one before it is dereferenced.
        if (rendererClass) {
            EXPECT_EQ(RendererMapping::HasLoadOperation(*rendererClass), c.hasLoadOperation);
        }
    }
}

class RendererParametersTest : public ::testing::Test {
protected:
    // The kind must have a renderer class, because the optional is dereferenced unchecked: Audio,
    // Excel and Flash cannot be passed. Writing the kind into the shared item leaves its other
    // fields alone, so whatever a test changed there beforehand reaches the parameters.
    RendererParameters For(MediaContentType kind, bool isAudioEnabled = true, bool hasNextItem = true) {
        item.ContentType = kind;
        const ItemPlacement placement{isAudioEnabled, start, hasNextItem, container, now};
        return RendererMapping::ParametersFor(*RendererMapping::RendererClassFor(kind), item, placement);
    }

    MediaContent item = [] {
        MediaContent media;
        media.ContentId = 42;
        media.ContentText = "42.mp4";
        media.IsStretched = true;
        // The two counts differ, 5 and 7, so that swapping the fields would fail the RSS
        // expectations.
        media.NumberOfItems = 5;
        media.AutoScrollDurationInSeconds = 7;
        media.ContentDuration = 30;
        return media;
    }();
    // Differs from a default ContentContainerInfo, which is what the tests expect where a class
    // gets no container.
    ContentContainerInfo container{42, 3, 640, 360};
    platform::LocalTime start{std::chrono::milliseconds{1'000'000}};
    // Half a second after start, so that StartDateTime and TickDateTime cannot be mistaken for
    // each other.
    platform::LocalTime now{std::chrono::milliseconds{1'000'500}};
};

TEST_F(RendererParametersTest, VideoAndStreamDifferOnlyInBeingOnline) {
    // No audio must give a muted video, and no next item a looping one; the stream call below
    // reverses both.
    const auto video = For(MediaContentType::Video, false, false);
    EXPECT_FALSE(video.IsOnline);
    EXPECT_TRUE(video.IsMuted);
    EXPECT_TRUE(video.IsLooping);
    EXPECT_EQ(video.StartDateTime, start);
    EXPECT_EQ(video.Container, container);
    EXPECT_EQ(video.Content.ContentText, "42.mp4");

    const auto stream = For(MediaContentType::Stream, true, true);
    EXPECT_TRUE(stream.IsOnline);
    EXPECT_FALSE(stream.IsMuted);
    EXPECT_FALSE(stream.IsLooping);
}

TEST_F(RendererParametersTest, EachClassGetsOnlyItsFields) {
    const auto image = For(MediaContentType::Image);
    EXPECT_EQ(image.Content.ContentText, "42.mp4");
    EXPECT_TRUE(image.Content.IsStretched);
    EXPECT_FALSE(image.IsOnline);
    EXPECT_FALSE(image.TickDateTime);
    EXPECT_EQ(image.Container, container);

    const auto rss = For(MediaContentType::RSS);
    EXPECT_EQ(rss.StartDateTime, start);
    EXPECT_EQ(rss.TickDateTime, now);
    EXPECT_EQ(rss.Content.NumberOfItems, 5);
    EXPECT_EQ(rss.Content.AutoScrollDurationInSeconds, 7);

    const auto facebook = For(MediaContentType::Facebook);
    EXPECT_EQ(facebook.Content.AutoScrollDurationInSeconds, 7);
    EXPECT_FALSE(facebook.TickDateTime);

    // WebURL and WebHTML share WebControl, so IsOnline has to come from the kind in the item and
    // not from the class.
    const auto web = For(MediaContentType::WebURL, false);
    EXPECT_TRUE(web.IsOnline);
    EXPECT_TRUE(web.IsMuted);
    EXPECT_FALSE(For(MediaContentType::WebHTML).IsOnline);

    const auto word = For(MediaContentType::Word);
    EXPECT_EQ(word.ContentIdText, "42");
    EXPECT_EQ(word.TickDateTime, now);
    EXPECT_EQ(For(MediaContentType::Powerpoint).ContentIdText, "42");

    const auto weather = For(MediaContentType::WidgetWeather);
    EXPECT_EQ(weather.Content.ContentId, 42);
    EXPECT_FALSE(weather.Content.ContentText);
    EXPECT_EQ(weather.Container, ContentContainerInfo{});

    const auto clock = For(MediaContentType::WidgetClock);
    EXPECT_TRUE(clock.Content.IsStretched);
    EXPECT_EQ(clock.Container, ContentContainerInfo{});

    EXPECT_EQ(For(MediaContentType::HDMI).Container, container);
    EXPECT_EQ(For(MediaContentType::Advertisement).Container, ContentContainerInfo{});
}

TEST_F(RendererParametersTest, MissingOptionalCountsArePassedOnAsMissing) {
    // Reset before For is called, since For reads this same item; an empty count must not turn
    // into 0.
    item.NumberOfItems.reset();
    item.AutoScrollDurationInSeconds.reset();
    const auto twitter = For(MediaContentType::Twitter);
    EXPECT_FALSE(twitter.Content.NumberOfItems);
    EXPECT_FALSE(twitter.Content.AutoScrollDurationInSeconds);
}

}  // namespace
}  // namespace lumora

/*
 * Checks the tables that tie enum members to their names and numbers, and the conversions built on
 * them. A typed suite runs the same uniqueness and round-trip checks over nine enums, and
 * hand-written cases then pin particular names and numbers, which a round trip alone cannot do.
 * The remaining tests cover input that matches no member: the general lookups return an empty
 * optional, while the purpose-built conversions fall back to a fixed member.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "foundation/EnumConversions.h"

namespace lumora {
namespace {

// An empty fixture, templated so that the suite can be instantiated once per enum; the test body
// sees the current enum as TypeParam.
template <typename E>
class EnumTableTest : public ::testing::Test {};

using PlayerEnums =
    ::testing::Types<MediaContentType, AnimationType, PushNotificationActionType, PanelCommandActionType,
                     ProtocolAuthenticationType, UnAuthorizedErrorCode, DeviceErrorCodeType, UpdateType, DecryptStatus>;
// Binds the type list to the fixture and has to come before the TYPED_TEST that uses it. An enum
// added to the list gets the table checks with no further code.
TYPED_TEST_SUITE(EnumTableTest, PlayerEnums);

// Uniqueness is what makes the reverse lookups well defined: if two members shared a number,
// EnumFromValue could return only one of them and the other would fail its round trip. The loop
// sees just what the table lists, so completeness is checked by size in a later test.
TYPED_TEST(EnumTableTest, NamesAndValuesAreUniqueAndConvertBothWays) {
    std::set<std::string_view> names;
    std::set<std::int32_t> values;
    for (const auto& member : EnumMemberList<TypeParam>()) {
        // insert reports false in second when the name is already in the set, so a duplicate is
        // reported under its own name.
        EXPECT_TRUE(names.insert(member.name).second) << member.name;
        EXPECT_TRUE(values.insert(static_cast<std::int32_t>(member.value)).second) << member.name;
        EXPECT_EQ(ToString(member.value), member.name);
        EXPECT_EQ(EnumFromName<TypeParam>(member.name), member.value);
        EXPECT_EQ(EnumFromValue<TypeParam>(static_cast<std::int32_t>(member.value)), member.value);
    }
}

// Holds a converted member beside its expectation in plain types, so that members of different
// enums can share one array.
struct MemberCase {
    std::string text;
    std::int32_t value;
    std::string expectedText;
    std::int32_t expectedValue;
};

// Runs both conversions while the array is being built; the comparison happens later in the loop,
// where the enum type is no longer known.
template <typename E>
MemberCase Member(E member, std::string expectedText, std::int32_t expectedValue) {
    return {ToString(member), static_cast<std::int32_t>(member), std::move(expectedText), expectedValue};
}

// The expected numbers are spelled out because reordering an enum would change name and number
// together and still pass the round trip. AnimationType::None, for example, must stay 3 and not
// become 0.
TEST(EnumConversionsTest, MembersCarryTheirWireNamesAndValues) {
    const MemberCase cases[] = {
        Member(MediaContentType::Advertisement, "Advertisement", 0),
        Member(MediaContentType::WidgetClock, "WidgetClock", 11),
        Member(MediaContentType::Powerpoint, "Powerpoint", 16),
        Member(MediaContentType::HDMI, "HDMI", 18),
        Member(AnimationType::None, "None", 3),
        Member(AnimationType::FadeIn, "FadeIn", 6),
        Member(PushNotificationActionType::PUSH_ID_CLIENT_DISABLE, "PUSH_ID_CLIENT_DISABLE", 5),
        Member(PushNotificationActionType::PUSH_ID_CLIENT_TURN_OFF_AUDIO, "PUSH_ID_CLIENT_TURN_OFF_AUDIO", 8),
        Member(PushNotificationActionType::PUSH_ID_CLIENT_TPA_UPDATE, "PUSH_ID_CLIENT_TPA_UPDATE", 33),
        Member(PanelCommandActionType::VIDEO_UNMUTE, "VIDEO_UNMUTE", 11),
        Member(ProtocolAuthenticationType::Protected, "Protected", 1),
        Member(UnAuthorizedErrorCode::DEVICE_INACTIVE, "DEVICE_INACTIVE", 2),
        Member(DeviceErrorCodeType::INTERNET_NOT_AVAILABLE, "INTERNET_NOT_AVAILABLE", 5),
        Member(UpdateType::DELETE_AND_UPDATE, "DELETE_AND_UPDATE", 0),
        Member(DecryptStatus::DECRYPTED, "DECRYPTED", 3),
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expectedText);
        // The member's text is added to the message because a bare number mismatch would not show
        // which row failed.
        EXPECT_EQ(c.value, c.expectedValue) << c.text;
    }
}

// Guards against members missing from a table, which a loop over that same table cannot notice.
TEST(EnumConversionsTest, EveryKindAndEveryCommandIsListed) {
    EXPECT_EQ(EnumMemberList<MediaContentType>().size(), 19u);
    // With 19 entries, unique numbers and each of 0 to 18 found, the table has no gap and nothing
    // outside that range.
    for (std::int32_t value = 0; value <= 18; ++value) EXPECT_TRUE(EnumFromValue<MediaContentType>(value)) << value;

    // The count of 30 agrees with numbers 1 to 33 less 3, 4 and 7, the gaps that the next test
    // expects to be refused.
    EXPECT_EQ(EnumMemberList<PushNotificationActionType>().size(), 30u);
    for (const auto& member : EnumMemberList<PushNotificationActionType>())
        EXPECT_TRUE(member.name.starts_with("PUSH_ID_CLIENT_")) << member.name;
}

// Numbers are refused both in gaps between members and beyond the ends of a range, so a cast from
// an unchecked integer is no substitute for EnumFromValue.
TEST(EnumConversionsTest, ValuesOutsideTheTablesAreRefused) {
    for (const std::int32_t unused : {0, 3, 4, 7, 34, -1})
        EXPECT_EQ(EnumFromValue<PushNotificationActionType>(unused), std::nullopt) << unused;
    for (const std::int32_t notACode : {200, 0, 1, 8})
        EXPECT_EQ(EnumFromValue<UnAuthorizedErrorCode>(notACode), std::nullopt) << notACode;
    EXPECT_EQ(EnumFromValue<DeviceErrorCodeType>(0), std::nullopt);
    EXPECT_EQ(EnumFromValue<DeviceErrorCodeType>(10), std::nullopt);
    EXPECT_EQ(EnumFromValue<PanelCommandActionType>(0), std::nullopt);
    EXPECT_EQ(EnumFromValue<PanelCommandActionType>(12), std::nullopt);
    // Name lookup is case-sensitive: "widgetclock" does not find WidgetClock.
    EXPECT_EQ(EnumFromName<MediaContentType>("widgetclock"), std::nullopt);
    EXPECT_EQ(EnumFromName<MediaContentType>(""), std::nullopt);
    // A number without a member is written as its decimal digits, so ToString still yields usable
    // text for a value that was cast in.
    EXPECT_EQ(ToString(static_cast<PushNotificationActionType>(4)), "4");
}

// NA stands for both a missing and an unknown number. It is distinct from AnimationType::None,
// which is a real member with the number 3; the first unknown number above FadeIn is 7.
TEST(EnumConversionsTest, MissingOrUnknownAnimationAndDecryptValuesAreNA) {
    EXPECT_EQ(AnimationTypeFromId(std::nullopt), AnimationType::NA);
    EXPECT_EQ(AnimationTypeFromId(3), AnimationType::None);
    EXPECT_EQ(AnimationTypeFromId(6), AnimationType::FadeIn);
    EXPECT_EQ(AnimationTypeFromId(7), AnimationType::NA);
    EXPECT_EQ(AnimationTypeFromId(-1), AnimationType::NA);

    EXPECT_EQ(DecryptStatusFromStored(std::nullopt), DecryptStatus::NA);
    EXPECT_EQ(DecryptStatusFromStored(2), DecryptStatus::DECRYPTING);
    // DECRYPTED is 3, so 4 is the first number past it.
    EXPECT_EQ(DecryptStatusFromStored(4), DecryptStatus::NA);
    EXPECT_EQ(DecryptStatusFromStored(-3), DecryptStatus::NA);
}

// Letter case is ignored but nothing else is: a leading space is not trimmed, so " WEATHER"
// becomes the clock. The HDMI kind is reached through "hdmi-in"; plain "HDMI" is not a known
// widget type and also becomes the clock.
TEST(EnumConversionsTest, WidgetTypeIsComparedUpperCasedAndDefaultsToClock) {
    const std::pair<std::string_view, MediaContentType> cases[] = {
        {"weather", MediaContentType::WidgetWeather},
        {"WEATHER", MediaContentType::WidgetWeather},
        {"Calendar", MediaContentType::WidgetCalendar},
        {"hdmi-in", MediaContentType::HDMI},
        {"advertisement", MediaContentType::Advertisement},
        {"CLOCK", MediaContentType::WidgetClock},
        {"HDMI", MediaContentType::WidgetClock},
        {" WEATHER", MediaContentType::WidgetClock},
        {"ticker", MediaContentType::WidgetClock},
        {"", MediaContentType::Advertisement},
    };
    // Quotes around the input make a leading space visible in the failure message.
    for (const auto& [widgetType, kind] : cases)
        EXPECT_EQ(MediaContentTypeFromWidgetType(widgetType), kind) << '"' << widgetType << '"';
}

// Unknown text becomes WebHTML, whereas a missing value becomes Advertisement, so callers must not
// turn a missing content type into text first. The match is on the whole word: "stream_url" gives
// Stream, but "STREAM" falls through to WebHTML.
TEST(EnumConversionsTest, ContentTypeIsComparedUpperCasedAndDefaultsToHtml) {
    const std::pair<std::optional<std::string_view>, MediaContentType> cases[] = {
        {"pdf", MediaContentType::PDF},
        {"Image", MediaContentType::Image},
        {"audio", MediaContentType::Audio},
        {"VIDEO", MediaContentType::Video},
        {"stream_url", MediaContentType::Stream},
        {"rss", MediaContentType::RSS},
        {"facebook", MediaContentType::Facebook},
        {"twitter", MediaContentType::Twitter},
        {"html", MediaContentType::WebHTML},
        {"url", MediaContentType::WebURL},
        {"doc", MediaContentType::Word},
        {"ppt", MediaContentType::Powerpoint},
        {"STREAM", MediaContentType::WebHTML},
        {"EXCEL", MediaContentType::WebHTML},
        {"FLASH", MediaContentType::WebHTML},
        {"", MediaContentType::WebHTML},
        {std::nullopt, MediaContentType::Advertisement},
    };
    // value_or supplies printable text for the row that has no value to dereference.
    for (const auto& [contentType, kind] : cases)
        EXPECT_EQ(MediaContentTypeFromContentType(contentType), kind) << contentType.value_or("(null)");
}

// Walks the whole table, so a newly added kind lands in the default branch and must have no widget
// type until it is given a case here.
TEST(EnumConversionsTest, OnlyWidgetAndPlaceholderKindsHaveAPlaybackWidgetType) {
    for (const auto& member : EnumMemberList<MediaContentType>()) {
        const auto widgetType = PlaybackWidgetType(member.value);
        switch (member.value) {
            // The clock is compared with its exact text because the reverse conversion defaults to
            // the clock: a misspelt type would convert back to WidgetClock and the round trip
            // would prove nothing.
            case MediaContentType::WidgetClock:
                EXPECT_EQ(widgetType, "CLOCK");
                break;
            case MediaContentType::WidgetCalendar:
            case MediaContentType::WidgetWeather:
            case MediaContentType::HDMI:
            case MediaContentType::Advertisement:
                // Must hold before the dereference below; on failure the test ends and the
                // remaining members are not visited.
                ASSERT_TRUE(widgetType) << member.name;
                EXPECT_EQ(MediaContentTypeFromWidgetType(*widgetType), member.value) << member.name;
                break;
            default:
                EXPECT_EQ(widgetType, std::nullopt) << member.name;
        }
    }
}

// Unlike the widget and content types, this text is not upper-cased first, so "delete_and_update"
// gives ONLY_UPDATE.
TEST(EnumConversionsTest, UpdateTypeMatchesMemberNamesExactlyAndDefaultsToOnlyUpdate) {
    EXPECT_EQ(UpdateTypeFromText(std::nullopt), UpdateType::ONLY_UPDATE);
    EXPECT_EQ(UpdateTypeFromText("DELETE_AND_UPDATE"), UpdateType::DELETE_AND_UPDATE);
    EXPECT_EQ(UpdateTypeFromText("ONLY_UPDATE"), UpdateType::ONLY_UPDATE);
    EXPECT_EQ(UpdateTypeFromText("delete_and_update"), UpdateType::ONLY_UPDATE);
    EXPECT_EQ(UpdateTypeFromText(""), UpdateType::ONLY_UPDATE);
}

}  // namespace
}  // namespace lumora

/*
 * Turns the server's texts and numbers, and stored numbers, into enum values, and media kinds back
 * into widget type texts. Unknown input does not fail: the conversions to enums each have a
 * fallback, and PlaybackWidgetType returns no value. Text kinds are looked up in small constant
 * tables through KindOfText.
 */
#include "foundation/EnumConversions.h"

#include <algorithm>

#include "foundation/LogHelper.h"
#include "foundation/TextCase.h"

namespace lumora {

namespace {

struct KindText {
    std::string_view text;
    MediaContentType kind;
};

// CLOCK has no row because the fallback for unknown texts is already WidgetClock. Texts must be
// upper case here, as the input is folded to upper case before the search.
constexpr KindText kWidgetKinds[] = {
    {"WEATHER", MediaContentType::WidgetWeather},
    {"CALENDAR", MediaContentType::WidgetCalendar},
    {"HDMI-IN", MediaContentType::HDMI},
    {"ADVERTISEMENT", MediaContentType::Advertisement},
};

constexpr KindText kContentKinds[] = {
    {"IMAGE", MediaContentType::Image},     {"AUDIO", MediaContentType::Audio},
    {"VIDEO", MediaContentType::Video},     {"STREAM_URL", MediaContentType::Stream},
    {"RSS", MediaContentType::RSS},         {"FACEBOOK", MediaContentType::Facebook},
    {"TWITTER", MediaContentType::Twitter}, {"PDF", MediaContentType::PDF},
    {"HTML", MediaContentType::WebHTML},    {"URL", MediaContentType::WebURL},
    {"DOC", MediaContentType::Word},        {"PPT", MediaContentType::Powerpoint},
};

// Searched by kind instead of text, so the clock needs its own row here.
constexpr KindText kPlaybackWidgetTypes[] = {
    {"CLOCK", MediaContentType::WidgetClock},           {"CALENDAR", MediaContentType::WidgetCalendar},
    {"WEATHER", MediaContentType::WidgetWeather},       {"HDMI-IN", MediaContentType::HDMI},
    {"ADVERTISEMENT", MediaContentType::Advertisement},
};

// Compares exactly; callers change the case first.
std::optional<MediaContentType> KindOfText(std::span<const KindText> table, std::string_view text) {
    const auto found = std::ranges::find(table, text, &KindText::text);
    if (found == table.end()) return std::nullopt;
    return found->kind;
}

}  // namespace

MediaContentType MediaContentTypeFromWidgetType(std::string_view widgetType) {
    // Empty text means an advertisement, while unknown text becomes a clock.
    if (widgetType.empty()) return MediaContentType::Advertisement;
    return KindOfText(kWidgetKinds, AsciiUpperCase(widgetType)).value_or(MediaContentType::WidgetClock);
}

MediaContentType MediaContentTypeFromContentType(std::optional<std::string_view> contentType) {
    // Only an absent type means an advertisement; an empty text matches no row and becomes
    // WebHTML.
    if (!contentType) return MediaContentType::Advertisement;
    return KindOfText(kContentKinds, AsciiUpperCase(*contentType)).value_or(MediaContentType::WebHTML);
}

std::optional<std::string> PlaybackWidgetType(MediaContentType kind) {
    const auto found = std::ranges::find(kPlaybackWidgetTypes, kind, &KindText::kind);
    if (found == std::end(kPlaybackWidgetTypes)) return std::nullopt;
    return std::string(found->text);
}

UpdateType UpdateTypeFromText(std::optional<std::string_view> updateType) {
    if (!updateType) return UpdateType::ONLY_UPDATE;
    // The text is passed on as received, without the case folding used for the media kinds.
    if (const auto member = EnumFromName<UpdateType>(*updateType)) return *member;
    LogHelper::LogMessage("Unknown updateType \"" + std::string(*updateType) + "\"; applied as ONLY_UPDATE");
    return UpdateType::ONLY_UPDATE;
}

AnimationType AnimationTypeFromId(std::optional<std::int32_t> animationId) {
    // An absent id is looked up as 0, and a number that matches no member becomes NA.
    return EnumFromValue<AnimationType>(animationId.value_or(0)).value_or(AnimationType::NA);
}

DecryptStatus DecryptStatusFromStored(std::optional<std::int32_t> storedValue) {
    return EnumFromValue<DecryptStatus>(storedValue.value_or(0)).value_or(DecryptStatus::NA);
}

}  // namespace lumora

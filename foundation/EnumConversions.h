/*
 * Converts the player's enumerations to and from member names and integer codes, and declares the
 * conversions from record texts and stored numbers. Each enumeration has a specialization of
 * detail::EnumMembers whose constant table pairs values with names; EnumMemberList exposes that
 * table as a span, and the generic lookups search it from front to back. The NamedEnum concept
 * admits only types with such a table, so a call for another type is rejected at compile time. A
 * member added to an enumeration needs a row here too, or the lookups treat it as unknown.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/Enumerations.h"

namespace lumora {

namespace detail {

// The name is a view, not a copy; it stays valid because the tables below fill it from string
// literals, which live for the whole program. A row built from a temporary string would dangle.
template <typename E>
struct EnumMember {
    E value;
    std::string_view name;
};

// Declared but left undefined, so EnumMembers<E>::list is ill-formed for a type without a
// specialization and NamedEnum is simply false for it. A default list here would make every type
// satisfy the concept.
template <typename E>
struct EnumMembers;

// A renamed enumerator stops its row from compiling, but the text beside it is a separate literal
// that has to be changed by hand. Row order does not affect a lookup, since values and names are
// unique within the table.
template <>
struct EnumMembers<MediaContentType> {
    using E = MediaContentType;
    static constexpr EnumMember<E> list[] = {
        {E::Advertisement, "Advertisement"},
        {E::Image, "Image"},
        {E::Audio, "Audio"},
        {E::Video, "Video"},
        {E::Stream, "Stream"},
        {E::RSS, "RSS"},
        {E::Facebook, "Facebook"},
        {E::Twitter, "Twitter"},
        {E::PDF, "PDF"},
        {E::WebHTML, "WebHTML"},
        {E::WebURL, "WebURL"},
        {E::WidgetClock, "WidgetClock"},
        {E::WidgetCalendar, "WidgetCalendar"},
        {E::WidgetWeather, "WidgetWeather"},
        {E::Word, "Word"},
        {E::Excel, "Excel"},
        {E::Powerpoint, "Powerpoint"},
        {E::Flash, "Flash"},
        {E::HDMI, "HDMI"},
    };
};

// NA (0) and None (3) keep separate rows although both mean no transition, so ToString tells them
// apart and EnumFromValue(3) gives None, not NA.
template <>
struct EnumMembers<AnimationType> {
    using E = AnimationType;
    static constexpr EnumMember<E> list[] = {
        {E::NA, "NA"},         {E::LeftToRight, "LeftToRight"}, {E::RightToLeft, "RightToLeft"},
        {E::None, "None"},     {E::TopToBottom, "TopToBottom"}, {E::BottomToTop, "BottomToTop"},
        {E::FadeIn, "FadeIn"},
    };
};

// The values 3, 4 and 7 belong to no member, so the range 1 to 33 has holes: EnumFromValue(7) is
// empty, while EnumFromValue(8) gives PUSH_ID_CLIENT_TURN_OFF_AUDIO. A plain range check would let
// the holes through.
template <>
struct EnumMembers<PushNotificationActionType> {
    using E = PushNotificationActionType;
    static constexpr EnumMember<E> list[] = {
        {E::PUSH_ID_CLIENT_DELETE_CONTENT, "PUSH_ID_CLIENT_DELETE_CONTENT"},
        {E::PUSH_ID_CLIENT_UPDATE_APP, "PUSH_ID_CLIENT_UPDATE_APP"},
        {E::PUSH_ID_CLIENT_DISABLE, "PUSH_ID_CLIENT_DISABLE"},
        {E::PUSH_ID_CLIENT_REMOVE, "PUSH_ID_CLIENT_REMOVE"},
        {E::PUSH_ID_CLIENT_TURN_OFF_AUDIO, "PUSH_ID_CLIENT_TURN_OFF_AUDIO"},
        {E::PUSH_ID_CLIENT_FETCH_SCHEDULE_AGAIN, "PUSH_ID_CLIENT_FETCH_SCHEDULE_AGAIN"},
        {E::PUSH_ID_CLIENT_REDOWNLOAD_CONFIG, "PUSH_ID_CLIENT_REDOWNLOAD_CONFIG"},
        {E::PUSH_ID_CLIENT_TURN_ON_AUDIO, "PUSH_ID_CLIENT_TURN_ON_AUDIO"},
        {E::PUSH_ID_CLIENT_ENABLE, "PUSH_ID_CLIENT_ENABLE"},
        {E::PUSH_ID_CLIENT_ALL_PANELS_OF_DEVICES_ON, "PUSH_ID_CLIENT_ALL_PANELS_OF_DEVICES_ON"},
        {E::PUSH_ID_CLIENT_ALL_PANELS_OF_DEVICES_OFF, "PUSH_ID_CLIENT_ALL_PANELS_OF_DEVICES_OFF"},
        {E::PUSH_ID_CLIENT_TURN_ON_ALL_PANEL_AUDIO, "PUSH_ID_CLIENT_TURN_ON_ALL_PANEL_AUDIO"},
        {E::PUSH_ID_CLIENT_TURN_OFF_ALL_PANEL_AUDIO, "PUSH_ID_CLIENT_TURN_OFF_ALL_PANEL_AUDIO"},
        {E::PUSH_ID_CLIENT_REBOOT, "PUSH_ID_CLIENT_REBOOT"},
        {E::PUSH_ID_CLIENT_INDIVIDUAL_PANELS_OF_DEVICES_ON, "PUSH_ID_CLIENT_INDIVIDUAL_PANELS_OF_DEVICES_ON"},
        {E::PUSH_ID_CLIENT_INDIVIDUAL_PANELS_OF_DEVICES_OFF, "PUSH_ID_CLIENT_INDIVIDUAL_PANELS_OF_DEVICES_OFF"},
        {E::PUSH_ID_CLIENT_TURN_ON_INDIVIDUAL_PANEL_AUDIO, "PUSH_ID_CLIENT_TURN_ON_INDIVIDUAL_PANEL_AUDIO"},
        {E::PUSH_ID_CLIENT_TURN_OFF_INDIVIDUAL_PANEL_AUDIO, "PUSH_ID_CLIENT_TURN_OFF_INDIVIDUAL_PANEL_AUDIO"},
        {E::PUSH_ID_CLIENT_UPDATE_YOUR_DEVICE_MODEL, "PUSH_ID_CLIENT_UPDATE_YOUR_DEVICE_MODEL"},
        {E::PUSH_ID_CLIENT_START_SENDING_DOWNLOAD_PROGRESS, "PUSH_ID_CLIENT_START_SENDING_DOWNLOAD_PROGRESS"},
        {E::PUSH_ID_CLIENT_STOP_SENDING_DOWNLOAD_PROGRESS, "PUSH_ID_CLIENT_STOP_SENDING_DOWNLOAD_PROGRESS"},
        {E::PUSH_ID_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS,
         "PUSH_ID_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS"},
        {E::PUSH_ID_CLIENT_STOP_SENDING_DEVICE_AND_PANEL_STATUS, "PUSH_ID_CLIENT_STOP_SENDING_DEVICE_AND_PANEL_STATUS"},
        {E::PUSH_ID_CLIENT_CUSTOMER_DEFAULT_IMAGE_UPLOADED, "PUSH_ID_CLIENT_CUSTOMER_DEFAULT_IMAGE_UPLOADED"},
        {E::PUSH_ID_CLIENT_SEND_A_SNAPSHOT_NOW, "PUSH_ID_CLIENT_SEND_A_SNAPSHOT_NOW"},
        {E::PUSH_ID_CLIENT_LOCAL_SERVER_HAS_DOWNLOADED_FILES, "PUSH_ID_CLIENT_LOCAL_SERVER_HAS_DOWNLOADED_FILES"},
        {E::PUSH_ID_CLIENT_REDOWNLOAD_CONTENT_ID, "PUSH_ID_CLIENT_REDOWNLOAD_CONTENT_ID"},
        {E::PUSH_ID_CLIENT_CUSTOMER_DEFAULT_IMAGE_LOCAL_SERVER_DOWNLOADED,
         "PUSH_ID_CLIENT_CUSTOMER_DEFAULT_IMAGE_LOCAL_SERVER_DOWNLOADED"},
        {E::PUSH_ID_CLIENT_UPLOAD_LOGS_NOW, "PUSH_ID_CLIENT_UPLOAD_LOGS_NOW"},
        {E::PUSH_ID_CLIENT_TPA_UPDATE, "PUSH_ID_CLIENT_TPA_UPDATE"},
    };
};

// The values run from 1 to 11 without a gap; 0 is no member, so a code left at zero is not
// mistaken for a power command.
template <>
struct EnumMembers<PanelCommandActionType> {
    using E = PanelCommandActionType;
    static constexpr EnumMember<E> list[] = {
        {E::POWER_ON, "POWER_ON"},       {E::POWER_OFF, "POWER_OFF"},       {E::POWER_STATUS, "POWER_STATUS"},
        {E::VOLUME_UP, "VOLUME_UP"},     {E::VOLUME_DOWN, "VOLUME_DOWN"},   {E::VOLUME_STATUS, "VOLUME_STATUS"},
        {E::MUTE_STATUS, "MUTE_STATUS"}, {E::AUDIO_MUTE, "AUDIO_MUTE"},     {E::AUDIO_UNMUTE, "AUDIO_UNMUTE"},
        {E::VIDEO_MUTE, "VIDEO_MUTE"},   {E::VIDEO_UNMUTE, "VIDEO_UNMUTE"},
    };
};

template <>
struct EnumMembers<ProtocolAuthenticationType> {
    using E = ProtocolAuthenticationType;
    static constexpr EnumMember<E> list[] = {
        {E::NonProtected, "NonProtected"},
        {E::Protected, "Protected"},
    };
};

// The codes start at 2, so EnumFromValue gives an empty optional for 0 or 1, which a caller has to
// handle apart from the refusals listed here.
template <>
struct EnumMembers<UnAuthorizedErrorCode> {
    using E = UnAuthorizedErrorCode;
    static constexpr EnumMember<E> list[] = {
        {E::DEVICE_INACTIVE, "DEVICE_INACTIVE"},       {E::DEVICE_DELETED, "DEVICE_DELETED"},
        {E::DEVICE_NOT_FOUND, "DEVICE_NOT_FOUND"},     {E::CUSTOMER_IS_INACTIVE, "CUSTOMER_IS_INACTIVE"},
        {E::CUSTOMER_NOT_FOUND, "CUSTOMER_NOT_FOUND"}, {E::CUSTOMER_DELETED, "CUSTOMER_DELETED"},
    };
};

// UNKNOWN_ERROR is an ordinary member with the value 1, not a fallback: EnumFromValue gives an
// empty optional for 0 or 10, not this member.
template <>
struct EnumMembers<DeviceErrorCodeType> {
    using E = DeviceErrorCodeType;
    static constexpr EnumMember<E> list[] = {
        {E::UNKNOWN_ERROR, "UNKNOWN_ERROR"},
        {E::API_500_ERROR_CODE, "API_500_ERROR_CODE"},
        {E::STORAGE_FULL, "STORAGE_FULL"},
        {E::OUT_OF_MEMORY, "OUT_OF_MEMORY"},
        {E::INTERNET_NOT_AVAILABLE, "INTERNET_NOT_AVAILABLE"},
        {E::PANEL_CONNECTIVITY, "PANEL_CONNECTIVITY"},
        {E::LOCAL_SERVER_CONNECTIVITY, "LOCAL_SERVER_CONNECTIVITY"},
        {E::USB_FILE_ENCRYPTION, "USB_FILE_ENCRYPTION"},
        {E::DOWNLOAD_FAILED, "DOWNLOAD_FAILED"},
    };
};

// These names double as wire texts, so rewording one changes what EnumFromName matches;
// "only_update" in lower case matches nothing.
template <>
struct EnumMembers<UpdateType> {
    using E = UpdateType;
    static constexpr EnumMember<E> list[] = {
        {E::DELETE_AND_UPDATE, "DELETE_AND_UPDATE"},
        {E::ONLY_UPDATE, "ONLY_UPDATE"},
    };
};

// "NA" also names a member of AnimationType. The two do not collide, because the template argument
// of a lookup picks a single table.
template <>
struct EnumMembers<DecryptStatus> {
    using E = DecryptStatus;
    static constexpr EnumMember<E> list[] = {
        {E::NA, "NA"},
        {E::NOT_DECRYPTED, "NOT_DECRYPTED"},
        {E::DECRYPTING, "DECRYPTING"},
        {E::DECRYPTED, "DECRYPTED"},
    };
};

}  // namespace detail

// One of the player's enumerations, with its table of member names.
template <typename E>
concept NamedEnum = requires {
    detail::EnumMembers<E>::list;
};

// The span points at a static constexpr array, so it can be returned by value and kept for as long
// as the program runs; no table is copied.
template <NamedEnum E>
constexpr std::span<const detail::EnumMember<E>> EnumMemberList() {
    return detail::EnumMembers<E>::list;
}

// The member name; a value that names no member gives its decimal text.
template <NamedEnum E>
std::string ToString(E value) {
    for (const auto& member : EnumMemberList<E>())
        if (member.value == value) return std::string(member.name);
    // Reached by a value cast from an integer that has no row: 7 as a PushNotificationActionType
    // gives "7". Such a text does not convert back, since EnumFromName looks at names alone.
    return std::to_string(static_cast<std::int32_t>(value));
}

// The member with exactly this name (case-sensitive), if any.
template <NamedEnum E>
constexpr std::optional<E> EnumFromName(std::string_view name) {
    const auto members = EnumMemberList<E>();
    // The projection makes the search compare whole names: "PDF" finds MediaContentType::PDF,
    // while "pdf" and an empty text find nothing.
    const auto found = std::ranges::find(members, name, &detail::EnumMember<E>::name);
    if (found == members.end()) return std::nullopt;
    return found->value;
}

// The member with this value, if any: for codes that arrive from outside.
template <NamedEnum E>
constexpr std::optional<E> EnumFromValue(std::int32_t value) {
    const auto members = EnumMemberList<E>();
    // The enumerations have a fixed std::int32_t underlying type, so casting a 32-bit number
    // without a member is still well defined. The table search then decides whether it names one,
    // and a value without a row never leaves this function.
    const auto found = std::ranges::find(members, static_cast<E>(value), &detail::EnumMember<E>::value);
    if (found == members.end()) return std::nullopt;
    return found->value;
}

// Kind of a playlist entry with a "widgetType": compared upper-cased; any text that names no other
// widget is a clock. An empty text names no widget and leaves the default kind, Advertisement.
MediaContentType MediaContentTypeFromWidgetType(std::string_view widgetType);

// Kind of a playlist entry from its content description's "contentType", compared upper-cased;
// an unknown text is HTML. No content description, or a null "contentType", gives Advertisement.
MediaContentType MediaContentTypeFromContentType(std::optional<std::string_view> contentType);

// The "widgetType" text of a proof-of-play row; none for kinds that are not widgets or placeholders.
std::optional<std::string> PlaybackWidgetType(MediaContentType kind);

// A package's "updateType": missing is ONLY_UPDATE; an unknown text is logged and counts as ONLY_UPDATE.
UpdateType UpdateTypeFromText(std::optional<std::string_view> updateType);

// An "entryAnimationId" or "exitAnimationId": missing or unknown ids give NA.
AnimationType AnimationTypeFromId(std::optional<std::int32_t> animationId);

// The stored "DEC_" setting of a content: absent or unknown values give NA.
DecryptStatus DecryptStatusFromStored(std::optional<std::int32_t> storedValue);

}  // namespace lumora

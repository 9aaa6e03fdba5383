/*
 * Turns a content kind's name into the widget type of a playback row; the yes/no check runs the
 * same lookup, so the two cannot disagree.
 */
#include "records/PlayBackWidgetType.h"

#include "foundation/EnumConversions.h"
#include "foundation/LumUtilityFiles.h"

namespace lumora::LumUtility {

std::optional<std::string> GetWidgetTypeForPlackBackReport(const std::optional<std::string>& contentType) {
    if (!contentType || IsBlankText(*contentType)) return std::nullopt;
    return PlaybackWidgetType(EnumFromName<MediaContentType>(*contentType).value_or(MediaContentType::Advertisement));
}

bool IsWidgetType(const std::optional<std::string>& contentType) {
    return GetWidgetTypeForPlackBackReport(contentType).has_value();
}

}  // namespace lumora::LumUtility

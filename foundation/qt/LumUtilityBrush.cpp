/*
 * Builds a solid Qt brush from the channels ParseHexColor reads, with alpha last, as QColor takes
 * it.
 */
#include "foundation/qt/LumUtilityBrush.h"

#include "foundation/LumUtilityColor.h"

namespace lumora::LumUtility {

std::optional<QBrush> GetSolidColorBrush(std::string_view hexColor) {
    const auto color = ParseHexColor(hexColor);
    if (!color) return std::nullopt;
    return QBrush(QColor(color->Red, color->Green, color->Blue, color->Alpha), Qt::SolidPattern);
}

}  // namespace lumora::LumUtility

/*
 * Converts a record's stored hue, in degrees, and its percentages to the fractions ColorValue
 * takes, and picks the name to show.
 */
#include "PlimoCore/Colors/ColorRecord.hpp"

#include "PlimoCore/Colors/WaddaColor.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

ColorValue ColorRecord::color() const {
    return ColorValue::fromHSB(static_cast<double>(hue) / 360.0, static_cast<double>(saturation) / 100.0,
                               static_cast<double>(brightness) / 100.0, static_cast<double>(alpha) / 100.0);
}

std::string colorName(const ColorRecord& color) {
    if (color.name) {
        const std::string_view trimmed = trimmingWhitespaceAndNewlines(*color.name);
        // A name of only white space counts as missing, so the name is derived from the colour.
        if (!trimmed.empty()) {
            return std::string(trimmed);
        }
    }
    return colorName(color.color());
}

}  // namespace plimo

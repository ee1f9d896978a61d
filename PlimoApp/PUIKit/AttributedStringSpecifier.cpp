/*
 * Turns a list of runs into one styled text: attributes() translates each run's settings, and
 * compose() appends the runs in list order and then lays the paragraph style over the result.
 */
#include "PlimoApp/PUIKit/AttributedStringSpecifier.hpp"

namespace plimo::app {

StyledText::Attributes AttributedStringSpecifier::attributes() const {
    StyledText::Attributes result;
    result.font = font;
    result.foregroundColor = color;
    result.kern = letterSpacing;
    // The framework's text has no "no underline" value: an absent underline is none.
    result.underlineStyle = underlineStyle;
    return result;
}

StyledText compose(std::span<const AttributedStringSpecifier> specifiers,
                   const std::optional<StyledText::ParagraphStyle>& paragraphStyle) {
    StyledText result;
    for (const AttributedStringSpecifier& specifier : specifiers) {
        result.append(specifier.string, specifier.attributes());
    }
    if (paragraphStyle && !result.empty()) {
        // Added last because the range needs the finished length. An empty text has no range to
        // cover and stays without the style.
        result.addAttribute(StyledText::Attribute::paragraphStyle, *paragraphStyle, {0, result.length()});
    }
    return result;
}

}  // namespace plimo::app

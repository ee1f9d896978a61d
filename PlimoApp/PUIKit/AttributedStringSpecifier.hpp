// One run of a styled label, listed instead of built by hand: its text, font,
// colour, optional letter spacing and underline. compose() joins a list of them
// into the framework's StyledText. Pure values; any thread.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo::app {

struct AttributedStringSpecifier {
    std::string string;
    StyledText::Font font;
    StyledText::Color color;
    // Extra space between letters in points; none keeps the font's own spacing.
    std::optional<double> letterSpacing;
    // None draws no underline.
    std::optional<StyledText::LineStyle> underlineStyle;

    // The attributes of this run: font and colour always, kern only when a letter
    // spacing is set (never kern 0), and the underline state on every run.
    StyledText::Attributes attributes() const;
};

// The runs joined in order with nothing between them; with a paragraph style, that
// style is added over the whole text afterwards, replacing no other attribute.
StyledText compose(std::span<const AttributedStringSpecifier> specifiers,
                   const std::optional<StyledText::ParagraphStyle>& paragraphStyle = std::nullopt);

}  // namespace plimo::app

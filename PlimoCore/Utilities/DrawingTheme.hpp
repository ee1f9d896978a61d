// The few colours, the code font and the four text-attribute sets with which the
// framework draws text of its own: text items, item backgrounds, and highlighted
// code listings (colour code snippets, CSS listings of styles), so that every
// listing shares one font and one set of colours. Internal to the framework: the
// application has its own theme.
//
// Each constant is made once, on first use by any thread, and never changes.
#pragma once

#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo {

const StyledText::Color& themeDarkTextColor();         // grey of white level 0.16
const StyledText::Color& themeMediumTextColor();       // grey of white level 0.6
const StyledText::Color& themeLightBackgroundColor();  // grey of white level 0.95
const StyledText::Color& themeAccentColor();           // 255, 97, 97

// "Menlo-Regular" at 11 points, set in fontconfig's monospace family where
// Menlo is not installed (the face resolved once, at first use).
const StyledText::Font& themeCodeFont();

// Each set holds exactly the code font and one foreground colour.
// Keywords: language keywords, the colour type that opens an expression, the
// declared names of style sheets and resources, CSS property names. Accent colour.
const StyledText::Attributes& codeKeywordAttributes();
// Punctuation, operators and other plain code text. Medium grey.
const StyledText::Attributes& codePunctuationAttributes();
// Argument labels, attribute names and declared type names. 43, 131, 159.
const StyledText::Attributes& codeIdentifierAttributes();
// Numbers and colour values, CSS property values. 0, 128, 0.
const StyledText::Attributes& codeValueAttributes();

}  // namespace plimo

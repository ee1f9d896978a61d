/*
 * Builds the fixed colours, the code font and the attribute sets for drawn text. Each accessor
 * keeps its value in a function-local static: the first caller builds it, other threads wait for
 * that, and the reference stays valid until the program ends. The attribute sets take their font
 * from themeCodeFont(), so the first request for a set also resolves the font if nothing has yet.
 */
#include "PlimoCore/Utilities/DrawingTheme.hpp"

#include "Platform/Fonts/FontLookup.hpp"

namespace plimo {

namespace {

constexpr double kFullOpacity = 1.0;

// Equal red, green and blue give a neutral grey, from 0 for black to 1 for white.
StyledText::Color grey(double whiteLevel) { return {whiteLevel, whiteLevel, whiteLevel, kFullOpacity}; }

StyledText::Font makeCodeFont() {
    constexpr double kPointSize = 11.0;
    StyledText::Font font;
    font.pointSize = kPointSize;
    // The names come from the face that was found, which need not be the one asked for.
    if (const std::optional<FontFace> face = resolveFont("Menlo-Regular")) {
        font.postScriptName = face->postScriptName;
        font.family = face->family;
    } else {
        // No font installed at all: leave the choice of a monospaced face to the
        // application's toolkit, which knows the generic family.
        font.family = "monospace";
    }
    return font;
}

StyledText::Attributes codeAttributes(const StyledText::Color& color) {
    StyledText::Attributes attributes;
    attributes.font = themeCodeFont();
    attributes.foregroundColor = color;
    return attributes;
}

}  // namespace

const StyledText::Color& themeDarkTextColor() {
    static const StyledText::Color color = grey(0.16);
    return color;
}

const StyledText::Color& themeMediumTextColor() {
    static const StyledText::Color color = grey(0.6);
    return color;
}

const StyledText::Color& themeLightBackgroundColor() {
    static const StyledText::Color color = grey(0.95);
    return color;
}

const StyledText::Color& themeAccentColor() {
    // Channels run from 0 to 1, so a byte value is divided by 255: 97 becomes about 0.38.
    static const StyledText::Color color{1.0, 97.0 / 255.0, 97.0 / 255.0, kFullOpacity};
    return color;
}

const StyledText::Font& themeCodeFont() {
    // The lookup runs once, so a font installed later is not picked up until the program restarts.
    static const StyledText::Font font = makeCodeFont();
    return font;
}

const StyledText::Attributes& codeKeywordAttributes() {
    static const StyledText::Attributes attributes = codeAttributes(themeAccentColor());
    return attributes;
}

const StyledText::Attributes& codePunctuationAttributes() {
    static const StyledText::Attributes attributes = codeAttributes(themeMediumTextColor());
    return attributes;
}

const StyledText::Attributes& codeIdentifierAttributes() {
    static const StyledText::Attributes attributes =
        codeAttributes({43.0 / 255.0, 131.0 / 255.0, 159.0 / 255.0, kFullOpacity});
    return attributes;
}

const StyledText::Attributes& codeValueAttributes() {
    static const StyledText::Attributes attributes = codeAttributes({0.0, 128.0 / 255.0, 0.0, kFullOpacity});
    return attributes;
}

}  // namespace plimo

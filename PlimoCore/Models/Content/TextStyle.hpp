// The text settings of a text-style asset, kept in its "text_style" meta entry as a
// dictionary of CSS-like values ("size": "1.5em", "color": "rgba(1, 0, 0, 1)"), and
// the styled-text attributes they give to a preview. Not the text style of a
// design-tool style (StyleAttributes::TextStyle), which has other fields and keys.
//
// Immutable value; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo {

class TextStyle {
public:
    // The entries of the "text_style" dictionary, of a text-style edit and of a font
    // source's style, in this order. Stored by raw value (see rawValue below).
    enum class Key {
        size,           // "size"
        lineHeight,     // "line_height"
        letterSpacing,  // "letter_spacing"
        alignment,      // "alignment"
        color,          // "color"
        decoration,     // "decoration"
        transform,      // "transform"
    };

    // No settings at all.
    TextStyle() = default;

    // Reads a "text_style" dictionary; never fails. "size", "line_height" and
    // "letter_spacing" take a text, or a number's text ("12", "1.5"; a Boolean reads
    // as 1 or 0); "alignment", "decoration" and "transform" take texts only; all are
    // trimmed and none when empty. "color" takes an rgba text on the unit scale or
    // else a hexadecimal colour; none when neither reads.
    static TextStyle fromDictionary(const nlohmann::json::object_t& dictionary);

    [[nodiscard]] const std::optional<ColorValue>& color() const { return color_; }
    [[nodiscard]] const std::optional<std::string>& size() const { return size_; }  // a CSS length text
    [[nodiscard]] const std::optional<std::string>& lineHeight() const { return lineHeight_; }
    // Words; "underline" and "strikethrough" take effect.
    [[nodiscard]] const std::optional<std::string>& decoration() const { return decoration_; }
    [[nodiscard]] const std::optional<std::string>& letterSpacing() const { return letterSpacing_; }
    // "uppercase" and "lowercase" take effect.
    [[nodiscard]] const std::optional<std::string>& transform() const { return transform_; }
    // Kept for the application; no effect on text attributes.
    [[nodiscard]] const std::optional<std::string>& align() const { return align_; }

    // The attributes the style gives to text:
    //   paragraph style  line spacing from lineHeight when it reads as a CSS length,
    //                    clipping at the line's end
    //   kern             letterSpacing when it reads as a CSS length, else absent
    //   colours          color as the foreground, underline and strikethrough colour
    //   lines            a single underline when decoration contains "underline", a
    //                    single strikethrough when it contains "strikethrough"
    // size, transform and align add nothing.
    [[nodiscard]] StyledText::Attributes textAttributes() const;

    // `text` in textAttributes() and `font`, upper-cased when transform is exactly
    // "uppercase", lower-cased when it is exactly "lowercase".
    [[nodiscard]] StyledText attributedString(std::string_view text, const StyledText::Font& font) const;

    bool operator==(const TextStyle&) const = default;

private:
    std::optional<ColorValue> color_;
    std::optional<std::string> size_;
    std::optional<std::string> lineHeight_;
    std::optional<std::string> decoration_;
    std::optional<std::string> letterSpacing_;
    std::optional<std::string> transform_;
    std::optional<std::string> align_;
};

std::string_view rawValue(TextStyle::Key key);
// The key whose raw value is exactly `rawValue`, or none.
std::optional<TextStyle::Key> textStyleKeyFromRawValue(std::string_view rawValue);

// The text style of an asset's "text_style" meta value: none unless the value is a
// dictionary (an empty dictionary is an empty style).
std::optional<TextStyle> textStyleFromMetaValue(const nlohmann::json& metaValue);

// A CSS length read as the text styles read it.
struct CSSLength {
    double value = 0;  // points; an "em" length already multiplied by 16
    std::string unit;  // "px" or "em"

    bool operator==(const CSSLength&) const = default;
};

// Reads `text` as a length: lower-cased, every character but the digits 0-9 and "."
// removed, the rest read as a 32-bit decimal number (a sign is removed like any
// other character, so "-2px" reads as 2). When the lower-cased text contains "em"
// (also "rem") the unit is "em" and the value is times 16, else the unit is "px".
// None for no text, when nothing readable is left ("abc", "1.2.3px"), or when the
// number is beyond the 32-bit range.
std::optional<CSSLength> cssLength(const std::optional<std::string>& text);

}  // namespace plimo

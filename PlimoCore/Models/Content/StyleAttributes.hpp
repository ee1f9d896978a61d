// The look of a design-tool layer style or text style kept as an asset: fill
// colours, borders, outer and inner shadows and, for a text style, its font and text
// settings. Read from the dictionary of the asset's "sketch_style_attributes" meta
// entry; shown in the inspector as short texts and as a syntax-coloured CSS listing.
//
// Border and shadow each have a comma-separated text form, which style edits store
// and these readers accept again.
//
// Every length and colour component read from a dictionary or a text passes through
// 32-bit precision before it is held as a double, so the text 0.1 is held as
// 0.10000000149011612 and written back in that form.
//
// Immutable values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo {

class StyleAttributes {
public:
    struct Border {
        double width = 0;                      // line width in points
        ColorValue color{0.0, 0.0, 0.0, 1.0};  // line colour
        std::string style;                     // the border style word, kept exactly as read

        // Reads "red,green,blue,alpha,style,width": exactly six fields, the colour
        // components on the unit scale. The style is taken untrimmed; each number is
        // trimmed and must read whole, else it counts as 0. None for any other count
        // of fields.
        static std::optional<Border> fromSerializedValue(std::string_view text);

        // The text fromSerializedValue reads: the colour's four components, the style
        // and the width joined by "," with no spaces, numbers in their shortest
        // round-trip form ("1.0", "0.30000001192092896", "nan", "inf").
        [[nodiscard]] std::string serializedValue() const;

        // "1.5px, solid #D8D8D8": the width with at most five fraction digits, the
        // style and the colour's CSS text.
        [[nodiscard]] std::string displayString() const;

        bool operator==(const Border&) const = default;
    };

    struct Shadow {
        double radius = 0;                     // blur radius in points
        double spread = 0;                     // spread in points
        ColorValue color{0.0, 0.0, 0.0, 1.0};  // shadow colour
        double offsetX = 0;                    // horizontal offset in points
        double offsetY = 0;                    // vertical offset in points

        // Reads "red,green,blue,alpha,offsetX,offsetY,radius[,spread]": seven or
        // eight fields, spread 0 with seven. Numbers read as for borders. None for
        // any other count of fields.
        static std::optional<Shadow> fromSerializedValue(std::string_view text);

        // Always eight fields: the colour's four components, offsetX, offsetY,
        // radius and spread, written as for borders.
        [[nodiscard]] std::string serializedValue() const;

        // "0, 2, 4, 0, rgba(0, 0, 0, 0.50)": offsetX, offsetY, radius and spread with
        // at most five fraction digits and no unit, then the colour's CSS text.
        [[nodiscard]] std::string displayString() const;

        bool operator==(const Shadow&) const = default;
    };

    // The font and text settings of a design-tool text style. Not the TextStyle of a
    // text-style asset, which has other fields and keys.
    struct TextStyle {
        std::string fontName;     // the font's own name, by which it is looked up
        std::string displayName;  // the font name shown to people
        std::string family;
        double size = 0;                        // points
        double lineHeight = 0;                  // points; 0 means not set
        std::optional<std::string> decoration;  // text decoration word
        std::int64_t weight = 0;                // font weight number
        double letterSpacing = 0;               // points
        std::optional<std::string> transform;   // text transform word

        // The text style of a style dictionary: none unless "font_name",
        // "font_family" and "font_display_name" each hold a text. "font_weight" reads
        // as an integer, "font_size", "line_height" and "letter_spacing" as numbers
        // (0 when absent or unreadable); "text_decoration" and "text_transform" take
        // a text or a number's text, trimmed, none when empty.
        static std::optional<TextStyle> fromSketchJSON(const nlohmann::json::object_t& dictionary);

        bool operator==(const TextStyle&) const = default;
    };

    StyleAttributes() = default;
    StyleAttributes(std::vector<ColorValue> colors, std::vector<Border> borders, std::vector<Shadow> shadows,
                    std::vector<Shadow> innerShadows, std::optional<TextStyle> textStyle);

    // Reads a style dictionary; never fails, leaving out what it cannot read:
    //   colors        "fills" (a list of texts), else "color" (one text); each an rgba
    //                 text on the unit scale or a hexadecimal colour, unreadable ones
    //                 skipped
    //   borders       "borders" (list), else "border" (one text), each a border text
    //   shadows       "shadows" (list), else "shadow" (one text), each a shadow text
    //   innerShadows  "inner_shadows", a list of shadow texts only
    //   textStyle     TextStyle::fromSketchJSON of the same dictionary
    // A list that holds anything but texts counts as absent; malformed entries are
    // skipped.
    static StyleAttributes fromSketchJSON(const nlohmann::json::object_t& dictionary);

    [[nodiscard]] const std::vector<ColorValue>& colors() const { return colors_; }
    [[nodiscard]] const std::vector<Border>& borders() const { return borders_; }
    [[nodiscard]] const std::vector<Shadow>& shadows() const { return shadows_; }
    [[nodiscard]] const std::vector<Shadow>& innerShadows() const { return innerShadows_; }
    [[nodiscard]] const std::optional<TextStyle>& textStyle() const { return textStyle_; }

    // The first entry of each list, or none when it is empty.
    [[nodiscard]] std::optional<ColorValue> firstColor() const;
    [[nodiscard]] std::optional<Border> firstBorder() const;
    [[nodiscard]] std::optional<Shadow> firstShadow() const;
    [[nodiscard]] std::optional<Shadow> firstInnerShadow() const;

    // The whole style as CSS declarations, one a line, each "attribute:value;" with
    // the attribute, the punctuation and the value in the code listing's keyword,
    // punctuation and value attributes; the line breaks carry no attributes and none
    // follows the last line. In order: font-family, font-size, letter-spacing,
    // line-height (when set) and transform (when present) of the text style; one
    // "color" (text style) or "background-color" (no text style) per fill; one
    // "border" per border; one "box-shadow" for all outer and then inner shadows.
    // An empty style gives an empty text.
    [[nodiscard]] StyledText cssString() const;

    bool operator==(const StyleAttributes&) const = default;

private:
    std::vector<ColorValue> colors_;
    std::vector<Border> borders_;
    std::vector<Shadow> shadows_;
    std::vector<Shadow> innerShadows_;
    std::optional<TextStyle> textStyle_;
};

// The attributes of an asset's "sketch_style_attributes" meta value: none unless the
// value is a dictionary. The asset keeps what this returns, so the dictionary is
// read once per asset object.
std::optional<StyleAttributes> styleAttributesFromMetaValue(const nlohmann::json& metaValue);

// A colour as the style texts store it: "rgba(1, 0.502, 0, 1)", each component on
// the unit scale with at most three fraction digits (taken at 32-bit precision).
// Any thread.
std::string rgbaString(const ColorValue& color);

// A colour of style data: an rgba text on the unit scale as rgbaString writes it,
// else a hexadecimal colour ("#F60", "FF6161"); none when neither reads. Any thread.
std::optional<ColorValue> colorFromStyleText(std::string_view text);

}  // namespace plimo

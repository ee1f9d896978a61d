/*
 * Reads a stored text-style or layer-style dictionary into colours, borders, shadows and an
 * optional text style, and writes them back as serialized text, display text or a CSS listing.
 * Reading first gathers the texts under a key, then parses each one and drops those that fail, so
 * one bad entry does not spoil the style. The serialized forms are comma-separated fields whose
 * positions must agree between fromSerializedValue() and serializedValue(). For CSS, the style is
 * first flattened into declarations, which cssString() then colours and joins.
 */
#include "PlimoCore/Models/Content/StyleAttributes.hpp"

#include <span>
#include <utility>

#include "PlimoCore/Colors/ColorFormat.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Utilities/DrawingTheme.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

namespace {

// A number field of a border or shadow text, read as a JSON text value reads:
// trimmed, whole, at 32-bit precision, 0 when unreadable.
double numberField(std::string_view field) {
    // Wrapping the field as a JSON text sends it through the same number reading as the
    // dictionary's own values.
    const nlohmann::json text(field);
    return JSON(text).cgFloatValue();
}

// The colour of the first four fields, components on the unit scale.
ColorValue colorFields(std::span<const std::string_view> fields) {
    // Indexes without a size check: callers must have counted the fields first, as both
    // fromSerializedValue() functions do.
    return ColorValue(numberField(fields[0]), numberField(fields[1]), numberField(fields[2]), numberField(fields[3]));
}

// The colour's four components, each in shortest round-trip form, joined by ",".
std::string colorFieldsText(const ColorValue& color) {
    const RGBComponents rgb = color.rgbComponents();
    // The order red, green, blue, alpha is the one colorFields() reads back.
    return formatShortest(rgb.red) + "," + formatShortest(rgb.green) + "," + formatShortest(rgb.blue) + "," +
           formatShortest(rgb.alpha);
}

// The texts under `plural` when it holds a list of texts only; else the one text
// under `singular` (when one is given); else none.
std::vector<std::string> textList(const nlohmann::json::object_t& dictionary, std::string_view plural,
                                  std::string_view singular) {
    if (const auto found = dictionary.find(std::string(plural)); found != dictionary.end()) {
        if (found->second.is_array()) {
            std::vector<std::string> texts;
            bool allTexts = true;
            for (const nlohmann::json& element : found->second) {
                if (!element.is_string()) {
                    // One element that is no text rejects the whole list, including the texts
                    // gathered so far, and the singular key is tried instead.
                    allTexts = false;
                    break;
                }
                texts.push_back(element.get<std::string>());
            }
            // An empty list also passes and is returned as it is, so an explicit empty "fills"
            // wins over a "color" beside it.
            if (allTexts) {
                return texts;
            }
        }
    }
    if (!singular.empty()) {
        if (const auto found = dictionary.find(std::string(singular));
            found != dictionary.end() && found->second.is_string()) {
            return {found->second.get<std::string>()};
        }
    }
    return {};
}

// Applies `read` to each text and keeps the successes in order. The result can be shorter than
// `texts`, so positions in the two need not match.
template <typename Value, typename Read>
std::vector<Value> readEach(const std::vector<std::string>& texts, Read read) {
    std::vector<Value> values;
    for (const std::string& text : texts) {
        if (std::optional<Value> value = read(text)) {
            values.push_back(std::move(*value));
        }
    }
    return values;
}

// A missing key gives a default JSON, which lets callers chain a reading without testing for the
// key.
JSON field(const nlohmann::json::object_t& dictionary, std::string_view key) {
    const auto found = dictionary.find(std::string(key));
    return found == dictionary.end() ? JSON() : JSON(found->second);
}

// A text, or a number's text, trimmed; none when that leaves nothing.
std::optional<std::string> trimmedText(const JSON& value) { return trimmedNonEmpty(value.string()); }

// Returns a copy, so it stays valid after the list is gone.
template <typename T>
std::optional<T> firstOf(const std::vector<T>& values) {
    if (values.empty()) {
        return std::nullopt;
    }
    return values.front();
}

// A CSS length of a box shadow: "0" for zero, else at most five fraction digits and "px".
std::string shadowCSS(const StyleAttributes::Shadow& shadow, bool inset) {
    std::string text = inset ? "inset " : "";
    text += cssFormat(shadow.offsetX) + " " + cssFormat(shadow.offsetY) + " " + cssFormat(shadow.radius);
    // An inset shadow gets four lengths, an outer one three: offsets 0 and 2 with radius 4 give "0
    // 2px 4px" before the colour.
    if (inset) {
        text += " " + cssFormat(shadow.spread);
    }
    return text + " " + shadow.color.cssRGB();
}

// The attribute is only a view, so it must name text that outlives the declaration, such as the
// literals used below; the value is owned.
struct Declaration {
    std::string_view attribute;
    std::string value;
};

// The order of the pushes is the order of the listing: text style, colours, borders, then shadows.
std::vector<Declaration> cssDeclarations(const StyleAttributes& style) {
    std::vector<Declaration> declarations;
    const std::optional<StyleAttributes::TextStyle>& textStyle = style.textStyle();
    if (textStyle) {
        declarations.push_back({"font-family", textStyle->family});
        declarations.push_back({"font-size", cssFormat(textStyle->size)});
        declarations.push_back({"letter-spacing", cssFormat(textStyle->letterSpacing)});
        // Zero means no line height of its own, so the declaration is left out; "line-height: 0"
        // would collapse the lines.
        if (textStyle->lineHeight != 0) {
            declarations.push_back({"line-height", cssFormat(textStyle->lineHeight)});
        }
        if (textStyle->transform) {
            // The stored style calls it "transform"; the listing keeps its word.
            declarations.push_back({"transform", *textStyle->transform});
        }
    }
    for (const ColorValue& color : style.colors()) {
        // With a text style the colours paint the glyphs, otherwise the layer's background. Each
        // colour gets its own declaration, so two fills give two lines.
        declarations.push_back({textStyle ? "color" : "background-color", color.cssRGB()});
    }
    for (const StyleAttributes::Border& border : style.borders()) {
        // The unit is appended here, so a zero width keeps its "px", unlike the lengths made by
        // cssFormat().
        declarations.push_back(
            {"border", formatShortest(border.width) + "px " + border.style + " " + border.color.cssRGB()});
    }
    // Outer and inner shadows share one list because CSS takes them as a single comma-separated
    // value; a second box-shadow declaration would override the first.
    std::vector<std::string> shadows;
    for (const StyleAttributes::Shadow& shadow : style.shadows()) {
        shadows.push_back(shadowCSS(shadow, false));
    }
    for (const StyleAttributes::Shadow& shadow : style.innerShadows()) {
        shadows.push_back(shadowCSS(shadow, true));
    }
    if (!shadows.empty()) {
        std::string value;
        for (const std::string& shadow : shadows) {
            // The empty value marks the first shadow, which gets no separator; this works because
            // a shadow's text is never empty.
            value += value.empty() ? shadow : ", " + shadow;
        }
        declarations.push_back({"box-shadow", std::move(value)});
    }
    return declarations;
}

}  // namespace

std::optional<StyleAttributes::Border> StyleAttributes::Border::fromSerializedValue(std::string_view text) {
    const std::vector<std::string_view> fields = split(text, ',');
    // The fields are four colour components, style and width: "1,0,0,1,solid,2" is an opaque red
    // solid border of width 2. Any other count gives none, while an unreadable number merely
    // becomes 0.
    if (fields.size() != 6) {
        return std::nullopt;
    }
    // The style is copied untrimmed, since the fields are views into `text`.
    return Border{.width = numberField(fields[5]), .color = colorFields(fields), .style = std::string(fields[4])};
}

// The style must not contain a comma: it would add a field, and fromSerializedValue() would refuse
// the text.
std::string StyleAttributes::Border::serializedValue() const {
    return colorFieldsText(color) + "," + style + "," + formatShortest(width);
}

std::string StyleAttributes::Border::displayString() const {
    return format(width, 0, 5) + "px, " + style + " " + color.cssRGB();
}

std::optional<StyleAttributes::Shadow> StyleAttributes::Shadow::fromSerializedValue(std::string_view text) {
    const std::vector<std::string_view> fields = split(text, ',');
    // Seven fields are the form without a spread. "0,0,0,0.5,0,2,4" gives half-transparent black,
    // offset 0 and 2, radius 4 and spread 0.
    if (fields.size() != 7 && fields.size() != 8) {
        return std::nullopt;
    }
    // Designated initializers must follow the member order of Shadow, which differs from the field
    // order of the text, hence the jumping indices.
    return Shadow{.radius = numberField(fields[6]),
                  .spread = fields.size() == 8 ? numberField(fields[7]) : 0.0,
                  .color = colorFields(fields),
                  .offsetX = numberField(fields[4]),
                  .offsetY = numberField(fields[5])};
}

// The spread is written even when it is 0, so a shadow read from seven fields comes back with
// eight.
std::string StyleAttributes::Shadow::serializedValue() const {
    return colorFieldsText(color) + "," + formatShortest(offsetX) + "," + formatShortest(offsetY) + "," +
           formatShortest(radius) + "," + formatShortest(spread);
}

std::string StyleAttributes::Shadow::displayString() const {
    return format(offsetX, 0, 5) + ", " + format(offsetY, 0, 5) + ", " + format(radius, 0, 5) + ", " +
           format(spread, 0, 5) + ", " + color.cssRGB();
}

std::optional<StyleAttributes::TextStyle> StyleAttributes::TextStyle::fromSketchJSON(
    const nlohmann::json::object_t& dictionary) {
    const JSON fontName = field(dictionary, "font_name");
    const JSON family = field(dictionary, "font_family");
    const JSON displayName = field(dictionary, "font_display_name");
    // The three names decide whether there is a text style at all; a number in place of a text
    // counts as missing. The remaining entries cannot make the reading fail.
    if (!fontName.stringPayload() || !family.stringPayload() || !displayName.stringPayload()) {
        return std::nullopt;
    }
    // A blank decoration or transform becomes none here, which keeps an empty "transform" out of
    // the CSS listing.
    return TextStyle{
        .fontName = *fontName.stringPayload(),
        .displayName = *displayName.stringPayload(),
        .family = *family.stringPayload(),
        .size = field(dictionary, "font_size").cgFloatValue(),
        .lineHeight = field(dictionary, "line_height").cgFloatValue(),
        .decoration = trimmedText(field(dictionary, "text_decoration")),
        .weight = field(dictionary, "font_weight").intValue(),
        .letterSpacing = field(dictionary, "letter_spacing").cgFloatValue(),
        .transform = trimmedText(field(dictionary, "text_transform")),
    };
}

StyleAttributes::StyleAttributes(std::vector<ColorValue> colors, std::vector<Border> borders,
                                 std::vector<Shadow> shadows, std::vector<Shadow> innerShadows,
                                 std::optional<TextStyle> textStyle)
    : colors_(std::move(colors)),
      borders_(std::move(borders)),
      shadows_(std::move(shadows)),
      innerShadows_(std::move(innerShadows)),
      textStyle_(std::move(textStyle)) {}

// Gives a style even when nothing could be read; its lists are then empty and its text style is
// none. The parts are read independently, so a dictionary without font names keeps its colours,
// borders and shadows.
StyleAttributes StyleAttributes::fromSketchJSON(const nlohmann::json::object_t& dictionary) {
    return StyleAttributes(readEach<ColorValue>(textList(dictionary, "fills", "color"), colorFromStyleText),
                           readEach<Border>(textList(dictionary, "borders", "border"), Border::fromSerializedValue),
                           readEach<Shadow>(textList(dictionary, "shadows", "shadow"), Shadow::fromSerializedValue),
                           readEach<Shadow>(textList(dictionary, "inner_shadows", ""), Shadow::fromSerializedValue),
                           TextStyle::fromSketchJSON(dictionary));
}

// These four give the first entry that could be read, not necessarily the first one stored: if the
// first of two fills is unreadable, the second is returned.
std::optional<ColorValue> StyleAttributes::firstColor() const { return firstOf(colors_); }
std::optional<StyleAttributes::Border> StyleAttributes::firstBorder() const { return firstOf(borders_); }
std::optional<StyleAttributes::Shadow> StyleAttributes::firstShadow() const { return firstOf(shadows_); }
std::optional<StyleAttributes::Shadow> StyleAttributes::firstInnerShadow() const { return firstOf(innerShadows_); }

StyledText StyleAttributes::cssString() const {
    StyledText listing;
    const std::vector<Declaration> declarations = cssDeclarations(*this);
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        // The line break goes before every declaration but the first, so the listing has no
        // trailing newline and a style without declarations gives an empty text.
        if (i > 0) {
            listing.append("\n");
        }
        listing.append(declarations[i].attribute, codeKeywordAttributes());
        listing.append(":", codePunctuationAttributes());
        listing.append(declarations[i].value, codeValueAttributes());
        listing.append(";", codePunctuationAttributes());
    }
    return listing;
}

std::optional<StyleAttributes> styleAttributesFromMetaValue(const nlohmann::json& metaValue) {
    // get_ptr gives null for a value of another type instead of throwing. An empty dictionary
    // still yields a style, unlike a value that is no dictionary.
    if (const nlohmann::json::object_t* dictionary = metaValue.get_ptr<const nlohmann::json::object_t*>()) {
        return StyleAttributes::fromSketchJSON(*dictionary);
    }
    return std::nullopt;
}

// Writes the components as rgbComponents() gives them, without scaling the colours to 255.
std::string rgbaString(const ColorValue& color) {
    const RGBComponents rgb = color.rgbComponents();
    return "rgba(" + format(rgb.red, 0, 3) + ", " + format(rgb.green, 0, 3) + ", " + format(rgb.blue, 0, 3) + ", " +
           format(rgb.alpha, 0, 3) + ")";
}

// The RGBA form is tried first and hex only when that fails. None means neither form matched, and
// readEach() then drops the entry.
std::optional<ColorValue> colorFromStyleText(std::string_view text) {
    if (std::optional<ColorValue> color = ColorValue::fromRGBA(text)) {
        return color;
    }
    return ColorValue::fromHex(text);
}

}  // namespace plimo

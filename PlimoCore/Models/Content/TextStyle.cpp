/*
 * Reads a dictionary of CSS-like values into a TextStyle and turns that style into styled-text
 * attributes. Reading converts just the colour; lengths and words are kept as trimmed text.
 * cssLength turns a kept length into a number each time textAttributes runs, so a text that does
 * not read as a length stays in the style and simply adds nothing to the attributes.
 * attributedString starts from textAttributes and adds the caller's font and the letter case.
 */
#include "PlimoCore/Models/Content/TextStyle.hpp"

#include <cmath>
#include <utility>

#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Models/Content/StyleAttributes.hpp"
#include "PlimoCore/Utilities/NumberParsing.hpp"
#include "PlimoCore/Utilities/RawValueTable.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

namespace {

using StyleKey = TextStyle::Key;
// Serves both directions, key to word and word to key, and valueFor takes its lookup word from
// here too. Changing a word therefore also changes which dictionary entry is read.
constexpr RawValueTable<StyleKey, 7> kStyleKeyNames({{
    {StyleKey::size, "size"},
    {StyleKey::lineHeight, "line_height"},
    {StyleKey::letterSpacing, "letter_spacing"},
    {StyleKey::alignment, "alignment"},
    {StyleKey::color, "color"},
    {StyleKey::decoration, "decoration"},
    {StyleKey::transform, "transform"},
}});

// The pointer leads into the caller's dictionary and is good only while that entry exists. Null
// means the key is absent; an entry holding JSON null still gives a pointer, so callers check the
// value's type as well.
const nlohmann::json* valueFor(const nlohmann::json::object_t& dictionary, TextStyle::Key key) {
    const auto found = dictionary.find(std::string(rawValue(key)));
    return found == dictionary.end() ? nullptr : &found->second;
}

// A length entry: a text, or a number's text.
std::optional<std::string> lengthText(const nlohmann::json::object_t& dictionary, TextStyle::Key key) {
    const nlohmann::json* value = valueFor(dictionary, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Goes through JSON instead of get_ref because the entry may be a number: 12 is kept as "12".
    return trimmedNonEmpty(JSON(*value).stringValue());
}

// A word entry: texts only.
std::optional<std::string> wordText(const nlohmann::json::object_t& dictionary, TextStyle::Key key) {
    const nlohmann::json* value = valueFor(dictionary, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    // The is_string test above has to come first, since get_ref throws when the value is of
    // another type.
    return trimmedNonEmpty(value->get_ref<const std::string&>());
}

std::optional<ColorValue> colorValue(const nlohmann::json::object_t& dictionary) {
    const nlohmann::json* value = valueFor(dictionary, TextStyle::Key::color);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    // The text is handed on untrimmed, unlike the length and word entries.
    return colorFromStyleText(value->get_ref<const std::string&>());
}

StyledText::Color styledColor(const ColorValue& color) {
    return {color.red(), color.green(), color.blue(), color.alpha()};
}

bool contains(const std::optional<std::string>& text, std::string_view word) {
    return text && text->find(word) != std::string::npos;
}

}  // namespace

std::string_view rawValue(TextStyle::Key key) { return kStyleKeyNames.rawValue(key); }

std::optional<TextStyle::Key> textStyleKeyFromRawValue(std::string_view rawValue) {
    return kStyleKeyNames.value(rawValue);
}

TextStyle TextStyle::fromDictionary(const nlohmann::json::object_t& dictionary) {
    TextStyle style;
    style.color_ = colorValue(dictionary);
    style.size_ = lengthText(dictionary, StyleKey::size);
    style.lineHeight_ = lengthText(dictionary, StyleKey::lineHeight);
    style.decoration_ = wordText(dictionary, StyleKey::decoration);
    style.letterSpacing_ = lengthText(dictionary, StyleKey::letterSpacing);
    style.transform_ = wordText(dictionary, StyleKey::transform);
    style.align_ = wordText(dictionary, StyleKey::alignment);
    return style;
}

StyledText::Attributes TextStyle::textAttributes() const {
    StyledText::Attributes attributes;

    StyledText::ParagraphStyle paragraph;
    // "1.5em" gives 24 points, while a bare "1.5" gives 1.5 points and not a multiple of the font
    // size. A text that does not read leaves the paragraph's own default spacing.
    if (const std::optional<CSSLength> lineSpacing = cssLength(lineHeight_)) {
        paragraph.lineSpacing = lineSpacing->value;
    }
    // Set outside the test above, so the result has a paragraph style even when the style holds no
    // settings.
    paragraph.lineBreakMode = StyledText::LineBreakMode::clipping;
    attributes.paragraphStyle = paragraph;

    if (const std::optional<CSSLength> kern = cssLength(letterSpacing_)) {
        attributes.kern = kern->value;
    }
    // The line colours are set whether or not the decoration asks for a line; without a colour the
    // three stay unset.
    if (color_) {
        const StyledText::Color color = styledColor(*color_);
        attributes.foregroundColor = color;
        attributes.underlineColor = color;
        attributes.strikethroughColor = color;
    }
    // Two separate searches within the text, so "underline strikethrough" draws both lines. Case
    // matters: "Underline" matches neither.
    if (contains(decoration_, "underline")) {
        attributes.underlineStyle = StyledText::LineStyle::single;
    }
    if (contains(decoration_, "strikethrough")) {
        attributes.strikethroughStyle = StyledText::LineStyle::single;
    }
    return attributes;
}

// The style's own size plays no part here. The caller must already have put it into the font, as
// resolveAssetFont does through assetFontSize.
StyledText TextStyle::attributedString(std::string_view text, const StyledText::Font& font) const {
    StyledText::Attributes attributes = textAttributes();
    attributes.font = font;
    // An absent transform compares unequal to a word, so it needs no test of its own and falls
    // through to the unchanged text.
    if (transform_ == "uppercase") {
        return StyledText(uppercased(text), attributes);
    }
    if (transform_ == "lowercase") {
        return StyledText(lowercased(text), attributes);
    }
    return StyledText(std::string(text), attributes);
}

// get_ptr gives null for a value that is not an object, where get_ref would throw, so a text, a
// list or JSON null ends as none.
std::optional<TextStyle> textStyleFromMetaValue(const nlohmann::json& metaValue) {
    if (const nlohmann::json::object_t* dictionary = metaValue.get_ptr<const nlohmann::json::object_t*>()) {
        return TextStyle::fromDictionary(*dictionary);
    }
    return std::nullopt;
}

std::optional<CSSLength> cssLength(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    // Lower-casing comes first so that "1.5EM" is recognised as an em length below: the number is
    // "1.5" and the result 1.5 * 16 = 24 with unit "em".
    const std::string lower = lowercased(*text);
    std::string number;
    for (const char c : lower) {
        if ((c >= '0' && c <= '9') || c == '.') {
            number += c;
        }
    }
    // Parsed at 32 bits and widened afterwards, so "0.1em" gives about 1.60000002, not exactly
    // 1.6. Tests should expect the rounded value.
    const std::optional<float> value = parseFloat(number);
    if (!value || !std::isfinite(*value)) {
        // Digits beyond the 32-bit range read as infinite: no length to lay text out with.
        return std::nullopt;
    }
    constexpr double kPointsPerEm = 16;
    // Searches the lower-cased text, since the filtered number has lost its letters. Any other
    // unit falls to "px" unscaled: "12pt" gives 12.
    if (lower.find("em") != std::string::npos) {
        return CSSLength{static_cast<double>(*value) * kPointsPerEm, "em"};
    }
    return CSSLength{static_cast<double>(*value), "px"};
}

}  // namespace plimo

/*
 * Turns a "font" dictionary into an immutable value and renders it for debugging. One key table
 * serves both directions, so the lookups in the dictionary and the public raw-value functions
 * agree on the names. Reading goes from the meta value to its dictionary, then through textFor()
 * for each entry, and ends in a description that owns copies of its texts.
 */
#include "PlimoCore/Models/Content/FontDescription.hpp"

#include <cstdio>
#include <utility>

#include "PlimoCore/Utilities/RawValueTable.hpp"

namespace plimo {

namespace {

using Key = FontDescription::Key;
// The size argument must match the number of rows; a new Key needs a row here as well, since every
// lookup by key goes through this table.
constexpr RawValueTable<Key, 6> kKeyNames({{
    {Key::family, "family"},
    {Key::variant, "variant"},
    {Key::displayName, "display_name"},
    {Key::fontName, "font_name"},
    {Key::source, "source"},
    {Key::type, "extension"},
}});

// The result points into `dictionary` and is valid only while that lives unchanged. A missing key
// and a value of another type both give null, so callers cannot tell them apart.
const std::string* textFor(const nlohmann::json::object_t& dictionary, FontDescription::Key key) {
    const auto found = dictionary.find(std::string(rawValue(key)));
    if (found == dictionary.end()) {
        return nullptr;
    }
    return found->second.get_ptr<const std::string*>();
}

std::optional<std::string> optionalText(const nlohmann::json::object_t& dictionary, FontDescription::Key key) {
    if (const std::string* text = textFor(dictionary, key)) {
        return *text;
    }
    return std::nullopt;
}

// `text` in double quotes with quotes, backslashes and control characters escaped,
// as a debug text shows a string, so the end of the value cannot be mistaken.
std::string debugQuoted(std::string_view text) {
    std::string result = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': result += "\\\""; break;
        case '\\': result += "\\\\"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        default:
            // Plain char may be signed, and bytes from 0x80 up would then be negative and pass as
            // control characters. The cast keeps UTF-8 bytes out of this branch.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[12];
                std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
                result += escaped;
            } else {
                result += c;
            }
        }
    }
    return result + "\"";
}

}  // namespace

// Stores the texts unchecked. The last three parameters are all plain strings, so swapped
// arguments still compile.
FontDescription::FontDescription(std::string family, std::optional<std::string> variant,
                                 std::optional<std::string> source, std::string fontName, std::string type,
                                 std::string displayName)
    : family_(std::move(family)),
      variant_(std::move(variant)),
      source_(std::move(source)),
      fontName_(std::move(fontName)),
      type_(std::move(type)),
      displayName_(std::move(displayName)) {}

std::optional<FontDescription> FontDescription::fromDictionary(const nlohmann::json::object_t& dictionary) {
    const std::string* family = textFor(dictionary, Key::family);
    const std::string* fontName = textFor(dictionary, Key::fontName);
    const std::string* displayName = textFor(dictionary, Key::displayName);
    const std::string* type = textFor(dictionary, Key::type);
    // Only null is refused; an empty text counts as present.
    if (family == nullptr || fontName == nullptr || displayName == nullptr || type == nullptr) {
        return std::nullopt;
    }
    return FontDescription(*family, optionalText(dictionary, Key::variant), optionalText(dictionary, Key::source),
                           *fontName, *type, *displayName);
}

// A variant that is present but empty is returned empty; "Regular" stands in only for an absent
// one.
std::string FontDescription::variantName() const { return variant_.value_or("Regular"); }

std::string FontDescription::debugDescription() const {
    // The wrapper keeps a variant named nil, shown as Optional("nil"), apart from no variant.
    const std::string variant = variant_ ? "Optional(" + debugQuoted(*variant_) + ")" : "nil";
    return "<FontDescription family: " + family_ + " variation: " + variant + " >";
}

std::string_view rawValue(FontDescription::Key key) { return kKeyNames.rawValue(key); }

std::optional<FontDescription::Key> fontDescriptionKeyFromRawValue(std::string_view rawValue) {
    return kKeyNames.value(rawValue);
}

std::optional<FontDescription> fontDescriptionFromMetaValue(const nlohmann::json& metaValue) {
    if (const nlohmann::json::object_t* dictionary = metaValue.get_ptr<const nlohmann::json::object_t*>()) {
        return FontDescription::fromDictionary(*dictionary);
    }
    return std::nullopt;
}

}  // namespace plimo

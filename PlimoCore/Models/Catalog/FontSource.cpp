/*
 * Turns a chosen font face into the nested JSON dictionary that describes it. The constructor
 * copies the names it needs, so the family and variant may go away afterwards, and meta() builds a
 * new dictionary on each call.
 */
#include "PlimoCore/Models/Catalog/FontSource.hpp"

#include <utility>

#include "PlimoCore/Models/Catalog/AssetMeta.hpp"
#include "PlimoCore/Models/Content/FontDescription.hpp"

namespace plimo {

FontSource::FontSource(const FontFamily& family, const FontVariant& variant, std::optional<Style> style)
    : source_(family.source), fontName_(variant.fontName), family_(family.name), style_(std::move(style)) {}

nlohmann::json::object_t FontSource::meta() const {
    using Key = FontDescription::Key;
    nlohmann::json::object_t font;
    font[std::string(rawValue(Key::family))] = family_;
    font[std::string(rawValue(Key::fontName))] = fontName_;
    font[std::string(rawValue(Key::source))] = source_;
    nlohmann::json::object_t meta;
    // `font` is moved from here, so its entries must all be set before this line.
    meta[std::string(rawValue(AssetMeta::Key::font))] = std::move(font);
    if (style_) {
        nlohmann::json::object_t values;
        for (const auto& [key, value] : *style_) {
            values[std::string(rawValue(key))] = value;
        }
        meta[std::string(rawValue(AssetMeta::Key::textStyle))] = std::move(values);
    }
    return meta;
}

}  // namespace plimo

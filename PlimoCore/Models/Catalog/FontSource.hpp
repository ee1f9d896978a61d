// One face chosen in the font panel, as asset creation and font replacement send
// it to the cloud service: the family's source and name, the face's font name and,
// optionally, text-style values to keep with the font. Plain value; any thread.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "PlimoCore/Models/Catalog/AssetSource.hpp"
#include "PlimoCore/Models/Catalog/FontFamily.hpp"
#include "PlimoCore/Models/Content/TextStyle.hpp"

namespace plimo {

class FontSource : public AssetSource {
public:
    using Style = std::map<TextStyle::Key, nlohmann::json>;

    // The face `variant` of `family`: source and family name from the family, the
    // font name from the variant (its display name is not kept).
    FontSource(const FontFamily& family, const FontVariant& variant, std::optional<Style> style = std::nullopt);

    std::string source() const override { return source_; }
    // {"font": {"family", "font_name", "source"}}, and with a style also
    // "text_style": each value under its key's raw name, unchanged (an empty style
    // gives an empty dictionary).
    nlohmann::json::object_t meta() const override;

    const std::string& fontName() const { return fontName_; }
    const std::string& family() const { return family_; }
    const std::optional<Style>& style() const { return style_; }

private:
    std::string source_;
    std::string fontName_;
    std::string family_;
    std::optional<Style> style_;
};

}  // namespace plimo

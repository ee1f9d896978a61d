// The font of a text-style asset, kept in its "font" meta entry: the family and
// variant shown to people, the name under which the font is looked up, where it
// comes from and the extension of its font file.
//
// Immutable value; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace plimo {

class FontDescription {
public:
    // The entries of the "font" dictionary, in this order. Stored by raw value.
    enum class Key {
        family,       // "family"
        variant,      // "variant"
        displayName,  // "display_name"
        fontName,     // "font_name"
        source,       // "source"
        type,         // "extension"
    };

    FontDescription(std::string family, std::optional<std::string> variant, std::optional<std::string> source,
                    std::string fontName, std::string type, std::string displayName);

    // Reads a "font" dictionary: "family", "font_name", "display_name" and
    // "extension" must each hold a text, else none; "variant" and "source" are taken
    // when they hold a text. Nothing is trimmed.
    static std::optional<FontDescription> fromDictionary(const nlohmann::json::object_t& dictionary);

    [[nodiscard]] const std::string& family() const { return family_; }
    // The variant (style) name within the family.
    [[nodiscard]] const std::optional<std::string>& variant() const { return variant_; }
    // The font source it comes from, by name.
    [[nodiscard]] const std::optional<std::string>& source() const { return source_; }
    // The font's PostScript name, by which it is looked up; never a substitute.
    [[nodiscard]] const std::string& fontName() const { return fontName_; }
    // The font file's extension.
    [[nodiscard]] const std::string& type() const { return type_; }
    [[nodiscard]] const std::string& displayName() const { return displayName_; }

    // The variant, or "Regular" when there is none.
    [[nodiscard]] std::string variantName() const;

    // Whether an installed font has exactly the PostScript name fontName(), wherever
    // it was installed from; never a substitute (defined in FontInstallation.cpp).
    [[nodiscard]] bool isInstalled() const;
    // Whether a file is at the path where installFontFile() puts this font (see
    // installedFontPath), whether or not fontconfig reports the font yet. Reading it
    // creates the application's font folder when missing; false when the folder
    // cannot be made or the name cannot name a file there (defined in
    // FontInstallation.cpp).
    [[nodiscard]] bool installedByPlimo() const;

    // `<FontDescription family: Inter variation: Optional("Bold") >`, with `nil` in
    // place of Optional(...) when there is no variant.
    [[nodiscard]] std::string debugDescription() const;

    bool operator==(const FontDescription&) const = default;

private:
    std::string family_;
    std::optional<std::string> variant_;
    std::optional<std::string> source_;
    std::string fontName_;
    std::string type_;
    std::string displayName_;
};

std::string_view rawValue(FontDescription::Key key);
// The key whose raw value is exactly `rawValue`, or none.
std::optional<FontDescription::Key> fontDescriptionKeyFromRawValue(std::string_view rawValue);

// The font of an asset's "font" meta value: none unless the value is a dictionary
// that fromDictionary reads.
std::optional<FontDescription> fontDescriptionFromMetaValue(const nlohmann::json& metaValue);

}  // namespace plimo

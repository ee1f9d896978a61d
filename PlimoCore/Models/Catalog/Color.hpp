// One colour of an asset, kept in the HSB model: hue in degrees, saturation,
// brightness and alpha in percent, each at 32-bit precision, the numbers the cloud
// service exchanges. A colour asset carries one; other assets may carry the colours
// the service found in them. Stored as entity "Color"; not synced by itself, it
// travels in its asset's JSON and is deleted with its asset.
//
// The text formats and code snippets are functions of the colour's value
// (ColorRecord); the members here hand them record() and keep the one rule that
// needs the store: a colour without a usable name stores the thesaurus name it is
// given the first time a name is asked for.
//
// Lives on its context's queue.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Store/ManagedObject.hpp"
#include "PlimoCore/Colors/ColorCode.hpp"
#include "PlimoCore/Colors/ColorFormat.hpp"
#include "PlimoCore/Colors/ColorRecord.hpp"
#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo {

class Asset;
class Pasteboard;
struct ColorDictionary;

class Color : public ManagedObject {
public:
    static constexpr std::string_view entityName = "Color";
    using Format = ColorFormat;

    std::optional<std::string> name() const { return optionalString("name"); }
    void setName(const std::optional<std::string>& name) { setValue("name", name ? Value(*name) : Value()); }
    float hue() const { return static_cast<float>(real("hue")); }  // degrees, 0...360
    void setHue(float hue) { setValue("hue", hue); }
    float saturation() const { return static_cast<float>(real("saturation")); }  // percent
    void setSaturation(float value) { setValue("saturation", value); }
    float brightness() const { return static_cast<float>(real("brightness")); }  // percent
    void setBrightness(float value) { setValue("brightness", value); }
    float alpha() const { return static_cast<float>(real("alpha")); }  // percent; 100 is opaque
    void setAlpha(float value) { setValue("alpha", value); }
    // Sent by and back to the service; nothing here interprets it.
    std::optional<double> coverage() const { return optionalReal("coverage"); }
    void setCoverage(std::optional<double> value) { setValue("coverage", value ? Value(*value) : Value()); }
    std::shared_ptr<Asset> asset() const;
    void setAsset(const std::shared_ptr<Asset>& asset);

    // The stored value with the owning asset's type and name, as the colour texts
    // take it.
    ColorRecord record() const;

    // The colour of the stored values (hue / 360, the others / 100). There is no
    // colour management, so the colour shown on screen is the same one.
    ColorValue color() const { return record().color(); }

    // The stored name trimmed of white space and line breaks when that is not empty
    // (the stored text is left as it is); otherwise the thesaurus name of color(),
    // which is stored in `name` (a change of the object, saved with its context).
    std::string colorName();

    // The content hash of the stored values, which is also the file hash of a colour
    // asset: the lower-case hexadecimal SHA-1 of hue, saturation, brightness and alpha,
    // each with one to five fraction digits, joined by "_" ("120.0_100.0_100.0_100.0").
    std::string fileHash() const;

    // Stores `color`'s hue (times 360), saturation, brightness and alpha (times 100),
    // and its thesaurus name, replacing the old one; then sets the owning asset's
    // fileHash to this colour's hash.
    void update(const ColorValue& color);
    // Applies one dictionary of the service's "colors" list: "name" when it is a text,
    // else no name; "hue", "saturation", "brightness" and "alpha" as 32-bit numbers
    // (0 when absent or unreadable); "coverage" as a number (0 when absent). Never
    // fails; the asset's fileHash is left alone (the service sends it with the asset).
    void update(const nlohmann::json& dictionary);
    // The same for a dictionary already decoded.
    void applyDictionary(const ColorDictionary& dictionary);
    // The colour as the service expects it: six texts, "name" ("" for none), the four
    // components as fileHash() writes them, and "coverage" ("0.25", "" for none).
    nlohmann::json jsonValue() const;

    // --- Texts and code (forwarded to the colour texts with record()).

    std::string string(Format format) const { return colorString(record(), format); }
    using ManagedObject::string;
    std::string componentString(Format format) const { return plimo::componentString(record(), format); }
    std::string displayString() const { return plimo::displayString(record()); }
    // Clears `pasteboard` and writes string(format) as plain text; false when refused.
    bool copyToPasteboard(Format format, Pasteboard& pasteboard) const;
    std::optional<std::string> codeName() const { return plimo::codeName(record()); }
    // May store the thesaurus name first (see colorName()).
    std::string variableName(CodeLanguage language);
    StyledText colorCodeForLanguage(CodeLanguage language, CodeOptions options);
    // The code of all `colors` in one block; may store their thesaurus names.
    static StyledText snippetForColors(std::span<const std::shared_ptr<Color>> colors, CodeLanguage language);

private:
    // The record after storing the thesaurus name when the code would use it.
    ColorRecord namedRecord();
};

// The content hash that Color::fileHash() gives after Color::update(color): lets
// import know a colour asset's file hash before any entity exists.
std::string colorFileHash(const ColorValue& color);

}  // namespace plimo

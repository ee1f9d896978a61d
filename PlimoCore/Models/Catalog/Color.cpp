/*
 * Converts a colour between the fractions of ColorValue, the stored degrees and percents, and the
 * texts used for hashing and for the service. Both hash functions and jsonValue() format
 * components through one helper, so the hashed and the sent numbers agree. Updating from a
 * ColorValue also renames the colour and refreshes the owning asset's hash, while applying a
 * dictionary touches the colour alone. Code generation works on ColorRecord copies, taken after a
 * missing name has been filled in.
 */
#include "PlimoCore/Models/Catalog/Color.hpp"

#include <vector>

#include "Platform/Crypto/Digest.hpp"
#include "PlimoCore/Colors/WaddaColor.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/AssetRecord.hpp"
#include "PlimoCore/Utilities/Number.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

// The service compares these texts, so one to five fraction digits, rounded half to
// even at 32-bit precision, and nothing else: 100 gives "100.0", 33.333332 "33.33333".
std::string componentText(float value) { return format(value, 1, 5); }

// The order of the components and the "_" between them are part of the hash: changing either gives
// the same colour a different file hash.
std::string contentHash(float hue, float saturation, float brightness, float alpha) {
    const std::string text = componentText(hue) + "_" + componentText(saturation) + "_" + componentText(brightness) +
                             "_" + componentText(alpha);
    return hexString(sha1(text));
}

struct StoredComponents {
    float hue;
    float saturation;
    float brightness;
    float alpha;
};

// The four numbers that update() stores for `color`.
StoredComponents storedComponents(const ColorValue& color) {
    const HSBComponents hsb = color.hsbComponents();
    // The scaling runs in double and is narrowed once at the end: hue 0.5 is stored as 180,
    // saturation 0.25 as 25.
    return {static_cast<float>(hsb.hue * 360.0), static_cast<float>(hsb.saturation * 100.0),
            static_cast<float>(hsb.brightness * 100.0), static_cast<float>(hsb.alpha * 100.0)};
}

}  // namespace

// Goes through the same narrowing to float as update(), since hashing the unrounded doubles could
// differ in the fifth fraction digit.
std::string colorFileHash(const ColorValue& color) {
    const StoredComponents stored = storedComponents(color);
    return contentHash(stored.hue, stored.saturation, stored.brightness, stored.alpha);
}

std::shared_ptr<Asset> Color::asset() const { return object<Asset>("asset"); }

void Color::setAsset(const std::shared_ptr<Asset>& asset) { setObject("asset", asset); }

ColorRecord Color::record() const {
    ColorRecord record;
    record.hue = hue();
    record.saturation = saturation();
    record.brightness = brightness();
    record.alpha = alpha();
    record.name = name();
    // A colour without an asset leaves the record's owner unset.
    if (const auto owner = asset()) {
        record.asset = ColorOwner{owner->type(), owner->name()};
    }
    return record;
}

std::string Color::colorName() {
    const std::optional<std::string> stored = name();
    if (stored) {
        const std::string_view trimmed = trimmingWhitespaceAndNewlines(*stored);
        if (!trimmed.empty()) {
            return std::string(trimmed);
        }
    }
    // The qualifier is needed: inside the class a plain colorName would find this member, not the
    // thesaurus function.
    std::string thesaurusName = plimo::colorName(color());
    setName(thesaurusName);
    return thesaurusName;
}

std::string Color::fileHash() const { return contentHash(hue(), saturation(), brightness(), alpha()); }

void Color::update(const ColorValue& color) {
    const StoredComponents stored = storedComponents(color);
    setHue(stored.hue);
    setSaturation(stored.saturation);
    setBrightness(stored.brightness);
    setAlpha(stored.alpha);
    setName(plimo::colorName(color));
    // Must follow the four setters, because fileHash() reads the stored components. Coverage is
    // not part of the hash and keeps its old value here.
    if (const auto owner = asset()) {
        owner->setFileHash(fileHash());
    }
}

void Color::update(const nlohmann::json& dictionary) { applyDictionary(decodeColorDictionary(JSON(dictionary))); }

void Color::applyDictionary(const ColorDictionary& dictionary) {
    // A dictionary without a text name clears the stored one, so the next colorName() call picks a
    // thesaurus name.
    setName(dictionary.name);
    setHue(dictionary.hue);
    setSaturation(dictionary.saturation);
    setBrightness(dictionary.brightness);
    setAlpha(dictionary.alpha);
    setCoverage(dictionary.coverage);
}

nlohmann::json Color::jsonValue() const {
    // Tells a coverage never set, sent as "", from a stored 0, which is sent as a number's text.
    const std::optional<double> stored = coverage();
    return {
        {"name", name().value_or("")},
        {"hue", componentText(hue())},
        {"saturation", componentText(saturation())},
        {"brightness", componentText(brightness())},
        {"alpha", componentText(alpha())},
        {"coverage", stored ? Number::real(*stored).stringValue() : std::string()},
    };
}

bool Color::copyToPasteboard(Format format, Pasteboard& pasteboard) const {
    return plimo::copyToPasteboard(record(), format, pasteboard);
}

ColorRecord Color::namedRecord() {
    if (!plimo::codeName(record())) {
        (void)colorName();  // the code is named after the thesaurus name, which is kept from now on
    }
    // Built afresh, because the record tested above was a copy made before colorName() could store
    // a name.
    return record();
}

std::string Color::variableName(CodeLanguage language) { return plimo::variableName(namedRecord(), language); }

StyledText Color::colorCodeForLanguage(CodeLanguage language, CodeOptions options) {
    return plimo::colorCodeForLanguage(namedRecord(), language, options);
}

StyledText Color::snippetForColors(std::span<const std::shared_ptr<Color>> colors, CodeLanguage language) {
    std::vector<ColorRecord> records;
    records.reserve(colors.size());
    for (const auto& color : colors) {
        // Each pointer is dereferenced unchecked, so `colors` must hold no null. The records keep
        // the order of `colors`.
        records.push_back(color->namedRecord());
    }
    return plimo::snippetForColors(records, language);
}

}  // namespace plimo

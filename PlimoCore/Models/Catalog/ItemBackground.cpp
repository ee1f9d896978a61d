/*
 * Turns an item's stored background word into what is painted behind it, and tells whether the
 * placed asset allows the user to pick one. The two fixed words are matched exactly and before the
 * hex parser sees the text.
 */
#include "PlimoCore/Models/Catalog/ItemBackground.hpp"

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Utilities/DrawingTheme.hpp"

namespace plimo {

ItemBackground ItemBackground::fromStoredValue(const std::optional<std::string>& backgroundColor) {
    const ColorValue white(1, 1, 1, 1);
    if (backgroundColor == "checkered") {
        return {std::string(checkeredPattern), white};
    }
    if (backgroundColor == "clear") {
        return {std::nullopt, white};
    }
    // A word that does not parse as a hex colour falls out of both tests to the theme grey below,
    // just as no value does.
    if (backgroundColor) {
        if (const std::optional<ColorValue> color = ColorValue::fromHex(*backgroundColor)) {
            return {std::nullopt, *color};
        }
    }
    const StyledText::Color& grey = themeLightBackgroundColor();
    return {std::nullopt, ColorValue(grey.red, grey.green, grey.blue, grey.alpha)};
}

// --- Item members

ItemBackground Item::background() const { return ItemBackground::fromStoredValue(backgroundColor()); }

bool Item::canCustomizeBackgroundColor() const {
    const std::shared_ptr<Asset> placed = asset();
    if (!placed) {
        return false;
    }
    const AssetType type = placed->assetType();
    // Documents pass together with images.
    return isImageOrDocument(type) || isSketchBundle(type);
}

}  // namespace plimo

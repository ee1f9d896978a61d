/*
 * Turns the JSON values of a space's theme into the kit's colour sets. Each key goes through
 * lookup, type check and hex parsing, with an empty optional for a failure at one of these steps.
 * The primary set is then either built from the theme or replaced whole by the default.
 */
#include "PlimoApp/PUIKit/SpaceTheme.hpp"

#include <QColor>
#include <string>

#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/JSON/JSON.hpp"

#include "PlimoApp/Extensions/ColorConversion.hpp"

namespace plimo::app {

namespace {

// The type is checked before the value is read as a string, so a number or null under the key
// gives an empty result as a missing key does.
std::optional<QColor> themeColor(const Scope::Theme& theme, const char* key) {
    const auto found = theme.find(key);
    if (found == theme.end() || !found->second.is_string()) {
        return std::nullopt;
    }
    const auto color = ColorValue::fromHex(found->second.get<std::string>());
    return color ? std::optional(toQColor(*color)) : std::nullopt;
}

PlimoTheme::ColorSet primarySet(const std::optional<Scope::Theme>& theme) {
    if (!theme) {
        return PlimoTheme::ColorSet::defaultPrimary();
    }
    const auto active = theme->find("active");
    if (active == theme->end() || !JSON(active->second).boolValue()) {
        return PlimoTheme::ColorSet::defaultPrimary();
    }
    const auto base = themeColor(*theme, "primary_color");
    const auto alt = themeColor(*theme, "primary_color_dark");
    const auto disabled = themeColor(*theme, "primary_color_light");
    if (!base || !alt || !disabled) {
        return PlimoTheme::ColorSet::defaultPrimary();
    }
    // Filled by position: the dark colour goes second and the light one third, so this order must
    // follow the fields of ColorSet.
    return {*base, *alt, *disabled, themeColor(*theme, "primary_color_tint").value_or(QColor(Qt::white))};
}

}  // namespace

PlimoTheme makeTheme(const std::optional<Scope::Theme>& theme) {
    return PlimoTheme(primarySet(theme), PlimoTheme::ColorSet::grey());
}

PlimoTheme makeTheme(const Scope& scope) { return makeTheme(scope.theme()); }

}  // namespace plimo::app

#include "PlimoApp/Extensions/CatalogDisplay.hpp"

#include <QLocale>

#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"

#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/DateConversion.hpp"
#include "PlimoApp/Extensions/DateWording.hpp"

namespace plimo::app {

CellType previewKind(const Item& item) {
    if (isTextItem(item.itemType())) {
        return CellType::inlineNote;
    }
    const std::shared_ptr<Asset> asset = item.asset();
    if (!asset) {
        return CellType::asset;
    }
    return rawValue(asset->assetType()) == "TEXT_STYLE" ? CellType::font : CellType::asset;
}

namespace {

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
    return {*base, *alt, *disabled, themeColor(*theme, "primary_color_tint").value_or(QColor(Qt::white))};
}

}  // namespace

PlimoTheme makeTheme(const std::optional<Scope::Theme>& theme) {
    return PlimoTheme(primarySet(theme), PlimoTheme::ColorSet::grey());
}

PlimoTheme makeTheme(const Scope& scope) { return makeTheme(scope.theme()); }

QString dateDisplayString(const std::optional<Date>& date) {
    if (!date) {
        return {};
    }
    const QDateTime moment = toQDateTime(*date);
    if (dates::isSameYear(moment, DateEnvironment::current().now())) {
        return dates::relativeDateString(moment, RelativeDateStyle::surroundingWeeks, true);
    }
    return QLocale().toString(moment.toTimeZone(DateEnvironment::current().zone()).date(), QLocale::LongFormat);
}

QString createdAtDisplayString(const Asset& asset) { return dateDisplayString(asset.createdAt()); }
QString updatedAtDisplayString(const Asset& asset) { return dateDisplayString(asset.updatedAt()); }

}  // namespace plimo::app

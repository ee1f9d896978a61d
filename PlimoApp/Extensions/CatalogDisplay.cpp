/*
 * Derives shared display values from catalog objects: a cell kind from an item's type and its
 * asset, and texts from an asset's optional dates. Both asset date functions go through
 * dateDisplayString, which takes the present moment and the zone from DateEnvironment::current(),
 * so an installed environment changes these texts too.
 */
#include "PlimoApp/Extensions/CatalogDisplay.hpp"

#include <QLocale>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"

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

QString dateDisplayString(const std::optional<Date>& date) {
    if (!date) {
        return {};
    }
    const QDateTime moment = toQDateTime(*date);
    if (dates::isSameYear(moment, DateEnvironment::current().now())) {
        return dates::relativeDateString(moment, RelativeDateStyle::surroundingWeeks, true);
    }
    // The moment arrives in UTC and must move to the environment's zone before its date is taken:
    // 31 December 23:30 UTC is already 1 January at UTC+1.
    return QLocale().toString(moment.toTimeZone(DateEnvironment::current().zone()).date(), QLocale::LongFormat);
}

QString createdAtDisplayString(const Asset& asset) { return dateDisplayString(asset.createdAt()); }
QString updatedAtDisplayString(const Asset& asset) { return dateDisplayString(asset.updatedAt()); }

}  // namespace plimo::app

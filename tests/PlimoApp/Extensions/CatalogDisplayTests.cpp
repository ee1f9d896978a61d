/*
 * Checks how a catalog item and its asset are shown: the item type picks the preview cell, with
 * the asset type consulted for asset items, and the asset's dates turn into text. Objects are made
 * in the fixture's main context. The date test swaps the shared clock and time zone, so it has to
 * put the system ones back at its end.
 */
#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/Item.hpp"

#include "PlimoApp/Extensions/CatalogDisplay.hpp"
#include "PlimoApp/Extensions/DateConversion.hpp"
#include "PlimoApp/Extensions/DateWording.hpp"
#include "tests/support/CatalogFixture.hpp"

namespace plimo::app {
namespace {

class CatalogDisplayTest : public test::CatalogFixture {
protected:
    std::shared_ptr<Item> item(ItemType type, const std::shared_ptr<Asset>& asset = nullptr) {
        auto made = main().insertNewObject<Item>(Item::entityName);
        made->setItemType(type);
        if (asset) {
            made->setAsset(asset);
        }
        return made;
    }
};

TEST_F(CatalogDisplayTest, PreviewKindByItemAndAssetType) {
    EXPECT_EQ(previewKind(*item(ItemType::heading)), CellType::inlineNote);
    EXPECT_EQ(previewKind(*item(ItemType::inlineNote)), CellType::inlineNote);
    // An asset item with no asset attached still gets the plain asset cell. Of the asset types
    // tried here only textStyle leads to the font cell; skTextStyle does not.
    EXPECT_EQ(previewKind(*item(ItemType::asset)), CellType::asset);
    EXPECT_EQ(previewKind(*item(ItemType::asset, makeAsset("style", AssetType::textStyle))), CellType::font);
    EXPECT_EQ(previewKind(*item(ItemType::asset, makeAsset("sketch", AssetType::skTextStyle))), CellType::asset);
    EXPECT_EQ(previewKind(*item(ItemType::asset, makeAsset("png", AssetType::png))), CellType::asset);
}

TEST_F(CatalogDisplayTest, AssetDatesAreRelativeThisYearAndLongBefore) {
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime present(QDate(2024, 3, 13), QTime(15, 0), berlin);
    DateEnvironment::install({[present] { return present; }, [berlin] { return berlin; }});
    auto asset = makeAsset("a", AssetType::png);
    asset->setCreatedAt(toDate(QDateTime(QDate(2023, 7, 4), QTime(10, 0), berlin)));
    // One hour before the fixed 15:00 is 14:00 on the same Berlin day, hence today at 2:00 pm
    // below.
    asset->setUpdatedAt(toDate(present.addSecs(-3600)));
    EXPECT_EQ(updatedAtDisplayString(*asset), QStringLiteral("Today at 2:00 pm"));
    const QString created = createdAtDisplayString(*asset);
    EXPECT_EQ(created, QLocale().toString(QDate(2023, 7, 4), QLocale::LongFormat));
    EXPECT_TRUE(created.contains(QStringLiteral("2023")));
    EXPECT_EQ(dateDisplayString(std::nullopt), QString());
    DateEnvironment::install(DateEnvironment::system());
}

}  // namespace
}  // namespace plimo::app

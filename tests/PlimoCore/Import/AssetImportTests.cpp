#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"

#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

class AssetImportTest : public KitFixture {
protected:
    std::shared_ptr<Section> section = makeSection(*draft, "G1");

    // "<id>@<order>" of each item, space-separated.
    static std::string orders(const std::vector<std::shared_ptr<Item>>& items) {
        std::string text;
        for (const auto& item : items) {
            text +=
                (text.empty() ? "" : " ") + item->id() + "@" + std::to_string(static_cast<long>(item->displayOrder()));
        }
        return text;
    }
    static AssetImport importOf(const std::vector<std::shared_ptr<Item>>& items) {
        AssetImport import;
        import.addItems(items);
        return import;
    }
};

TEST_F(AssetImportTest, NewJobIsEmptyAndAddItemsAppends) {
    AssetImport import;
    EXPECT_FALSE(import.deleteOriginals);
    EXPECT_EQ(import.identifier, "");
    auto a = makeItem(*draft, "a");
    auto b = makeItem(*draft, "b");
    import.addItems({a});
    import.addItems({b, a});
    EXPECT_EQ(import.items, (std::vector{a, b, a}));
}

TEST_F(AssetImportTest, MovesIntoAnEmptySectionAtTenApart) {
    auto a = makeItem(*draft, "a", ItemType::asset, nullptr, 70);
    auto b = makeItem(*draft, "b", ItemType::heading, nullptr, 3);
    auto import = importOf({a, b});
    import.moveItems(*section, nullptr);
    EXPECT_EQ(orders({a, b}), "a@0 b@10");
    for (const auto& item : {a, b}) {
        SCOPED_TRACE(item->id());
        EXPECT_EQ(item->section(), section);
        EXPECT_EQ(item->sectionID(), "G1");
        EXPECT_TRUE(item->hasUpdates());
    }
}

TEST_F(AssetImportTest, MovesBeforeTheLastItemAndPushesItBack) {
    auto last = makeItem(*draft, "last", ItemType::asset, section, 50);
    auto a = makeItem(*draft, "a");
    auto b = makeItem(*draft, "b");
    auto import = importOf({a, b});
    import.moveItems(*section, last);
    EXPECT_EQ(orders({a, b, last}), "a@50 b@60 last@80");
}

TEST_F(AssetImportTest, MovingOneItemBeforeItselfChangesNothing) {
    auto item = makeItem(*draft, "a", ItemType::asset, section, 40);
    auto import = importOf({item});
    import.moveItems(*section, item);
    EXPECT_EQ(orders({item}), "a@40");
    EXPECT_FALSE(item->hasUpdates());
    AssetImport empty;
    empty.moveItems(*section, nullptr);  // nothing to move
}

TEST_F(AssetImportTest, TrashedItemMovedWithinItsVersionComesBack) {
    auto item = placeAsset(*draft, "a", "a");
    ASSERT_TRUE(item->moveToTrash());
    draft->setCount_assets(4);
    auto import = importOf({item});
    import.moveItems(*section, nullptr);
    EXPECT_EQ(item->status(), "active");
    EXPECT_EQ(draft->count_assets(), 4);  // within one version no counter moves
}

TEST_F(AssetImportTest, ItemsFromAnotherVersionJoinItWithTheirCounts) {
    makeKit("K2", space);
    auto other = makeVersion("K2", 0);
    auto otherSection = makeSection(*other, "T1");
    auto from = makeSection(*draft, "G2");
    auto moved = placeAsset(*draft, "a", "a", AssetType::png, from);
    moved->asset()->setFileSize(300);
    draft->setCount_assets(5);
    draft->setCount_size(1000);
    from->setCount_assets(2);

    auto import = importOf({moved});
    import.moveItems(*otherSection, nullptr);
    EXPECT_EQ(moved->version(), other);
    EXPECT_EQ(moved->kitID(), "K2");
    EXPECT_EQ(moved->versionNumber(), 0);
    EXPECT_EQ(moved->section(), otherSection);
    EXPECT_EQ(std::vector<std::int64_t>({draft->count_assets(), draft->count_size(), from->count_assets()}),
              std::vector<std::int64_t>({4, 700, 1}));
    EXPECT_EQ(std::vector<std::int64_t>({other->count_assets(), other->count_size(), otherSection->count_assets()}),
              std::vector<std::int64_t>({1, 300, 1}));
}

}  // namespace
}  // namespace plimo::test

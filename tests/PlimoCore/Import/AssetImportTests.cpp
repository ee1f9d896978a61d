/*
 * Moves and copies items that are already placed, using AssetImport as the list of what to
 * transfer. Each test fills a job through importOf() and calls moveItems() or copyItems() with a
 * target and an optional item to insert before. It then compares orders, sections, status and the
 * asset counters. Three fixtures build on each other: the first stays within one kit version, the
 * second adds another version with counters set by hand, and the third reuses that for copies. The
 * last test asks canCreateReferences() when a copy may share the original's asset.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/General/ItemContainer.hpp"

#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

class AssetImportTest : public KitFixture {
protected:
    std::shared_ptr<Section> section = makeSection(*draft, "G1");

    // "<id>@<order>" of each item, space-separated.
    static std::string orders(const std::vector<std::shared_ptr<Item>>& items) {
        // Orders are cut to whole numbers, so the text suits only tests that expect whole orders.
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
    // An item added twice is kept twice, in the order of the calls.
    EXPECT_EQ(import.items, (std::vector{a, b, a}));
}

TEST_F(AssetImportTest, MovesIntoAnEmptySectionAtTenApart) {
    // The old orders 70 and 3 would put b first. The result follows the order of the job instead,
    // and numbers the items from 0.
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
    // The first moved item takes over the 50 of `last` and the second gets 60. `last` has to end
    // up behind both and lands on 80.
    EXPECT_EQ(orders({a, b, last}), "a@50 b@60 last@80");
}

TEST_F(AssetImportTest, MovingOneItemBeforeItselfChangesNothing) {
    // The item is its own insertion point, so it must keep its order and must not be marked as
    // updated, which would signal a change where there is none.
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
    // An arbitrary value that differs from the real number of assets, so a recount would show as
    // well as an increment.
    draft->setCount_assets(4);
    auto import = importOf({item});
    import.moveItems(*section, nullptr);
    EXPECT_EQ(item->status(), "active");
    EXPECT_EQ(draft->count_assets(), 4);  // within one version no counter moves
}

TEST_F(AssetImportTest, ADeletedItemMovedWithinItsVersionStaysDeleted) {
    auto item = placeAsset(*draft, "a", "a");
    ASSERT_TRUE(item->deletePermanently());
    auto import = importOf({item});
    import.moveItems(*section, nullptr);
    // Unlike a trashed item, a deleted one isn't revived by the move, although it does get the new
    // section.
    EXPECT_EQ(item->status(), "deleted");
    EXPECT_EQ(item->section(), section);
}

// Across kit versions the moved items stay behind, deleted; the target gets items of
// its own: a trashed twin of the same asset back from the trash, else a copy.
class AssetImportAcrossVersions : public AssetImportTest {
protected:
    AssetImportAcrossVersions() {
        makeKit("K2", space);
        other = makeVersion("K2", 0);
        target = makeSection(*other, "T1");
        from = makeSection(*draft, "G2");
        // The counters are set by hand to cover the two assets the tests move: 5 assets and 1000
        // bytes in the version, 2 assets in the section. What a move takes away can then be read
        // off directly.
        draft->setCount_assets(5);
        draft->setCount_size(1000);
        from->setCount_assets(2);
    }
    // Places an asset in `from` with a known size and one recorded placement. The counters of
    // draft and section keep the values from the constructor.
    std::shared_ptr<Item> movedAsset(const std::string& id, std::int64_t size) {
        auto item = placeAsset(*draft, id, id, AssetType::png, from);
        item->asset()->setFileSize(size);
        item->asset()->setGlobalItemCount(1);
        return item;
    }
    // Returns the assets of the version, their size, and the assets of the section, in that order.
    static std::vector<std::int64_t> counts(const KitVersion& version, const Section& section) {
        return {version.count_assets(), version.count_size(), section.count_assets()};
    }

    std::shared_ptr<KitVersion> other;
    std::shared_ptr<Section> target;
    std::shared_ptr<Section> from;
};

TEST_F(AssetImportAcrossVersions, MovedItemsAreDeletedAndTheTargetGetsItsOwn) {
    auto withTwin = movedAsset("twin", 300);
    // Places the same asset in the other version, but trashed, in another section and at order 70.
    // The move must bring it into the target section at order 0.
    auto twin = makeItem(*other, "old", ItemType::asset, makeSection(*other, "T0"), 70);
    twin->setAsset(withTwin->asset());
    twin->setStatus("trashed");
    auto copied = movedAsset("copied", 200);
    auto note = makeItem(*draft, "note", ItemType::inlineNote, from);
    note->setContent("read me");

    auto import = importOf({withTwin, copied, note});
    import.moveItems(*target, nullptr);

    EXPECT_EQ(import.items, (std::vector{withTwin, copied, note})) << "the job keeps the moved items";
    for (const auto& moved : {withTwin, copied, note}) {
        SCOPED_TRACE(moved->id());
        EXPECT_EQ(moved->status(), "deleted");
        // The originals are only marked as deleted; they are not carried over to the other
        // version.
        EXPECT_EQ(moved->version(), draft);
    }
    const auto landed = target->activeItems();
    ASSERT_EQ(landed.size(), 3U);
    EXPECT_EQ(landed[0], twin) << "the trashed twin comes back";
    EXPECT_TRUE(twin->hasUpdates());
    EXPECT_EQ(twin->sectionID(), "T1");
    EXPECT_EQ(landed[1]->asset(), copied->asset());
    EXPECT_EQ(landed[2]->content(), "read me");
    for (const auto& item : landed) {
        SCOPED_TRACE(item->id());
        EXPECT_EQ(item->version(), other);
        EXPECT_EQ(item->kitID(), "K2");
        // The copy is an item of its own, so it can't have the id of the original.
        EXPECT_NE(item->id(), "copied");
    }
    EXPECT_EQ(std::vector<double>({landed[0]->displayOrder(), landed[1]->displayOrder(), landed[2]->displayOrder()}),
              std::vector<double>({0, 10, 20}));
    // The deleted original takes one from the count and the revived twin adds one, so it stays at
    // 1.
    EXPECT_EQ(withTwin->asset()->globalItemCount(), 1) << "one placement gone, one more";
    // Two assets of 300 and 200 bytes leave: 5 - 2 = 3, 1000 - 500 = 500 and 2 - 2 = 0. The note
    // is no asset and changes no counter.
    EXPECT_EQ(counts(*draft, *from), (std::vector<std::int64_t>{3, 500, 0}));
    EXPECT_EQ(counts(*other, *target), (std::vector<std::int64_t>{2, 500, 2}));
}

TEST_F(AssetImportAcrossVersions, AKitVersionAsTargetMakesOneNewSection) {
    auto a = movedAsset("a", 10);
    auto b = movedAsset("b", 20);
    // Taken before the move, to prove that two items share one new section instead of getting one
    // each.
    const std::size_t before = other->sections().size();
    auto import = importOf({a, b});
    import.moveItems(static_cast<ItemContainer&>(*other), nullptr);
    const auto sections = other->sections();
    ASSERT_EQ(sections.size(), before + 1);
    std::shared_ptr<Section> made;
    for (const auto& candidate : sections) {
        // `target` was there before the move and must stay unused, so it is passed over in the
        // search for the new section.
        if (candidate != target) {
            made = candidate;
        }
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->activeItems().size(), 2U);
    EXPECT_EQ(made->count_assets(), 2);
}

class AssetImportCopies : public AssetImportAcrossVersions {};

TEST_F(AssetImportCopies, ByReferenceTheCopiesPlaceTheSameAssets) {
    auto a = movedAsset("a", 300);
    auto heading = makeItem(*draft, "h", ItemType::heading, from);
    auto import = importOf({a, heading});
    import.copyItems(*target, nullptr, true);
    const auto copies = target->activeItems();
    ASSERT_EQ(copies.size(), 2U);
    EXPECT_EQ(copies[0]->asset(), a->asset());
    EXPECT_EQ(copies[1]->itemType(), ItemType::heading);
    // The original and the copy now place the same asset, so its count rises from 1 to 2.
    EXPECT_EQ(a->asset()->globalItemCount(), 2);
    EXPECT_EQ(a->status(), "active") << "the originals stay";
    EXPECT_EQ(counts(*other, *target), (std::vector<std::int64_t>{1, 300, 1}));
    // Copying takes nothing from the source, so its counters keep the values from the constructor.
    EXPECT_EQ(counts(*draft, *from), (std::vector<std::int64_t>{5, 1000, 2}));
}

TEST_F(AssetImportCopies, ByDuplicationAnAssetWithoutItsFileIsSkipped) {
    // The size is recorded as 0 although twelve bytes are stored, and the copy is counted with 0
    // as well, as the counters below show.
    auto stored = movedAsset("stored", 0);
    storeFile(*stored->asset(), "twelve bytes");
    // This asset has no stored file, and it comes first in the job so that a gap in the orders
    // would show.
    auto missing = movedAsset("missing", 50);
    // Remembers where the log stands, so that only messages from this copy are searched.
    const std::size_t mark = loggedCount();
    auto import = importOf({missing, stored});
    import.copyItems(*target, nullptr, false);

    const auto copies = target->activeItems();
    ASSERT_EQ(copies.size(), 1U);
    const auto copiedAsset = copies[0]->asset();
    ASSERT_NE(copiedAsset, nullptr);
    // Duplication gives the copy an asset of its own, with a single placement, unlike a copy by
    // reference.
    EXPECT_NE(copiedAsset, stored->asset());
    EXPECT_EQ(copies[0]->assetID(), copiedAsset->id());
    EXPECT_EQ(copiedAsset->globalItemCount(), 1);
    EXPECT_EQ(copies[0]->displayOrder(), 0) << "the skipped item took no order";
    EXPECT_EQ(counts(*other, *target), (std::vector<std::int64_t>{1, 0, 1}));
    bool logged = false;
    for (const auto& message : loggedSince(mark)) {
        logged = logged || message.starts_with("Error duplicating asset [");
    }
    EXPECT_TRUE(logged);
}

TEST_F(AssetImportCopies, ATargetWithoutASpaceThrowsBeforeAnythingChanges) {
    // No space has the id "gone", so the version exists but the lookup of its space must fail.
    auto homeless = makeVersion("K3", 0, "gone");
    auto a = movedAsset("a", 10);
    auto import = importOf({a});
    const std::size_t sections = homeless->sections().size();
    try {
        import.copyItems(static_cast<ItemContainer&>(*homeless), nullptr, true);
        ADD_FAILURE() << "no error";
    } catch (const SyncErrorException& error) {
        EXPECT_EQ(error.error().code, SyncError::Code::unknown);
        EXPECT_EQ(error.error().message, "An unknown error occured");
    }
    // A copy into a version makes a new section, so an unchanged number shows that the error came
    // before that step.
    EXPECT_EQ(homeless->sections().size(), sections);
    AssetImport empty;
    empty.copyItems(static_cast<ItemContainer&>(*homeless), nullptr, true);  // nothing to copy: no error
}

TEST_F(AssetImportAcrossVersions, WhenReferencesArePossible) {
    makeKit("K3", space, "view");
    auto readOnly = makeVersion("K3", 0);
    auto released = makeVersion("K1", 2);
    makeKit("K4", makeScope("S2"));
    // Belongs to a kit in another space, which rules out references to its assets.
    auto foreign = makeVersion("K4", 0, "S2");
    // An asset of the read-only kit that an editable draft of the space also places.
    auto shared = placeAsset(*readOnly, "shared", "shared");
    auto placement = makeItem(*draft, "placement");
    placement->setAsset(shared->asset());
    auto lonely = placeAsset(*readOnly, "lonely", "lonely");
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Item>> items;
        bool possible;
    };
    // The target is `other` in K2. A heading has no asset, so it is allowed even from another
    // space. With the read-only kit it depends on the asset: "shared" is also placed in the draft
    // and is refused, while "lonely" has no other placement and is accepted.
    const Case cases[] = {
        {"no items", {}, true},
        {"same kit", {placeAsset(*other, "same", "same")}, true},
        {"editable draft of the space", {movedAsset("a", 1)}, true},
        {"a heading only", {makeItem(*foreign, "h", ItemType::heading)}, true},
        {"released version", {placeAsset(*released, "r", "r")}, false},
        {"another space", {placeAsset(*foreign, "f", "f")}, false},
        {"read-only kit, asset referenced elsewhere", {shared}, false},
        {"read-only kit, asset nowhere else", {lonely}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(importOf(c.items).canCreateReferences(*other), c.possible);
    }
}

}  // namespace
}  // namespace plimo::test

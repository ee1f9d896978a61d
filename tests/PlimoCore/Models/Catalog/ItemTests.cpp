/*
 * Follows a catalog item through its life: reading its stored words, going to the trash, being
 * deleted for good, restored, duplicated and sorted, and taking values from its asset, kit and
 * section. Trashing, deleting and restoring adjust counters kept on other objects, so the tests
 * set those to known numbers first and then check the difference. Statuses are often written
 * directly with setStatus, which puts an item in a starting state without touching the counters.
 */
#include "PlimoCore/Models/Catalog/Item.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

using ItemTest = KitFixture;

// Words must match in their exact case, so "Heading" names no type. The unknown type is not a text
// item but still counts as supporting, unlike an asset.
TEST(ItemType, ReadsOnlyItsExactWords) {
    EXPECT_EQ(itemTypeFromRawValue("inline_note"), ItemType::inlineNote);
    EXPECT_EQ(itemTypeFromRawValue("Heading"), std::nullopt);
    EXPECT_EQ(rawValue(ItemType::heading), "heading");
    EXPECT_TRUE(isTextItem(ItemType::heading));
    EXPECT_FALSE(isTextItem(ItemType::unknown));
    EXPECT_TRUE(isSupporting(ItemType::unknown));
    EXPECT_FALSE(isSupporting(ItemType::asset));
}

TEST_F(ItemTest, UnknownWordsReadAsUnknownTypeAndActiveStatus) {
    auto item = makeItem(*draft, "I1");
    item->setType("Heading");
    EXPECT_EQ(item->itemType(), ItemType::unknown);
    item->setItemType(ItemType::unknown);
    EXPECT_EQ(item->type(), "Heading");  // writing unknown keeps the stored word
    // A status word that is not known reads as active, so the item can still go to the trash,
    // which then replaces the word.
    item->setStatus("archived");
    EXPECT_EQ(item->trashStatus(), TrashStatus::active);
    EXPECT_TRUE(item->moveToTrash());
    EXPECT_EQ(item->status(), "trashed");
}

TEST_F(ItemTest, MoveToTrashKeepsTheVersionCountersInStep) {
    auto released = makeVersion("K1", 2);
    struct Case {
        const char* name;
        std::shared_ptr<Item> item;
        std::string status;
        bool result;
        std::string statusAfter;
        std::int64_t countAfter;
        std::int64_t sizeAfter;
    };
    auto assetItem = placeAsset(*draft, "asset", "Logo");
    assetItem->asset()->setFileSize(4096);
    // The counters start at 10 assets and a size of 50000; trashing the asset of size 4096 leaves
    // 9 and 45904. An item already in the trash reports success without being counted again, while
    // a deleted one and one of a released version are refused and stay as they were.
    const Case cases[] = {
        {"an asset item of the draft", assetItem, "active", true, "trashed", 9, 45904},
        {"a heading changes no counter", makeItem(*draft, "heading", ItemType::heading), "active", true, "trashed", 10,
         50000},
        {"already in the trash", makeItem(*draft, "trashed"), "trashed", true, "trashed", 10, 50000},
        {"deleted", makeItem(*draft, "deleted"), "deleted", false, "deleted", 10, 50000},
        {"a released version's item", makeItem(*released, "released"), "active", false, "active", 10, 50000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share both versions, so the counters are set again for each one; otherwise the
        // first case's 9 would carry over into the next.
        draft->setCount_assets(10);
        draft->setCount_size(50000);
        released->setCount_assets(10);
        released->setCount_size(50000);
        c.item->setStatus(c.status);
        c.item->setHasUpdates(false);
        EXPECT_EQ(c.item->moveToTrash(), c.result);
        EXPECT_EQ(c.item->status(), c.statusAfter);
        EXPECT_EQ(c.item->hasUpdates(), c.status != c.statusAfter);
        const auto& version = c.item->version();
        EXPECT_EQ(version->count_assets(), c.countAfter);
        EXPECT_EQ(version->count_size(), c.sizeAfter);
    }
}

TEST_F(ItemTest, DeletingAnActiveAssetItemLowersEachCounterOnce) {
    auto section = makeSection(*draft, "G1");
    // The section's own counter drops from 5 to 4 just in the first round. The asset's item count
    // goes from 3 to 2 and the draft's size from 50000 to 45904 in both.
    for (const bool inSection : {true, false}) {
        SCOPED_TRACE(inSection ? "in a section" : "without a section");
        auto item = placeAsset(*draft, inSection ? "A" : "B", "Logo", AssetType::png, inSection ? section : nullptr);
        auto asset = item->asset();
        asset->setGlobalItemCount(3);
        asset->setFileSize(4096);
        section->setCount_assets(5);
        draft->setCount_assets(10);
        draft->setCount_size(50000);
        EXPECT_TRUE(item->deletePermanently());
        EXPECT_EQ(item->status(), "deleted");
        EXPECT_TRUE(item->hasUpdates());
        EXPECT_EQ(asset->globalItemCount(), 2);
        EXPECT_EQ(section->count_assets(), inSection ? 4 : 5);
        EXPECT_EQ(draft->count_assets(), 9);  // once, also through the section
        EXPECT_EQ(draft->count_size(), 45904);
    }
}

TEST_F(ItemTest, DeletingChangesNoCounterForTrashedDeletedAndTextItems) {
    // An item leaves the version's counters when it goes to the trash, so lowering them again on
    // deletion would count it twice. The note is a text item and was not counted as an asset.
    auto trashed = placeAsset(*draft, "T", "Logo");
    trashed->setStatus("trashed");
    trashed->asset()->setGlobalItemCount(1);
    auto note = makeItem(*draft, "N", ItemType::inlineNote);
    draft->setCount_assets(4);
    EXPECT_TRUE(trashed->deletePermanently());
    EXPECT_TRUE(note->deletePermanently());
    EXPECT_EQ(trashed->asset()->globalItemCount(), 1);
    EXPECT_EQ(draft->count_assets(), 4);
    // Clearing the flag lets the last check show that a second deletion writes nothing.
    trashed->setHasUpdates(false);
    EXPECT_TRUE(trashed->deletePermanently());  // already deleted: nothing changes
    EXPECT_FALSE(trashed->hasUpdates());
}

TEST_F(ItemTest, ARecoveredItemLeavesTheStore) {
    struct Case {
        const char* name;
        std::int64_t itemError;
        std::int64_t assetError;
        bool removed;
    };
    // A sync error on the item or on its asset makes the item recovered, and a number that names
    // no code counts as well.
    const Case cases[] = {
        {"its own sync error", 3201, 0, true},
        {"a number that names no code", 2, 0, true},
        {"its asset's sync error", 0, 3101, true},
        {"no error anywhere", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = placeAsset(*draft, c.name, "Logo");
        item->setSyncError(c.itemError);
        item->asset()->setValue("syncError", c.assetError);
        EXPECT_TRUE(item->isRecovered() == c.removed);
        EXPECT_TRUE(item->deletePermanently());
        // A recovered item is deleted from its context outright, and its status stays "active".
        // The one without an error keeps its object and gets the status "deleted".
        EXPECT_EQ(item->isDeleted(), c.removed);
        EXPECT_EQ(item->status(), c.removed ? "active" : "deleted");
    }
}

TEST_F(ItemTest, RestoreBringsATrashedItemBack) {
    auto section = makeSection(*draft, "G1");
    auto item = placeAsset(*draft, "A", "Logo", AssetType::png, section);
    item->asset()->setFileSize(100);
    ASSERT_TRUE(item->moveToTrash());
    // The section is deleted while the item lies in the trash, so the restore has to check the
    // section's status before putting the item back.
    section->setStatus("deleted");
    // Starting from zero shows what the restore itself adds: one asset and its size of 100.
    draft->setCount_assets(0);
    draft->setCount_size(0);
    item->restore();
    EXPECT_EQ(item->status(), "active");
    EXPECT_EQ(item->section(), nullptr);  // not back into a deleted section
    EXPECT_EQ(item->sectionID(), std::nullopt);
    EXPECT_EQ(draft->count_assets(), 1);
    EXPECT_EQ(draft->count_size(), 100);

    item->setHasUpdates(false);
    item->restore();  // active: nothing to do
    EXPECT_FALSE(item->hasUpdates());

    item->setStatus("deleted");
    // Caught by hand and not with EXPECT_THROW because the error code is checked too; ADD_FAILURE
    // covers the path on which nothing is thrown.
    try {
        item->restore();
        ADD_FAILURE() << "a deleted item was restored";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), make_error_code(InternalError::unknown));
    }
    EXPECT_EQ(item->status(), "deleted");
}

TEST_F(ItemTest, DuplicateMakesAnActiveDraftCopyWithoutCounters) {
    auto released = makeVersion("K1", 3);
    auto source = makeSection(*released, "G1");
    auto target = makeSection(*draft, "G2");
    // The source sits in a released version. Its sync date and sync error are set further down so
    // that the checks can tell they were not copied.
    auto item = placeAsset(*released, "A", "Logo", AssetType::png, source);
    item->setContent("words");
    item->setDisplaySize(2);
    item->setDisplayStyle("fit");
    item->setBackgroundColor("#fff");
    item->setDisplayOrder(30);
    item->setLastSync(at(5));
    item->setSyncError(403);
    draft->setCount_assets(7);

    // The target section decides where the copy lives: it joins the draft, the version of G2, with
    // number 0 instead of the source's 3.
    const auto copy = item->duplicate(target);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->id(), item->id());
    EXPECT_EQ(copy->id().size(), 36U);
    EXPECT_EQ(copy->id(), uppercased(copy->id()));
    EXPECT_EQ(copy->versionNumber(), 0);
    EXPECT_EQ(copy->version(), draft);
    EXPECT_EQ(copy->section(), target);
    EXPECT_EQ(copy->sectionID(), "G2");
    EXPECT_EQ(copy->asset(), item->asset());
    EXPECT_EQ(copy->assetID(), item->assetID());
    EXPECT_EQ(copy->content(), "words");
    EXPECT_EQ(copy->displaySize(), 2);
    EXPECT_EQ(copy->displayStyle(), "fit");
    EXPECT_EQ(copy->backgroundColor(), "#fff");
    EXPECT_EQ(copy->displayOrder(), 30);
    EXPECT_EQ(copy->itemType(), ItemType::asset);
    EXPECT_EQ(copy->createdBy(), "42");
    EXPECT_TRUE(copy->hasUpdates());
    EXPECT_EQ(copy->status(), "active");
    EXPECT_EQ(copy->syncError(), 0);
    EXPECT_EQ(copy->lastSync(), std::nullopt);
    EXPECT_EQ(copy->createdAt(), copy->updatedAt());
    EXPECT_EQ(draft->count_assets(), 7);

    // Without a target the copy stays with the source's section and version object, while its own
    // version number is 0 all the same.
    const auto beside = item->duplicate();
    EXPECT_EQ(beside->version(), released);
    EXPECT_EQ(beside->versionNumber(), 0);
    EXPECT_EQ(beside->section(), source);
}

TEST_F(ItemTest, OrderIsBySectionThenByItem) {
    auto first = makeSection(*draft, "G1", 0);
    auto second = makeSection(*draft, "G2", 10);
    auto a = makeItem(*draft, "a", ItemType::asset, second, 0);
    auto b = makeItem(*draft, "b", ItemType::asset, first, 50);
    auto loose = makeItem(*draft, "loose", ItemType::asset, nullptr, 20);
    auto nan = makeItem(*draft, "nan", ItemType::asset, first, std::numeric_limits<double>::quiet_NaN());
    // As (section order, item order) the keys are nan (0, 0), loose (0, 20), b (0, 50) and a (10,
    // 0). A raw NaN compares false both ways, which would break the strict weak ordering that
    // std::sort relies on.
    std::vector<std::shared_ptr<Item>> items{a, b, loose, nan};
    std::sort(items.begin(), items.end(), [](const auto& x, const auto& y) { return *x < *y; });
    std::string order;
    for (const auto& item : items) {
        order += item->id() + " ";
    }
    // No section sorts as order 0, a NaN order as 0; equal keys keep neither first.
    EXPECT_EQ(order, "nan loose b a ");
    EXPECT_FALSE(*a < *a);
}

TEST_F(ItemTest, DerivedValues) {
    auto item = placeAsset(*draft, "I1", "Logo");
    EXPECT_EQ(item->name(), "Logo");
    // The name belongs to the asset, so setting it on the item writes through to there. A note has
    // no asset, and a name given to it is dropped.
    item->setName("Mark");
    EXPECT_EQ(item->asset()->name(), "Mark");
    const std::string web = Config::current()->wwwURL();
    EXPECT_EQ(item->webURL(), web + "/a/I1");
    item->asset()->setAccessToken("tok");
    EXPECT_EQ(item->webURL(), web + "/a/I1/tok");
    EXPECT_EQ(item->replaceableAsset(), item->asset());

    auto note = makeItem(*draft, "N1", ItemType::inlineNote);
    EXPECT_EQ(note->name(), "");
    note->setName("ignored");
    EXPECT_EQ(note->name(), "");
    EXPECT_EQ(note->replaceableAsset(), nullptr);

    EXPECT_TRUE(item->canEdit());
    kit->setPermissions("view, edit_content");  // the space makes it another word
    EXPECT_FALSE(item->canEdit());

    EXPECT_TRUE(item->isNew());
    EXPECT_FALSE(item->isContainerSynced());
    // Without a section the version's last sync answers for the container. The new section has not
    // been synced, so putting the item into it turns the answer back to false although the draft
    // has a sync date.
    draft->setLastSync(at(1));
    EXPECT_TRUE(item->isContainerSynced());
    auto section = makeSection(*draft, "G1");
    item->setSection(section);
    EXPECT_FALSE(item->isContainerSynced());  // the section decides when there is one

    // Codes are stored as numbers, duplicateItem as 3201; a number without a code, such as 7777,
    // reads back as unknown.
    item->setSyncErrorCode(SyncError::Code::duplicateItem);
    EXPECT_EQ(item->syncError(), 3201);
    item->setSyncError(7777);
    EXPECT_EQ(item->syncErrorCode(), SyncError::Code::unknown);
}

}  // namespace
}  // namespace plimo::test

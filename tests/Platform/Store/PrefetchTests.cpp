// Reading the targets of one to-one of many objects at once: every target lands in
// the context as the object that following the to-one gives, across several
// batches; targets the context holds (changed or unsaved) stay as they are; rows
// gone and objects without a target are skipped. Loading one to-many of many objects
// at once gives each the members, in the order, that its own first load would,
// unsaved changes of the context included.
#include "Platform/Store/Prefetch.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Platform/Store/StoreTestModel.hpp"

namespace plimo::test {
namespace {

class PrefetchTest : public StoreTest {
protected:
    // `count` saved items, each placing an asset; items i and i + 1 share one when `shared`.
    std::vector<std::shared_ptr<ManagedObject>> savedItemsWithAssets(ObjectContext& in, int count, bool shared) {
        std::vector<std::shared_ptr<ManagedObject>> items;
        std::shared_ptr<ManagedObject> asset;
        for (int at = 0; at < count; ++at) {
            if (!shared || at % 2 == 0) {
                asset = insert(in, "Asset", {{"name", "asset " + std::to_string(at)}});
            }
            auto item = insert(in, "Item", {{"name", "item " + std::to_string(at)}});
            item->setObject("asset", asset);
            items.push_back(std::move(item));
        }
        in.save();
        return items;
    }
};

TEST_F(PrefetchTest, EveryTargetLandsInTheContextAsTheObjectTheToOneGives) {
    struct Case {
        const char* name;
        int items;
        bool shared;
        std::size_t read;
    };
    // Across the batch size, and with targets shared by two objects (read once).
    const Case cases[] = {
        {"one", 1, false, 1},
        {"one batch", static_cast<int>(kPrefetchBatch), false, kPrefetchBatch},
        {"three batches, the last short", static_cast<int>(2 * kPrefetchBatch + 7), false, 2 * kPrefetchBatch + 7},
        {"shared targets", 9, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto writer = makeContext();
        const std::vector<std::shared_ptr<ManagedObject>> written = savedItemsWithAssets(*writer, c.items, c.shared);
        std::vector<ObjectID> ids;
        for (const auto& item : written) {
            ids.push_back(item->objectID());
        }
        const auto reader = makeContext();
        std::vector<std::shared_ptr<ManagedObject>> items;
        for (const ObjectID& id : ids) {
            items.push_back(reader->existingObject(id));
        }
        EXPECT_EQ(prefetchToOne(*reader, items, "asset"), c.read);
        for (std::size_t at = 0; at < items.size(); ++at) {
            const ObjectID target = *items[at]->value("asset").objectID();
            const std::shared_ptr<ManagedObject> held = reader->registeredObject(target);
            ASSERT_NE(held, nullptr) << "item " << at;
            EXPECT_EQ(items[at]->object("asset"), held);
            EXPECT_EQ(held->string("name"), written[at]->object("asset")->string("name"));
        }
        EXPECT_EQ(prefetchToOne(*reader, items, "asset"), 0u) << "all held now";
    }
}

TEST_F(PrefetchTest, ObjectsOfSeveralEntitiesInTurnEachFollowTheirOwnToOne) {
    // Items and colours in turn: both name their to-one "asset", in different slots.
    const auto writer = makeContext();
    std::vector<ObjectID> ids;
    for (int at = 0; at < 6; ++at) {
        auto asset = insert(*writer, "Asset", {{"name", "asset " + std::to_string(at)}});
        auto owner = insert(*writer, at % 2 == 0 ? "Item" : "Color", {{"name", "owner " + std::to_string(at)}});
        owner->setObject("asset", asset);
        ids.push_back(owner->objectID());
    }
    writer->save();
    const auto reader = makeContext();
    std::vector<std::shared_ptr<ManagedObject>> owners;
    for (const ObjectID& id : ids) {
        owners.push_back(reader->existingObject(id));
    }

    EXPECT_EQ(prefetchToOne(*reader, owners, "asset"), owners.size());
    for (std::size_t at = 0; at < owners.size(); ++at) {
        const std::shared_ptr<ManagedObject> held = reader->registeredObject(*owners[at]->value("asset").objectID());
        ASSERT_NE(held, nullptr) << "owner " << at;
        EXPECT_EQ(held->string("name"), "asset " + std::to_string(at));
    }
}

TEST_F(PrefetchTest, HeldTargetsKeepTheirChangesAndMissingOnesAreSkipped) {
    const auto writer = makeContext();
    const std::vector<std::shared_ptr<ManagedObject>> written = savedItemsWithAssets(*writer, 3, false);
    const auto reader = makeContext();
    std::vector<std::shared_ptr<ManagedObject>> items;
    for (const auto& item : written) {
        items.push_back(reader->existingObject(item->objectID()));
    }
    // The first asset is held and changed here; the second's row goes away.
    const std::shared_ptr<ManagedObject> changed = items[0]->object("asset");
    changed->setValue("name", "renamed here");
    writer->deleteObject(*written[1]->object("asset"));
    writer->save();
    // An item without an asset, one with an asset not yet saved, and no item at all.
    items.push_back(insert(*reader, "Item", {{"name", "bare"}}));
    auto unsaved = insert(*reader, "Item", {{"name", "new"}});
    unsaved->setObject("asset", insert(*reader, "Asset", {{"name", "new asset"}}));
    items.push_back(unsaved);
    items.push_back(nullptr);

    EXPECT_EQ(prefetchToOne(*reader, items, "asset"), 1u) << "only the third asset is read";
    EXPECT_EQ(items[0]->object("asset"), changed);
    EXPECT_EQ(changed->string("name"), "renamed here");
    EXPECT_TRUE(changed->hasChanges());
    EXPECT_EQ(reader->registeredObject(*items[1]->value("asset").objectID()), nullptr);
    EXPECT_EQ(items[1]->object("asset"), nullptr) << "its row is gone";
    EXPECT_EQ(items[2]->object("asset")->string("name"), "asset 2");
    EXPECT_EQ(unsaved->object("asset")->string("name"), "new asset");
}

TEST_F(PrefetchTest, EachObjectHasTheMembersItsOwnLoadWouldGiveInTheSameOrder) {
    // Saved assets with 0, 1 or 2 colours each, across three batches.
    const int count = static_cast<int>(2 * kPrefetchBatch + 7);
    std::vector<ObjectID> ids;
    {
        const auto writer = makeContext();
        for (int at = 0; at < count; ++at) {
            auto asset = insert(*writer, "Asset", {{"name", "asset " + std::to_string(at)}});
            for (int color = 0; color < at % 3; ++color) {
                insert(*writer, "Color", {{"name", std::to_string(at) + "." + std::to_string(color)}})
                    ->setObject("asset", asset);
            }
            ids.push_back(asset->objectID());
        }
        writer->save();
    }
    // Two readers with the same unsaved changes: a colour added to the first asset, the
    // second asset's colour moved to the fifth, one of the sixth asset's two deleted;
    // then an unsaved asset with a colour, and no object at all.
    const auto changedReader = [&] {
        auto reader = makeContext();
        std::vector<std::shared_ptr<ManagedObject>> assets;
        for (const ObjectID& id : ids) {
            assets.push_back(reader->existingObject(id));
        }
        insert(*reader, "Color", {{"name", "added"}})->setObject("asset", assets[0]);
        assets[1]->objects("colors").front()->setObject("asset", assets[4]);
        reader->deleteObject(*assets[5]->objects("colors").front());
        auto unsaved = insert(*reader, "Asset", {{"name", "unsaved"}});
        insert(*reader, "Color", {{"name", "unsaved's"}})->setObject("asset", unsaved);
        assets.push_back(unsaved);
        assets.push_back(nullptr);
        return std::make_pair(reader, assets);
    };
    const auto [alone, loadedAlone] = changedReader();
    const auto [batched, loadedBatched] = changedReader();

    EXPECT_GT(prefetchToMany(*batched, loadedBatched, "colors"), 0u);
    EXPECT_EQ(prefetchToMany(*batched, loadedBatched, "colors"), 0u) << "all loaded now";
    for (std::size_t at = 0; at + 1 < loadedAlone.size(); ++at) {
        SCOPED_TRACE(loadedAlone[at]->string("name"));
        EXPECT_EQ(names(loadedBatched[at]->objects("colors")), names(loadedAlone[at]->objects("colors")));
    }
}

}  // namespace
}  // namespace plimo::test

/*
 * Pins the model's version number and entity names, then checks on a live store how its
 * relationships, optional numbers and defaults behave. The store tests insert rows into the
 * fixture's main context and link them from the to-one side with setObject. What follows is read
 * back through the same context, in some tests before any save and in others after it.
 */
#include "PlimoCore/Models/ModelDefinition.hpp"

#include <gtest/gtest.h>

#include "Platform/Store/Model.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "tests/support/SessionFixture.hpp"

namespace plimo::test {
namespace {

TEST(ModelDefinition, HoldsTheTwelveEntitiesAsVersion20) {
    const auto model = currentModel();
    EXPECT_EQ(model->version(), 20);
    std::vector<std::string> names;
    for (const auto& entity : model->entities()) {
        names.push_back(entity->name());
    }
    // Sorted so that the order in which the model lists its entities does not matter; the expected
    // names are alphabetical.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Account", "Asset", "AssetMeta", "Color", "Item", "KitMember",
                                               "KitVersion", "Meta", "Scope", "ScopeKit", "ScopeMember", "Section"}));
}

using ModelStoreTest = SessionFixture;

TEST_F(ModelStoreTest, AStoreOfTheModelRecordsItsVersion) {
    EXPECT_EQ(PersistentStore::modelVersionOfFile(folder / "user_42.sqlite"), std::optional<int>(20));
}

TEST_F(ModelStoreTest, ColoursAndMetaGoWithTheirAssetAndItemsStay) {
    auto asset = insert(main(), "Asset", {{"id", "A"}, {"name", "logo"}});
    insert(main(), "Color", {{"name", "red"}})->setObject("asset", asset);
    insert(main(), "AssetMeta", {{"key", "font"}})->setObject("asset", asset);
    auto section = insert(main(), "Section", {{"id", "S"}});
    auto item = insert(main(), "Item", {{"id", "I"}});
    item->setObject("asset", asset);
    item->setObject("section", section);
    main().save();

    main().deleteObject(*asset);
    main().deleteObject(*section);
    main().save();
    EXPECT_EQ(main().count(FetchRequest("Color")), 0U);
    EXPECT_EQ(main().count(FetchRequest("AssetMeta")), 0U);
    // Both links must be nil for the item to count, so a link left pointing at the deleted asset
    // or section would give 0 here.
    EXPECT_EQ(main().count(FetchRequest("Item", isNil("asset") && isNil("section"))), 1U);
}

TEST_F(ModelStoreTest, InversesOfEveryRelationshipFollowBeforeASave) {
    auto scope = insert(main(), "Scope", {{"id", "S1"}});
    auto kit = insert(main(), "ScopeKit", {{"kitID", "K1"}});
    auto account = insert(main(), "Account", {{"id", "U1"}});
    auto member = insert(main(), "KitMember", {});
    kit->setObject("scope", scope);
    member->setObject("kit", kit);
    member->setObject("account", account);
    // Nothing has been saved yet, and only the to-one sides were set, so these sets must have been
    // filled by setObject itself.
    EXPECT_EQ(scope->objects("kits").size(), 1U);
    EXPECT_EQ(kit->objects("members").size(), 1U);
    EXPECT_EQ(account->objects("kits").size(), 1U);
    EXPECT_EQ(main().count(FetchRequest("KitMember", equal("kit.scope.id", "S1"))), 1U);
}

TEST_F(ModelStoreTest, OptionalNumbersKeepAbsentApartFromZero) {
    auto kit = insert(main(), "ScopeKit", {{"kitID", "K1"}});
    auto member = insert(main(), "KitMember", {{"useVersion", 0}});
    main().save();
    // The kit was never given this number and the member was given 0; a reader that turned a
    // missing value into 0 would make the two look alike.
    EXPECT_EQ(kit->optionalInteger("accessUseVersion"), std::nullopt);
    EXPECT_EQ(member->optionalInteger("useVersion"), std::optional<std::int64_t>(0));
    EXPECT_EQ(insert(main(), "KitVersion", {})->string("installStatus"), "new");
}

}  // namespace
}  // namespace plimo::test

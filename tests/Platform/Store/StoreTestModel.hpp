// A small model for the store's own tests: scopes hold kits, kits hold sections,
// sections hold items, items place assets, assets own colours (cascade), and tags
// are unique per group and key.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Store/ManagedObject.hpp"
#include "Platform/Store/Model.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {

// Records the lifecycle hooks it receives, for the hook tests.
class HookedObject : public ManagedObject {
public:
    std::vector<std::string> hooks;
    // Runs in didSave(): whether the row was already gone from the store then.
    std::function<void(HookedObject&)> onDidSave;

protected:
    void awakeFromInsert() override { hooks.push_back("awakeFromInsert"); }
    void awakeFromFetch() override { hooks.push_back("awakeFromFetch"); }
    void willTurnIntoFault() override { hooks.push_back("willTurnIntoFault"); }
    void prepareForDeletion() override { hooks.push_back("prepareForDeletion"); }
    void willSave() override { hooks.push_back("willSave"); }
    void didSave() override {
        hooks.push_back("didSave");
        if (onDidSave) {
            onDidSave(*this);
        }
    }
};

std::shared_ptr<const Model> storeTestModel(int version = 3);

// A file store in a temporary folder with a main-queue context, and helpers that
// make a row or read an answer in one line.
class StoreTest : public testing::Test {
protected:
    StoreTest();
    ~StoreTest() override;

    std::shared_ptr<PersistentStore> openStore();
    std::shared_ptr<ObjectContext> makeContext(
        ObjectContext::ConcurrencyType type = ObjectContext::ConcurrencyType::mainQueue);

    std::shared_ptr<ManagedObject> insert(ObjectContext& context, const std::string& entity,
                                          const std::vector<std::pair<std::string, Value>>& values);
    std::shared_ptr<ManagedObject> item(const std::string& name, std::shared_ptr<ManagedObject> section = nullptr);
    std::shared_ptr<ManagedObject> section(const std::string& name);

    // Names of the objects (their "name"), comma-joined in the given order.
    static std::string names(const std::vector<std::shared_ptr<ManagedObject>>& objects);
    // Names of what `predicate` fetches from `entity` in `context`, sorted.
    std::string fetchNames(ObjectContext& context, const std::string& entity, const Predicate& predicate);

    TempDir folder;
    std::shared_ptr<PersistentStore> store;
    std::shared_ptr<ObjectContext> context;
};

}  // namespace plimo::test

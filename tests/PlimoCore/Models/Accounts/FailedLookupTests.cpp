// A server record applied while the store cannot be read: the read's failure comes
// back to the caller, and no second row is inserted for what is already stored.
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "Platform/Store/StoreError.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The draft of kit K1 in space S1, which items and sections of K1 belong to.
void insertFailedLookupDraft(ObjectContext& context) {
    // A failed ASSERT_NE leaves just this helper, so the calling test still goes on to apply its
    // record, then without a draft.
    ASSERT_NE(KitVersion::insertOrUpdate({{"kit_uuid", "K1"}, {"version", 0}, {"space_id", "S1"}}, &context, false),
              nullptr);
}

// A record of the draft of K1 with `fields` added, as items and sections arrive.
json failedLookupDraftRecord(const char* id, const json& fields) {
    json record = {{"uuid", id},
                   {"version", 0},
                   {"kit_uuid", "K1"},
                   {"status", "active"},
                   {"date_added", "2020-09-13 12:00:00.000000"},
                   {"date_updated", "2020-09-13 12:26:40.000000"}};
    // update() overwrites keys that are already there, so `fields` can replace one of the defaults
    // above as well as add to them.
    record.update(fields);
    return record;
}

TEST(FailedLookup, ARecordAppliedWhileTheStoreCannotBeReadInsertsNothing) {
    struct Case {
        const char* name;
        const char* entity;
        // Runs three times per case with the same record: once to store the row, once while the
        // store is away, and once after it is back. The last two must therefore meet a row that
        // already exists.
        std::function<std::shared_ptr<ManagedObject>(ObjectContext&)> apply;
        // What the record needs stored beforehand.
        std::function<void(ObjectContext&)> prepare = [](ObjectContext&) {};
    };
    const Case cases[] = {
        {"account", "Account",
         [](ObjectContext& context) {
             return Account::insertOrUpdate({{"id", "u1"}, {"name", "Ann"}}, &context);
         }},
        {"space", "Scope",
         [](ObjectContext& context) {
             return Scope::insertOrUpdate({{"uuid", "U1"}, {"id", "S1"}, {"name", "Team"}}, &context);
         }},
        {"kit version", "KitVersion",
         [](ObjectContext& context) {
             return KitVersion::insertOrUpdate({{"kit_uuid", "K1"}, {"version", 0}, {"space_id", "S1"}}, &context,
                                               false);
         }},
        {"item", "Item",
         [](ObjectContext& context) {
             return Item::insertOrUpdate(failedLookupDraftRecord("I1", {{"type", "asset"}}), &context, false);
         },
         insertFailedLookupDraft},
        {"section", "Section",
         [](ObjectContext& context) {
             return Section::insertOrUpdate(failedLookupDraftRecord("G1", {{"name", "Icons"}}), &context, false);
         },
         insertFailedLookupDraft},
        {"asset", "Asset",
         [](ObjectContext& context) {
             return Asset::insertOrUpdate({{"uuid", "A1"},
                                           {"type", "PNG"},
                                           {"space_id", "S1"},
                                           {"name", "Logo"},
                                           {"date_updated", "2020-09-13 12:26:40.000000"}},
                                          &context, false);
         }},
        {"space member", "ScopeMember",
         [](ObjectContext& context) {
             return ScopeMember::insertOrUpdate({{"space_id", "S1"}, {"user", {{"id", "7"}, {"name", "Ann"}}}},
                                                &context);
         },
         [](ObjectContext& context) {
             // A member record is applied to a space that is already stored, so the space comes
             // first, just as the draft does for items and sections.
             ASSERT_NE(Scope::insertOrUpdate({{"uuid", "U1"}, {"id", "S1"}, {"name", "Team"}}, &context), nullptr);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets its own folder and thus an empty store. Declared before the store and the
        // contexts, it is destroyed after them.
        const TempDir folder;
        const fs::path library = folder / "library";
        // The store sits in a directory of its own, so one rename takes away the database together
        // with whatever lies beside it.
        fs::create_directories(library);
        const auto store = PersistentStore::open(currentModel(), library / "store.sqlite");
        const auto main = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
        test.prepare(*main);
        ASSERT_NE(test.apply(*main), nullptr);
        // The row has to be in the store, not just pending in `main`, or `late` would have nothing
        // to find and its insert would be right.
        main->save();

        // A context that opens its connection at its first block, while the file is away.
        const auto late = ObjectContext::make(store, ObjectContext::ConcurrencyType::privateQueue, "FailedLookup");
        // Moving the directory makes the path unreadable but keeps the data, so the same store can
        // come back below.
        fs::rename(library, folder / "away");
        late->performAndWait([&] {
            // A failed read must surface as an exception. Taken for "no such row", it would lead
            // straight to an insert.
            EXPECT_THROW((void)test.apply(*late), StoreError);
            // An object left pending here would be written by the later save in this same context
            // and show up as a duplicate.
            EXPECT_FALSE(late->hasChanges());
        });
        fs::rename(folder / "away", library);

        late->performAndWait([&] {
            // The same context tries again, so one failed read must not leave it unusable. This
            // time the lookup finds the row and updates it.
            ASSERT_NE(test.apply(*late), nullptr);
            late->save();
        });
        // One row means the second application updated. The count covers just the entity under
        // test, so the draft or space stored by `prepare` does not disturb it.
        EXPECT_EQ(main->count(FetchRequest(test.entity)), 1U);
    }
}

}  // namespace
}  // namespace plimo::test

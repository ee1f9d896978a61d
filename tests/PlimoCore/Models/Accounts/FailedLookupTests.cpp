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
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

TEST(FailedLookup, ARecordAppliedWhileTheStoreCannotBeReadInsertsNothing) {
    struct Case {
        const char* name;
        const char* entity;
        std::function<std::shared_ptr<ManagedObject>(ObjectContext&)> apply;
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
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const TempDir folder;
        const fs::path library = folder / "library";
        fs::create_directories(library);
        const auto store = PersistentStore::open(currentModel(), library / "store.sqlite");
        const auto main = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue);
        ASSERT_NE(test.apply(*main), nullptr);
        main->save();

        // A context that opens its connection at its first block, while the file is away.
        const auto late = ObjectContext::make(store, ObjectContext::ConcurrencyType::privateQueue, "FailedLookup");
        fs::rename(library, folder / "away");
        late->performAndWait([&] {
            EXPECT_THROW((void)test.apply(*late), StoreError);
            EXPECT_FALSE(late->hasChanges());
        });
        fs::rename(folder / "away", library);

        late->performAndWait([&] {
            ASSERT_NE(test.apply(*late), nullptr);
            late->save();
        });
        EXPECT_EQ(main->count(FetchRequest(test.entity)), 1U);
    }
}

}  // namespace
}  // namespace plimo::test

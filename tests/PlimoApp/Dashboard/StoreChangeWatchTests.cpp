// The watch over the library: changes of the entities it names call it once per
// burst, from the main context and from background saves; changes of other
// entities leave it still.
#include <QTest>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoApp/UI/Dashboard/StoreChangeWatch.hpp"
#include "tests/support/SpaceKitFixture.hpp"

namespace plimo::app {
namespace {

constexpr int kWatchDeadline = 30'000;

class StoreChangeWatching : public test::SpaceKitFixture {
protected:
    // Runs what the main queue holds now, so any call the watch queued has run.
    static void settle() {
        bool reached = false;
        DispatchQueue::main().async([&reached] { reached = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return reached; }, kWatchDeadline));
    }

    // Renames the space or the kit in the background context and saves it there.
    void renameInBackground(const std::string& entity, const std::string& name) {
        background().performAndWait([&] {
            for (const auto& object : background().fetch(FetchRequest(entity))) {
                object->setValue("name", Value(name));
            }
            background().save();
        });
    }
};

TEST_F(StoreChangeWatching, OnlyTheNamedEntitiesCall) {
    const std::shared_ptr<Scope> studio = space("S1");
    const std::shared_ptr<ScopeKit> icons = kit(studio, "K1", "view");
    main().save();
    settle();

    int calls = 0;
    const StoreChangeWatch watch(session, {ScopeKit::entityName}, [&calls] { ++calls; });

    studio->setName("Studio");  // the main context, another entity
    main().processPendingChanges();
    renameInBackground("Scope", "Atelier");
    settle();
    EXPECT_EQ(calls, 0);

    icons->setName("Icons");  // the main context, a named entity
    main().processPendingChanges();
    settle();
    EXPECT_EQ(calls, 1);

    // The save calls, and its merge into the main context may call once more.
    renameInBackground("ScopeKit", "Glyphs");
    settle();
    EXPECT_GE(calls, 2);
}

TEST_F(StoreChangeWatching, ABurstCallsOnceAndEveryEntityCountsWithoutNames) {
    const std::shared_ptr<Scope> studio = space("S1");
    main().save();
    settle();

    int calls = 0;
    const StoreChangeWatch watch(session, [&calls] { ++calls; });
    studio->setName("Studio");
    main().processPendingChanges();
    studio->setStatus("deleted");
    main().processPendingChanges();
    settle();
    EXPECT_EQ(calls, 1);

    renameInBackground("Scope", "Atelier");
    settle();
    EXPECT_GE(calls, 2);
}

}  // namespace
}  // namespace plimo::app

#include "PlimoCore/Session/ManagedObjectContext.hpp"

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObservableManagedObject.hpp"
#include "Platform/Store/OpenStoreFiles.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/SessionFixture.hpp"

namespace plimo::test {
namespace {

using namespace std::chrono_literals;

class RecordingObserver : public ManagedObjectObserver {
public:
    void observedObject(ObservableManagedObject& object, const ChangedValues& changes) override {
        EXPECT_TRUE(isMainThread());
        told.push_back(changes);
        objectChangesWhenTold = object.changedValues();
    }
    std::vector<ChangedValues> told;
    ChangedValues objectChangesWhenTold;
};

class RecordingDelegate : public ManagedObjectContextDelegate {
public:
    void mainContextEvent(ObjectContext&, ContextEventKind kind) override {
        events.push_back(kind == ContextEventKind::saved ? "main saved" : "main changed");
    }
    void backgroundContextEvent(ObjectContext&, ContextEventKind kind) override {
        const std::lock_guard lock(mutex);
        backgroundEvents.push_back(kind == ContextEventKind::saved ? "background saved" : "background changed");
    }
    std::vector<std::string> events;
    std::mutex mutex;
    std::vector<std::string> backgroundEvents;
};

class ManagedObjectContextTest : public SessionFixture {
protected:
    ManagedObjectContextTest() {
        section = std::dynamic_pointer_cast<ObservableManagedObject>(
            insert(main(), "Section", {{"id", "S1"}, {"name", "first"}}));
        main().save();
        drainMainQueue();
    }

    // The background copy of `section`, read on its queue.
    std::shared_ptr<ManagedObject> backgroundCopy() {
        std::shared_ptr<ManagedObject> copy;
        background().performAndWait([&] { copy = background().existingObject(section->objectID()); });
        return copy;
    }

    LoggerReset loggerReset;
    std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>();
    std::shared_ptr<ObservableManagedObject> section;
};

TEST_F(ManagedObjectContextTest, SavingWithoutChangesDoesNothing) {
    Logger::addDestination(logged);
    auto delegate = std::make_shared<RecordingDelegate>();
    stack->setDelegate(delegate);
    stack->saveMainContext();
    drainMainQueue();
    EXPECT_EQ(logged->count(), 0U);
    EXPECT_TRUE(delegate->events.empty());
}

TEST_F(ManagedObjectContextTest, AConflictIsOverwrittenOnceWithTheValuesInMemory) {
    auto copy = backgroundCopy();
    background().performAndWait([&] {
        copy->setValue("name", "background");
        background().save();  // straight to the store: no merge into main yet
    });
    Logger::addDestination(logged);
    section->setValue("name", "main");
    stack->saveMainContext();
    EXPECT_FALSE(main().hasChanges());
    EXPECT_EQ(logged->messages(), (std::vector<std::string>{"MOC Conflict", "Overwrite merge sucess"}));
    const auto extra = logged->records().front().extra;
    ASSERT_TRUE(extra.has_value());
    EXPECT_TRUE(extra->contains("stack"));
    EXPECT_EQ((*extra)["conflicts"].size(), 1U);
    background().performAndWait([&] {
        background().refresh(*copy, false);
        EXPECT_EQ(copy->string("name"), "main");
    });
}

// The background context stores the row again while the main context overwrites it
// (a sync saving page after page): the main context's change still lands.
TEST_F(ManagedObjectContextTest, AConflictThatComesBackWhileOverwritingIsOverwrittenAgain) {
    auto copy = backgroundCopy();
    int backgroundSaves = 0;
    const auto saveInBackground = [&] {
        background().performAndWait([&] {
            copy->setValue("name", "background " + std::to_string(++backgroundSaves));
            background().save();
        });
    };
    saveInBackground();
    const ObservationToken interloper = main().onWillSave([&](ObjectContext&) {
        if (backgroundSaves < 3) {
            saveInBackground();
        }
    });
    section->setValue("name", "main");
    EXPECT_EQ(stack->saveMainContext(), std::nullopt);
    EXPECT_FALSE(main().hasChanges());
    EXPECT_EQ(backgroundSaves, 3);
    background().performAndWait([&] {
        background().refresh(*copy, false);
        EXPECT_EQ(copy->string("name"), "main");
    });
}

// A push answer clears the row's mark in the background while the main context still
// holds it from the edit before; the next edit marks it again, and the overwrite of
// the conflict keeps that mark, so the edit is pushed.
TEST_F(ManagedObjectContextTest, AnEditAfterAPushAnswerKeepsItsMarkThroughTheConflict) {
    auto edited = std::dynamic_pointer_cast<Section>(section);
    ASSERT_NE(edited, nullptr);
    edited->markModified();
    main().save();
    auto copy = backgroundCopy();
    background().performAndWait([&] {
        copy->setValue("hasUpdates", false);  // as the push answer stores it
        background().save();
    });
    edited->setName("moved");
    edited->markModified();
    EXPECT_EQ(stack->saveMainContext(), std::nullopt);
    background().performAndWait([&] {
        background().refresh(*copy, false);
        EXPECT_EQ(copy->string("name"), "moved");
        EXPECT_TRUE(copy->boolean("hasUpdates")) << "the edit waits for the next push";
    });
}

TEST_F(ManagedObjectContextTest, AFailureWithoutConflictsIsLoggedWithItsCodeAndKeptPending) {
    Meta::set("1", PreferenceKey::displayScale, MetaGroup::Preferences, &main(), true);
    auto duplicate = main().insertNewObject<Meta>("Meta");
    duplicate->setGroup("Preferences");
    duplicate->setKey("grid_column_count");
    Logger::addDestination(logged);
    stack->saveMainContext();
    EXPECT_EQ(logged->messages(), std::vector<std::string>{"Unresolved bgmoc error [2067]"});
    EXPECT_TRUE(main().hasChanges());
}

TEST_F(ManagedObjectContextTest, MainChangesReachObserversBeforeAndTheBackgroundAfterTheSave) {
    auto observer = std::make_shared<RecordingObserver>();
    section->addObserver(observer, {"name"});
    auto delegate = std::make_shared<RecordingDelegate>();
    stack->setDelegate(delegate);
    auto copy = backgroundCopy();
    background().performAndWait([&] { copy->setValue("displayOrder", 7); });  // a pending background edit

    section->setValue("name", "renamed");
    drainMainQueue();  // the main context processes its changes
    ASSERT_EQ(observer->told.size(), 1U);
    EXPECT_EQ(observer->told[0], (ChangedValues{{"name", Value("renamed")}}));
    EXPECT_EQ(delegate->events, std::vector<std::string>{"main changed"});

    stack->saveMainContext();
    EXPECT_EQ(delegate->events.back(), "main saved");
    background().performAndWait([&] {
        EXPECT_EQ(copy->string("name"), "renamed");
        EXPECT_EQ(copy->real("displayOrder"), 0.0);  // the main save wins over pending background edits
        EXPECT_FALSE(copy->hasChanges());
    });
}

TEST_F(ManagedObjectContextTest, ABackgroundContextFirstUsedAfterAMainSaveReadsWhatItSaved) {
    // The save hands the background context nothing to merge before its first block.
    section->setValue("name", "saved first");
    stack->saveMainContext();
    drainMainQueue();
    const auto copy = backgroundCopy();
    ASSERT_NE(copy, nullptr);
    background().performAndWait([&] { EXPECT_EQ(copy->string("name"), "saved first"); });

    section->setValue("name", "saved later");
    stack->saveMainContext();
    background().performAndWait([&] { EXPECT_EQ(copy->string("name"), "saved later"); });
}

// The same fixture, for the suites that the thread sanitizer runs.
using ManagedObjectContextConcurrency = ManagedObjectContextTest;

TEST_F(ManagedObjectContextConcurrency, BackgroundSavesReachMainObserversAfterTheMerge) {
    auto observer = std::make_shared<RecordingObserver>();
    section->addObserver(observer, {"name"});
    auto delegate = std::make_shared<RecordingDelegate>();
    stack->setDelegate(delegate);

    auto backgroundContext = session->backgroundMOC();
    const ObjectID id = section->objectID();
    backgroundContext->perform([this, backgroundContext, id] {
        auto copy = backgroundContext->existingObject(id);
        copy->setValue("name", "from sync");
        copy->setValue("displayOrder", 3);
        stack->saveBackgroundContext();
    });
    // The delegate hears on the background queue, independently of the main queue.
    ASSERT_TRUE(drainMainQueueUntil(
        [&] {
            const std::lock_guard lock(delegate->mutex);
            return !observer->told.empty() && !delegate->backgroundEvents.empty();
        },
        10s));
    EXPECT_EQ(observer->told[0], (ChangedValues{{"displayOrder", Value(3.0)}, {"name", Value("from sync")}}));
    EXPECT_TRUE(observer->objectChangesWhenTold.empty());  // merged values are no changes of main
    EXPECT_EQ(section->string("name"), "from sync");
    const std::lock_guard lock(delegate->mutex);
    EXPECT_EQ(delegate->backgroundEvents, std::vector<std::string>{"background saved"});
}

TEST_F(ManagedObjectContextConcurrency, SaveCurrentContextOffMainWaitsForTheBackgroundSave) {
    std::atomic<bool> savedBeforeReturn{false};
    std::thread worker([&] {
        auto background = session->backgroundMOC();
        background->performAndWait([&] {
            EXPECT_EQ(session->currentMOC(), background);
            background->insertNewObject("Section")->setValue("id", "from worker");
        });
        session->saveCurrentMOC();
        background->performAndWait([&] { savedBeforeReturn = !background->hasChanges(); });
    });
    worker.join();
    EXPECT_TRUE(savedBeforeReturn);
    EXPECT_EQ(session->currentMOC(), session->mainMOC());  // on the main thread
}

// A background save queues its merge on the main queue. A stack that ends before the
// main queue runs it (a session closed, its files about to be removed or replaced)
// closes its store at once; the merge then finds nothing to do.
TEST_F(ManagedObjectContextConcurrency, AnEndedStackClosesItsStoreBeforeItsQueuedMergeRuns) {
    const auto path = folder / "user_7.sqlite";
    auto ended = ManagedObjectContext::make(path, ManagedObjectContext::StoreType::sqlite, currentModel());
    std::shared_ptr<ObjectContext> backgroundContext = ended->backgroundContext();
    backgroundContext->performAndWait([&] {
        insert(*backgroundContext, "Section", {{"id", "S7"}, {"name", "saved"}});
        EXPECT_EQ(ended->saveBackgroundContext(), std::nullopt);
    });
    backgroundContext.reset();
    ended->invalidate();
    ended.reset();
    EXPECT_FALSE(isStoreFileOpen(path)) << "a queued merge keeps the store open";
    drainMainQueue();
    EXPECT_FALSE(isStoreFileOpen(path));
}

TEST_F(ManagedObjectContextTest, InvalidateKeepsMainEditsAndLosesBackgroundEdits) {
    auto observer = std::make_shared<RecordingObserver>();
    section->addObserver(observer, {"name"});
    section->setValue("name", "kept");
    auto copy = backgroundCopy();
    background().performAndWait([&] { copy->setValue("displayOrder", 9); });
    stack->invalidate();
    EXPECT_EQ(section->observerCount(), 0U);
    EXPECT_EQ(section->managedObjectContext(), nullptr);
    auto reader = ObjectContext::make(stack->store(), ObjectContext::ConcurrencyType::mainQueue);
    auto stored = reader->existingObject(section->objectID());
    EXPECT_EQ(stored->string("name"), "kept");
    EXPECT_EQ(stored->real("displayOrder"), 0.0);
}

// Reads served side by side each get a context of their own while one is free; a
// context given back is lent again, and one still lent when the stack ends stays
// usable by its holder.
TEST_F(ManagedObjectContextTest, ReadContextsAreLentToOneHolderAtATimeWhileOneIsFree) {
    std::vector<std::shared_ptr<ObjectContext>> lent;
    std::set<ObjectContext*> distinct;
    for (std::size_t i = 0; i < ManagedObjectContext::kReadContexts; ++i) {
        lent.push_back(stack->readContext());
        distinct.insert(lent.back().get());
    }
    EXPECT_EQ(distinct.size(), ManagedObjectContext::kReadContexts);
    // All lent: a further holder shares one of them.
    const auto sharing = stack->readContext();
    EXPECT_TRUE(distinct.contains(sharing.get()));

    ObjectContext* const givenBack = lent[3].get();
    lent[3].reset();
    lent[3] = stack->readContext();
    EXPECT_EQ(lent[3].get(), givenBack);

    stack->invalidate();
    EXPECT_EQ(stack->readContext(), nullptr);
    std::string name;
    lent[3]->performAndWait([&] { name = lent[3]->existingObject(section->objectID())->string("name"); });
    EXPECT_EQ(name, "first");
}

}  // namespace
}  // namespace plimo::test

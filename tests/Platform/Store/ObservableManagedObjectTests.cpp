/*
 * Checks which changes an observed object passes on to which observers, and how registering,
 * re-registering and leaving affect that. Some tests hand a change set straight to notifyObservers
 * and look at the result as soon as it returns; the last one sets values and drains the main
 * queue, so the change comes through the context. A recording observer turns each event into a
 * string, and the tests compare those strings.
 */
#include "Platform/Store/ObservableManagedObject.hpp"

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "tests/support/SessionFixture.hpp"

namespace plimo::test {
namespace {

// Records what it was told, as "name:count" per event.
class RecordingObserver : public ManagedObjectObserver {
public:
    // One string per call, so the size of events counts notifications. The keys are joined with
    // "+" in the order in which the change set iterates, and the values are dropped: name, status
    // and kitID give "kitID+name+status".
    void observedObject(ObservableManagedObject&, const ChangedValues& changes) override {
        std::string keys;
        for (const auto& [key, value] : changes) {
            keys += (keys.empty() ? "" : "+") + key;
        }
        events.push_back(keys);
    }
    std::vector<std::string> events;
};

class ObservableManagedObjectTest : public SessionFixture {
protected:
    ObservableManagedObjectTest() {
        // The cast gives null if the inserted object is not observable, which the
        // ASSERT_TRUE(object) in a test catches before use.
        object = std::dynamic_pointer_cast<ObservableManagedObject>(insert(main(), "Section", {{"id", "S"}}));
    }
    std::shared_ptr<ObservableManagedObject> object;
    std::shared_ptr<RecordingObserver> first = std::make_shared<RecordingObserver>();
    std::shared_ptr<RecordingObserver> second = std::make_shared<RecordingObserver>();
};

TEST_F(ObservableManagedObjectTest, EachObserverHearsOnceAndOnlyOfWatchedKeys) {
    ASSERT_TRUE(object);
    object->addObserver(first, {"name", "status"});
    object->addObserver(second, {"displayOrder"});
    object->notifyObservers({{"name", Value("a")}, {"status", Value("trashed")}, {"kitID", Value("K")}});
    EXPECT_EQ(first->events, std::vector<std::string>{"kitID+name+status"});  // the whole change set
    EXPECT_TRUE(second->events.empty());
    // No one watches hasUpdates, so the count stays at the one event from before.
    object->notifyObservers({{"hasUpdates", Value(true)}});
    EXPECT_EQ(first->events.size(), 1U);
}

TEST_F(ObservableManagedObjectTest, RegisteringAgainReplacesTheKeys) {
    object->addObserver(first, {"name"});
    object->addObserver(first, {"status"});
    EXPECT_EQ(object->observerCount(), 1U);
    object->notifyObservers({{"name", Value("a")}});
    EXPECT_TRUE(first->events.empty());
    object->notifyObservers({{"status", Value("active")}});
    EXPECT_EQ(first->events.size(), 1U);
}

TEST_F(ObservableManagedObjectTest, RemovingIsHarmlessAndAGoneObserverIsNeverTold) {
    RecordingObserver stranger;
    object->removeObserver(stranger);
    object->removeObservers();
    object->addObserver(first, {"name"});
    object->addObserver(second, {"name"});
    object->removeObserver(*second);
    first.reset();  // the registry holds observers weakly
    object->notifyObservers({{"name", Value("a")}});
    EXPECT_TRUE(second->events.empty());
    EXPECT_EQ(object->observerCount(), 0U);
}

// The app's views watch objects it has just made, before their first save.
TEST_F(ObservableManagedObjectTest, AnUnsavedObjectsObserversHearOfEachChange) {
    ASSERT_TRUE(object);
    drainMainQueue();  // its insertion is told
    object->addObserver(first, {"name"});
    object->setValue("name", "Heading");
    drainMainQueue();
    object->setValue("name", "Hello team");
    drainMainQueue();
    // Both events carry id, set at insertion, beside the name just changed. Draining after each
    // setValue keeps the two changes two events.
    EXPECT_EQ(first->events, (std::vector<std::string>{"id+name", "id+name"}));
    EXPECT_EQ(object->value("name"), Value("Hello team"));
}

}  // namespace
}  // namespace plimo::test

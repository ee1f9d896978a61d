/*
 * Merges two store observers into one callback on the main queue. Each observer filters its
 * notification by entity index, then Target::schedule queues a call unless one is already waiting.
 * Observers and queued calls hold the shared Target weakly, so a call still queued when the watch
 * is destroyed does nothing.
 */
#include "PlimoApp/UI/Dashboard/StoreChangeWatch.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ManagedObject.hpp"
#include "Platform/Store/Model.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo::app {

struct StoreChangeWatch::Target {
    std::function<void()> changed;
    std::vector<std::uint32_t> entities;  // the entity indexes that count; none: all do
    std::atomic<bool> pending = false;    // a call waits on the main queue

    bool counts(std::uint32_t entity) const {
        return entities.empty() || std::find(entities.begin(), entities.end(), entity) != entities.end();
    }

    bool counts(const ObjectsChangedNotification& change) const {
        const auto any = [this](const std::vector<std::shared_ptr<ManagedObject>>& objects) {
            return std::any_of(objects.begin(), objects.end(),
                               [this](const auto& object) { return counts(object->entity().index()); });
        };
        // The test for an empty filter comes first because an unfiltered watch counts even a
        // change whose lists are all empty, where the searches would find nothing.
        return entities.empty() || any(change.inserted) || any(change.updated) || any(change.deleted) ||
               any(change.refreshed);
    }

    bool counts(const SaveNotification& save) const {
        const auto any = [this](const std::vector<ObjectID>& ids) {
            return std::any_of(ids.begin(), ids.end(), [this](const ObjectID& id) { return counts(id.entityIndex()); });
        };
        // Updated entries are SavedChange records rather than plain ids, so they need a search of
        // their own.
        return entities.empty() || any(save.inserted) || any(save.deleted) ||
               std::any_of(save.updated.begin(), save.updated.end(),
                           [this](const SavedChange& change) { return counts(change.objectID.entityIndex()); });
    }

    // Any thread: queues one call unless one waits already.
    static void schedule(const std::weak_ptr<Target>& weak) {
        const std::shared_ptr<Target> target = weak.lock();
        // exchange reads and sets the flag in one step, so when several threads arrive together
        // only one sees false and queues. Three saves before the main queue gets to run make one
        // call.
        if (!target || target->pending.exchange(true)) {
            return;
        }
        DispatchQueue::main().async([weak] {
            if (const std::shared_ptr<Target> alive = weak.lock()) {
                // Cleared before the callback runs: a change that arrives during it then queues
                // another call instead of being lost.
                alive->pending = false;
                alive->changed();
            }
        });
    }
};

// The empty list makes Target count every entity.
StoreChangeWatch::StoreChangeWatch(const std::shared_ptr<Session>& session, std::function<void()> changed)
    : StoreChangeWatch(session, {}, std::move(changed)) {}

StoreChangeWatch::StoreChangeWatch(const std::shared_ptr<Session>& session,
                                   const std::vector<std::string_view>& entities, std::function<void()> changed)
    : target_(std::make_shared<Target>()) {
    target_->changed = std::move(changed);
    // Without a session nothing is observed, and the callback never runs.
    if (!session) {
        return;
    }
    const Model& model = session->mainMOC()->store().model();
    for (const std::string_view name : entities) {
        // Names are resolved to indexes once, so the filter compares integers for each changed
        // object.
        target_->entities.push_back(model.entityNamed(name).index());
    }
    // The entity list never changes once the observers run, so they read it unlocked.
    const std::weak_ptr<Target> weak = target_;
    mainChanges_.emplace(session->mainMOC()->onObjectsDidChange([weak](const ObjectsChangedNotification& change) {
        if (const std::shared_ptr<Target> target = weak.lock(); target && target->counts(change)) {
            Target::schedule(weak);
        }
    }));
    backgroundSaves_.emplace(session->backgroundMOC()->onDidSave([weak](const SaveNotification& save) {
        if (const std::shared_ptr<Target> target = weak.lock(); target && target->counts(save)) {
            Target::schedule(weak);
        }
    }));
}

// Members go in reverse order of declaration, so both observation tokens are destroyed before
// target_.
StoreChangeWatch::~StoreChangeWatch() = default;

}  // namespace plimo::app

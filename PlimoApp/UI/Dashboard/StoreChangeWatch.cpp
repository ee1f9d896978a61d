#include "PlimoApp/UI/Dashboard/StoreChangeWatch.hpp"

#include <atomic>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo::app {

struct StoreChangeWatch::Target {
    std::function<void()> changed;
    std::atomic<bool> pending = false;  // a call waits on the main queue

    // Any thread: queues one call unless one waits already.
    static void schedule(const std::weak_ptr<Target>& weak) {
        const std::shared_ptr<Target> target = weak.lock();
        if (!target || target->pending.exchange(true)) {
            return;
        }
        DispatchQueue::main().async([weak] {
            if (const std::shared_ptr<Target> alive = weak.lock()) {
                alive->pending = false;
                alive->changed();
            }
        });
    }
};

StoreChangeWatch::StoreChangeWatch(const std::shared_ptr<Session>& session, std::function<void()> changed)
    : target_(std::make_shared<Target>()) {
    target_->changed = std::move(changed);
    if (!session) {
        return;
    }
    const std::weak_ptr<Target> weak = target_;
    mainChanges_.emplace(
        session->mainMOC()->onObjectsDidChange([weak](const ObjectsChangedNotification&) { Target::schedule(weak); }));
    backgroundSaves_.emplace(
        session->backgroundMOC()->onDidSave([weak](const SaveNotification&) { Target::schedule(weak); }));
}

StoreChangeWatch::~StoreChangeWatch() = default;

}  // namespace plimo::app

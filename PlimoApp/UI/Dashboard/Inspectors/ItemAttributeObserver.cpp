/*
 * Filters a context's change notifications down to the watched assets and turns them into delayed
 * calls to the delegate. observe() stores the asset ids and registers one callback; the callback
 * tests each batch with touchesWatchedAsset(), marks a call as pending and queues it with
 * runMain(). Both closures hold the shared state weakly, so one that runs after the observer is
 * gone does nothing.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/ItemAttributeObserver.hpp"

#include <cstdint>
#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ManagedObject.hpp"
#include "Platform/Store/Model.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"

namespace plimo::app {

struct ItemAttributeObserver::Shared {
    ItemObserverDelegate* delegate = nullptr;
    std::uint32_t assetEntity = 0;
    std::unordered_set<ObjectID> assets;
    bool pending = false;  // a call to the delegate waits for the next turn
};

ItemAttributeObserver::ItemAttributeObserver(std::shared_ptr<ObjectContext> context)
    : context_(std::move(context)), shared_(std::make_shared<Shared>()) {
    // A model without assets is a programming error: entityNamed stops the program.
    shared_->assetEntity = context_->store().model().entityNamed(Asset::entityName).index();
}

ItemAttributeObserver::~ItemAttributeObserver() { stop(); }

void ItemAttributeObserver::setDelegate(ItemObserverDelegate* delegate) { shared_->delegate = delegate; }

void ItemAttributeObserver::observe(const std::vector<std::shared_ptr<Item>>& items) {
    // An item that is null or has no asset is skipped, and items sharing an asset count once. An
    // empty list leaves the observer registered but matching nothing.
    shared_->assets.clear();
    for (const std::shared_ptr<Item>& item : items) {
        if (const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr) {
            shared_->assets.insert(asset->objectID());
        }
    }
    // One registration is enough: the callback reads the set of ids when a batch arrives, so it
    // already sees the new ones.
    if (token_) {
        return;
    }
    const std::weak_ptr<Shared> weak = shared_;
    const ItemAttributeObserver* self = this;
    // The raw self is used after the lock has succeeded; the observer owns the shared state, so on
    // the GUI thread it still exists then.
    token_.emplace(context_->onObjectsDidChange([weak, self](const ObjectsChangedNotification& change) {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared || shared->pending || !self->touchesWatchedAsset(change)) {
            return;
        }
        // The refresh reads and re-registers with this context: it runs after the
        // batch's notification, not inside it.
        shared->pending = true;
        runMain([weak] {
            const std::shared_ptr<Shared> alive = weak.lock();
            if (!alive) {
                return;
            }
            // Cleared before the delegate is called, so a change made during that call can queue
            // the next one.
            alive->pending = false;
            if (alive->delegate != nullptr) {
                alive->delegate->itemObserverDidChange();
            }
        });
    }));
}

void ItemAttributeObserver::stop() {
    token_.reset();
    shared_->pending = false;
}

bool ItemAttributeObserver::isObserving() const { return token_.has_value(); }

// Stops at the first match. The entity index is compared first, so ids are looked up for assets
// alone.
bool ItemAttributeObserver::touchesWatchedAsset(const ObjectsChangedNotification& change) const {
    // A merged save of another context (a pull) arrives as refreshed objects.
    for (const auto* objects : {&change.updated, &change.refreshed}) {
        for (const std::shared_ptr<ManagedObject>& object : *objects) {
            if (object->entity().index() == shared_->assetEntity && shared_->assets.contains(object->objectID())) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace plimo::app

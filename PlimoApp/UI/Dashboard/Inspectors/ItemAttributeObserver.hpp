// Watches the assets of several selected items in one context (the session's main
// context) and tells its delegate when a batch of the context's changes updated one
// of them: a tag edit, an undo or redo, a pull merged in. Inserted and deleted
// objects, and changes of items or of assets not watched, tell nothing. However
// many watched assets a batch updates, the delegate hears once, on the GUI thread
// after the batch.
//
// observe() replaces the watched assets and starts watching; stop() stops until
// the next observe(). GUI thread only.
#pragma once

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "Platform/Store/ContextNotification.hpp"
#include "Platform/Store/ObjectID.hpp"
#include "Platform/Threading/ObserverList.hpp"

namespace plimo {
class Item;
class ObjectContext;
}  // namespace plimo

namespace plimo::app {

class ItemObserverDelegate {
public:
    virtual ~ItemObserverDelegate() = default;
    virtual void itemObserverDidChange() = 0;
};

class ItemAttributeObserver {
public:
    // Watches `context`, whose model must have the "Asset" entity.
    explicit ItemAttributeObserver(std::shared_ptr<ObjectContext> context);
    ~ItemAttributeObserver();
    ItemAttributeObserver(const ItemAttributeObserver&) = delete;
    ItemAttributeObserver& operator=(const ItemAttributeObserver&) = delete;

    // The delegate must outlive the observer or be cleared first.
    void setDelegate(ItemObserverDelegate* delegate);
    void observe(const std::vector<std::shared_ptr<Item>>& items);
    void stop();
    bool isObserving() const;
    const std::shared_ptr<ObjectContext>& context() const { return context_; }

    // Whether `change` updated a watched asset (the test the batches go through).
    bool touchesWatchedAsset(const ObjectsChangedNotification& change) const;

private:
    struct Shared;

    std::shared_ptr<ObjectContext> context_;
    std::shared_ptr<Shared> shared_;  // what the context's callback reaches
    std::optional<ObservationToken> token_;
};

}  // namespace plimo::app

// The store stack of one open session: the user's store and its two contexts,
// `mainContext` on the main queue for everything the user sees and
// `backgroundContext` on a serial queue of its own for sync, imports and the local
// HTTP API.
//
// It keeps the two consistent in both directions: each context's saves are merged
// into the other, observers of ObservableManagedObject are told on the main thread
// which attributes changed, and saves settle conflicts once with the overwrite
// resolution. Made by the session when it opens; lives as long as the session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Store/ContextNotification.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo {

class Model;
class PersistentStore;

enum class ContextEventKind { saved, objectsChanged };

class ManagedObjectContextDelegate {
public:
    virtual ~ManagedObjectContextDelegate() = default;
    virtual void mainContextEvent(ObjectContext& context, ContextEventKind kind) = 0;
    virtual void backgroundContextEvent(ObjectContext& context, ContextEventKind kind) = 0;
};

class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext> {
public:
    enum class StoreType { sqlite, inMemory };

    // Opens the store at `storeURL` (or one in memory) for `model` and makes both
    // contexts. The store must already have `model`'s version (migrations run
    // before). Throws StoreError when the store cannot be opened.
    static std::shared_ptr<ManagedObjectContext> make(const std::filesystem::path& storeURL, StoreType storeType,
                                                      std::shared_ptr<const Model> model);
    ~ManagedObjectContext();
    ManagedObjectContext(const ManagedObjectContext&) = delete;
    ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

    const std::filesystem::path& url() const { return url_; }
    const std::shared_ptr<ObjectContext>& mainContext() const { return mainContext_; }
    const std::shared_ptr<ObjectContext>& backgroundContext() const { return backgroundContext_; }
    const std::shared_ptr<PersistentStore>& store() const { return store_; }

    // A context for work that only reads, beside the two: a private-queue context
    // with its own connection (the WAL journal lets such contexts read side by side,
    // and beside the writer), lent to the caller until the last copy of the returned
    // pointer is dropped. While another is free, no two holders share one: the one
    // given back last is lent again (it holds what its last work read), and up to
    // kReadContexts are made as needed and kept; with all of them lent, the one lent
    // to the fewest holders is shared. Before each piece of work the caller calls
    // resetIfStale(kReadContextObjects) on the context's queue, which drops what
    // earlier work read once the store has saved. Nothing saves what is fetched
    // there. Keep the pointer until the work queued on it has run, so that nobody
    // else is lent a context with work waiting. nullptr after invalidate(). Any thread.
    std::shared_ptr<ObjectContext> readContext();
    static constexpr std::size_t kReadContexts = 8;
    // The most objects a read context keeps from one piece of work to the next.
    static constexpr std::size_t kReadContextObjects = 25'000;

    // Held weakly; none at first.
    void setDelegate(std::weak_ptr<ManagedObjectContextDelegate> delegate);

    // Saves the main context when it has changes, with conflict recovery; logs and
    // keeps the changes on failure, never throws. Returns why the changes stay
    // unsaved (saveFailureCause()); none when saved. Requires: the main thread.
    std::optional<std::string> saveMainContext();
    // The same for the background context. Requires: the background context's queue.
    // Returns why the changes stay unsaved (saveFailureCause()); none when saved.
    std::optional<std::string> saveBackgroundContext();
    // On the main thread saves the main context at once; anywhere else saves the
    // background context on its queue and returns when that save has ended.
    void saveCurrentContext();

    // Tears the stack down: stops merging, saves the main context, drops the observers
    // of the main context's objects and resets both contexts (unsaved background
    // edits are lost), and closes the read contexts. Requires: the main thread.
    void invalidate();

private:
    ManagedObjectContext(std::filesystem::path url, std::shared_ptr<PersistentStore> store);

    void mainContextDidChange(const ObjectsChangedNotification& notification);
    void mainContextDidSave(const SaveNotification& notification);
    void backgroundContextWillSave(ObjectContext& context);
    void backgroundContextDidSave(const SaveNotification& notification);
    std::shared_ptr<ManagedObjectContextDelegate> delegate() const;

    const std::filesystem::path url_;
    const std::shared_ptr<PersistentStore> store_;
    std::shared_ptr<ObjectContext> mainContext_;
    std::shared_ptr<ObjectContext> backgroundContext_;
    std::vector<ObservationToken> observations_;

    // One read context and its holders.
    struct ReadSlot {
        std::shared_ptr<ObjectContext> context;
        std::size_t holders = 0;
        std::uint64_t givenBack = 0;  // when it was last given back by its last holder
    };
    // Called as the last copy of a pointer that readContext() returned goes.
    void giveBack(const ObjectContext& context);

    Mutex readMutex_;
    std::vector<ReadSlot> readContexts_ PLIMO_GUARDED_BY(readMutex_);
    std::uint64_t readReturns_ PLIMO_GUARDED_BY(readMutex_) = 0;
    bool invalidated_ PLIMO_GUARDED_BY(readMutex_) = false;

    mutable Mutex delegateMutex_;
    std::weak_ptr<ManagedObjectContextDelegate> delegate_ PLIMO_GUARDED_BY(delegateMutex_);

    // Changes of observable objects captured just before a background save; touched
    // only on the background context's queue.
    std::vector<std::pair<ObjectID, ChangedValues>> backgroundChanges_;
};

}  // namespace plimo

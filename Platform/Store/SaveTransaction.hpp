// One save of a context: writes its inserted, changed and deleted objects in one
// BEGIN IMMEDIATE transaction, checking each changed or deleted row against the
// version the context read, and only after the commit updates the objects (permanent
// IDs, versions, no pending changes) and calls their didSave() hooks. Not part of the
// store's interface. Lives on the context's queue.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Store/ContextNotification.hpp"
#include "Platform/Store/SqliteConnection.hpp"
#include "Platform/Store/StoreError.hpp"

namespace plimo {

class ManagedObject;
class ObjectContextState;
class PersistentStore;

class SaveTransaction {
public:
    explicit SaveTransaction(ObjectContextState& state);

    // Returns what was written. Throws StoreError with nothing written and every
    // object as it was.
    SaveNotification run();

private:
    // Inside the transaction: nothing here touches an object.
    void collectPending();
    void assignKeys();
    void writeInserts();
    void writeUpdates();
    void writeDeletes();
    // After the commit: the objects take on what was written.
    void adoptPermanentIDs(SaveNotification& notification);
    void recordChanges(SaveNotification& notification);
    void rewriteTemporaryReferences();
    void clearChanges();

    // What the store holds of `object`'s row against what this context read of it.
    SaveConflict conflictFor(ManagedObject& object);
    // Binds the value of `slot`, a temporary ID as the key its object was given.
    void bindSlot(SqliteConnection::Statement& statement, int index, const ManagedObject& object, std::size_t slot);
    // `value`, with a temporary ID saved in this transaction replaced by its permanent one.
    Value permanent(const Value& value) const;

    ObjectContextState& state_;
    PersistentStore& store_;
    SqliteConnection& db_;
    std::vector<ManagedObject*> inserted_;
    std::vector<ManagedObject*> updated_;
    std::vector<ManagedObject*> deleted_;
    std::unordered_map<std::int64_t, std::int64_t> permanentKeys_;  // temporary key -> row key
    std::vector<std::pair<std::int64_t, std::int64_t>> keyPairs_;
    std::vector<SaveConflict> conflicts_;
    std::vector<std::shared_ptr<ManagedObject>> saved_;  // keeps every saved object alive to the end
};

}  // namespace plimo

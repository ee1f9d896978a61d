// One object of the store: one row of its entity's table as seen by one context.
//
// A context holds exactly one instance per row (its identity map) and owns it through
// a std::shared_ptr; views keep std::weak_ptr. Subclasses add typed accessors over
// the generic ones below and override the lifecycle hooks.
//
// Lives on its context's queue: every call must run there (debug builds stop the
// program otherwise). An object whose context was reset, or which was deleted and
// saved, has no context any more; it keeps its last values but is no longer valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Store/ContextNotification.hpp"
#include "Platform/Store/Model.hpp"
#include "Platform/Store/ObjectID.hpp"
#include "Platform/Store/OpenTable.hpp"
#include "Platform/Store/SlotFlags.hpp"
#include "Platform/Store/SlotValues.hpp"
#include "Platform/Store/Value.hpp"

namespace plimo {

class ObjectContext;
class ObjectContextState;

class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    ManagedObject();
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const EntityDescription& entity() const { return *entity_; }
    // Temporary until the object's first save, permanent afterwards.
    const ObjectID& objectID() const { return id_; }
    // The context that holds the object; nullptr once it was deleted and saved, or
    // its context was reset or destroyed.
    ObjectContext* managedObjectContext() const { return context_; }

    bool isInserted() const { return inserted_ && !deleted_; }
    bool isUpdated() const { return !inserted_ && !deleted_ && dirtyCount_ > 0; }
    bool isDeleted() const { return deleted_; }
    bool hasChanges() const { return inserted_ || deleted_ || dirtyCount_ > 0; }
    // Held by a context and not deleted.
    bool isValid() const { return context_ != nullptr && !deleted_; }
    // Never saved: the ID is still temporary.
    bool hasTemporaryID() const { return id_.isTemporaryID(); }

    // The attributes and to-ones changed since the last save or refresh, with their
    // new values. Values merged from another context's save are not changes.
    ChangedValues changedValues() const;

    // The value of the attribute or to-one (as an ObjectID) named `key`. A key that
    // the entity does not have is a programming error and stops the program.
    Value value(std::string_view key) const;
    // Sets it. Setting the value it already has changes nothing. A to-one set this
    // way keeps its inverse as setObject() does. Requires: the value suits the
    // attribute's type (an integer for an integer, an ObjectID of the destination
    // for a to-one, or null).
    void setValue(std::string_view key, Value value);
    // Counts the attribute `key` as changed here even when it holds the value it had,
    // so the next save writes it and a conflict's overwrite keeps this value.
    void markChanged(std::string_view key);
    // The value in `slot`, by reference: it lasts only until the object's values next
    // change (empty slots take no room, so setting one moves the others).
    const Value& valueAt(std::size_t slot) const;
    void setValueAt(std::size_t slot, Value value);

    // Typed reads. A null value gives the fallback ("" , 0, false) or none.
    std::string string(std::string_view key) const;
    std::optional<std::string> optionalString(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    std::optional<std::int64_t> optionalInteger(std::string_view key) const;
    double real(std::string_view key) const;
    std::optional<double> optionalReal(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::optional<Date> dateValue(std::string_view key) const;
    std::optional<Binary> binary(std::string_view key) const;
    std::optional<StringMap> stringMap(std::string_view key) const;

    // The object of the to-one `key`, loaded from the store when needed; nullptr
    // when there is none.
    std::shared_ptr<ManagedObject> object(std::string_view key) const;
    template <typename T>
    std::shared_ptr<T> object(std::string_view key) const {
        return std::dynamic_pointer_cast<T>(object(key));
    }
    // Points the to-one `key` at `target` (nullptr clears it). The inverse to-many
    // of the old and the new target follow at once, before any save.
    // Requires: `target` belongs to the same context.
    void setObject(std::string_view key, const std::shared_ptr<ManagedObject>& target);

    // The objects of the to-many `key` (no order), loaded on first use; they include
    // this context's unsaved changes.
    std::vector<std::shared_ptr<ManagedObject>> objects(std::string_view key) const;
    template <typename T>
    std::vector<std::shared_ptr<T>> objects(std::string_view key) const {
        std::vector<std::shared_ptr<T>> typed;
        for (auto& object : objects(key)) {
            if (auto cast = std::dynamic_pointer_cast<T>(std::move(object))) {
                typed.push_back(std::move(cast));
            }
        }
        return typed;
    }
    // Adds `member` to the to-many `key` (sets its inverse to-one to this object),
    // or removes it (clears that to-one when it names this object).
    void addObject(std::string_view key, const std::shared_ptr<ManagedObject>& member);
    void removeObject(std::string_view key, const std::shared_ptr<ManagedObject>& member);

protected:
    // Lifecycle hooks, all called on the context's queue.
    // After the object was inserted into a context (its defaults are set).
    virtual void awakeFromInsert() {}
    // After the object was read from the store, or refreshed with the store's values.
    virtual void awakeFromFetch() {}
    // Before the object's values are replaced by a refresh or a merge, or the
    // object leaves its context: caches derived from the values must go.
    virtual void willTurnIntoFault() {}
    // When the object is deleted, before its relationships are cut.
    virtual void prepareForDeletion() {}
    // Before a save writes the object (inserted, updated or deleted).
    virtual void willSave() {}
    // After a save committed the object. A deleted object owns nothing on disk any
    // more only now: files it owns are removed here, never before the commit.
    virtual void didSave() {}

private:
    friend class ObjectContext;
    friend class ObjectContextState;
    friend class SaveTransaction;
    friend class UnsavedIndex;

    // The members of one to-many, by row key (the relationship fixes the store and
    // the destination entity).
    struct ToManyCache {
        bool loaded = false;
        std::uint64_t generation = 0;
        std::vector<std::int64_t> members;
        // Beside a long member list, so that adding members one by one stays linear.
        std::unique_ptr<KeySet> lookup;

        void assign(std::vector<std::int64_t> keys);
        void add(std::int64_t key);  // unless it is a member already
        void remove(std::int64_t key);
    };
    // Where the object is filed in one key list of its context's unsaved index.
    struct IndexPlace {
        std::uint64_t hash = 0;
        std::uint32_t position = 0;
    };

    void checkAccess() const;
    // setValue() and setValueAt() in one, on their own copy of the value (coerced in
    // place and moved into the slot, not passed on by value again).
    void setSlot(std::size_t slot, Value& value);
    void assign(std::size_t slot, Value&& value, bool tracked);
    // The to-many caches, made at the first use (an entity without to-manys has none).
    ToManyCache& toManyCache(std::size_t position) const;

    // Every object a context holds has these, so they are kept small: what only some
    // objects need (a snapshot, to-many caches, places in the unsaved index) sits
    // behind a pointer that stays empty until then.
    const EntityDescription* entity_ = nullptr;
    ObjectContext* context_ = nullptr;
    ObjectID id_;
    SlotValues values_;                             // by slot
    std::unique_ptr<std::vector<Value>> snapshot_;  // the saved values, kept from the first change on
    SlotFlags dirty_;                               // by slot: changed since the last save
    std::uint32_t dirtyCount_ = 0;
    bool inserted_ = false;
    bool deleted_ = false;
    bool untold_ = false;          // listed among its context's changes not yet told to observers
    std::int64_t rowVersion_ = 0;  // the version of the row this object last read or wrote
    mutable std::unique_ptr<ToManyCache[]> toManyCaches_;  // by to-many position
    std::unique_ptr<IndexPlace[]> indexPlaces_;            // by key list; none while not in the unsaved index
};

}  // namespace plimo

// The base of every synced catalog entity (Asset, Item, Section, ScopeKit, Scope,
// KitVersion, Account, ScopeMember, KitMember) and the generic fetches they share.
//
// A subclass names its entity with `static constexpr std::string_view entityName`;
// the fetches are templates over the subclass (`PMObject::_query<Scope>(...)`), so
// asking them of PMObject itself does not compile. Each fetch works on the context
// it is given or, without one, on the current session's context for the calling
// thread (none without a session: an empty answer, nothing logged). Objects live on
// their context's queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Store/FetchRequest.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/ObservableManagedObject.hpp"
#include "Platform/Store/Predicate.hpp"
#include "Platform/Store/StoreError.hpp"
#include "Platform/Store/Value.hpp"
#include "PlimoCore/JSON/JSON.hpp"

namespace plimo {

class PMObject : public ObservableManagedObject {
public:
    // The objects of T's entity matching `predicate` (none: all), in `sort` order, at
    // most `limit` (0 or less: no limit); empty without a context or when an object is
    // not a T. A failed fetch is logged ("Fetch err: ...") and throws its StoreError:
    // a caller that inserts what it does not find must never take a read that failed
    // for objects that are missing.
    template <typename T>
    static std::vector<std::shared_ptr<T>> fetchAll(const std::optional<Predicate>& predicate,
                                                    const std::vector<SortDescriptor>& sortDescriptors = {},
                                                    int limit = 0, ObjectContext* moc = nullptr) {
        return castAll<T>(fetchObjects(entityOf<T>(), predicate, sortDescriptors, limit, 0, moc));
    }

    // The same fetch for callers that only read: empty also after a failed fetch
    // (logged "Fetch err: ...").
    template <typename T>
    static std::vector<std::shared_ptr<T>> _query(const std::optional<Predicate>& predicate,
                                                  const std::vector<SortDescriptor>& sortDescriptors = {},
                                                  int limit = 0, ObjectContext* moc = nullptr) {
        return orNoneOnFailure([&] { return fetchAll<T>(predicate, sortDescriptors, limit, moc); });
    }

    // The same fetch from `offset` on, as plain managed objects for the caller to cast;
    // empty after a failed fetch.
    template <typename T>
    static std::vector<std::shared_ptr<ManagedObject>> lightQuery(const std::optional<Predicate>& predicate,
                                                                  const std::vector<SortDescriptor>& sort, int limit,
                                                                  int offset, ObjectContext* moc = nullptr) {
        return orNoneOnFailure([&] { return fetchObjects(entityOf<T>(), predicate, sort, limit, offset, moc); });
    }

    // The first object of T's entity matching `predicate`, or nullptr when there is
    // none. A failed fetch is logged and throws, as fetchAll does.
    template <typename T>
    static std::shared_ptr<T> fetchFirst(const Predicate& predicate, ObjectContext* moc = nullptr) {
        const auto found = fetchAll<T>(predicate, {}, 1, moc);
        return found.empty() ? nullptr : found.front();
    }

    // The same lookup for callers that only read: nullptr also after a failed fetch.
    template <typename T>
    static std::shared_ptr<T> findFirst(const Predicate& predicate, ObjectContext* moc = nullptr) {
        return orNoneOnFailure([&] { return fetchFirst<T>(predicate, moc); });
    }

    // The object of T's entity whose "id" is `id`, or nullptr when there is none; a
    // failed fetch throws (fetchFirst).
    template <typename T>
    static std::shared_ptr<T> fetchByID(const std::string& id, ObjectContext* moc = nullptr) {
        return fetchFirst<T>(equal("id", id), moc);
    }

    // The same lookup for callers that only read (findFirst).
    template <typename T>
    static std::shared_ptr<T> findByID(const std::string& id, ObjectContext* moc = nullptr) {
        return findFirst<T>(equal("id", id), moc);
    }

    // What `lookup` answers, or its empty answer when its fetch failed (the failure
    // is already logged): how a read-only lookup is made of a throwing one.
    template <typename Lookup>
    static auto orNoneOnFailure(Lookup&& lookup) -> decltype(lookup()) {
        try {
            return lookup();
        } catch (const StoreError&) {
            return {};
        }
    }

    // The record `id` of version `version` (items and sections are stored once per
    // kit version).
    static Predicate versionedID(const std::string& id, std::int64_t version) {
        return equal("id", id) && equal("versionNumber", version);
    }

    // The object with `objectID` when it is a T, from `moc` or the current context;
    // nullptr when there is no such row, the ID names another entity or store, or
    // there is no context (nothing logged).
    template <typename T>
    static std::shared_ptr<T> fetchExisting(const ObjectID& objectID, ObjectContext* moc = nullptr) {
        return std::dynamic_pointer_cast<T>(existingObject(objectID, moc));
    }

    // How many objects of T's entity match `predicate`, loading none; 0 without a
    // context or after a failed count (logged "Count error").
    template <typename T>
    static std::size_t count(const std::optional<Predicate>& predicate, ObjectContext* moc = nullptr) {
        return countObjects(entityOf<T>(), predicate, moc);
    }

    // A server date text read by the four server formats; none for a value that is
    // not text (silently) or text in no format (logged "Failed to parse date from
    // string: " and the text).
    static std::optional<Date> date(const nlohmann::json& value);
    static std::optional<Date> date(const JSON& value);
    static std::optional<Date> optionalDate(const nlohmann::json& value) { return date(value); }
    static std::optional<Date> optionalDate(const JSON& value);

    // `moc` when given, else the context a fetch without one uses: the current
    // session's for this thread; nullptr when there is none. Shared, so the context
    // outlives the caller's use even when the session closes meanwhile.
    static std::shared_ptr<ObjectContext> resolveContext(ObjectContext* moc);

private:
    template <typename T>
    static std::string_view entityOf() {
        static_assert(std::is_base_of_v<PMObject, T> && !std::is_same_v<T, PMObject>,
                      "fetches are asked of a catalog subclass, which names its entity");
        return T::entityName;
    }

    template <typename T>
    static std::vector<std::shared_ptr<T>> castAll(const std::vector<std::shared_ptr<ManagedObject>>& objects) {
        std::vector<std::shared_ptr<T>> typed;
        typed.reserve(objects.size());
        for (const auto& object : objects) {
            auto cast = std::dynamic_pointer_cast<T>(object);
            if (!cast) {
                return {};
            }
            typed.push_back(std::move(cast));
        }
        return typed;
    }

    static std::vector<std::shared_ptr<ManagedObject>> fetchObjects(std::string_view entity,
                                                                    const std::optional<Predicate>& predicate,
                                                                    const std::vector<SortDescriptor>& sort, int limit,
                                                                    int offset, ObjectContext* moc);
    static std::shared_ptr<ManagedObject> existingObject(const ObjectID& objectID, ObjectContext* moc);
    static std::size_t countObjects(std::string_view entity, const std::optional<Predicate>& predicate,
                                    ObjectContext* moc);
};

// The number of objects `request` would fetch in `context`, loading none; 0 after a
// failure, which is logged "Count error".
std::size_t _count(ObjectContext& context, const FetchRequest& request);

// Saves the context of `object` when the object has changes (an unchanged object
// never saves its context, whatever else changed there). A save that meets
// conflicts is settled once with the overwrite resolution and tried again; failures
// are logged, never thrown, and the changes stay pending.
void save(ManagedObject& object);

}  // namespace plimo

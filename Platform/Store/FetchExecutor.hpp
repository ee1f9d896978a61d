// Runs the fetches and counts of one context: SQL on the store's committed rows,
// with the context's unsaved changes applied on top. Not part of the store's
// interface. Lives on the context's queue.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "Platform/Store/CompiledPredicate.hpp"
#include "Platform/Store/FetchRequest.hpp"

namespace plimo {

class ManagedObject;
class ObjectContextState;

class FetchExecutor {
public:
    explicit FetchExecutor(ObjectContextState& state) : state_(state) {}

    std::vector<std::shared_ptr<ManagedObject>> fetch(const FetchRequest& request);
    std::size_t count(const FetchRequest& request);
    std::vector<Dictionary> dictionaries(const FetchRequest& request);

private:
    // The objects whose answer may differ from what the committed rows say: this
    // context's changed objects of the entity (at the top of a query only those the
    // unsaved index names, when it can), the rows whose key paths pass through a
    // changed object, and the owners of changed members of ANY conditions.
    struct Suspects {
        std::unordered_set<std::int64_t> keys;  // permanent row keys, tested in memory
        std::vector<ManagedObject*> objects;    // changed objects, temporary IDs included
    };

    // The FROM and WHERE of a request's query: the committed rows that match. As rows
    // come back, the suspects and every row changed here leave the answer; they are
    // tested in memory instead.
    struct Query {
        Query(FetchExecutor& executor, const FetchRequest& request);

        CompiledPredicate predicate;
        bool overlay;  // some objects the answer depends on have unsaved changes
        Suspects changed;
        // At most this many rows of the SQL answer are left out as they come back: the
        // suspects and the saved objects changed here, which are tested in memory.
        std::size_t leftOut = 0;
        std::vector<Value> parameters;
        std::string from;  // " FROM ... WHERE ..."

        bool leavesOut(const FetchExecutor& executor, std::int64_t key) const;
    };

    bool needsOverlay(const CompiledPredicate& predicate) const;
    // With `everyChange`, every changed object of the entity is a suspect (an ANY
    // condition's owners change with any member); otherwise the unsaved index narrows
    // them to the candidates when the predicate fixes a declared key list.
    Suspects suspects(const CompiledPredicate& predicate, bool everyChange);
    // The inserted and changed objects filed under the values the predicate allows for
    // one of the entity's key lists; none when the predicate fixes no whole key list.
    std::optional<std::vector<ManagedObject*>> indexedCandidates(const CompiledPredicate& predicate);
    // Whether the row `key` of the entity belongs to an object inserted, changed or
    // deleted here: a hash look-up, so that leaving such rows out of an answer costs
    // nothing per changed object.
    bool changedHere(std::uint32_t entityIndex, std::int64_t key) const;
    // The suspects as objects that are not deleted and satisfy `predicate`.
    std::vector<std::shared_ptr<ManagedObject>> matchingSuspects(const CompiledPredicate& predicate,
                                                                 const Suspects& suspects);
    std::vector<std::int64_t> selectKeys(const std::string& sql, const std::vector<Value>& parameters);

    ObjectContextState& state_;
};

}  // namespace plimo

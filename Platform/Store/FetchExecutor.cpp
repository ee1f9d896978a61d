/*
 * Answers fetches, counts and dictionary rows for one entity by combining the store's SQL rows
 * with the changes still pending in the context. If no entity the predicate involves has pending
 * changes, SQL does the whole job, paging included. Otherwise suspects() gathers the rows and
 * objects whose match may differ from what SQL sees, leavesOut() drops them from the SQL answer,
 * and matchingSuspects() tests them again in memory and adds those that match. Sorting and paging
 * then have to be done on the merged list. The entry points run on the context's queue and hold a
 * read scope throughout.
 */
#include "Platform/Store/FetchExecutor.hpp"

#include <algorithm>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Store/ManagedObject.hpp"
#include "Platform/Store/ObjectContextState.hpp"
#include "Platform/Store/PersistentStore.hpp"

namespace plimo {
namespace {

// A sort descriptor with its key already turned into the attribute's slot, so that the SQL text
// and the in-memory comparison work from the same list.
struct ResolvedSort {
    std::size_t slot;
    bool ascending;
};

std::vector<ResolvedSort> resolveSorts(const EntityDescription& entity, const std::vector<SortDescriptor>& sorts) {
    std::vector<ResolvedSort> resolved;
    for (const SortDescriptor& sort : sorts) {
        // Sorting works on the entity's own attributes; an unknown key, a relationship or a path
        // through one ends in the fatal error.
        const auto property = entity.property(sort.key);
        if (!property || property->kind != EntityDescription::PropertyKind::attribute) {
            fatal("Sort key " + entity.name() + "." + sort.key + " is no attribute");
        }
        resolved.push_back({property->index, sort.ascending});
    }
    return resolved;
}

std::string orderBy(const PersistentStore& store, const EntityDescription& entity,
                    const std::vector<ResolvedSort>& sorts) {
    if (sorts.empty()) {
        return "";
    }
    std::string text = " ORDER BY ";
    for (std::size_t i = 0; i < sorts.size(); ++i) {
        // The first descriptor is the main order and later ones break ties: two sorts give the
        // first column of t0, a comma, then the second, with ASC or DESC after each.
        text += (i == 0 ? "t0." : ", t0.") + store.sql(entity.index()).columns[sorts[i].slot] +
                (sorts[i].ascending ? " ASC" : " DESC");
    }
    return text;
}

// The same order as the SQL above: missing values lowest, texts by bytes.
void sortObjects(std::vector<std::shared_ptr<ManagedObject>>& objects, const std::vector<ResolvedSort>& sorts) {
    // Unsorted answers keep the merge order: SQL rows first, then the matching suspects.
    if (sorts.empty()) {
        return;
    }
    // Being stable, the sort leaves objects that tie on every key in merge order, so pages cut
    // from equal values don't shuffle between calls on the same data.
    std::stable_sort(objects.begin(), objects.end(), [&](const auto& a, const auto& b) {
        for (const ResolvedSort& sort : sorts) {
            const auto order = compareForSort(a->valueAt(sort.slot), b->valueAt(sort.slot));
            if (order != 0) {
                // A descending sort flips the comparison instead of negating the whole result, so
                // equal objects still compare false both ways, as std::stable_sort requires.
                return sort.ascending ? order < 0 : order > 0;
            }
        }
        return false;
    });
}

void bindAll(SqliteConnection::Statement& statement, const std::vector<Value>& parameters) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // SQLite numbers parameters from 1, so the values must be in the order in which their
        // placeholders stand in the text.
        statement.bind(static_cast<int>(i + 1), parameters[i]);
    }
}

std::string whereClause(const std::vector<std::string>& conditions) {
    std::string text;
    for (const std::string& condition : conditions) {
        // Two conditions a and b give " WHERE a AND b", none gives an empty text. No parentheses
        // are added, so a condition with an OR at its top needs its own once it has company.
        text += (text.empty() ? " WHERE " : " AND ") + condition;
    }
    return text;
}

std::vector<Value> keyValues(const std::unordered_set<std::int64_t>& keys) {
    std::vector<Value> values(keys.begin(), keys.end());
    return values;
}

}  // namespace

// Pending changes to a far entity count as well: an edit at the end of a key path can change the
// answer without touching the fetched entity.
bool FetchExecutor::needsOverlay(const CompiledPredicate& predicate) const {
    for (const std::uint32_t entity : predicate.involvedEntities()) {
        if (state_.pendingCount(entity) > 0) {
            return true;
        }
    }
    return false;
}

std::vector<std::int64_t> FetchExecutor::selectKeys(const std::string& sql, const std::vector<Value>& parameters) {
    std::vector<std::int64_t> keys;
    auto statement = state_.db().prepare(sql);
    bindAll(statement, parameters);
    while (statement.step()) {
        // A NULL turns up when the selected column is a relationship to no object, as with a
        // member that has no owner. Keys may repeat; the callers here put them into sets.
        if (!statement.isNull(0)) {
            keys.push_back(statement.int64(0));
        }
    }
    return keys;
}

// Finds the unsaved objects that can match by looking up the values the predicate fixes, instead
// of testing each one. No value means that no key list is usable and the caller has to scan; an
// empty vector means that nothing can match. Deleted objects are not looked up here.
std::optional<std::vector<ManagedObject*>> FetchExecutor::indexedCandidates(const CompiledPredicate& predicate) {
    // Past this many combinations of allowed values a look-up costs more than a scan.
    constexpr std::size_t kMaxCombinations = 4096;
    UnsavedIndex& index = state_.unsaved[predicate.entity().index()];
    if (index.keyLists().empty()) {
        return std::nullopt;
    }
    const std::vector<CompiledPredicate::FixedSlot> fixed = predicate.fixedSlots();
    // Null means the predicate leaves the slot open, while an empty list means it allows no value
    // at all; the two lead to opposite results below.
    const auto valuesOf = [&](std::size_t slot) -> const std::vector<const Value*>* {
        for (const auto& entry : fixed) {
            if (entry.slot == slot) {
                return &entry.values;
            }
        }
        return nullptr;
    };
    // The key list whose every key the predicate fixes, with the fewest combinations.
    std::optional<std::size_t> chosen;
    // These pointers lead into the value lists held by fixed, which therefore has to live until
    // the odometer is done.
    std::vector<const std::vector<const Value*>*> chosenValues;
    // Starting at 4097, the strict comparison below keeps out any list over the limit, since such
    // products are capped at exactly 4097.
    std::size_t fewest = kMaxCombinations + 1;
    for (std::size_t list = 0; list < index.keyLists().size(); ++list) {
        std::vector<const std::vector<const Value*>*> lists;
        std::size_t combinations = 1;
        for (const std::size_t slot : index.keyLists()[list]) {
            const auto* values = valuesOf(slot);
            if (values == nullptr) {
                combinations = kMaxCombinations + 1;
                break;
            }
            lists.push_back(values);
            // Capping at each step keeps the product from overflowing: slots with 3 and 5 values
            // give 15, slots with 100 and 50 give 4097 instead of 5000. An empty list gives 0,
            // which stays 0 for the slots after it.
            combinations = values->empty() ? 0 : std::min(combinations * values->size(), kMaxCombinations + 1);
        }
        // Of two lists with as few combinations, the longer one is the more selective.
        if (combinations < fewest ||
            (combinations == fewest && chosen && lists.size() > index.keyLists()[*chosen].size())) {
            fewest = combinations;
            chosen = list;
            chosenValues = std::move(lists);
        }
    }
    if (!chosen) {
        return std::nullopt;
    }
    std::vector<ManagedObject*> candidates;
    if (fewest == 0) {
        return candidates;  // an empty IN list: nothing can match
    }
    // A key list is filed the first time a fetch can use it, from the objects inserted and updated
    // so far.
    if (!index.isActive(*chosen)) {
        const ObjectContextState::Pending& own = state_.pending[predicate.entity().index()];
        index.activate(*chosen, own.inserted, own.updated);
    }
    // Every combination of allowed values, as an odometer over the lists. An object is
    // filed under one hash per key list, so distinct hashes give distinct objects.
    std::unordered_set<std::uint64_t> hashes;
    // The first digit turns fastest. Lists of 2 and 3 values run (0,0), (1,0), (0,1), (1,1),
    // (0,2), (1,2); then both digits wrap, i reaches 2 and the loop ends.
    std::vector<std::size_t> digits(chosenValues.size(), 0);
    std::vector<const Value*> tuple(chosenValues.size());
    while (true) {
        for (std::size_t i = 0; i < digits.size(); ++i) {
            tuple[i] = (*chosenValues[i])[digits[i]];
        }
        const std::uint64_t hash = UnsavedIndex::hashOf(tuple);
        // Repeated values or colliding tuples give the same hash and would append the same objects
        // twice; a single combination can't, so it skips the set. A collision may also bring in
        // objects with other values, which the predicate's evaluation later rejects.
        if (fewest == 1 || hashes.insert(hash).second) {
            index.appendFiled(*chosen, hash, candidates);
        }
        std::size_t i = 0;
        while (i < digits.size() && ++digits[i] == chosenValues[i]->size()) {
            digits[i++] = 0;
        }
        if (i == digits.size()) {
            break;
        }
    }
    return candidates;
}

bool FetchExecutor::changedHere(std::uint32_t entityIndex, std::int64_t key) const {
    // A key that isn't registered belongs to no object changed in this context, so its SQL row can
    // stand. A registered object that is in none of the three sets was merely loaded, and its row
    // stands too.
    const auto* found = state_.registry[entityIndex].find(static_cast<std::uint64_t>(key));
    if (found == nullptr) {
        return false;
    }
    ManagedObject* object = found->get();
    const ObjectContextState::Pending& own = state_.pending[entityIndex];
    return own.updated.contains(object) || own.deleted.contains(object) || own.inserted.contains(object);
}

// Collects a superset of what may match differently from SQL: keys for saved rows, objects for
// unsaved ones, duplicates allowed. With everyChange the index is passed over, because it finds
// what can match now, whereas an ANY condition also changes for its owner when a member stops
// matching.
FetchExecutor::Suspects FetchExecutor::suspects(const CompiledPredicate& predicate, bool everyChange) {
    const EntityDescription& entity = predicate.entity();
    const PersistentStore& store = *state_.store;
    Suspects result;
    const ObjectContextState::Pending& own = state_.pending[entity.index()];
    auto candidates = everyChange ? std::nullopt : indexedCandidates(predicate);
    if (candidates) {
        // Only the objects filed under the values the predicate allows can match; the
        // other changed rows leave the SQL answer as it is read (see changedHere).
        for (ManagedObject* object : *candidates) {
            if (!object->objectID().isTemporaryID()) {
                result.keys.insert(object->objectID().key());
            }
            result.objects.push_back(object);
        }
    } else {
        // An inserted object has no row for the SQL answer to drop, so one that cannot
        // match needs no test at all.
        for (ManagedObject* object : own.inserted) {
            if (!object->objectID().isTemporaryID()) {
                result.keys.insert(object->objectID().key());
            } else if (predicate.quicklyExcludes(*object)) {
                continue;
            }
            result.objects.push_back(object);
        }
        for (const auto* set : {&own.updated, &own.deleted}) {
            for (ManagedObject* object : *set) {
                result.objects.push_back(object);
                if (!object->objectID().isTemporaryID()) {
                    result.keys.insert(object->objectID().key());
                }
            }
        }
    }
    // A row whose key path passes through a changed (or deleted) object may match
    // differently now. Only committed chains matter: a row whose chain holds no
    // changed object reaches the same values in memory as in SQL.
    for (const auto& prefix : predicate.toOnePrefixes()) {
        // Inserted objects are left out because no committed row can point to one yet.
        const ObjectContextState::Pending& far = state_.pending[prefix.back()->destinationIndex];
        std::vector<Value> changed;
        for (const auto* set : {&far.updated, &far.deleted}) {
            for (ManagedObject* object : *set) {
                changed.emplace_back(object->objectID().key());
            }
        }
        if (changed.empty()) {
            continue;
        }
        int aliases = 1;
        std::vector<Value> parameters;
        SqlBuilder builder(store, &aliases, &parameters);
        // The alias and the placeholders are asked for before the text is put together, since they
        // supply the joins and parameters that it needs.
        const std::string alias = builder.aliasFor("t0", prefix, prefix.size());
        const std::string list = builder.placeholders(changed);
        const std::string sql = "SELECT t0.\"pk\" FROM " + store.sql(entity.index()).table + " t0" + builder.joins() +
                                " WHERE " + alias + ".\"pk\" IN " + list;
        for (const std::int64_t key : selectKeys(sql, parameters)) {
            result.keys.insert(key);
        }
    }
    // An owner's ANY condition changes with its members: those changed here, and
    // those whose own key paths pass through changed objects.
    for (const auto& any : predicate.anyConditions()) {
        // The recursion covers members with key paths and ANY conditions of their own.
        const Suspects members = suspects(*any.condition, true);
        const EntityDescription& memberEntity = any.condition->entity();
        const std::size_t inverseSlot = any.relationship->inverseSlot;
        // With to-ones before the to-many the owners are objects on the way, and the
        // suspects are the rows that reach them.
        const bool direct = any.hops.empty();
        std::unordered_set<std::int64_t> ownerKeys;
        // The value in memory names the member's present owner, and the query on the member table
        // further down names the committed one. A member moved from owner A to owner B thus makes
        // B a suspect here and A there; dropping either pass would leave one of them with a stale
        // answer.
        for (ManagedObject* member : members.objects) {
            const Value& owner = member->valueAt(inverseSlot);
            if (const ObjectID* id = owner.objectID()) {
                if (!id->isTemporaryID()) {
                    (direct ? result.keys : ownerKeys).insert(id->key());
                } else if (direct) {
                    if (const auto object = state_.registered(*id)) {
                        result.objects.push_back(object.get());
                    }
                }
                // An unsaved owner on the way is reachable only from changed rows,
                // which are suspects of their own.
            }
        }
        if (!members.keys.empty()) {
            int aliases = 1;
            std::vector<Value> parameters;
            SqlBuilder builder(store, &aliases, &parameters);
            const std::string list = builder.placeholders(keyValues(members.keys));
            const std::string sql = "SELECT " + store.sql(memberEntity.index()).columns[inverseSlot] + " FROM " +
                                    store.sql(memberEntity.index()).table + " WHERE \"pk\" IN " + list;
            for (const std::int64_t key : selectKeys(sql, parameters)) {
                (direct ? result.keys : ownerKeys).insert(key);
            }
        }
        // Filled just when there are hops: this walks from the fetched rows through the to-ones to
        // the owners found above and keeps the rows that arrive at one of them.
        if (!ownerKeys.empty()) {
            int aliases = 1;
            std::vector<Value> parameters;
            SqlBuilder builder(store, &aliases, &parameters);
            const std::string alias = builder.aliasFor("t0", any.hops, any.hops.size());
            const std::string list = builder.placeholders(keyValues(ownerKeys));
            const std::string sql = "SELECT t0.\"pk\" FROM " + store.sql(entity.index()).table + " t0" +
                                    builder.joins() + " WHERE " + alias + ".\"pk\" IN " + list;
            for (const std::int64_t key : selectKeys(sql, parameters)) {
                result.keys.insert(key);
            }
        }
    }
    return result;
}

// Decides in memory which suspects really match. Each comes out once, although the object list may
// name the same unsaved object both as a change and as the owner of changed members.
std::vector<std::shared_ptr<ManagedObject>> FetchExecutor::matchingSuspects(const CompiledPredicate& predicate,
                                                                            const Suspects& suspects) {
    const EntityDescription& entity = predicate.entity();
    std::vector<std::shared_ptr<ManagedObject>> matches;
    std::unordered_set<const ManagedObject*> seen;
    auto take = [&](std::shared_ptr<ManagedObject> object) {
        if (seen.insert(object.get()).second) {
            matches.push_back(std::move(object));
        }
    };
    // Saved rows by key, then unsaved objects in the order they were made, so that
    // unsorted answers come in a stable order.
    std::vector<std::int64_t> keys(suspects.keys.begin(), suspects.keys.end());
    std::sort(keys.begin(), keys.end());
    for (const std::int64_t key : keys) {
        // The load can come back empty, and a deleted object can still be registered; neither
        // belongs in the answer.
        std::shared_ptr<ManagedObject> object = state_.load(ObjectID(state_.store->identifier(), entity.index(), key));
        if (object && !object->isDeleted() && predicate.evaluate(*object, state_)) {
            take(std::move(object));
        }
    }
    // A page of inserts leaves thousands of unsaved objects, of which a look-up wants
    // one: test each before ordering, so only the matches are sorted and held.
    std::vector<ManagedObject*> unsaved;
    for (ManagedObject* object : suspects.objects) {
        // Saved objects in this list are passed over because their keys were collected too and the
        // loop above has dealt with them.
        if (object->objectID().isTemporaryID() && !object->isDeleted() && predicate.evaluate(*object, state_)) {
            unsaved.push_back(object);
        }
    }
    // Temporary keys count down, so the object with the larger key is the older one.
    std::sort(unsaved.begin(), unsaved.end(),
              [](const ManagedObject* a, const ManagedObject* b) { return a->objectID().key() > b->objectID().key(); });
    for (ManagedObject* object : unsaved) {
        take(object->shared_from_this());
    }
    return matches;
}

// The overlay flag is worked out from the predicate and the suspects from both, so the members
// must stay declared in this order.
FetchExecutor::Query::Query(FetchExecutor& executor, const FetchRequest& request)
    : predicate(request.predicate.value_or(Predicate()), executor.state_.model.entityNamed(request.entityName),
                *executor.state_.store, executor.state_),
      overlay(executor.needsOverlay(predicate)),
      changed(overlay ? executor.suspects(predicate, false) : Suspects{}) {
    const PersistentStore& store = *executor.state_.store;
    const std::uint32_t entity = predicate.entity().index();
    const ObjectContextState::Pending& own = executor.state_.pending[entity];
    if (overlay) {
        // The three counts can overlap. This only serves as room in the SQL limit and as a sign
        // that rows may have to be dropped, so counting a row twice costs some extra reading and
        // no correctness.
        leftOut = changed.keys.size() + own.updated.size() + own.deleted.size();
    }
    int aliases = 1;
    SqlBuilder builder(store, &aliases, &parameters);
    std::vector<std::string> conditions;
    if (!predicate.isConstantTrue()) {
        // The predicate's SQL has to be made before builder.joins() is read, as its key paths can
        // add joins. Its parameters also come first, ahead of the limit that fetch() appends.
        conditions.push_back(predicate.sql(builder, "t0"));
    }
    from = " FROM " + store.sql(entity).table + " t0" + builder.joins() + whereClause(conditions);
}

bool FetchExecutor::Query::leavesOut(const FetchExecutor& executor, std::int64_t key) const {
    // Two kinds of row go: suspects, which are tested again in memory, and rows changed here that
    // the index look-up ruled out, whose committed values would otherwise still match in SQL.
    return leftOut > 0 && (changed.keys.contains(key) || executor.changedHere(predicate.entity().index(), key));
}

std::vector<std::shared_ptr<ManagedObject>> FetchExecutor::fetch(const FetchRequest& request) {
    state_.assertOnQueue();
    const EntityDescription& entity = state_.model.entityNamed(request.entityName);
    const PersistentStore& store = *state_.store;
    // Opened before the query is built, because looking for suspects already reads the store.
    ObjectContextState::ReadScope scope(state_);
    Query query(*this, request);
    const CompiledPredicate& predicate = query.predicate;
    const bool overlay = query.overlay;
    const Suspects& changed = query.changed;
    std::vector<Value>& parameters = query.parameters;
    const std::vector<ResolvedSort> sorts = resolveSorts(entity, request.sortDescriptors);
    std::string sql = "SELECT " + store.sql(entity.index()).selectColumns + query.from + orderBy(store, entity, sorts);
    if (!overlay) {
        if (request.fetchLimit > 0) {
            sql += " LIMIT ? OFFSET ?";
            parameters.emplace_back(static_cast<std::int64_t>(request.fetchLimit));
            parameters.emplace_back(static_cast<std::int64_t>(request.fetchOffset));
        } else if (request.fetchOffset > 0) {
            // SQLite takes no OFFSET without a LIMIT, and a negative limit means no limit.
            sql += " LIMIT -1 OFFSET ?";
            parameters.emplace_back(static_cast<std::int64_t>(request.fetchOffset));
        }
    } else if (request.fetchLimit > 0) {
        // Merged with the changed objects below; the page is cut after the merge. Rows
        // left out as they come back may not use up the limit.
        sql += " LIMIT ?";
        // The offset can't be left to SQL, since a changed object may sort ahead of the skipped
        // rows. Limit 10, offset 20 and 3 rows that may be left out read up to 33 rows. Without a
        // limit, all rows are read.
        parameters.emplace_back(static_cast<std::int64_t>(request.fetchLimit + request.fetchOffset + query.leftOut));
    }

    std::vector<std::shared_ptr<ManagedObject>> objects;
    {
        auto statement = state_.db().prepare(sql);
        bindAll(statement, parameters);
        // Counts down the rows kept, 30 in that example, with 0 for no limit. More are never
        // needed: merging objects in can only push SQL rows further back.
        std::size_t wanted = overlay && request.fetchLimit > 0 ? request.fetchLimit + request.fetchOffset : 0;
        while (statement.step()) {
            // Column 0 must be the row's key, so selectColumns has to begin with it.
            if (overlay && query.leavesOut(*this, statement.int64(0))) {
                continue;
            }
            objects.push_back(state_.materialize(entity, statement));
            if (wanted > 0 && --wanted == 0) {
                break;
            }
        }
    }
    if (!overlay) {
        return objects;
    }
    for (auto& match : matchingSuspects(predicate, changed)) {
        objects.push_back(std::move(match));
    }
    sortObjects(objects, sorts);
    // With 12 objects, offset 10 and limit 5, begin is 10 and end is min(12, 15) = 12, which gives
    // two objects. An offset of 50 is held at 12 and gives an empty page.
    const std::size_t begin = std::min(request.fetchOffset, objects.size());
    std::size_t end = objects.size();
    if (request.fetchLimit > 0) {
        end = std::min(end, begin + request.fetchLimit);
    }
    return std::vector<std::shared_ptr<ManagedObject>>(objects.begin() + static_cast<std::ptrdiff_t>(begin),
                                                       objects.begin() + static_cast<std::ptrdiff_t>(end));
}

// Gives the number of objects fetch() would return for the request, limit and offset included; the
// sort descriptors play no part.
std::size_t FetchExecutor::count(const FetchRequest& request) {
    state_.assertOnQueue();
    ObjectContextState::ReadScope scope(state_);
    Query query(*this, request);
    std::size_t total = 0;
    // This also holds with an overlay whose changes are all unsaved inserts: no row has to be
    // dropped, so SQL can count and the matching inserts are added below.
    if (query.leftOut == 0) {
        auto statement = state_.db().prepare("SELECT count(*)" + query.from);
        bindAll(statement, query.parameters);
        if (statement.step()) {
            total = static_cast<std::size_t>(statement.int64(0));
        }
    } else {
        // Rows changed here are counted in memory: count the others as they come back.
        auto statement = state_.db().prepare("SELECT t0.\"pk\"" + query.from);
        bindAll(statement, query.parameters);
        while (statement.step()) {
            if (!query.leavesOut(*this, statement.int64(0))) {
                ++total;
            }
        }
    }
    if (query.overlay) {
        // Nothing is counted twice, as the suspects' rows were dropped above and the matches hold
        // no duplicates.
        total += matchingSuspects(query.predicate, query.changed).size();
    }
    const std::size_t begin = std::min(request.fetchOffset, total);
    // A total of 12 with offset 10 and limit 5 leaves min(2, 5) = 2. Holding begin at the total
    // keeps the unsigned subtraction from wrapping.
    std::size_t counted = total - begin;
    if (request.fetchLimit > 0) {
        counted = std::min(counted, request.fetchLimit);
    }
    return counted;
}

std::vector<Dictionary> FetchExecutor::dictionaries(const FetchRequest& request) {
    state_.assertOnQueue();
    const EntityDescription& entity = state_.model.entityNamed(request.entityName);
    const PersistentStore& store = *state_.store;
    ObjectContextState::ReadScope scope(state_);
    std::vector<ResolvedKeyPath> paths;
    for (const ExpressionDescription& expression : request.propertiesToFetch) {
        // Paths, selected columns and requested properties share one index from here on, so their
        // order must stay the same.
        paths.push_back(ResolvedKeyPath::resolve(state_.model, entity, expression.keyPath));
    }
    const CompiledPredicate predicate(request.predicate.value_or(Predicate()), entity, store, state_);
    std::vector<Dictionary> rows;
    if (needsOverlay(predicate)) {
        // The objects come from fetch(), already merged, sorted and paged, and the values are read
        // from memory. It opens a second read scope inside this one, so scopes have to nest.
        for (const auto& object : fetch(request)) {
            Dictionary row;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                row.emplace(request.propertiesToFetch[i].name, paths[i].valueFrom(*object, state_));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    int aliases = 1;
    std::vector<Value> parameters;
    SqlBuilder builder(store, &aliases, &parameters);
    std::vector<std::string> columns;
    for (const ResolvedKeyPath& path : paths) {
        // The columns go through the same builder as the predicate, and before its joins are read,
        // so that the joins for their key paths end up in the statement.
        columns.push_back(builder.column("t0", path));
    }
    std::vector<std::string> conditions;
    if (!predicate.isConstantTrue()) {
        conditions.push_back(predicate.sql(builder, "t0"));
    }
    std::string selected;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        selected += (i == 0 ? "" : ", ") + columns[i];
    }
    // With no properties asked for, the constant 1 keeps the statement valid, and each matching
    // row gives an empty dictionary.
    std::string sql = "SELECT " + (selected.empty() ? std::string("1") : selected) + " FROM " +
                      store.sql(entity.index()).table + " t0" + builder.joins() + whereClause(conditions) +
                      orderBy(store, entity, resolveSorts(entity, request.sortDescriptors));
    if (request.fetchLimit > 0 || request.fetchOffset > 0) {
        sql += " LIMIT ? OFFSET ?";
        // Limit 0 with offset 5 becomes LIMIT -1 OFFSET 5, which skips five rows and returns the
        // rest.
        parameters.emplace_back(request.fetchLimit > 0 ? static_cast<std::int64_t>(request.fetchLimit) : -1);
        parameters.emplace_back(static_cast<std::int64_t>(request.fetchOffset));
    }
    auto statement = state_.db().prepare(sql);
    bindAll(statement, parameters);
    while (statement.step()) {
        Dictionary row;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const ResolvedKeyPath& path = paths[i];
            const int column = static_cast<int>(i);
            Value value;
            if (!path.isRelationship) {
                value = statement.value(column, path.type);
            } else if (!statement.isNull(column)) {
                // A relationship column holds the bare key of the far row, so the entity it leads
                // to has to be added to make an object ID. A NULL column leaves the value null.
                value = ObjectID(store.identifier(), path.entity->toOneAt(path.slot).destinationIndex,
                                 statement.int64(column));
            }
            row.emplace(request.propertiesToFetch[i].name, std::move(value));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace plimo

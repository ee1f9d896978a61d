// A predicate bound to one entity of a model: its key paths resolved to slots and
// relationships, its values brought to the attributes' types. It writes itself as
// SQL with bound parameters and evaluates itself on objects in memory, and the two
// give the same answers. Not part of the store's interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Platform/Store/Model.hpp"
#include "Platform/Store/Predicate.hpp"

namespace plimo {

class ManagedObject;
class ObjectContextState;
class PersistentStore;

// A key path resolved against an entity: to-one hops, then the final slot.
struct ResolvedKeyPath {
    std::vector<const RelationshipDescription*> hops;
    std::vector<std::size_t> hopSlots;          // the slot of each hop on its entity
    const EntityDescription* entity = nullptr;  // the entity that holds the final slot
    std::size_t slot = 0;
    bool isRelationship = false;  // the final slot is a to-one
    AttributeType type = AttributeType::text;

    // Resolves `keyPath` from `root`; a key that does not exist stops the program.
    static ResolvedKeyPath resolve(const Model& model, const EntityDescription& root, const std::string& keyPath);

    // The value at the end of the path from `object`; null when a hop is empty.
    Value valueFrom(ManagedObject& object, ObjectContextState& state) const;
};

// The text of a query being built: joins for the to-one hops of key paths (one alias
// per distinct path) and the parameters in the order their "?" appear.
class SqlBuilder {
public:
    SqlBuilder(const PersistentStore& store, int* aliasCounter, std::vector<Value>* parameters);

    // The alias of the table at the end of `hops` from `rootAlias`, joining as needed.
    std::string aliasFor(const std::string& rootAlias, const std::vector<const RelationshipDescription*>& hops,
                         std::size_t count);
    // The qualified column of `path` from `rootAlias`.
    std::string column(const std::string& rootAlias, const ResolvedKeyPath& path);
    std::string newAlias();
    void addParameter(Value value) { parameters_->push_back(std::move(value)); }
    std::string placeholders(const std::vector<Value>& values);

    const std::string& joins() const { return joins_; }
    const PersistentStore& store() const { return store_; }
    int* aliasCounter() const { return aliasCounter_; }
    std::vector<Value>* parameters() const { return parameters_; }

private:
    const PersistentStore& store_;
    int* aliasCounter_;
    std::vector<Value>* parameters_;
    std::string joins_;
    std::vector<std::pair<std::string, std::string>> aliases_;  // path key → alias
};

class CompiledPredicate {
public:
    CompiledPredicate(const Predicate& predicate, const EntityDescription& entity, const PersistentStore& store,
                      const ObjectContextState& state);
    ~CompiledPredicate();
    CompiledPredicate(CompiledPredicate&&) noexcept;

    const EntityDescription& entity() const { return *entity_; }

    // The condition as SQL on the table aliased `rootAlias` (its joins go to `builder`).
    std::string sql(SqlBuilder& builder, const std::string& rootAlias) const;
    // Whether `object` satisfies the predicate with its current values.
    bool evaluate(ManagedObject& object, ObjectContextState& state) const;
    // A cheap test that answers true only where evaluate() answers false: an equality
    // on one of the object's own slots, at the top or among the top conjuncts, that
    // its current value fails. Lets a fetch pass over most unsaved objects quickly.
    bool quicklyExcludes(const ManagedObject& object) const;
    // The values the predicate allows for slots of its own entity, read from an
    // equality, an IN list or an IS NIL at the top or among the top conjuncts: every
    // object that satisfies the predicate holds one of `values` at `slot`.
    struct FixedSlot {
        std::size_t slot;
        std::vector<const Value*> values;
    };
    std::vector<FixedSlot> fixedSlots() const;

    // The distinct to-one hop sequences of the key paths outside ANY conditions:
    // every prefix of every path, e.g. [kit] and [kit, scope] for "kit.scope.id".
    const std::vector<std::vector<const RelationshipDescription*>>& toOnePrefixes() const { return prefixes_; }
    struct AnyCondition {
        // The to-ones from this entity to the owner of the to-many (often none).
        std::vector<const RelationshipDescription*> hops;
        const RelationshipDescription* relationship;  // the to-many
        const CompiledPredicate* condition;           // on its destination
    };
    std::vector<AnyCondition> anyConditions() const;
    // Every entity whose objects the answer depends on (this one, those on key paths,
    // those of ANY conditions and theirs).
    const std::unordered_set<std::uint32_t>& involvedEntities() const { return involved_; }
    bool isConstantTrue() const;

private:
    struct Node;

    // Resolves `source` against the entity, noting the paths it uses.
    Node compile(const Predicate& source, const PersistentStore& store, const ObjectContextState& state);
    // Notes every to-one prefix of `path` and the entities on it.
    void notePath(const ResolvedKeyPath& path);
    void collectAny(const Node& node, std::vector<AnyCondition>& conditions) const;
    std::string write(const Node& node, bool negated, SqlBuilder& builder, const std::string& rootAlias) const;
    bool test(const Node& node, ManagedObject& object, ObjectContextState& state, Value& scratch) const;

    const EntityDescription* entity_;
    std::unique_ptr<Node> root_;
    std::vector<std::vector<const RelationshipDescription*>> prefixes_;
    std::unordered_set<std::uint32_t> involved_;
};

}  // namespace plimo
